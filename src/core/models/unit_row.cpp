/*
 * Reads measuring units from the server's JSON and words them for the screen: badge, subtitle,
 * search and the texts shown before a rename or removal. Reading is lenient, so an odd value
 * becomes empty text or a zero count instead of an error.
 */
#include "core/models/unit_row.h"

#include <QJsonArray>

namespace {

QString textOf(const QJsonValue& v) {
    if (v.isString())
        return v.toString();
    if (v.isDouble())
        return QString::number(v.toDouble(), 'g', 17);
    if (v.isBool())
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    return {};
}

}  // namespace

UnitRow UnitRow::fromJson(const QJsonObject& o) {
    UnitRow u;
    // Kept as the raw JSON value, so a number stays a number and a string a string.
    u.id = o.value(QStringLiteral("id"));
    u.name = textOf(o.value(QStringLiteral("name")));
    u.symbol = textOf(o.value(QStringLiteral("symbol")));
    bool ok = false;
    // The count may come as a number or as text: 12 and " 12 " both give 12. "2.5" is not a whole
    // number and gives 0.
    const int count = textOf(o.value(QStringLiteral("product_count"))).trimmed().toInt(&ok);
    u.productCount = ok ? count : 0;
    return u;
}

QString productCountText(int n) {
    return QStringLiteral("%1 product%2").arg(n).arg(n == 1 ? QString() : QStringLiteral("s"));
}

QString UnitRow::badge() const {
    const QString from = symbol.isEmpty() ? name : symbol;
    return from.isEmpty() ? QStringLiteral("?") : from.left(1).toUpper();
}

QString UnitRow::subtitle() const {
    QStringList parts;
    // A symbol equal to the name would only repeat it, so it is left out.
    if (!symbol.isEmpty() && symbol != name)
        parts << QStringLiteral("Symbol: ") + symbol;
    parts << productCountText(productCount);
    return parts.join(QStringLiteral("  •  "));
}

bool UnitRow::matches(const QString& query) const {
    const QString q = query.trimmed().toLower();
    // A blank query matches every unit, so an empty search box filters nothing.
    return q.isEmpty() || name.toLower().contains(q) || symbol.toLower().contains(q);
}

QString UnitRow::removalTitle() const {
    return QStringLiteral("Delete \"%1\"?").arg(name);
}

QString UnitRow::removalText() const {
    if (productCount < 1)
        return QStringLiteral("It will no longer be offered when creating products.");
    // The verb follows the count: "1 product uses", "3 products use".
    return QStringLiteral(
               "%1 %2 this unit. They keep it, but it will no longer be offered for "
               "new products.")
        .arg(productCountText(productCount),
             productCount == 1 ? QStringLiteral("uses") : QStringLiteral("use"));
}

QString UnitRow::renameNote() const {
    if (productCount < 1)
        return {};
    return QStringLiteral("Renaming updates the unit on %1.").arg(productCountText(productCount));
}

QList<UnitRow> unitRowsOf(const QJsonValue& data) {
    QList<UnitRow> out;
    // Data that is not an array gives no rows, and entries that are not objects are skipped.
    for (const QJsonValue& v : data.toArray())
        if (v.isObject())
            out.append(UnitRow::fromJson(v.toObject()));
    return out;
}
