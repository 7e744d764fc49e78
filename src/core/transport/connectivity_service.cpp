#include "core/transport/connectivity_service.h"

#include "core/platform/connectivity.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/app_error.h"

#include <QDebug>
#include <algorithm>

namespace {

QCoro::Task<QJsonObject> sendQueuedWrite(QString method, QString path, QJsonObject body,
                                         QString key) {
    co_return co_await ApiService::instance().replayRequest(method, path, body, key);
}

}  // namespace

ConnectivityService& ConnectivityService::instance() {
    static ConnectivityService service;
    return service;
}

QCoro::Task<> ConnectivityService::init() {
    co_await OfflineQueueService::instance().init();
    OfflineQueueService::instance().setQueuedListener([this] { onQueued(); });
    QCoro::Task<Connectivity*> finding = Connectivity::instance();
    Connectivity& source = *co_await std::move(finding);
    m_online = isConnected(source.currentKinds());
    // Subscribed once per connectivity source, for the rest of the run.
    if (m_source != &source) {
        m_source = &source;
        connect(&source, &Connectivity::kindsChanged, this, &ConnectivityService::onKindsChanged);
    }
    // The counts are those of the current session: another session shows its own.
    static const bool listening = [] {
        SessionScope::addChangeListener([] { emit ConnectivityService::instance().changed(); });
        return true;
    }();
    Q_UNUSED(listening);
    // A banner built before the watch started shows the state found now.
    emit changed();
}

int ConnectivityService::pendingCount() const {
    return OfflineQueueService::instance().pendingCount();
}
int ConnectivityService::failedCount() const {
    return OfflineQueueService::instance().failedCount();
}

bool ConnectivityService::isConnected(const QStringList& kinds) {
    return std::any_of(kinds.begin(), kinds.end(),
                       [](const QString& kind) { return kind != QLatin1String("none"); });
}

void ConnectivityService::onKindsChanged(const QStringList& kinds) {
    const bool wasOffline = !m_online;
    m_online = isConnected(kinds);
    emit changed();
    if (wasOffline && m_online)
        replayAfterReconnect();
    else if (!m_online)
        m_retry.stop();  // the next way back is the interface coming up
}

void ConnectivityService::startAutoRetry(int firstDelayMs, int maxDelayMs) {
    m_autoRetry = true;
    m_firstDelayMs = std::max(1, firstDelayMs);
    m_maxDelayMs = std::max(m_firstDelayMs, maxDelayMs);
    m_delayMs = m_firstDelayMs;
    if (!m_retryWired) {
        m_retryWired = true;
        m_retry.setSingleShot(true);
        connect(&m_retry, &QTimer::timeout, this, [this] { retryNow(); });
    }
    scheduleRetry();
}

void ConnectivityService::stopAutoRetry() {
    m_autoRetry = false;
    m_retry.stop();
}

void ConnectivityService::onQueued() {
    // The banner shows the new count at once; whether the server answers is
    // learnt from the next attempt.
    m_delayMs = m_firstDelayMs;
    emit changed();
    scheduleRetry();
}

void ConnectivityService::scheduleRetry() {
    if (!m_autoRetry || !m_online || pendingCount() == 0 || m_retry.isActive())
        return;
    m_retry.start(m_delayMs);
}

QCoro::Task<> ConnectivityService::retryNow() {
    if (!m_autoRetry || !m_online || pendingCount() == 0)
        co_return;
    QPointer<ConnectivityService> self(this);
    int sent = 0;
    try {
        sent = co_await replayQueue();
    } catch (...) {
        // Counted as an attempt that did not get through; tried again later.
    }
    if (!self)
        co_return;
    m_delayMs = sent > 0 ? m_firstDelayMs : std::min(m_delayMs * 2, m_maxDelayMs);
    scheduleRetry();
}

QCoro::Task<> ConnectivityService::replayAfterReconnect() {
    // Nobody awaits this task: nothing may escape it.
    try {
        co_await replayQueue();
    } catch (const AppError& e) {
        qWarning() << "Replay after reconnection failed:" << e.text();
    } catch (const std::exception& e) {
        qWarning() << "Replay after reconnection failed:" << e.what();
    } catch (...) {
        qWarning() << "Replay after reconnection failed";
    }
    scheduleRetry();  // what is left is tried again
}

QCoro::Task<int> ConnectivityService::replayQueue() {
    int count = 0;
    try {
        count = co_await OfflineQueueService::instance().replay(sendQueuedWrite);
    } catch (...) {
        m_serverReachable = false;
        emit changed();
        throw;
    }
    // Writes left and none sent: the server still does not answer (writes it
    // refused go to the failed list and leave the pending ones).
    m_serverReachable = count > 0 || pendingCount() == 0;
    emit changed();
    if (count > 0)
        emit replayed(count);
    co_return count;
}

QCoro::Task<int> ConnectivityService::syncNow() {
    if (!m_online)
        co_return 0;
    const int count = co_await replayQueue();
    emit changed();
    co_return count;
}

QCoro::Task<QList<QVariantMap>> ConnectivityService::getFailedOps() {
    co_return co_await OfflineQueueService::instance().getFailedOps();
}

QCoro::Task<> ConnectivityService::retryFailedOp(QString id) {
    co_await OfflineQueueService::instance().retryFailedOp(id);
    emit changed();
    co_await syncNow();
}

QCoro::Task<> ConnectivityService::discardFailedOp(QString id) {
    co_await OfflineQueueService::instance().discardFailedOp(id);
    emit changed();
}
