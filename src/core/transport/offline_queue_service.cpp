#include "core/transport/offline_queue_service.h"

#include "core/database/local_database.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/utils/app_error.h"

#include <qcoro/qcorosignal.h>
#include <QHash>
#include <QJsonDocument>
#include <QObject>
#include <QUuid>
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

// Sent writes leave the table in batches of this many, one transaction each,
// rather than one transaction per write. A write sent again after a crash
// between its reply and its batch is answered from the server's stored reply.
constexpr int kDeleteBatch = 64;

// The session a write belongs to: business, user and server, as stamped.
struct Session {
    QString businessId;
    QString userId;
    QString baseUrl;
    bool operator==(const Session&) const = default;

    static Session current() {
        const SessionScope scope = SessionScope::current();
        return {nonNull(scope.businessId), nonNull(scope.userId),
                nonNull(ApiService::instance().baseUrl())};
    }
    QString countKey() const {
        return businessId + QLatin1Char('\n') + userId + QLatin1Char('\n') + baseUrl;
    }
};

// Rows queued before writes were stamped (all three scope columns NULL)
// belong to every session, and are counted under this key.
const QString kLegacyKey = QStringLiteral("legacy");

bool isLegacy(const QVariantMap& row) {
    return isNull(row.value(QStringLiteral("business_id"))) &&
           isNull(row.value(QStringLiteral("user_id"))) &&
           isNull(row.value(QStringLiteral("base_url")));
}

Session sessionOf(const QVariantMap& row) {
    return {row.value(QStringLiteral("business_id")).toString(),
            row.value(QStringLiteral("user_id")).toString(),
            row.value(QStringLiteral("base_url")).toString()};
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
    struct Counts {
        int pending = 0;
        int failed = 0;
    };
    QHash<QString, Counts> counts;  // by Session::countKey(), and kLegacyKey
    qint64 lastId = 0;
    bool idsLoaded = false;
    bool passRunning = false;
    // Raised by stopReplay; a pass started under an older value ends.
    quint64 stopGeneration = 0;
    quint64 passGeneration = 0;
    ReplayGate gate;
    std::function<qint64()> clock;
    std::function<void()> queuedListener;

    Counts countsOf(const QString& key) const { return counts.value(key); }
    Counts current() const {
        const Counts mine = countsOf(Session::current().countKey());
        const Counts legacy = countsOf(kLegacyKey);
        return {mine.pending + legacy.pending, mine.failed + legacy.failed};
    }

    QCoro::Task<> recount() {
        const QList<LocalDatabase::QueueCount> rows =
            co_await LocalDatabase::instance().queueCounts();
        counts.clear();
        for (const LocalDatabase::QueueCount& row : rows) {
            const QString key = row.legacy
                                    ? kLegacyKey
                                    : Session{row.businessId, row.userId, row.baseUrl}.countKey();
            Counts& c = counts[key];
            c.pending += row.pending;
            c.failed += row.failed;
        }
    }
};

OfflineQueueService& OfflineQueueService::instance() {
    static OfflineQueueService service;
    return service;
}

OfflineQueueService::OfflineQueueService() : d(std::make_unique<Impl>()) {}
OfflineQueueService::~OfflineQueueService() = default;

QCoro::Task<> OfflineQueueService::init() {
    co_await d->recount();
    d->lastId = co_await LocalDatabase::instance().maxOpId();
    d->idsLoaded = true;
}

QCoro::Task<> OfflineQueueService::enqueue(QString method, QString path, QJsonObject body) {
    auto& db = LocalDatabase::instance();
    if (!d->idsLoaded) {
        d->lastId = std::max(d->lastId, co_await db.maxOpId());
        d->idsLoaded = true;
    }
    const qint64 now = d->clock ? d->clock() : nowMicros();
    // The id orders the queue and names the row; it only has to differ from
    // the rows in the table (two writes in one clock tick, a clock set back).
    const qint64 id = std::max(now, d->lastId + 1);
    d->lastId = id;

    // The key the server recognises a replay by. Random, so that it never
    // matches a write sent before (an id can come again once its row is
    // gone, and the server would answer with that old write's reply).
    const QString key = QUuid::createUuid().toString(QUuid::Id128);

    const Session session = Session::current();
    const QVariantMap row{
        {QStringLiteral("id"), QString::number(id)},
        {QStringLiteral("method"), method},
        {QStringLiteral("path"), path},
        {QStringLiteral("body"),
         QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact))},
        {QStringLiteral("created_at"), now / 1000},
        {QStringLiteral("retry_count"), 0},
        {QStringLiteral("business_id"), session.businessId},
        {QStringLiteral("user_id"), session.userId},
        {QStringLiteral("base_url"), session.baseUrl},
        {QStringLiteral("idem_key"), key},
    };
    co_await db.enqueueOp(row);
    ++d->counts[session.countKey()].pending;
    if (d->queuedListener)
        d->queuedListener();
}

