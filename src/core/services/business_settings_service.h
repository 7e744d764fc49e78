#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

// The process-wide mirror of the business's general settings. The currency
// getters never return a blank text: they fall back to INR, "₹" and "en_IN".
class BusinessSettingsService {
public:
    static BusinessSettingsService& instance();

    BusinessSettingsService(const BusinessSettingsService&) = delete;
    BusinessSettingsService& operator=(const BusinessSettingsService&) = delete;

    // The stored value, or null when the key is absent.
    QJsonValue operator[](const QString& key) const { return m_settings.value(key); }

    QString currencyCode() const;
    QString currencyLocale() const;
    QString currencySymbol() const;

private:
    BusinessSettingsService() = default;
    QString trimmedText(const QString& key, const QString& fallback) const;

    QJsonObject m_settings;
};
