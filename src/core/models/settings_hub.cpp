#include "core/models/settings_hub.h"

#include "core/models/json_fields.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"

#include <QJsonArray>
#include <QStringList>
#include <cmath>

Branch Branch::fromJson(const QJsonObject& json) {
    Branch b;
    b.id = parseInt(json.value(QStringLiteral("id")));
    b.name = jsonfields::textForm(json, QLatin1String("name"));
    b.address = jsonfields::textForm(json, QLatin1String("address"));
    return b;
}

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

Lang langOf(const QString& code) {
    if (code == QLatin1String("hi"))
        return Lang::Hi;
    if (code == QLatin1String("mr"))
        return Lang::Mr;
    return Lang::En;
}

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

QString field(const std::optional<QJsonObject>& record, const char* key) {
    return record ? jsonfields::textForm(*record, QLatin1String(key)) : QString();
}

// 5 → "5.0", 0.25 → "0.25": the shortest exact text with at least one decimal.
QString decimalText(double value) {
    QString text = jsonTextForm(QJsonValue(value));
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
    return {};
}

QString syncSubtitle(bool online, int pending, const QString& code) {
    const AppLocalizations& l10n = AppLocalizations::resolve(code);
    if (online)
        return pending > 0 ? l10n.pendingChanges(pending)
                           : translateUiText(l10n, QStringLiteral("All changes synced"));
    return pending > 0 ? l10n.offlinePendingChanges(pending)
                       : translateUiText(l10n, QStringLiteral("Offline"));
}

bool syncTappable(bool online, int pending) {
    return online && pending > 0;
}

QString syncedText(int sent, const QString& code) {
    const AppLocalizations& l10n = AppLocalizations::resolve(code);
    return sent < 1 ? translateUiText(l10n, QStringLiteral("Nothing to sync"))
                    : l10n.changesSynced(sent);
}

int scalePercent(double scale) {
    return static_cast<int>(std::lround(scale * 100));
}

QString scaleSubtitle(double scale) {
    return QString::number(scalePercent(scale)) + QStringLiteral("% — adjust UI zoom");
}

QString currencySubtitle(const QJsonObject& settings, const QString& fallbackCode,
                         const QString& fallbackSymbol) {
    const QString code = settingText(settings, QStringLiteral("currency_code"), fallbackCode);
    const QString symbol = settingText(settings, QStringLiteral("currency_symbol"), fallbackSymbol);
    return code + QStringLiteral(" (") + symbol + QStringLiteral(")");
}

QString financialYearSubtitle(const QJsonObject& settings) {
    return settingText(settings, QStringLiteral("financial_year_start"),
                       QStringLiteral("April 1")) +
           QStringLiteral(" to ") +
           settingText(settings, QStringLiteral("financial_year_end"), QStringLiteral("March 31"));
}

QString paymentModesSubtitle(const QJsonObject& settings) {
    const QJsonValue upi = settings.value(QStringLiteral("upi_id"));
    const QString text = jsonfields::isAbsent(upi) ? QString() : jsonTextForm(upi);
    return text.isEmpty() ? QStringLiteral("Set up UPI payment details")
                          : QStringLiteral("UPI ID: ") + text;
}

QString businessName(const std::optional<QJsonObject>& business) {
    const QString name = field(business, "name");
    return name.isEmpty() ? QStringLiteral("My Business") : name;
}

QString businessType(const std::optional<QJsonObject>& business) {
    return field(business, "type");
}

QString gstinLine(const std::optional<QJsonObject>& business) {
    const QString gstin = field(business, "gstin");
    return gstin.isEmpty() ? QString() : QStringLiteral("GSTIN: ") + gstin;
}

QString userName(const std::optional<QJsonObject>& user) {
    const QString name = field(user, "name");
    return name.isEmpty() ? QStringLiteral("User") : name;
}

QString userEmail(const std::optional<QJsonObject>& user) {
    return field(user, "email");
}

qint64 recordId(const std::optional<QJsonObject>& record) {
    if (!record)
        return 0;
    return parseInt(record->value(QStringLiteral("id")));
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

std::optional<QString> passwordProblem(const QString& newPassword, const QString& confirmation) {
    if (newPassword != confirmation)
        return QStringLiteral("New passwords do not match");
    if (newPassword.size() < 6)
        return QStringLiteral("Password must be at least 6 characters");
    return std::nullopt;
}

std::optional<QString> pinProblem(const QString& pin, const QString& confirmation) {
    const QString p = pin.trimmed();
    const auto asciiDigit = [](QChar c) {
        return c >= QLatin1Char('0') && c <= QLatin1Char('9');
    };
    if (p.size() != 4 || !std::all_of(p.begin(), p.end(), asciiDigit))
        return QStringLiteral("PIN must be exactly 4 digits");
    if (confirmation.trimmed() != p)
        return QStringLiteral("PINs do not match");
    return std::nullopt;
}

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

QString taxRatesFieldText(const QJsonValue& loaded, const QList<double>& choices) {
    QStringList parts;
    if (loaded.isArray()) {
        for (const QJsonValue& item : loaded.toArray()) parts << jsonTextForm(item);
    } else {
        for (double rate : choices) parts << decimalText(rate);
    }
    return parts.join(QStringLiteral(", "));
}

QJsonValue taxRatesValue(const QList<double>& rates) {
    QJsonArray out;
    for (double rate : rates) out.append(rate);
    return out;
}

bool notificationOn(const QJsonValue& value) {
    return (value.isBool() && value.toBool()) ||
           (value.isString() && value.toString() == QLatin1String("1"));
}

QString settingText(const QJsonObject& settings, const QString& key, const QString& fallback) {
    const QJsonValue v = settings.value(key);
    return jsonfields::isAbsent(v) ? fallback : jsonTextForm(v);
}

}  // namespace settings_hub
