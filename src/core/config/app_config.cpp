#include "core/config/app_config.h"
#include "core/config/preference_keys.h"

#include "core/platform/preferences.h"

#include <QtGlobal>

namespace {
const QString kBaseUrlKey = QString(PreferenceKeys::apiBaseUrl);
}

QString AppConfig::defaultBaseUrl() {
    const QString given = qEnvironmentVariable(kDefaultBaseUrlVariable).trimmed();
    return given.isEmpty() ? QStringLiteral(VELTRONA_DEFAULT_BASE_URL) : given;
}

QCoro::Task<QString> AppConfig::getBaseUrl() {
    // An empty saved text is a choice of its own and is returned as it is.
    co_return Preferences::instance().getString(kBaseUrlKey).value_or(defaultBaseUrl());
}

QCoro::Task<> AppConfig::setBaseUrl(QString url) {
    // Only one final "/" goes: the address is otherwise kept as the user typed it.
    if (url.endsWith(QLatin1Char('/')))
        url.chop(1);
    Preferences::instance().setString(kBaseUrlKey, url);
    co_return;
}
