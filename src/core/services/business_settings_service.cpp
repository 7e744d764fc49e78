/*
 * Moves settings between three places: the server's reply, prefixed text entries in the
 * preferences, and the JSON map that the getters read. Both server calls and saveLocal start with
 * init, which reads the preferences into the map; a getter called before that sees an empty map
 * and gives its fallback. A fetch that brings settings replaces preferences and map together,
 * while a save posts first and mirrors only once the reply is not a refusal. Whatever changes the
 * map then passes the currency getters' answers to CurrencyUtils.
 */
#include "core/services/business_settings_service.h"

#include "core/models/json_fields.h"
#include "core/platform/preferences.h"
#include "core/transport/api_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cmath>

namespace {

const QString kTaxRates = QStringLiteral("tax_rates");

QString prefixText() {
    return QString::fromLatin1(BusinessSettingsService::kPrefix);
}

// The default rates a business can add to but never remove.
constexpr double kDefaultRates[] = {0, 0.25, 3, 5, 12, 18, 28, 40};

// Works on the text form, so a rate may be a number or a string: 18 and " 18 " both give 18. Text
// such as "nan" or "inf" converts without an error, so it is ruled out by the finite check; a NaN
// would break the ordering that the sort in gstRates relies on.
std::optional<double> rateOf(const QJsonValue& element) {
    bool ok = false;
    const double rate = jsonTextForm(element).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(rate))
        return std::nullopt;
    return rate;
}

}  // namespace

BusinessSettingsService& BusinessSettingsService::instance() {
    static BusinessSettingsService service;
    return service;
}

QJsonValue BusinessSettingsService::jsonDecodeSafe(const QString& text) {
    // The JSON reader takes only lists and objects at the top: a scalar is read
    // as the single element of a list around it. Anything but exactly one
    // value (nothing, "1, 2", trailing garbage) is not valid JSON.
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson((u'[' + text + u']').toUtf8(), &error);
    // Empty text parses cleanly as [], so the parse error alone would not catch it; the size check
    // does, as it does for "1, 2".
    if (error.error != QJsonParseError::NoError || !doc.isArray() || doc.array().size() != 1)
        return QJsonValue(QJsonValue::Undefined);
    return doc.array().at(0);
}

QString BusinessSettingsService::storedForm(const QJsonValue& value) {
    switch (value.type()) {
        case QJsonValue::Null:
        case QJsonValue::Undefined:
            return QString();
        default:
            return jsonTextForm(value);
    }
}

// Merges into the map and never empties it: an entry replaces the value under its key, and keys
// without an entry keep theirs. Dropping keys is left to loadRemote and clear.
void BusinessSettingsService::loadFromPrefs() {
    const Preferences& prefs = Preferences::instance();
    const QString prefix = prefixText();
    for (const QString& name : prefs.keys()) {
        if (!name.startsWith(prefix))
            continue;
        const std::optional<QString> text = prefs.getString(name);
        if (!text)
            continue;
        const QJsonValue decoded = jsonDecodeSafe(*text);
        // Text that is not JSON, such as en_IN, is kept as it stands. So is the text "null", which
        // would otherwise turn a setting into a JSON null.
        m_settings.insert(name.mid(prefix.size()),
                          decoded.isNull() || decoded.isUndefined() ? QJsonValue(*text) : decoded);
    }
}

// Asks the getters and not the raw map, so CurrencyUtils receives the fallbacks in place of
// missing or blank settings.
void BusinessSettingsService::applyCurrencyConfig() const {
    CurrencyUtils::configure(currencyCode(), currencyLocale(), currencySymbol());
}

