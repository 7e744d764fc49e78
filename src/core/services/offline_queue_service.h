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
class OfflineQueueService {
public:
    static OfflineQueueService& instance();

    QCoro::Task<> init();
    // Stores the write stamped with the current SessionScope and base URL.
    QCoro::Task<> enqueue(QString method, QString path, QJsonObject body);
    // One pass over the pending writes of the current scope and server; only
    // one pass runs at a time (a second call waits for the running one).
    QCoro::Task<int> replay(ReplaySender sender);
    QCoro::Task<QList<QVariantMap>> getFailedOps();
    QCoro::Task<> retryFailedOp(QString id);
    QCoro::Task<> discardFailedOp(QString id);

    int pendingCount() const;
    int failedCount() const;

    // Tests: a clock in microseconds since the epoch in place of the system
    // clock; an empty function restores it.
    void setClockForTesting(std::function<qint64()> nowMicros);

private:
    OfflineQueueService();
    ~OfflineQueueService();
    struct Impl;
    std::unique_ptr<Impl> d;
};
