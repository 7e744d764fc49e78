/*
 * Works out the texts of the settings hub and checks the input of its small forms, without
 * touching any widget. Labels are picked by language code, either from literals here or through
 * AppLocalizations, and subtitles are built from settings and session records handed in by the
 * caller. The functions keep no state, so a subtitle is as current as the snapshot passed to it.
 * The form checks return a message to show, or nothing when the input passes.
 */
#include "core/models/settings_hub.h"

#include "core/models/json_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"

#include <QStringList>
#include <cmath>

Branch Branch::fromJson(const QJsonObject& json) {
    Branch b;
    b.id = parseInt(json.value(QStringLiteral("id")));
    b.name = jsonfields::textForm(json, QLatin1String("name"));
    b.address = jsonfields::textForm(json, QLatin1String("address"));
    return b;
}

// Success needs a real JSON true: a missing value, a 1 or the text "true" reads as a refusal. The
// fallback message also replaces one made of spaces, but a success with no message keeps it empty.
PasswordChangeResult PasswordChangeResult::fromJson(const QJsonObject& reply) {
    PasswordChangeResult r;
    r.success = reply.value(QStringLiteral("success")).toBool(false);
    r.message = jsonTextForm(reply.value(QStringLiteral("message")));
    if (!r.success && r.message.trimmed().isEmpty())
        r.message = QStringLiteral("Failed");
    return r;
}

