#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// A unit of measurement as the server lists it, with the texts the units
// screen and the unit dialog show for it.
struct UnitRow {
    QJsonValue id;  // sent back unchanged in a rename or removal
    QString name;
    QString symbol;
    int productCount = 0;  // products that use it

    // `product_count` read from its text form as a whole number: "12" is
    // 12, anything absent or not whole 0.
    static UnitRow fromJson(const QJsonObject& o);

    // One upper-case letter: of the symbol when there is one, else of the
    // name; "?" when both are empty.
    QString badge() const;
    // "Symbol: <symbol>  •  <n> products" (no symbol part when it is empty
    // or equals the name).
    QString subtitle() const;
    // Whether the name or the symbol, lower-cased, contains the query
    // (trimmed, lower-cased); every unit matches an empty query.
    bool matches(const QString& query) const;

    QString removalTitle() const;
    QString removalText() const;
    // The dialog's note on renaming a unit in use; empty when none uses it.
    QString renameNote() const;
};

// "<n> product" or "<n> products".
QString productCountText(int n);
QList<UnitRow> unitRowsOf(const QJsonValue& data);
