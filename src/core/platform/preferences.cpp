/*
 * Reads and writes preferences through one process-wide store, by default an INI file. The typed
 * getters sit on the virtual value() and mostly parse its text form, so they work alike on a typed
 * value set in this run and on the string an INI file gives back. An absent or unparsable value
 * comes out as nullopt, leaving the default to the caller.
 */
#include "core/platform/preferences.h"

#include <QSettings>
#include <cmath>

namespace {
std::unique_ptr<Preferences>& slot() {
    static std::unique_ptr<Preferences> prefs;
    return prefs;
}
}  // namespace

Preferences& Preferences::instance() {
    auto& p = slot();
    if (!p)
        p = std::make_unique<SettingsPreferences>();
    return *p;
}

// Destroys the previous store, so references taken from instance() earlier end here. Installing
// null makes the next instance() create the default store.
void Preferences::install(std::unique_ptr<Preferences> prefs) {
    slot() = std::move(prefs);
}

std::optional<QString> Preferences::getString(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    return v.toString();
}

std::optional<bool> Preferences::getBool(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    if (v.typeId() == QMetaType::Bool)
        return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("1"))
        return true;
    if (s == QLatin1String("false") || s == QLatin1String("0"))
        return false;
    // Other text, such as "yes" or "2", counts as no value, not as false.
    return std::nullopt;
}

std::optional<qint64> Preferences::getInt(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    // Surrounding spaces are allowed, but the whole text must be an integer: " 42 " gives 42,
    // while "42.5" and empty text give nullopt.
    const qint64 n = v.toString().trimmed().toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return n;
}

std::optional<double> Preferences::getDouble(const QString& key) const {
    const QVariant v = value(key);
    if (!v.isValid() || v.isNull())
        return std::nullopt;
    bool ok = false;
    const double d = v.toString().trimmed().toDouble(&ok);
    if (!ok)
        return std::nullopt;
    return d;
}

SettingsPreferences::SettingsPreferences()
    : m_settings(std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                             QStringLiteral("Veltrona"),
                                             QStringLiteral("VeltronaERP"))) {}

SettingsPreferences::SettingsPreferences(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

// Defined here because the header only forward-declares QSettings, and unique_ptr needs the
// complete type to delete it.
SettingsPreferences::~SettingsPreferences() = default;

QVariant SettingsPreferences::value(const QString& key) const {
    return m_settings->value(key);
}
bool SettingsPreferences::contains(const QString& key) const {
    return m_settings->contains(key);
}
void Preferences::update(const QHash<QString, QVariant>& values, const QStringList& removed) {
    // Removals go first, so a key found in both arguments ends up with its new value.
    for (const QString& key : removed) remove(key);
    for (auto it = values.begin(); it != values.end(); ++it) setValue(it.key(), it.value());
}

void SettingsPreferences::setValue(const QString& key, const QVariant& value) {
    m_settings->setValue(key, value);
    m_settings->sync();
}
void SettingsPreferences::remove(const QString& key) {
    // QSettings also removes the children of a key: removing "a" takes "a/b" with it.
    m_settings->remove(key);
    m_settings->sync();
}
QStringList SettingsPreferences::keys() const {
    return m_settings->allKeys();
}

void SettingsPreferences::update(const QHash<QString, QVariant>& values,
                                 const QStringList& removed) {
    for (const QString& key : removed) m_settings->remove(key);
    for (auto it = values.begin(); it != values.end(); ++it)
        m_settings->setValue(it.key(), it.value());
    // One sync covers the batch; calling setValue() and remove() here would sync once a key.
    m_settings->sync();
}