void OfflineQueueService::setQueuedListener(std::function<void()> listener) {
    d->queuedListener = std::move(listener);
}

QCoro::Task<int> OfflineQueueService::replay(ReplaySender sender) {
    // One pass at a time: two overlapping passes would both send the same
    // pending write. A later request waits, then makes a pass of its own so
    // that writes queued meanwhile are not left behind.
    while (d->passRunning) co_await qCoro(&d->gate, &ReplayGate::opened);
    d->passRunning = true;
    d->passGeneration = d->stopGeneration;
    const quint64 generation = d->passGeneration;
    struct PassGuard {
        Impl* d;
        ~PassGuard() {
            d->passRunning = false;
            emit d->gate.opened();
        }
    } guard{d.get()};

    // The token is read once here so that every send below finds it in
    // memory: the session check before a send and the token the send carries
    // are then taken at the same moment, with no wait in between.
    try {
        co_await AuthStorage::instance().readToken();
    } catch (...) {
        // The send reads it again and goes unsigned when it cannot.
    }

    // Only the writes made under the current business, user and server (and
    // legacy rows from before writes were stamped): a write is never sent
    // into another business. The others stay pending for their own session.
    auto& db = LocalDatabase::instance();
    const Session pass = Session::current();
    const QList<QVariantMap> rows =
        co_await db.getPendingOpsFor(pass.businessId, pass.userId, pass.baseUrl);

    int count = 0;
    QStringList sent;
    std::exception_ptr failure;
    try {
        for (const QVariantMap& row : rows) {
            // The session may have changed while the previous write was on
            // its way: what is left waits for its own session.
            if (d->stopGeneration != generation)
                break;
            const Session now = Session::current();
            if (now != (isLegacy(row) ? pass : sessionOf(row)))
                break;

            const QString id = row.value(QStringLiteral("id")).toString();
            const QString method = row.value(QStringLiteral("method")).toString();
            const QString path = row.value(QStringLiteral("path")).toString();
            const QVariant storedKey = row.value(QStringLiteral("idem_key"));
            // Rows queued before keys were stored keep the key they were
            // first sent with.
            const QString key =
                QStringLiteral("op-") +
                (isNull(storedKey) || storedKey.toString().isEmpty() ? id : storedKey.toString());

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
                    co_await sender(method, path, body, key);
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
                sent << id;
                ++count;
                if (sent.size() >= kDeleteBatch) {
                    const QStringList batch = sent;
                    sent.clear();
                    co_await db.deleteOps(batch);
                }
                continue;
            }
            if (verdict == Verdict::Rejected) {
                co_await db.markOpFailed(id, error);
                continue;
            }
            co_await db.recordRetry(id, error);
            if (verdict == Verdict::RetryAndStop)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }

    // What was sent leaves the queue even when the pass broke off.
    try {
        co_await db.deleteOps(sent);
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    try {
        co_await d->recount();
    } catch (...) {
        if (!failure)
            failure = std::current_exception();
    }
    if (failure)
        std::rethrow_exception(failure);
    co_return count;
}

QCoro::Task<> OfflineQueueService::stopReplay() {
    if (!d->passRunning)
        co_return;
    const quint64 target = ++d->stopGeneration;
    // A pass that starts meanwhile (after this stop) is not waited for.
    while (d->passRunning && d->passGeneration < target)
        co_await qCoro(&d->gate, &ReplayGate::opened);
}

QCoro::Task<QList<QVariantMap>> OfflineQueueService::getFailedOps() {
    const Session session = Session::current();
    co_return co_await LocalDatabase::instance().getFailedOpsFor(session.businessId, session.userId,
                                                                 session.baseUrl);
}

QCoro::Task<> OfflineQueueService::retryFailedOp(QString id) {
    co_await LocalDatabase::instance().requeueOp(id);
    co_await d->recount();
}

QCoro::Task<> OfflineQueueService::discardFailedOp(QString id) {
    co_await LocalDatabase::instance().deleteOp(id);
    co_await d->recount();
}

void OfflineQueueService::setClockForTesting(std::function<qint64()> nowMicros) {
    d->clock = std::move(nowMicros);
}

int OfflineQueueService::pendingCount() const {
    return d->current().pending;
}
int OfflineQueueService::failedCount() const {
    return d->current().failed;
}

#include "offline_queue_service.moc"