QCoro::Task<> BusinessSettingsService::init() {
    loadFromPrefs();
    applyCurrencyConfig();
    co_return;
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

// The stored value may be a list or a text holding one; any other shape adds nothing. For example
// "[18, 7.5]" adds only 7.5, since 18 is a default already, and the result is 0, 0.25, 3, 5, 7.5,
// 12, 18, 28, 40.
QList<double> BusinessSettingsService::gstRates() const {
    QList<double> rates(std::begin(kDefaultRates), std::end(kDefaultRates));
    QJsonArray own;
    const QJsonValue stored = m_settings.value(kTaxRates);
    if (stored.isArray()) {
        own = stored.toArray();
    } else if (stored.isString() && !stored.toString().trimmed().isEmpty()) {
        const QJsonValue decoded = jsonDecodeSafe(stored.toString());
        if (decoded.isArray())
            own = decoded.toArray();
    }
    for (const QJsonValue& element : own) {
        if (const std::optional<double> rate = rateOf(element))
            rates.append(*rate);
    }
    // std::unique drops only equal neighbours, so the sort has to come first.
    std::sort(rates.begin(), rates.end());
    rates.erase(std::unique(rates.begin(), rates.end()), rates.end());
    return rates;
}

bool BusinessSettingsService::roundOffEnabled() const {
    const QJsonValue v = m_settings.value(QStringLiteral("round_off_enabled"));
    if (v.isBool())
        return v.toBool();
    if (v.isDouble())
        return v.toDouble() != 0;
    // The texts are matched exactly, without trimming or ignoring case, so "False" and an empty
    // string both count as on.
    if (v.isString())
        return v.toString() != QLatin1String("0") && v.toString() != QLatin1String("false");
    return true;
}

QString BusinessSettingsService::upiId() const {
    return jsonTextForm(m_settings.value(QStringLiteral("upi_id"))).trimmed();
}

QCoro::Task<QJsonObject> BusinessSettingsService::loadRemote() {
    // Brings the stored settings into the map first, so a reply without a settings object still
    // returns them.
    co_await init();
    const QString path = QStringLiteral("/settings.php?action=get_general_settings");
    const QJsonObject reply = co_await ApiService::instance().get(path);
    const QJsonValue settings = reply.value(QStringLiteral("settings"));
    if (settings.isObject()) {
        // The reply is the whole of this business's settings: keys it no
        // longer sends (or that another business had) must not linger. Only
        // what changed is written, in one write of the preferences file.
        const QJsonObject values = settings.toObject();
        Preferences& prefs = Preferences::instance();
        const QString prefix = prefixText();
        QStringList removed;
        for (const QString& name : prefs.keys()) {
            if (name.startsWith(prefix) && !values.contains(name.mid(prefix.size())))
                removed << name;
        }
        QHash<QString, QVariant> changed;
        for (auto it = values.begin(); it != values.end(); ++it) {
            const QString stored = storedForm(it.value());
            // A key without an entry gives an empty optional, which differs from any text, even a
            // blank one, so a new key is written.
            if (prefs.getString(prefix + it.key()) != stored)
                changed.insert(prefix + it.key(), stored);
        }
        if (!removed.isEmpty() || !changed.isEmpty())
            prefs.update(changed, removed);
        // Keeps the types the server sent: a text "18" stays a text here until the next init
        // decodes its preference to the number 18.
        m_settings = values;
        applyCurrencyConfig();
    }
    co_return snapshot();
}

// The values are taken by value because they are read again after the request; the coroutine's
// copy outlives the temporary that saveGeneral passes.
QCoro::Task<> BusinessSettingsService::saveRemote(QJsonObject values) {
    co_await init();
    const QString path = QStringLiteral("/settings.php?action=save_general_settings");
    const QJsonObject reply = co_await ApiService::instance().post(path, values);
    const QJsonValue success = reply.value(QStringLiteral("success"));
    // Only an explicit false is a refusal. A reply without success, or with a number or text
    // there, goes on to be mirrored.
    if (success.isBool() && !success.toBool()) {
        const QString message = jsonTextForm(reply.value(QStringLiteral("message"))).trimmed();
        throw AppError(message.isEmpty() ? QStringLiteral("Failed to save settings") : message);
    }
    co_await saveLocal(values);
}

QCoro::Task<> BusinessSettingsService::saveLocal(QJsonObject values) {
    co_await init();
    const QString prefix = prefixText();
    QHash<QString, QVariant> stored;
    for (auto it = values.begin(); it != values.end(); ++it) {
        m_settings.insert(it.key(), it.value());
        stored.insert(prefix + it.key(), storedForm(it.value()));
    }
    Preferences::instance().update(stored, {});
    applyCurrencyConfig();
}

void BusinessSettingsService::clear() {
    Preferences& prefs = Preferences::instance();
    const QString prefix = prefixText();
    for (const QString& name : prefs.keys()) {
        if (name.startsWith(prefix))
            prefs.remove(name);
    }
    m_settings = QJsonObject();
    // Has to follow the emptying of the map, since it reads the map; before it, the old currency
    // would be applied again.
    applyCurrencyConfig();
}
