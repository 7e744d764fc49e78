#pragma once

#include <QString>
#include <qcoro/qcorotask.h>

// The saved base URL of the business server (preference "api_base_url").
class AppConfig {
public:
    static QString defaultBaseUrl();  // built in at compile time (VELTRONA_DEFAULT_BASE_URL)
    static QCoro::Task<QString> getBaseUrl();
    static QCoro::Task<> setBaseUrl(QString url);
};
