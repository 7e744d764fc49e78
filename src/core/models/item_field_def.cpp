/*
 * Reads item field definitions from JSON, writes them back and picks the names to print. Reading
 * is lenient: a value of an unexpected type gives an empty name or a hidden field instead of an
 * error.
 */
#include "core/models/item_field_def.h"

#include <QJsonArray>

ItemFieldDef ItemFieldDef::fromJson(const QJsonObject& o) {
    ItemFieldDef d;
    const QJsonValue name = o.value(QStringLiteral("name"));
    // Seventeen digits keep a numeric name exact: 7 gives "7".
    d.name = name.isString()   ? name.toString()
             : name.isDouble() ? QString::number(name.toDouble(), 'g', 17)
                               : QString();
    const QJsonValue flag = o.value(QStringLiteral("show_on_invoice"));
    // A "true" text does not count.
    d.showOnInvoice = (flag.isBool() && flag.toBool()) ||
                      (flag.isDouble() && flag.toDouble() == 1) ||
                      (flag.isString() && flag.toString() == QLatin1String("1"));
    return d;
}

QJsonObject ItemFieldDef::toJson() const {
    return {{QStringLiteral("name"), name}, {QStringLiteral("show_on_invoice"), showOnInvoice}};
}

QList<ItemFieldDef> itemFieldDefsOf(const QJsonValue& data) {
    QList<ItemFieldDef> out;
    for (const QJsonValue& v : data.toArray())
        if (v.isObject())
            out.append(ItemFieldDef::fromJson(v.toObject()));
    return out;
}

QStringList printableNames(const QList<ItemFieldDef>& defs) {
    QStringList out;
    // The first shown use of a name sets its place; a hidden duplicate does not block it.
    for (const ItemFieldDef& d : defs)
        if (d.showOnInvoice && !out.contains(d.name))
            out << d.name;
    return out;
}
