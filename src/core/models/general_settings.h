#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

// The business's general settings as the settings hub and its dialogs read
// them. A text the business never set is none, so a field can tell "never
// set" (its default shows) from "set to nothing" (an empty field shows).
struct GeneralSettings {
    // "tax_rates" as received: each item in its text form, when it is a list.
    std::optional<QStringList> taxRates;
    std::optional<QString> financialYearStart;
    std::optional<QString> financialYearEnd;
    std::optional<QString> currencyCode;
    std::optional<QString> currencySymbol;
    std::optional<QString> currencyLocale;
    QString upiId;
    // On only for boolean true or the text "1".
    bool lowStockAlert = false;
    bool paymentDueAlert = false;

    // Never fails: values are read by their text form, missing or null as none.
    static GeneralSettings fromJson(const QJsonObject& settings);
};

// The keys one settings dialog saves, with their new values; the keys left
// as none are not sent and stay as they are.
struct GeneralSettingsChange {
    std::optional<QList<double>> taxRates;
    std::optional<QString> financialYearStart;
    std::optional<QString> financialYearEnd;
    std::optional<QString> currencyCode;
    std::optional<QString> currencySymbol;
    std::optional<QString> currencyLocale;
    std::optional<QString> upiId;
    std::optional<bool> lowStockAlert;  // sent as "1" / "0"
    std::optional<bool> paymentDueAlert;
    std::optional<QString> languageCode;

    QJsonObject toJson() const;
    friend bool operator==(const GeneralSettingsChange&, const GeneralSettingsChange&) = default;
};
