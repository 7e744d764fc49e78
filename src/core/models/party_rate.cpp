/*
 * Reads a party's agreed rate from the server's JSON and builds the texts its list and dialog
 * show. Amounts from the server and the rate typed by the user go through the same parseMoney(),
 * so both are read by one set of rules.
 */
#include "core/models/party_rate.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

using namespace jsonfields;

PartyRate PartyRate::fromJson(const QJsonObject& o) {
    PartyRate r;
    // The id is read by way of its text form, and one that is not a whole number becomes 0.
    r.id = readWholeNumber(jsonTextForm(at(o, "id"))).value_or(0);
    r.customerId = parseInt(at(o, "customer_id"));
    r.customerName = text(o, QLatin1String("customer_name"));
    r.productId = parseInt(at(o, "product_id"));
    r.productName = text(o, QLatin1String("product_name"));
    r.salePrice = parseMoney(at(o, "sale_price"));
    r.rate = parseMoney(at(o, "rate"));
    return r;
}

namespace PartyRateDisplay {

bool matches(const PartyRate& row, const QString& search) {
    if (search.isEmpty())
        return true;
    // Both sides are lower-cased, which makes the search ignore case; blanks in the search text
    // count as part of it.
    const QString needle = search.toLower();
    return row.customerName.toLower().contains(needle) ||
           row.productName.toLower().contains(needle);
}

QString subtitle(const PartyRate& row) {
    return row.customerName + QStringLiteral(" • Sale price ") +
           CurrencyUtils::format(row.salePrice.toDouble());
}

QString decimalText(Money value) {
    QString text = value.toString();
    // A whole amount has no point in its text, so 120 gains ".0" while 9.25 stays as it is.
    if (!text.contains(QLatin1Char('.')))
        text += QStringLiteral(".0");
    return text;
}

Money typedRate(const QString& text) {
    return parseMoney(QJsonValue(text.trimmed()));
}

QString rateLabel(const std::optional<QString>& unit) {
    // A unit of blanks only counts as no unit; a real one is shown as given, without trimming.
    const QString shown = unit && !unit->trimmed().isEmpty() ? *unit : QStringLiteral("unit");
    return QStringLiteral("Rate for this party (₹ per %1, excl. GST)").arg(shown);
}

}  // namespace PartyRateDisplay
