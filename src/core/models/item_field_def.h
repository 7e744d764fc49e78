#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

// One extra named field that every product of the business carries.
struct ItemFieldDef {
    QString name;                // the key of the value in a product's custom fields
    bool showOnInvoice = false;  // printed under the item's name on invoices

    // Printed for the JSON true or a value whose text is exactly "1" (1, "1");
    // anything else (0, "true", "yes", absent) is not printed.
    static ItemFieldDef fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const ItemFieldDef&, const ItemFieldDef&) = default;
};

// The definitions of a reply's `data` (absent or not a list: none).
QList<ItemFieldDef> itemFieldDefsOf(const QJsonValue& data);
// The names of the printed definitions, in order, each once.
QStringList printableNames(const QList<ItemFieldDef>& defs);
