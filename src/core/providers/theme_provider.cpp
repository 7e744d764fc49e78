#include "core/providers/theme_provider.h"
#include "core/config/preference_keys.h"

#include "core/platform/preferences.h"
#include "l10n/app_localizations.h"

#include <QTimer>
#include <algorithm>
#include <cmath>

namespace {
const QString kThemeModeKey = QString(PreferenceKeys::themeMode);
const QString kLocaleKey = QString(PreferenceKeys::locale);
const QString kScaleKey = QString(PreferenceKeys::appScale);
}  // namespace

ThemeProvider::ThemeProvider(QObject* parent) : QObject(parent) {
    // The first frames use the defaults; the stored choices follow at once.
    QTimer::singleShot(0, this, &ThemeProvider::load);
}

QString ThemeProvider::languageCode() const {
    return AppLocalizations::isSupported(m_locale) ? m_locale : QStringLiteral("en");
}

double ThemeProvider::clampScale(double value) {
    if (std::isnan(value))
        return 1.0;
    return std::clamp(value, kMinScale, kMaxScale);
}

void ThemeProvider::load() {
    const Preferences& prefs = Preferences::instance();
    // Only a stored "light" changes the mode, so a toggle made before this ran
    // stays unless the stored mode is light.
    if (prefs.getString(kThemeModeKey) == QStringLiteral("light"))
        m_themeMode = ThemeMode::Light;
    if (!m_localeChosen) {
        if (const auto stored = prefs.getString(kLocaleKey))
            m_locale = *stored;
    }
    // A hand-edited or damaged value must not make the pages unreadable, so the
    // stored scale is held to the same range as a chosen one.
    m_scale = clampScale(prefs.getDouble(kScaleKey).value_or(1.0));
    m_loaded = true;
    emit changed();
}

void ThemeProvider::toggle() {
    m_themeMode = isDark() ? ThemeMode::Light : ThemeMode::Dark;
    emit changed();
    Preferences::instance().setString(kThemeModeKey,
                                      isDark() ? QStringLiteral("dark") : QStringLiteral("light"));
}

void ThemeProvider::setLocale(const QString& languageCode) {
    m_localeChosen = true;
    m_locale = languageCode;
    emit changed();
    Preferences::instance().setString(kLocaleKey, languageCode);
}

void ThemeProvider::setScale(double value) {
    m_scale = clampScale(value);
    emit changed();
    Preferences::instance().setDouble(kScaleKey, m_scale);
}
