#include "store/server_store.h"

#include "store/document_write.h"
#include "store/log_appends.h"
#include "store/migrations.h"
#include "store/restore_uploads.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <algorithm>

namespace srv {

namespace {
thread_local qint64 t_tenant = 0;
}  // namespace

WriteTurns::Tenant::Tenant(qint64 business) : m_before(std::exchange(t_tenant, business)) {}

WriteTurns::Tenant::~Tenant() {
    t_tenant = m_before;
}

void WriteTurns::lock() {
    std::unique_lock<std::mutex> guard(m_mutex);
    ++m_asked;
    Waiter waiter(t_tenant);
    wait(guard, waiter, nullptr);
}

bool WriteTurns::lockUnless(const std::atomic<bool>& stop) {
    std::unique_lock<std::mutex> guard(m_mutex);
    Waiter waiter(t_tenant);
    return wait(guard, waiter, &stop);
}

bool WriteTurns::wait(std::unique_lock<std::mutex>& guard, Waiter& waiter,
                      const std::atomic<bool>* stop) {
    if (!m_held && m_rotation.empty()) {
        m_held = true;
        m_holder = waiter.tenant;
        m_heldSince = std::chrono::steady_clock::now();
        return true;
    }
    std::deque<Waiter*>& queue = m_waiting[waiter.tenant];
    if (queue.empty())
        m_rotation.push_back(waiter.tenant);
    queue.push_back(&waiter);
    if (!stop) {
        waiter.turn.wait(guard, [&] { return waiter.granted; });
        return true;
    }
    while (!waiter.granted) {
        if (stop->load()) {
            // Out of the queue; the business leaves the rotation with its
            // last waiter.
            std::deque<Waiter*>& mine = m_waiting[waiter.tenant];
            std::erase(mine, &waiter);
            if (mine.empty()) {
                m_waiting.erase(waiter.tenant);
                std::erase(m_rotation, waiter.tenant);
            }
            return false;
        }
        waiter.turn.wait_for(guard, std::chrono::milliseconds(50));
    }
    return true;
}

bool WriteTurns::try_lock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_held || !m_rotation.empty())
        return false;
    m_held = true;
    m_holder = t_tenant;
    m_heldSince = std::chrono::steady_clock::now();
    ++m_asked;
    return true;
}

void WriteTurns::unlock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    const auto now = std::chrono::steady_clock::now();
    m_longestHold = std::max<std::chrono::nanoseconds>(m_longestHold, now - m_heldSince);
    // A turn handed over starts now, not when its writer asked.
    m_heldSince = now;
    if (m_rotation.empty()) {
        m_held = false;
        return;
    }
    // The next business in rotation takes its turn, handed over (the lock
    // stays held), unless it is the one whose turn just ended and another
    // waits: it goes to the back while it has more writers waiting.
    auto next = std::find_if(m_rotation.begin(), m_rotation.end(),
                             [&](qint64 tenant) { return tenant != m_holder; });
    if (next == m_rotation.end())
        next = m_rotation.begin();
    const qint64 tenant = *next;
    m_rotation.erase(next);
    const auto it = m_waiting.find(tenant);
    Waiter* waiter = it->second.front();
    it->second.pop_front();
    if (it->second.empty())
        m_waiting.erase(it);
    else
        m_rotation.push_back(tenant);
    m_holder = tenant;
    waiter->granted = true;
    waiter->turn.notify_one();
}

quint64 WriteTurns::asked() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_asked;
}

std::chrono::nanoseconds WriteTurns::longestHold() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_longestHold;
}

void WriteTurns::resetLongestHold() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_longestHold = std::chrono::nanoseconds(0);
}

ServerStore::ServerStore() = default;

void ServerStore::workStockDays() {
    locked([](SqliteDb& db) {
        for (const QVariantMap& r :
             db.query(QStringLiteral("SELECT DISTINCT business_id FROM stock_rework")))
            db.transaction([&] {
                StockChain::rework(db, r.value(QStringLiteral("business_id")).toLongLong());
            });
    });
}

