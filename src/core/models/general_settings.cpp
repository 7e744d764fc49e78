/*
 * Reads the settings object of a reply into typed fields and writes a dialog's changes back under
 * the same keys. Reading is lenient, while writing sends just the fields that hold a value, so one
 * dialog cannot overwrite what another one manages.
 */
#include "core/models/general_settings.h"

#include "core/models/json_fields.h"

#include <QJsonArray>
#include <QJsonValue>

namespace {

// Null and missing both give none, but an empty string is a value and comes back as one.
std::optional<QString> textOf(const QJsonObject& o, const char* key) {
    const QJsonValue v = o.value(QLatin1String(key));
    if (jsonfields::isAbsent(v))
        return std::nullopt;
    return jsonTextForm(v);
}

// The number 1 does not count as on; only the boolean and the string do.
bool switchOn(const QJsonValue& value) {
    return (value.isBool() && value.toBool()) ||
           (value.isString() && value.toString() == QLatin1String("1"));
}

}  // namespace

GeneralSettings GeneralSettings::fromJson(const QJsonObject& o) {
    GeneralSettings s;
    const QJsonValue rates = o.value(QLatin1String("tax_rates"));
    // An empty list is still stored as a list, so it stays distinct from a missing or malformed
    // one, which leaves none.
    if (rates.isArray()) {
        QStringList items;
        for (const QJsonValue& item : rates.toArray()) items << jsonTextForm(item);
        s.taxRates = items;
    }
    s.financialYearStart = textOf(o, "financial_year_start");
    s.financialYearEnd = textOf(o, "financial_year_end");
    s.currencyCode = textOf(o, "currency_code");
    s.currencySymbol = textOf(o, "currency_symbol");
    s.currencyLocale = textOf(o, "currency_locale");
    s.upiId = textOf(o, "upi_id").value_or(QString());
    s.lowStockAlert = switchOn(o.value(QLatin1String("notification_low_stock")));
    s.paymentDueAlert = switchOn(o.value(QLatin1String("notification_payment_due")));
    return s;
}

QJsonObject GeneralSettingsChange::toJson() const {
    QJsonObject out;
    const auto text = [&out](const char* key, const std::optional<QString>& value) {
        if (value)
            out.insert(QLatin1String(key), *value);
    };
    // A flag set to false is still sent, as "0"; a flag without a value adds no key.
    const auto flag = [&out](const char* key, const std::optional<bool>& value) {
        if (value)
            out.insert(QLatin1String(key), *value ? QStringLiteral("1") : QStringLiteral("0"));
    };
    if (taxRates) {
        QJsonArray rates;
        for (double rate : *taxRates) rates.append(rate);
        out.insert(QLatin1String("tax_rates"), rates);
    }
    text("financial_year_start", financialYearStart);
    text("financial_year_end", financialYearEnd);
    text("currency_code", currencyCode);
    text("currency_symbol", currencySymbol);
    text("currency_locale", currencyLocale);
    text("upi_id", upiId);
    flag("notification_low_stock", lowStockAlert);
    flag("notification_payment_due", paymentDueAlert);
    text("language_code", languageCode);
    return out;
}
