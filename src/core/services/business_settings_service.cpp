#include "core/services/business_settings_service.h"

#include "core/utils/value_parsers.h"

BusinessSettingsService& BusinessSettingsService::instance() {
    static BusinessSettingsService service;
    return service;
}

QString BusinessSettingsService::trimmedText(const QString& key, const QString& fallback) const {
    const QString trimmed = jsonTextForm(m_settings.value(key)).trimmed();
    return trimmed.isEmpty() ? fallback : trimmed;
}

QString BusinessSettingsService::currencyCode() const {
    return trimmedText(QStringLiteral("currency_code"), QStringLiteral("INR"));
}

QString BusinessSettingsService::currencyLocale() const {
    return trimmedText(QStringLiteral("currency_locale"), QStringLiteral("en_IN"));
}

QString BusinessSettingsService::currencySymbol() const {
    return trimmedText(QStringLiteral("currency_symbol"), QStringLiteral("₹"));
}
