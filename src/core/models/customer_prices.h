#pragma once

#include "core/utils/money.h"

#include <QJsonValue>
#include <QMap>
#include <QString>

// A customer's price data that the invoice entry reads when it prices a
// line, read once where the server's reply enters. Keys are product ids.

// The customer's latest sale of one product: its price and the unit it was
// sold in.
struct LastSalePrice {
    Money price;
    QString unitUsed;  // empty when the reply named none

    friend bool operator==(const LastSalePrice&, const LastSalePrice&) = default;
};

// Product id → the agreed rate (per unit, excluding GST).
using PartyRateMap = QMap<int, Money>;
// Product id → the latest sale.
using LastSalePriceMap = QMap<int, LastSalePrice>;

namespace CustomerPrices {

// `party_rates` of the pricing reply, {"<product id>": rate}, the rate a
// number or its text. An entry whose key is not a product id or whose rate
// does not read or is below 0 is left out; anything but an object gives no
// rates.
PartyRateMap partyRatesFromJson(const QJsonValue& value);

// `data` of the last-prices reply, {"<product id>": {price, unit_used}}. An
// entry whose key is not a product id, that is not an object, or whose price
// does not read or is below 0 is left out; anything but an object gives no
// prices.
LastSalePriceMap lastPricesFromJson(const QJsonValue& value);

}  // namespace CustomerPrices