namespace settings_hub {

namespace {

enum class Lang { En, Hi, Mr };

// The match is exact and case-sensitive, so "hi-IN" or "HI" falls through to English.
Lang langOf(const QString& code) {
    if (code == QLatin1String("hi"))
        return Lang::Hi;
    if (code == QLatin1String("mr"))
        return Lang::Mr;
    return Lang::En;
}

// The literals are decoded as UTF-8 explicitly, which the Devanagari texts depend on.
QString pick(const QString& code, const char* en, const char* hi, const char* mr) {
    switch (langOf(code)) {
        case Lang::Hi:
            return QString::fromUtf8(hi);
        case Lang::Mr:
            return QString::fromUtf8(mr);
        case Lang::En:
            break;
    }
    return QString::fromUtf8(en);
}

// 5 → "5.0", 0.25 → "0.25": the shortest exact text with at least one decimal.
QString decimalText(double value) {
    QString text = jsonTextForm(QJsonValue(value));
    // An exponent is left as it is, because ".0" after it would no longer read as a number.
    if (!text.contains(QLatin1Char('.')) && !text.contains(QLatin1Char('e')))
        text += QStringLiteral(".0");
    return text;
}

}  // namespace

QString hubText(HubText text, const QString& code) {
    switch (text) {
        case HubText::Title:
            return pick(code, "Settings", "सेटिंग्स", "सेटिंग्ज");
        case HubText::InvoiceSettings:
            return pick(code, "Invoice Settings", "चालान सेटिंग्स", "बीजक सेटिंग्ज");
        case HubText::ManageUsers:
            return pick(code, "Manage Users", "उपयोगकर्ता प्रबंधन", "वापरकर्ते व्यवस्थापन");
        case HubText::DarkMode:
            return pick(code, "Dark Mode", "डार्क मोड", "डार्क मोड");
        case HubText::Language:
            return pick(code, "Language", "भाषा", "भाषा");
        case HubText::SyncStatus:
            return pick(code, "Sync Status", "सिंक स्थिति", "सिंक स्थिती");
    }
    // Reached just for a value outside the enum; the switch has no default, so a compiler can warn
    // when a new HubText is not handled.
    return {};
}

// The four texts come from two questions, online or not and anything pending or not. A count of 0
// or less uses the plain sentence instead of one with a number.
QString syncSubtitle(bool online, int pending, const QString& code) {
    const AppLocalizations& l10n = AppLocalizations::resolve(code);
    if (online)
        return pending > 0 ? l10n.pendingChanges(pending)
                           : translateUiText(l10n, QStringLiteral("All changes synced"));
    return pending > 0 ? l10n.offlinePendingChanges(pending)
                       : translateUiText(l10n, QStringLiteral("Offline"));
}

// Uses the same pending > 0 test as syncSubtitle, so the tile reacts to a tap exactly when it
// shows the online text with a count.
bool syncTappable(bool online, int pending) {
    return online && pending > 0;
}

QString syncedText(int sent, const QString& code) {
    const AppLocalizations& l10n = AppLocalizations::resolve(code);
    return sent < 1 ? translateUiText(l10n, QStringLiteral("Nothing to sync"))
                    : l10n.changesSynced(sent);
}

// Rounds instead of truncating because a product can land just under the whole number: 0.29 * 100
// is 28.999999999999996 in a double, which a plain cast would turn into 28.
int scalePercent(double scale) {
    return static_cast<int>(std::lround(scale * 100));
}

QString scaleSubtitle(double scale) {
    return QString::number(scalePercent(scale)) + QStringLiteral("% — adjust UI zoom");
}

// The fallbacks stand in for values that are unset. A code or symbol that is set but empty is used
// as it is, and the two are replaced independently of each other.
QString currencySubtitle(const GeneralSettings& settings, const QString& fallbackCode,
                         const QString& fallbackSymbol) {
    return settings.currencyCode.value_or(fallbackCode) + QStringLiteral(" (") +
           settings.currencySymbol.value_or(fallbackSymbol) + QStringLiteral(")");
}

QString financialYearStart(const GeneralSettings& settings) {
    return settings.financialYearStart.value_or(QStringLiteral("April 1"));
}

QString financialYearEnd(const GeneralSettings& settings) {
    return settings.financialYearEnd.value_or(QStringLiteral("March 31"));
}

// With neither end set this reads "April 1 to March 31"; with one set, the other still takes its
// default.
QString financialYearSubtitle(const GeneralSettings& settings) {
    return financialYearStart(settings) + QStringLiteral(" to ") + financialYearEnd(settings);
}

QString paymentModesSubtitle(const GeneralSettings& settings) {
    return settings.upiId.isEmpty() ? QStringLiteral("Set up UPI payment details")
                                    : QStringLiteral("UPI ID: ") + settings.upiId;
}

// A missing profile and a profile with an empty name give the same fallback.
QString businessName(const std::optional<BusinessProfile>& business) {
    return business && !business->name.isEmpty() ? business->name : QStringLiteral("My Business");
}

QString businessType(const std::optional<BusinessProfile>& business) {
    return business ? business->type : QString();
}

QString gstinLine(const std::optional<BusinessProfile>& business) {
    return business && !business->gstin.isEmpty() ? QStringLiteral("GSTIN: ") + business->gstin
                                                  : QString();
}

QString userName(const QString& name) {
    return name.isEmpty() ? QStringLiteral("User") : name;
}

QString localeName(const QString& code) {
    if (code == QLatin1String("hi"))
        return QStringLiteral("हिंदी");
    if (code == QLatin1String("mr"))
        return QStringLiteral("मराठी");
    return QStringLiteral("English");
}

QString languageDialogTitle(const QString& code) {
    return pick(code, "Language", "भाषा", "भाषा");
}

QString languageDialogCancel(const QString& code) {
    return pick(code, "Cancel", "रद्द करें", "रद्द करा");
}

// The mismatch is reported first, so two different short passwords get that message and not the
// one about length. The length counts UTF-16 units, so a character outside the basic plane counts
// as two.
std::optional<QString> passwordProblem(const QString& newPassword, const QString& confirmation) {
    if (newPassword != confirmation)
        return QStringLiteral("New passwords do not match");
    if (newPassword.size() < 6)
        return QStringLiteral("Password must be at least 6 characters");
    return std::nullopt;
}

// The format is checked before the match: "12a4" typed twice is told about the digits, while "
// 1234 " and "1234" pass as equal.
std::optional<QString> pinProblem(const QString& pin, const QString& confirmation) {
    const QString p = pin.trimmed();
    // QChar::isDigit would also accept digits of other scripts, such as Devanagari ones, so the
    // range is compared directly.
    const auto asciiDigit = [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    if (p.size() != 4 || !std::all_of(p.begin(), p.end(), asciiDigit))
        return QStringLiteral("PIN must be exactly 4 digits");
    if (confirmation.trimmed() != p)
        return QStringLiteral("PINs do not match");
    return std::nullopt;
}

// For example, "5, abc, 101, 12" gives 5 and 12: "abc" does not parse and 101 is over the limit.
// An empty text splits into one empty piece, which does not parse either, so the result is an
// empty list.
QList<double> parseTaxRates(const QString& text) {
    QList<double> rates;
    for (const QString& piece : text.split(QLatin1Char(','))) {
        bool ok = false;
        const double rate = piece.trimmed().toDouble(&ok);
        // toDouble reads "nan" and "inf"; a rate outside 0..100 would reach
        // every product and document form.
        if (ok && std::isfinite(rate) && rate >= 0 && rate <= 100)
            rates.append(rate);
    }
    return rates;
}

QString taxRatesFieldText(const std::optional<QStringList>& loaded, const QList<double>& choices) {
    // A loaded list that is empty still counts as loaded and gives an empty field, not the default
    // choices.
    if (loaded)
        return loaded->join(QStringLiteral(", "));
    QStringList parts;
    for (double rate : choices) parts << decimalText(rate);
    return parts.join(QStringLiteral(", "));
}

}  // namespace settings_hub
