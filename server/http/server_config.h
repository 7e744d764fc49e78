#pragma once

#include <QString>
#include <functional>

namespace srv {

// How one veltrona-server instance runs.
struct ServerConfig {
    QString dbPath;  // the SQLite file; created when missing
    QString host = QStringLiteral("127.0.0.1");
    int port = 8080;  // 0 picks a free port
    QString basePath = QStringLiteral("/erp/api");
    int pbkdf2Iterations = 200000;  // for new password hashes; each hash keeps its own count
    int keepAliveSeconds = 5;       // an idle client connection is closed after this
    int keepAliveMaxRequests = 5;   // a connection is closed after this many replies
    bool logRequests = false;  // one line per request on stderr (method, module, action, status)
    // Seconds since the epoch for expiry times and rate limits. Empty: the
    // system clock. Tests set a clock they can move forward.
    std::function<qint64()> clock;

    qint64 now() const;
};

// "/erp/api/" → "/erp/api", "erp" → "/erp", "/" or "" → "" (the root).
QString normalizedBasePath(const QString& path);

}  // namespace srv
