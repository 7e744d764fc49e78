/*
 * Supplies the current time, from the injected clock when one is set, and brings a base path to
 * one form.
 */
#include "base/server_config.h"

#include <QDateTime>

namespace srv {

qint64 ServerConfig::now() const {
    return clock ? clock() : QDateTime::currentSecsSinceEpoch();
}

QString normalizedBasePath(const QString& path) {
    QString p = path.trimmed();
    while (p.endsWith(QLatin1Char('/'))) p.chop(1);
    if (!p.isEmpty() && !p.startsWith(QLatin1Char('/')))
        p.prepend(QLatin1Char('/'));
    return p;
}

}  // namespace srv
