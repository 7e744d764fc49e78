#pragma once

// What the settings hub and its dialogs show and accept, decided without
// widgets: the texts picked by language, the subtitles built from the
// general settings and the session, and the checks of the small forms.

#include "core/models/business_profile.h"
#include "core/models/general_settings.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One branch of the business as the server lists it.
struct Branch {
    qint64 id = 0;
    QString name;
    QString address;
    static Branch fromJson(const QJsonObject& json);
};

// The outcome of a password change the server answered (not raised).
struct PasswordChangeResult {
    bool success = false;
    QString message;  // the reply's message; "Failed" when a refusal has none
    static PasswordChangeResult fromJson(const QJsonObject& reply);
};

namespace settings_hub {

// The texts the hub picks by the interface language ("en", "hi", "mr"; any
// other code reads as English).
enum class HubText { Title, InvoiceSettings, ManageUsers, DarkMode, Language, SyncStatus };
QString hubText(HubText text, const QString& languageCode);

// The sync-status tile's subtitle: online or not, with `pending` queued writes.
QString syncSubtitle(bool online, int pending, const QString& languageCode);
// Whether tapping the sync-status tile syncs (online with writes waiting).
bool syncTappable(bool online, int pending);
// The green bar after a sync that sent `sent` writes ("Nothing to sync" for none).
QString syncedText(int sent, const QString& languageCode);

// "85% — adjust UI zoom" for 0.85.
int scalePercent(double scale);
QString scaleSubtitle(double scale);

// Subtitles built from a snapshot of the general settings; the fallbacks are
// the money format's and the financial year's defaults.
QString currencySubtitle(const GeneralSettings& settings, const QString& fallbackCode,
                         const QString& fallbackSymbol);
QString financialYearSubtitle(const GeneralSettings& settings);
QString paymentModesSubtitle(const GeneralSettings& settings);
// The financial year's fields when the business never set them.
QString financialYearStart(const GeneralSettings& settings);
QString financialYearEnd(const GeneralSettings& settings);

// The header card and the account tile, from the session's records.
QString businessName(const std::optional<BusinessProfile>& business);
QString businessType(const std::optional<BusinessProfile>& business);
// "GSTIN: …", or empty when the business has none.
QString gstinLine(const std::optional<BusinessProfile>& business);
// The signed-in user's name, "User" without one.
QString userName(const QString& name);

// A language's name in its own script: "हिंदी", "मराठी", else "English".
QString localeName(const QString& languageCode);
// The language dialog's title and cancel button in the interface language.
QString languageDialogTitle(const QString& languageCode);
QString languageDialogCancel(const QString& languageCode);

// The change-password form's check: a message, or nothing when it may be
// sent. The texts are compared as typed (nothing trimmed).
std::optional<QString> passwordProblem(const QString& newPassword, const QString& confirmation);

// The PIN form's check, after trimming both fields: a message, or nothing.
// Only ASCII 0-9 count as digits.
std::optional<QString> pinProblem(const QString& pin, const QString& confirmation);

// Tax rates typed as a comma-separated list: each piece trimmed and read as a
// number; pieces that are not finite numbers from 0 to 100 are dropped.
// Order and repeats stay.
QList<double> parseTaxRates(const QString& text);
// The field's first text: the loaded "tax_rates" list as received, else
// the rate choices with at least one decimal ("0.0, 0.25, 3.0, …").
QString taxRatesFieldText(const std::optional<QStringList>& loaded, const QList<double>& choices);

}  // namespace settings_hub
