#pragma once

#include "core/platform/connectivity.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QVariantMap>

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
    QCoro::Task<> replayAfterReconnect();
    void onKindsChanged(const QStringList& kinds);

    bool m_online = true;
    QPointer<Connectivity> m_source;  // the connectivity source listened to
};