ServerStore::~ServerStore() {
    close();
}

RestoreUploads& ServerStore::restoreUploads() {
    if (!m_restores)
        throw std::logic_error("the store is not open");
    return *m_restores;
}

int ServerStore::progress(void* p) {
    return static_cast<ServerStore*>(p)->m_interrupting.load(std::memory_order_relaxed) ? 1 : 0;
}

void ServerStore::watch(SqliteDb& db) {
    // Every thousand steps of the engine: a long statement notices within
    // microseconds, and a short one pays nothing.
    sqlite3_progress_handler(db.handle(), 1000, &ServerStore::progress, this);
    DocumentWrite::install(db);
}

void ServerStore::open(const QString& path) {
    std::lock_guard<WriteTurns> guard(m_turns);
    stopCheckpoints();  // of a file opened before without a close
    m_stopping = false;
    m_interrupting = false;
    LogAppends::install();
    m_db.open(path);
    watch(m_db);
    try {
        m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        const bool inMemory = path.isEmpty() || path == QLatin1String(":memory:") ||
                              path.startsWith(QLatin1String("file:"));
        if (!inMemory) {
            // WAL lets reads run beside the one writer. FULL syncs the log at
            // every commit, so an acknowledged write survives a power cut too.
            m_db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            m_db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        }
        Migrations::apply(m_db);
        if (!inMemory) {
            // The log starts empty: what the steps left in it is copied back
            // now, and the checkpoints count from there.
            m_db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
            // From here on a write keeps its changed pages in memory up to
            // kUnspilledPages rather than putting them in the log before it
            // commits: the engine we build with (3.40) commits a
            // transaction that spilled, went back to a savepoint (or a
            // failed statement) and went on, with frames its recovery
            // drops, and drops every commit after them too, until a
            // checkpoint. A request's write stays far below this; the
            // start's long rebuilds above spill as before.
            m_db.exec(QStringLiteral("PRAGMA cache_spill = %1").arg(kUnspilledPages));
            startCheckpoints(path);
        }
        // Beside the database file; a database in memory has a folder of
        // its own among the temporary files.
        m_restores = std::make_unique<RestoreUploads>(
            inMemory ? QDir::temp().filePath(QStringLiteral("veltrona-restore-%1")
                                                 .arg(QRandomGenerator::system()->generate64(), 16,
                                                      16, QLatin1Char('0')))
                     : path + QStringLiteral("-restore"));
        {
            std::lock_guard<std::mutex> paths(m_pathMutex);
            m_path = path;
            m_poolReads = !inMemory;
        }
        // The days the start (or the last run) left waiting are worked
        // from now on, once the lock is free.
        m_rework = std::make_unique<StockRework>(StockRework::Store{
            [this] {
                return reading([](SqliteDb& db) {
                    QList<qint64> out;
                    for (const QVariantMap& r :
                         db.query(QStringLiteral("SELECT DISTINCT business_id FROM stock_rework")))
                        out << r.value(QStringLiteral("business_id")).toLongLong();
                    return out;
                });
            },
            [this](qint64 business) {
                return reading([&](SqliteDb& db) { return StockChain::current(db, business); });
            },
            [this](qint64 business, const std::atomic<bool>& stop) {
                const WriteTurns::Tenant tenant(business);
                if (!m_turns.lockUnless(stop))
                    return false;
                std::lock_guard<WriteTurns> guard(m_turns, std::adopt_lock);
                m_db.transaction([&] {
                    StockChain::rework(m_db, business,
                                       QDeadlineTimer(StockRework::kSliceMilliseconds));
                });
                return true;
            },
            [this](qint64 business) { return m_restores && m_restores->restoring(business); },
        });
        m_rework->start();
    } catch (...) {
        stopCheckpoints();
        m_db.close();
        throw;
    }
}

