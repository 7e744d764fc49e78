#include "core/services/offline_queue_service.h"

#include "core/database/local_database.h"
#include "core/services/api_service.h"
#include "core/services/session_scope.h"
#include "core/utils/app_error.h"

#include <qcoro/qcorosignal.h>
#include <QJsonDocument>
#include <QObject>
#include <algorithm>
#include <chrono>

namespace {

// Opens when a replay pass ends, for a pass that waits its turn.
class ReplayGate : public QObject {
    Q_OBJECT
signals:
    void opened();
};

bool isNull(const QVariant& v) {
    return !v.isValid() || v.isNull();
}

qint64 nowMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

QString nonNull(const QString& s) {
    return s.isNull() ? QStringLiteral("") : s;
}

// What became of one write in a pass.
enum class Verdict {
    Sent,
    RetryAndStop,  // server unreachable or HTTP 401: counted, pass ends
    RetryAndGoOn,  // 408, 429, 5xx, no status, or any other failure: counted
    Rejected,      // any other status: to the failed list at once
};

}  // namespace

struct OfflineQueueService::Impl {
    int pending = 0;
    int failed = 0;
    qint64 lastId = 0;
    bool passRunning = false;
    ReplayGate gate;
    std::function<qint64()> clock;
};

OfflineQueueService& OfflineQueueService::instance() {
    static OfflineQueueService service;
    return service;
}

OfflineQueueService::OfflineQueueService() : d(std::make_unique<Impl>()) {}
OfflineQueueService::~OfflineQueueService() = default;

QCoro::Task<> OfflineQueueService::init() {
    auto& db = LocalDatabase::instance();
    d->pending = co_await db.pendingOpsCount();
    d->failed = co_await db.failedOpsCount();
}

QCoro::Task<> OfflineQueueService::enqueue(QString method, QString path, QJsonObject body) {
    const qint64 now = d->clock ? d->clock() : nowMicros();
    // Two writes in one clock tick still get distinct ids (the id is also the
    // idempotency key the server recognises a replay by).
    const qint64 id = std::max(now, d->lastId + 1);
    d->lastId = id;

    const SessionScope scope = SessionScope::current();
    const QVariantMap row{
        {QStringLiteral("id"), QString::number(id)},
        {QStringLiteral("method"), method},
        {QStringLiteral("path"), path},
        {QStringLiteral("body"),
         QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))},
        {QStringLiteral("created_at"), now / 1000},
        {QStringLiteral("retry_count"), 0},
        {QStringLiteral("business_id"), nonNull(scope.businessId)},
        {QStringLiteral("user_id"), nonNull(scope.userId)},
        {QStringLiteral("base_url"), nonNull(ApiService::instance().baseUrl())},
    };
    auto& db = LocalDatabase::instance();
    co_await db.enqueueOp(row);
    d->pending = co_await db.pendingOpsCount();
}

QCoro::Task<int> OfflineQueueService::replay(ReplaySender sender) {
    // One pass at a time: two overlapping passes would both send the same
    // pending write. A later request waits, then makes a pass of its own so
    // that writes queued meanwhile are not left behind.
    while (d->passRunning) co_await qCoro(&d->gate, &ReplayGate::opened);
    d->passRunning = true;
    struct PassGuard {
        Impl* d;
        ~PassGuard() {
            d->passRunning = false;
            emit d->gate.opened();
        }
    } guard{d.get()};

    // Only the writes made under the current business, user and server (and
    // legacy rows from before writes were stamped): a write is never sent
    // into another business. The others stay pending for their own session.
    auto& db = LocalDatabase::instance();
    const SessionScope scope = SessionScope::current();
    const QList<QVariantMap> rows = co_await db.getPendingOpsFor(scope.businessId, scope.userId,
                                                                 ApiService::instance().baseUrl());

    int count = 0;
    for (const QVariantMap& row : rows) {
        const QString id = row.value(QStringLiteral("id")).toString();
        const QString method = row.value(QStringLiteral("method")).toString();
        const QString path = row.value(QStringLiteral("path")).toString();

        Verdict verdict = Verdict::Sent;
        QString error;
        const QVariant storedBody = row.value(QStringLiteral("body"));
        QJsonObject body;
        bool bodyOk = true;
        if (!isNull(storedBody)) {
            const QJsonDocument doc = QJsonDocument::fromJson(storedBody.toString().toUtf8());
            bodyOk = doc.isObject();
            body = doc.object();
        }
        if (!bodyOk) {
            verdict = Verdict::RetryAndGoOn;
            error = QStringLiteral("The stored request body is not a JSON object.");
        } else {
            try {
                co_await sender(method, path, body, QStringLiteral("op-") + id);
            } catch (const ReplayException& e) {
                error = e.message;
                if (e.networkFailure || e.statusCode == 401) {
                    verdict = Verdict::RetryAndStop;
                } else if (e.statusCode && *e.statusCode < 500 && *e.statusCode != 408 &&
                           *e.statusCode != 429) {
                    verdict = Verdict::Rejected;
                } else {
                    verdict = Verdict::RetryAndGoOn;
                }
            } catch (const AppError& e) {
                verdict = Verdict::RetryAndGoOn;
                error = e.text();
            } catch (const std::exception& e) {
                verdict = Verdict::RetryAndGoOn;
                error = QString::fromUtf8(e.what());
            } catch (...) {
                verdict = Verdict::RetryAndGoOn;
                error = QStringLiteral("Unknown error.");
            }
        }

        if (verdict == Verdict::Sent) {
            co_await db.deleteOp(id);
            ++count;
            continue;
        }
        if (verdict == Verdict::Rejected) {
            co_await db.markOpFailed(id, error);
            continue;
        }
        co_await db.setOpError(id, error);
        co_await db.incrementRetry(id);
        if (verdict == Verdict::RetryAndStop)
            break;
    }

    d->pending = co_await db.pendingOpsCount();
    d->failed = co_await db.failedOpsCount();
    co_return count;
}

QCoro::Task<QList<QVariantMap>> OfflineQueueService::getFailedOps() {
    co_return co_await LocalDatabase::instance().getFailedOps();
}

QCoro::Task<> OfflineQueueService::retryFailedOp(QString id) {
    auto& db = LocalDatabase::instance();
    co_await db.requeueOp(id);
    d->pending = co_await db.pendingOpsCount();
    d->failed = co_await db.failedOpsCount();
}

QCoro::Task<> OfflineQueueService::discardFailedOp(QString id) {
    auto& db = LocalDatabase::instance();
    co_await db.deleteOp(id);
    d->failed = co_await db.failedOpsCount();
}

void OfflineQueueService::setClockForTesting(std::function<qint64()> nowMicros) {
    d->clock = std::move(nowMicros);
}

int OfflineQueueService::pendingCount() const {
    return d->pending;
}
int OfflineQueueService::failedCount() const {
    return d->failed;
}

#include "offline_queue_service.moc"
