#pragma once

#include <qcoro/qcorotask.h>
#include <QString>

// The saved base URL of the business server (preference "api_base_url").
class AppConfig {
public:
    // The server asked before the user has chosen one: the environment's
    // VELTRONA_DEFAULT_BASE_URL when set (scripts/run-app.sh names the server it
    // started, on whatever port), else the one built in at compile time.
    static QString defaultBaseUrl();
    static constexpr char kDefaultBaseUrlVariable[] = "VELTRONA_DEFAULT_BASE_URL";
    static QCoro::Task<QString> getBaseUrl();
    static QCoro::Task<> setBaseUrl(QString url);
};
