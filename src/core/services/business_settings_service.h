#pragma once

#include "core/models/general_settings.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

// The process-wide mirror of the current business's general settings: an
// in-memory map plus one preference per setting ("business_setting_" + key),
// so currency, GST rates, round-off and UPI id are known before the server
// answers and without a connection. Every change of the mirror reconfigures
// CurrencyUtils, so money text follows the settings at once.
//
// The mirror belongs to one business: loadRemote replaces it as a whole, and
// the session store clears it on sign-out and business switch, so one
// business's UPI id, currency or rates never show up in another.
//
// Values read back from the preferences come in their decoded form: a text
// that is valid JSON (other than null) becomes that value, so "1" comes back
// as the number 1. The getters accept both forms.
class BusinessSettingsService {
public:
    static BusinessSettingsService& instance();

    BusinessSettingsService(const BusinessSettingsService&) = delete;
    BusinessSettingsService& operator=(const BusinessSettingsService&) = delete;

    // Reloads the map from the preferences and reapplies the money format.
    // Safe to call any number of times.
    QCoro::Task<> init();

    // The stored value, or undefined when the key is absent.
    QJsonValue operator[](const QString& key) const { return m_settings.value(key); }

    // Never blank: "INR", "en_IN" and "₹" when missing or blank.
    QString currencyCode() const;
    QString currencyLocale() const;
    QString currencySymbol() const;
    // The default rates plus the business's own, distinct, ascending.
    QList<double> gstRates() const;
    // Off only for false, 0, "0" and "false"; on otherwise, also when missing.
    bool roundOffEnabled() const;
    QString upiId() const;

    // A copy of the whole mirror.
    QJsonObject snapshot() const { return m_settings; }
    // The mirror read as general settings.
    GeneralSettings general() const { return GeneralSettings::fromJson(m_settings); }

    // Fetches the business's settings and makes them the whole mirror. A reply
    // without a `settings` object changes nothing. Raises the REST client's
    // failure, leaving the mirror as it was.
    QCoro::Task<QJsonObject> loadRemote();
    // Posts the keys given and, once the server accepted them, mirrors them.
    // A failed request or a reply with `success` false raises AppError and
    // mirrors nothing.
    QCoro::Task<> saveRemote(QJsonObject values);
    // The general settings for a settings dialog: loadRemote, or the local
    // mirror when the server cannot be asked. Never throws.
    QCoro::Task<GeneralSettings> loadGeneral();
    // Mirrors the keys given (map and preferences); other keys stay.
    QCoro::Task<> saveLocal(QJsonObject values);
    // saveRemote and saveLocal of the keys a change names.
    QCoro::Task<> saveGeneral(const GeneralSettingsChange& change) {
        return saveRemote(change.toJson());
    }
    QCoro::Task<> saveGeneralLocal(const GeneralSettingsChange& change) {
        return saveLocal(change.toJson());
    }

    // Forgets every setting (map and preferences) and falls back to the
    // default money format. For sign-out and business switch.
    void clear();

    // The JSON value the text holds (scalars included), or undefined when it
    // is not valid JSON.
    static QJsonValue jsonDecodeSafe(const QString& text);
    // The preference text a value is stored as: lists and maps as JSON, null
    // as "", numbers in their shortest exact form ("18", "7.25"; Qt's JSON
    // keeps no difference between 5 and 5.0), booleans as "true"/"false",
    // texts unchanged.
    static QString storedForm(const QJsonValue& value);

    static constexpr const char* kPrefix = "business_setting_";

private:
    BusinessSettingsService() = default;
    QString trimmedText(const QString& key, const QString& fallback) const;
    void loadFromPrefs();
    void applyCurrencyConfig() const;

    QJsonObject m_settings;
};
