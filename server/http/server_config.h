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
    // Each open connection holds one worker while it sends a request, so there
    // are plenty, and a request must arrive in bounded time: its head (request
    // line and headers) within requestHeadSeconds of its first byte, its body
    // within requestBodySeconds after that. A client that trickles bytes is cut
    // off instead of holding a worker.
    int workerThreads = 64;
    int requestHeadSeconds = 10;
    int requestBodySeconds = 60;
    // Password hashing (PBKDF2) is slow on purpose; at most hashingSlots run at
    // once and at most hashingQueue more wait for a slot. Beyond that sign-in,
    // registration and reset answer 429, so a flood of them cannot take every
    // worker and starve other requests.
    int hashingSlots = 4;
    int hashingQueue = 8;
    int keepAliveMaxRequests = 5;   // a connection is closed after this many replies
    // Seconds between runs of the recurring-invoice schedule; 0: only the
    // catch-up at start (and VeltronaServer::runSchedule).
    int scheduleIntervalSeconds = 60;
    bool logRequests = false;  // one line per request on stderr (method, module, action, status)
    // Seconds since the epoch for expiry times and rate limits. Empty: the
    // system clock. Tests set a clock they can move forward.
    std::function<qint64()> clock;

    qint64 now() const;
};

// "/erp/api/" → "/erp/api", "erp" → "/erp", "/" or "" → "" (the root).
QString normalizedBasePath(const QString& path);

}  // namespace srv
