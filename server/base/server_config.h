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
    // A connection holds a worker only while a whole request is acted on
    // (waiting for a head or a body, or between requests, costs none), and
    // a request must arrive in bounded time: its head (request line and
    // headers) within requestHeadSeconds of its first byte, its body within
    // requestBodySeconds after that. A client that trickles bytes is cut off.
    int workerThreads = 64;
    int requestHeadSeconds = 10;
    int requestBodySeconds = 60;
    // A body must keep coming: once its first bodyGraceSeconds are past, at
    // least minBodyBytesPerSecond over every bodyGraceSeconds (0: any rate),
    // whatever it brought before, else it is answered 408 and the connection
    // closed; a body that stops gives its room back within seconds.
    int bodyGraceSeconds = 5;
    int minBodyBytesPerSecond = 4096;
    // A request takes a worker only once its body is whole: bodies are read
    // as they come on one thread, beside the workers, into memory bounded
    // so: at most maxBodiesPerUser bodies from one signed-in user at once
    // (more are answered 429 before they are read), at most
    // bodyBufferBytesPerAddress bytes from one client address (the trusted
    // proxy excepted; 429), bodyBufferBytesPerAccount for one account (the
    // owner of the token's business: its users and businesses share it;
    // 429), largeBodyBufferBytes of what bodies hold beyond their first 64 KB
    // (a form's most, so form-sized writes always find room, however many
    // accounts and addresses send large bodies; 503) and bodyBufferBytes in
    // all (503); 0: no bound. Sign-ins, registrations and resets have bytes
    // of their own: publicBodyBufferBytes in all, publicBodyBufferBytesPerAddress
    // from one address. A body declared longer than its action takes
    // (base/body_limits.h) is refused before it is read.
    int maxBodiesPerUser = 4;
    qint64 bodyBufferBytesPerAddress = qint64(16) * 1024 * 1024;
    qint64 bodyBufferBytesPerAccount = qint64(16) * 1024 * 1024;
    qint64 largeBodyBufferBytes = qint64(96) * 1024 * 1024;
    qint64 bodyBufferBytes = qint64(128) * 1024 * 1024;
    qint64 publicBodyBufferBytes = qint64(4) * 1024 * 1024;
    qint64 publicBodyBufferBytesPerAddress = qint64(256) * 1024;
    // Whole requests with a body are acted on in places: at most
    // maxBodyReaders at once (0: no bound), at most maxBodyReadersPerAddress
    // from one client address (the trusted proxy excepted) and
    // maxBodyReadersPerAccount for one account (the owner of the token's
    // business: all its businesses together, as one business); others wait
    // for their turn without a worker, up to requestHeadSeconds, then get
    // 503. Below the worker count, so writes waiting for the write lock or
    // for room to be parsed cannot take every worker; a few per account, so
    // one account's many large writes at once, to however many businesses
    // it makes, are parsed a few at a time and others keep their places.
    int maxBodyReaders = 32;
    int maxBodyReadersPerAddress = 8;
    int maxBodyReadersPerAccount = 4;
    // The actions open to anyone (sign-in, registration, a reset; a few KB
    // each) have places of their own, so they never wait behind signed-in
    // writes.
    int maxPublicBodyReaders = 16;
    int maxPublicBodyReadersPerAddress = 4;
    // Connections that may wait to be accepted: a burst of new clients is
    // queued by the system, not sent back to retry.
    int listenBacklog = 1024;
    // Connections one client address may hold open at once (0: no cap);
    // beyond them a new connection is answered 429 and closed. Below the
    // worker count, so one address cannot take every worker.
    int maxConnectionsPerAddress = 32;
    // The address of the reverse proxy in front of the server, if any. Only
    // from that peer is X-Forwarded-For believed (for the sign-in throttle),
    // and that peer, which carries every client's requests, is not held to
    // maxConnectionsPerAddress. Empty: no proxy; the header is ignored.
    QString trustedProxy;
    // Password hashing (PBKDF2) is slow on purpose; at most hashingSlots run at
    // once and at most hashingQueue more wait for a slot. Beyond that sign-in,
    // registration and reset answer 429, so a flood of them cannot take every
    // worker and starve other requests.
    int hashingSlots = 4;
    int hashingQueue = 8;
    int keepAliveMaxRequests = 5;  // a connection is closed after this many replies
    // Request bodies being read, parsed and acted on hold at most this many
    // bytes at once, their text and an estimate of their parsed form (see
    // ParseBudget); 0: no bound. The worst body a request may carry (4 MiB
    // of the most values allowed) is estimated at about 150 MB, so it still
    // fits, and the server stays within about 300 MB whatever arrives. A
    // request that would pass it waits up to parseWaitMilliseconds, then is
    // answered 503 with Retry-After.
    qint64 parseBudgetBytes = qint64(160) * 1024 * 1024;
    int parseWaitMilliseconds = 5000;
    // On stop, requests under way get this long to finish; then every
    // statement they run is interrupted (their transactions roll back).
    int stopGraceMs = 2000;
    // Seconds between runs of the recurring-invoice schedule; 0: only the
    // catch-up at start (and VeltronaServer::runSchedule).
    int scheduleIntervalSeconds = 60;
    bool logRequests = false;  // one line per request on stderr (method, module, action, status)
    // Seconds since the epoch for expiry times and rate limits. Empty: the
    // system clock. Tests set a clock they can move forward.
    std::function<qint64()> clock;
    // Tests: runs on the worker once a streamed reply's head (status line
    // and headers) has gone out, before any of its body is made.
    std::function<void()> afterStreamedHead;

    qint64 now() const;
};

// "/erp/api/" → "/erp/api", "erp" → "/erp", "/" or "" → "" (the root).
QString normalizedBasePath(const QString& path);

}  // namespace srv