std::unique_ptr<SqliteDb> ServerStore::openWriter() {
    QString path;
    {
        std::lock_guard<std::mutex> paths(m_pathMutex);
        if (!m_poolReads)
            return nullptr;
        path = m_path;
    }
    auto db = std::make_unique<SqliteDb>();
    db->open(path);
    int off = 0;
    sqlite3_db_config(db->handle(), SQLITE_DBCONFIG_ENABLE_TRIGGER, 0, &off);
    db->exec(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A turn's commit is not synced on its own (the next synced commit or
    // checkpoint takes it to the disk): work done with it notes its progress
    // in the same transactions, so a power cut repeats a few turns at most.
    db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
    sqlite3_busy_timeout(db->handle(), 10000);
    watch(*db);
    if (m_checkpointer.joinable())
        sqlite3_wal_hook(db->handle(), &ServerStore::walCommitted, this);
    return db;
}

void ServerStore::syncLog() {
    QString path;
    {
        std::lock_guard<std::mutex> paths(m_pathMutex);
        path = m_path;
    }
    if (path.isEmpty())
        return;
    const int fd =
        ::open(QFile::encodeName(path + QStringLiteral("-wal")).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fdatasync(fd);
    ::close(fd);
}

void ServerStore::startCheckpoints(const QString& path) {
    auto db = std::make_unique<SqliteDb>();
    try {
        db->open(path);
        // The file's pages reach the disk before the log may start again
        // from its head.
        db->exec(QStringLiteral("PRAGMA synchronous = FULL"));
        // How long a checkpoint in a turn of the write lock waits for reads
        // to leave the log (every write waits meanwhile).
        sqlite3_busy_timeout(db->handle(), int(kCheckpointReadWait.count()));
    } catch (const SqliteError&) {
        return;  // the write connection checkpoints after its commits, as by default
    }
    {
        std::lock_guard<std::mutex> guard(m_checkpointMutex);
        m_checkpointDue = false;
        m_checkpointStop = false;
        m_checkpointAt = 0;
    }
    m_checkpointStopping = false;
    m_checkpointer = std::thread([this, db = std::move(db)]() mutable {
        bool left = false;  // the last checkpoint left pages of the log uncopied
        for (;;) {
            {
                std::unique_lock<std::mutex> lock(m_checkpointMutex);
                const auto woken = [&] {
                    return m_checkpointDue || m_checkpointStop;
                };
                // Pages left behind (a reader still needed them, or another
                // checkpoint was running) are tried again shortly: the next
                // commit that wakes this thread may be long in coming.
                if (left)
                    m_checkpointWake.wait_for(lock, kCheckpointRetry, woken);
                else
                    m_checkpointWake.wait(lock, woken);
                if (m_checkpointStop)
                    break;
                m_checkpointDue = false;
            }
            const auto checkpoint = [&](int mode, int& logPages, int& copied) {
                return sqlite3_wal_checkpoint_v2(db->handle(), nullptr, mode, &logPages, &copied);
            };
            // Passive: copies the pages no reader still needs and waits for
            // nobody; again while that shrinks what is left.
            int logPages = 0;
            int copied = 0;
            int rc = checkpoint(SQLITE_CHECKPOINT_PASSIVE, logPages, copied);
            for (int pass = 0; rc == SQLITE_OK && logPages - copied > kCheckpointTurnPages &&
                               pass < kCheckpointPasses;
                 ++pass)
                rc = checkpoint(SQLITE_CHECKPOINT_PASSIVE, logPages, copied);
            left = rc == SQLITE_BUSY || (rc == SQLITE_OK && copied < logPages);
            // The log starts again from its head only when a write begins
            // with every page of it back in the file and no read still on it.
            // While writes keep coming, a checkpoint beside them always
            // leaves the pages they added meanwhile, and reads (token checks
            // among them) keep taking hold of it; so the log grew until a
            // commit copied all of it back itself, under the write lock:
            // every write waited for a long log's copy and sync. Once the
            // bulk is copied beside the writes, the rest is copied in a turn
            // of the write lock, which waits briefly for the reads on the log
            // to end, so the next write starts it again: only those few
            // pages, one sync of the file and that brief wait keep others
            // waiting. A long read that keeps its hold leaves the log as it
            // is until the next try.
            if (rc == SQLITE_OK && logPages >= kCheckpointRestartPages) {
                // Own work, not a business's: a turn of its own in the rotation.
                const WriteTurns::Tenant none(0);
                if (m_turns.lockUnless(m_checkpointStopping)) {
                    int restartPages = 0;
                    int restartCopied = 0;
                    checkpoint(SQLITE_CHECKPOINT_RESTART, restartPages, restartCopied);
                    m_turns.unlock();
                }
            }
        }
        db.reset();
    });
    sqlite3_wal_hook(m_db.handle(), &ServerStore::walCommitted, this);
}

void ServerStore::stopCheckpoints() {
    if (!m_checkpointer.joinable())
        return;
    if (m_db.isOpen())
        sqlite3_wal_hook(m_db.handle(), nullptr, nullptr);
    {
        std::lock_guard<std::mutex> guard(m_checkpointMutex);
        m_checkpointStop = true;
    }
    // It may be waiting for a turn of the write lock that the caller holds.
    m_checkpointStopping = true;
    m_checkpointWake.notify_one();
    m_checkpointer.join();
}

int ServerStore::walCommitted(void* p, sqlite3* db, const char* name, int pages) {
    auto* store = static_cast<ServerStore*>(p);
    if (pages >= kCheckpointInlinePages) {
        sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr);
        return SQLITE_OK;
    }
    {
        std::lock_guard<std::mutex> guard(store->m_checkpointMutex);
        if (pages < store->m_checkpointAt)  // the log started again from its head
            store->m_checkpointAt = 0;
        if (pages < store->m_checkpointAt + kCheckpointPages)
            return SQLITE_OK;
        store->m_checkpointAt = pages;
        store->m_checkpointDue = true;
    }
    store->m_checkpointWake.notify_one();
    return SQLITE_OK;
}

void ServerStore::close() {
    // First: the stock days' turns and a restore under way need the write
    // lock to end.
    m_rework.reset();
    m_restores.reset();
    {
        std::lock_guard<std::mutex> paths(m_pathMutex);
        m_poolReads = false;
    }
    closeReaders(m_readers);
    closeReaders(m_tokenCheckers);
    std::lock_guard<WriteTurns> guard(m_turns);
    stopCheckpoints();
    m_db.close();
}

bool ServerStore::isOpen() const {
    return m_db.isOpen();
}

void ServerStore::lendInTurn(ReadPool& pool) {
    const auto within = [&](const ReadShare& share) {
        const auto below = [](const std::unordered_map<qint64, int>& lent, qint64 key, int most) {
            if (key == 0 || most == 0)
                return true;
            const auto it = lent.find(key);
            return it == lent.end() || it->second < most;
        };
        return below(pool.lentToBusiness, share.business, pool.perBusiness) &&
               below(pool.lentToAccount, share.account, pool.perAccount);
    };
    while (pool.lent < pool.most) {
        const auto next = std::find_if(pool.rotation.begin(), pool.rotation.end(), [&](qint64 b) {
            return within(pool.waiting.at(b).front()->share);
        });
        if (next == pool.rotation.end())
            return;
        const qint64 business = *next;
        pool.rotation.erase(next);
        std::deque<ReadPool::Waiter*>& queue = pool.waiting.at(business);
        ReadPool::Waiter* waiter = queue.front();
        queue.pop_front();
        if (queue.empty())
            pool.waiting.erase(business);
        else
            pool.rotation.push_back(business);
        ++pool.lent;
        ++pool.lentToBusiness[waiter->share.business];
        ++pool.lentToAccount[waiter->share.account];
        waiter->granted = true;
        waiter->turn.notify_one();
    }
}

std::unique_ptr<SqliteDb> ServerStore::takeReader(ReadPool& pool, ReadShare share) {
    {
        std::unique_lock<std::mutex> lock(pool.mutex);
        ReadPool::Waiter waiter(share);
        std::deque<ReadPool::Waiter*>& queue = pool.waiting[share.business];
        if (queue.empty())
            pool.rotation.push_back(share.business);
        queue.push_back(&waiter);
        lendInTurn(pool);
        waiter.turn.wait(lock, [&] { return waiter.granted; });
        if (!pool.idle.empty()) {
            auto db = std::move(pool.idle.back());
            pool.idle.pop_back();
            return db;
        }
        ++pool.opened;
    }
    try {
        QString path;
        {
            std::lock_guard<std::mutex> paths(m_pathMutex);
            path = m_path;
        }
        auto db = std::make_unique<SqliteDb>();
        // A reader is lent to one request at a time (takeReader, giveBack).
        db->open(path, SqliteDb::Sharing::OneThreadAtATime);
        db->exec(QStringLiteral("PRAGMA query_only = ON"));
        watch(*db);
        return db;
    } catch (...) {
        giveBack(pool, share, nullptr);
        throw;
    }
}

ServerStore::Snapshot::Snapshot(ServerStore& store, ReadShare share)
    : m_store(store), m_share(share) {
    if (!store.m_poolReads) {
        m_lock = std::unique_lock<WriteTurns>(store.m_turns);
        m_db = &store.m_db;
        m_open = true;
        return;
    }
    m_reader = store.takeReader(store.m_readers, share);
    m_db = m_reader.get();
    m_open = true;
    try {
        // A read transaction takes its snapshot at its first read, not at
        // BEGIN: this read fixes it now.
        m_db->exec(QStringLiteral("BEGIN"));
        m_db->scalar(QStringLiteral("SELECT 1 FROM sqlite_master LIMIT 1"));
    } catch (...) {
        end();
        throw;
    }
}

void ServerStore::Snapshot::end() noexcept {
    if (!m_open)
        return;
    m_open = false;
    if (!m_reader) {
        m_lock.unlock();
        return;
    }
    try {
        m_db->exec(QStringLiteral("COMMIT"));
    } catch (...) {
        try {
            m_db->exec(QStringLiteral("ROLLBACK"));
        } catch (...) {
        }
    }
    m_store.giveBack(m_store.m_readers, m_share, std::move(m_reader));
}

std::unique_ptr<ServerStore::Snapshot> ServerStore::snapshot(ReadShare share) {
    return std::unique_ptr<Snapshot>(new Snapshot(*this, share));
}

void ServerStore::giveBack(ReadPool& pool, ReadShare share, std::unique_ptr<SqliteDb> db) {
    std::lock_guard<std::mutex> lock(pool.mutex);
    // One whose transaction could not be finished (interrupted by a stop)
    // is dropped: the next borrower could not begin its own. So is one
    // never opened, or given back after the store closed.
    if (!db || !m_poolReads || sqlite3_get_autocommit(db->handle()) == 0)
        --pool.opened;
    else
        pool.idle.push_back(std::move(db));
    --pool.lent;
    for (auto [lent, key] : {std::pair{&pool.lentToBusiness, share.business},
                             std::pair{&pool.lentToAccount, share.account}}) {
        const auto it = lent->find(key);
        if (--it->second == 0)
            lent->erase(it);
    }
    lendInTurn(pool);
}

int ServerStore::readsWaiting() {
    std::lock_guard<std::mutex> lock(m_readers.mutex);
    int waiting = 0;
    for (const auto& [business, queue] : m_readers.waiting) waiting += int(queue.size());
    return waiting;
}

void ServerStore::closeReaders(ReadPool& pool) {
    std::lock_guard<std::mutex> lock(pool.mutex);
    pool.opened -= int(pool.idle.size());
    pool.idle.clear();
}

}  // namespace srv
