/*
 * Turns price replies into maps keyed by product id, dropping an entry that does not read instead
 * of failing the whole reply. Both readers pass keys through productId and amounts through
 * priceIn, so the maps they return hold only positive ids and prices of 0 or more.
 */
#include "core/models/customer_prices.h"

#include "core/models/json_fields.h"

#include <QJsonObject>

namespace {

// A product id as the key of a price map; none for anything else.
std::optional<int> productId(const QString& key) {
    const std::optional<int> id = readWholeNumber(key);
    if (!id || *id <= 0)
        return std::nullopt;
    return id;
}

// An amount that can be a price: it reads and is not below 0.
std::optional<Money> priceIn(const QJsonValue& value) {
    const std::optional<Money> amount = tryParseMoney(value);
    if (!amount || amount->isNegative())
        return std::nullopt;
    return amount;
}

}  // namespace

namespace CustomerPrices {

PartyRateMap partyRatesFromJson(const QJsonValue& value) {
    PartyRateMap rates;
    // toObject() gives an empty object for any other kind of value, so the loop is skipped.
    const QJsonObject entries = value.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const std::optional<int> id = productId(it.key());
        const std::optional<Money> rate = priceIn(it.value());
        if (id && rate)
            rates.insert(*id, *rate);
    }
    return rates;
}

LastSalePriceMap lastPricesFromJson(const QJsonValue& value) {
    LastSalePriceMap prices;
    const QJsonObject entries = value.toObject();
    for (auto it = entries.constBegin(); it != entries.constEnd(); ++it) {
        const std::optional<int> id = productId(it.key());
        if (!id || !it.value().isObject())
            continue;
        const QJsonObject entry = it.value().toObject();
        const std::optional<Money> price = priceIn(jsonfields::at(entry, "price"));
        // The unit plays no part in keeping an entry; the price alone decides.
        if (price)
            prices.insert(*id, {*price, jsonfields::textForm(entry, QLatin1String("unit_used"))});
    }
    return prices;
}

}  // namespace CustomerPrices
