#pragma once

#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The agreed selling rate (per unit, excluding GST) of one item for one
// customer, as the server lists it.
struct PartyRate {
    qint64 id = 0;
    int customerId = 0;
    QString customerName;
    int productId = 0;
    QString productName;
    Money salePrice;  // the item's own sale price
    Money rate;

    // Never fails: every field has a lenient reading (ids and amounts 0).
    static PartyRate fromJson(const QJsonObject& o);

    friend bool operator==(const PartyRate&, const PartyRate&) = default;
};

namespace PartyRateDisplay {

// Whether the row passes the search: an empty search passes every row;
// otherwise the customer's name, or else the item's name, lower-cased,
// contains the lower-cased search text (not trimmed).
bool matches(const PartyRate& row, const QString& search);

// "<customer> • Sale price ₹10.00"
QString subtitle(const PartyRate& row);

// An amount in its shortest decimal form with at least one decimal: 120 →
// "120.0", 9.25 → "9.25". The rate field's text.
QString decimalText(Money value);

// The rate typed in the dialog: the trimmed text as a number, 0 when it does
// not read.
Money typedRate(const QString& text);

// "Rate for this party (₹ per <unit>, excl. GST)"; "unit" while no item is
// chosen (or the item has no unit).
QString rateLabel(const std::optional<QString>& unit);

}  // namespace PartyRateDisplay
