#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QVariantMap>
#include <qcoro/qcorotask.h>

// The online flag and the queue counters shown by the sync banner; replays
// the offline queue when the machine comes back online and on request.
class ConnectivityService : public QObject {
    Q_OBJECT
public:
    static ConnectivityService& instance();

    QCoro::Task<> init();
    bool isOnline() const { return m_online; }
    int pendingCount() const;
    int failedCount() const;

    QCoro::Task<int> syncNow();
    QCoro::Task<QList<QVariantMap>> getFailedOps();
    QCoro::Task<> retryFailedOp(QString id);
    QCoro::Task<> discardFailedOp(QString id);

    static bool isConnected(const QStringList& kinds);

signals:
    void changed();  // notifyListeners

private:
    ConnectivityService() = default;
    QCoro::Task<int> replayQueue();
    void onKindsChanged(const QStringList& kinds);

    bool m_online = true;
    bool m_subscribed = false;
};
