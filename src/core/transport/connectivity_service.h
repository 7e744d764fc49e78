#pragma once

#include "core/platform/connectivity.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>

// The online flag and the queue counters shown by the sync banner; replays
// the offline queue when the machine comes back online and on request, and,
// once auto-retry is started, by itself while writes wait: a server that
// went away comes back without the network interface going down and up.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    static ConnectivityService& instance();

    QCoro::Task<> init();
    bool isOnline() const { return m_online; }
    // False while queued writes wait for a server that did not answer the
    // last attempt; true again once a replay gets through.
    bool isServerReachable() const { return m_serverReachable; }

    // Retries the queue while writes wait: first after `firstDelayMs`, each
    // failed attempt doubling the wait up to `maxDelayMs`; any write that
    // gets through starts the waits over. The app starts it once.
    void startAutoRetry(int firstDelayMs = 3000, int maxDelayMs = 60000);
    void stopAutoRetry();
    int pendingCount() const;
    int failedCount() const;

    QCoro::Task<int> syncNow();
    QCoro::Task<QList<QVariantMap>> getFailedOps();
    QCoro::Task<> retryFailedOp(QString id);
    QCoro::Task<> discardFailedOp(QString id);

    static bool isConnected(const QStringList& kinds);

signals:
    void changed();  // notifyListeners
    // A replay pass sent `count` (at least one) queued writes: lists showing
    // the offline copy load again.
    void replayed(int count);

private:
    ConnectivityService() = default;
    QCoro::Task<int> replayQueue();
    QCoro::Task<> replayAfterReconnect();
    void onKindsChanged(const QStringList& kinds);
    void onQueued();
    void scheduleRetry();
    QCoro::Task<> retryNow();

    bool m_online = true;
    bool m_serverReachable = true;
    bool m_autoRetry = false;
    bool m_retryWired = false;
    int m_firstDelayMs = 3000;
    int m_maxDelayMs = 60000;
    int m_delayMs = 3000;
    QTimer m_retry;
    QPointer<Connectivity> m_source;  // the connectivity source listened to
};
