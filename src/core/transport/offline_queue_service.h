#pragma once

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

// Sends one queued write: (method, path, body, idempotency key) → reply.
using ReplaySender =
    std::function<QCoro::Task<QJsonObject>(QString, QString, QJsonObject, QString)>;

// The queue of writes made while the server could not be reached, kept in
// the local database's pending_ops table and replayed oldest first.
//
// Every write belongs to the session it was made in (business, user and
// server). The counts and the failed list are those of the current session
// (plus writes queued before writes were stamped); the writes of other
// sessions wait untouched until their session is current again.
class OfflineQueueService {
public:
    static OfflineQueueService& instance();

    // Reads the counts and the highest id from the database (at start-up, and
    // whenever the database file may have changed under the service).
    QCoro::Task<> init();
    // Stores the write stamped with the current SessionScope and base URL,
    // under a random idempotency key of its own.
    QCoro::Task<> enqueue(QString method, QString path, QJsonObject body);
    // One pass over the pending writes of the current scope and server; only
    // one pass runs at a time (a second call waits for the running one).
    // Before each send the write's session is compared with the current one:
    // the pass ends as soon as they differ.
    QCoro::Task<int> replay(ReplaySender sender);
    // Ends the running pass before its next send and waits for it to finish
    // (a request already on its way is answered first). A pass started later
    // runs as usual. Called before the session changes business, user or server.
    QCoro::Task<> stopReplay();
    QCoro::Task<QList<QVariantMap>> getFailedOps();
    QCoro::Task<> retryFailedOp(QString id);
    QCoro::Task<> discardFailedOp(QString id);

    int pendingCount() const;
    int failedCount() const;

    // Called after each write is queued (one listener; an empty function
    // removes it). The connection watch uses it to start checking the server.
    void setQueuedListener(std::function<void()> listener);

    // Tests: a clock in microseconds since the epoch in place of the system
    // clock; an empty function restores it.
    void setClockForTesting(std::function<qint64()> nowMicros);

private:
    OfflineQueueService();
    ~OfflineQueueService();
    struct Impl;
    std::unique_ptr<Impl> d;
};
