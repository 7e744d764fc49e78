#pragma once

#include "core/database/sqlite_db.h"
#include "store/stock_chain.h"
#include "store/stock_rework.h"

#include <QString>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <unordered_map>
#include <vector>

namespace srv {

// A lock taken in turns, business by business: the writers waiting for it
// queue by the business they write for (the thread's Tenant), in the order
// they asked, and the businesses with writers waiting take one turn each in
// rotation (a business whose turn just ended goes after the others waiting). A writer that lets go
// and asks again (a long import between its batches) queues behind those already waiting; a
// business that sends many large writes at once (twenty invoices of thousands of lines) holds up
// another business's write for one of them, not for all.
class WriteTurns {
public:
    void lock();
    // Takes the lock only when nobody holds it or waits for it.
    bool try_lock();
    // As lock(), unless `stop` is set before the turn comes (then false,
    // without the lock); checked every few tens of milliseconds. Not
    // counted by asked().
    bool lockUnless(const std::atomic<bool>& stop);
    void unlock();
    // How many times the lock has been asked for so far (for tests that
    // line writers up behind a lock they hold).
    quint64 asked();
    // The longest the lock was held at one time since the last reset, from
    // the moment it was taken (or handed over) to its release: how long one
    // write, or one turn of long work, kept every other business waiting.
    // For benchmarks, which weigh a write by it whether its work runs in the
    // write or in turns after it.
    std::chrono::nanoseconds longestHold();
    void resetLongestHold();

    // The business the writes of this thread are for, until it goes (0: no
    // business's, one queue of their own).
    class Tenant {
    public:
        explicit Tenant(qint64 business);
        ~Tenant();
        Tenant(const Tenant&) = delete;
        Tenant& operator=(const Tenant&) = delete;

    private:
        qint64 m_before;
    };

private:
    struct Waiter {
        explicit Waiter(qint64 tenant) : tenant(tenant) {}
        const qint64 tenant;
        std::condition_variable turn;
        bool granted = false;
    };
    // Queues the waiter and waits for its turn (until `stop`, when given).
    bool wait(std::unique_lock<std::mutex>& guard, Waiter& waiter, const std::atomic<bool>* stop);

    std::mutex m_mutex;
    bool m_held = false;
    qint64 m_holder = 0;                                // the business whose turn it is, while held
    std::chrono::steady_clock::time_point m_heldSince;  // while held
    std::chrono::nanoseconds m_longestHold{0};
    quint64 m_asked = 0;
    // The waiters of each business, in the order they asked; the businesses
    // with waiters, in the order their turns come.
    std::unordered_map<qint64, std::deque<Waiter*>> m_waiting;
    std::deque<qint64> m_rotation;
};

class RestoreUploads;

// Whose read a connection is lent for: the caller's business and its
// account (the business's owner, who holds every business they make and
// every user they add; 0: none). One business's reads hold at most
// ServerStore::kReadersPerBusiness read connections at once, and one
// account's at most ServerStore::kReadersPerAccount, whatever businesses and
// users they come from; businesses waiting for one take turns.
struct ReadShare {
    qint64 business = 0;
    qint64 account = 0;
};

// The server's database. Writes take turns on one connection under one lock
// (WriteTurns); reads run beside them, each on a connection of its
// own from a small pool. The file is in WAL mode, so a read sees the last
// committed write and neither waits for the other. The log is copied back
// into the file (checkpointed) on a thread of its own, beside the writes:
// a write waits for its own commit to reach the disk, not for that copy.
class ServerStore {
public:
    ServerStore();
    ~ServerStore();
    ServerStore(const ServerStore&) = delete;
    ServerStore& operator=(const ServerStore&) = delete;

    // Opens (creating when missing) and migrates to the latest schema.
    // Throws SqliteError or std::runtime_error.
    void open(const QString& path);
    // Call when no request is under way.
    void close();
    bool isOpen() const;

    // Runs fn(SqliteDb&) on the write connection under the lock and returns its result.
    template <typename Fn>
    auto locked(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        std::lock_guard<WriteTurns> guard(m_turns);
        return fn(m_db);
    }

    // Runs fn(SqliteDb&) on the write connection when the lock is free at
    // once, and answers whether it ran; for work that may be skipped when
    // writes are busy.
    template <typename Fn>
    bool lockedIfFree(Fn&& fn) {
        std::unique_lock<WriteTurns> guard(m_turns, std::try_to_lock);
        if (!guard.owns_lock())
            return false;
        fn(m_db);
        return true;
    }

    // Long work in turns: turn(SqliteDb&) runs again and again, each time in
    // a transaction of its own under the write lock, until it returns true.
    // Writes waiting meanwhile take their turns in between, so none waits
    // longer than one turn: a turn stops once it has taken kTurnMilliseconds
    // (TurnClock), having done at least one step. `on` is the connection to
    // write with: the write connection when null, else one of openWriter().
    // A failure of a turn rolls that turn back and is raised; the turns before
    // it stay.
    static constexpr qint64 kTurnMilliseconds = 20;
    // The changed pages a write on the write connection keeps in memory
    // before it spills any into the log (64 MiB of 4 KiB pages; see open()).
    static constexpr int kUnspilledPages = 16384;
    template <typename Turn>
    void inTurns(Turn&& turn, SqliteDb* on = nullptr) {
        for (;;) {
            bool done = false;
            {
                std::lock_guard<WriteTurns> guard(m_turns);
                SqliteDb& db = on ? *on : m_db;
                done = db.transaction([&]() -> bool { return turn(db); });
            }
            if (on)
                syncLog();
            if (done)
                return;
        }
    }

    // A second connection to the database file for work in turns that must
    // not fire the triggers (putting back rows whose figures come with them):
    // triggers off, foreign keys not enforced, its log copied back as the
    // write connection's is. Its commits are atomic but not synced one by
    // one: the work notes how far it got in the same transactions, and a
    // power cut repeats a few turns. Null for a database in memory. Write
    // with it only inside inTurns (under the write lock).
    std::unique_ptr<SqliteDb> openWriter();
    // Takes what a writer's turns put in the log to the disk, outside the
    // lock: else the next synced commit (another business's write, under
    // the lock) would wait for all of it.
    void syncLog();

    // Runs fn(SqliteDb&) on a read-only connection inside one read
    // transaction, so every query of fn sees the same committed state. The
    // connection refuses writes.
    template <typename Fn>
    auto reading(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        if (!m_poolReads)
            return locked(std::forward<Fn>(fn));
        return readOn(m_readers, std::forward<Fn>(fn));
    }

    // A read transaction kept open past the call that took it, for a reply
    // written as it is read: the action reads in it, and the reply's text
    // goes on reading in it after the action has returned. It is begun, and
    // its first read made, here, so what it sees is fixed before anything of
    // the reply is sent. end() (or its going) finishes it and gives the
    // connection back. Without connections aside (a database in memory) it
    // holds the write lock instead.
    class Snapshot {
    public:
        ~Snapshot() { end(); }
        Snapshot(const Snapshot&) = delete;
        Snapshot& operator=(const Snapshot&) = delete;
        SqliteDb& db() { return *m_db; }
        void end() noexcept;

    private:
        friend class ServerStore;
        Snapshot(ServerStore& store, ReadShare share);
        ServerStore& m_store;
        const ReadShare m_share;
        std::unique_ptr<SqliteDb> m_reader;   // lent from the read pool
        std::unique_lock<WriteTurns> m_lock;  // or the write lock held
        SqliteDb* m_db = nullptr;
        bool m_open = false;
    };
    std::unique_ptr<Snapshot> snapshot(ReadShare share = {});

    // As reading(), for a read that may read a business's stock or cost
    // figures: one that meets days of them still waiting
    // (StockFiguresWaiting) waits for its business's re-work and reads
    // again; past StockRework::kReadWait the StockFiguresWaiting goes on.
    template <typename Fn>
    auto readingCurrent(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        return current([&] { return reading(fn); });
    }
    // The same for a read that takes its own connection (a snapshot):
    // read() runs again, from its start, once the re-work is done.
    template <typename Read>
    auto current(Read&& read) -> decltype(read()) {
        const auto deadline = std::chrono::steady_clock::now() + StockRework::kReadWait;
        for (;;) {
            try {
                return read();
            } catch (const StockFiguresWaiting& waiting) {
                if (!m_rework || !m_rework->waitFor(waiting.businessId, deadline))
                    throw;
            }
        }
    }
    // The stock days worked after the writes (null while closed).
    StockRework* stockRework() { return m_rework.get(); }
    // Works every business's stock days waiting now, in one hold of the
    // write lock: for tools and benchmarks that time what follows a start.
    void workStockDays();

    // As reading(), on connections kept for checking tokens: a check is one
    // or two lookups by key, and never waits behind reads, however long
    // they take and however many run. Without connections aside (a database
    // in memory) it runs on the write connection under the lock.
    template <typename Fn>
    auto checkingTokens(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        if (!m_poolReads)
            return locked(std::forward<Fn>(fn));
        return readOn(m_tokenCheckers, std::forward<Fn>(fn));
    }
    // Whether checkingTokens() runs beside the write lock.
    bool checksTokensAside() const { return m_poolReads; }

    // Backups sent in pieces and restored on a thread of their own, kept
    // with the database they go into while it is open; close() stops a
    // restore under way between its turns and waits for it (one still
    // loading leaves its business as it was; one past its switch is
    // finished by the next open's resume()).
    RestoreUploads& restoreUploads();

    // Stopping. Once beginStop() has been called, stopping() is true: work
    // done in turns (an import, a restore) checks it between turns and
    // gives up, keeping the turns it finished. After interruptAll() every
    // statement on the store's connections, running or started later, fails
    // with SQLITE_INTERRUPT, so work that does not look ends at once and
    // its transaction is rolled back. open() starts afresh.
    void beginStop() { m_stopping = true; }
    bool stopping() const { return m_stopping; }
    void interruptAll() { m_interrupting = true; }
    // Makes a connection of the store's work beside its own (a restore's
    // file of its own) end its statements too after interruptAll().
    void watch(SqliteDb& db);

    // Reads waiting for a read connection now (for tests that line reads up
    // behind connections they hold).
    int readsWaiting();

    // For the dispatcher, which holds the lock across a whole write.
    WriteTurns& mutex() { return m_turns; }
    SqliteDb& connection() { return m_db; }

    // At most this many reads run at once; more wait for a connection. A
    // reply written as it is read keeps its connection while it is sent, so
    // one business or one account (with many businesses) holds at most
    // these many of them, and the others' reads find the rest.
    static constexpr int kMaxReaders = 8;
    static constexpr int kReadersPerBusiness = kMaxReaders / 2;
    static constexpr int kReadersPerAccount = kMaxReaders / 2;
    // Token checks have connections of their own, this many.
    static constexpr int kMaxTokenCheckers = 4;
    // Every this many pages a commit adds to the log, the checkpoint thread
    // copies the log back into the file (SQLite's own default interval).
    static constexpr int kCheckpointPages = 1000;
    // A log this long is copied back by the commit that made it so, as a
    // connection does by default: the thread fell behind, or readers kept it
    // from finishing, and the log must not grow without end.
    static constexpr int kCheckpointInlinePages = 10 * kCheckpointPages;
    // A checkpoint that left pages of the log uncopied tries again after this.
    static constexpr std::chrono::milliseconds kCheckpointRetry{250};
    // The checkpoint thread copies the log back beside the writes, in up to
    // this many passes more while the pages left are more than
    // kCheckpointTurnPages. Once the log holds kCheckpointRestartPages, the
    // rest is copied in a turn of the write lock, which waits up to
    // kCheckpointReadWait for reads to leave the log, so the log starts
    // again from its head.
    static constexpr int kCheckpointPasses = 3;
    static constexpr int kCheckpointTurnPages = 256;
    static constexpr int kCheckpointRestartPages = 8 * kCheckpointPages;
    static constexpr std::chrono::milliseconds kCheckpointReadWait{20};

private:
    // Read-only connections lent to one request at a time, opened as needed
    // up to `most`, at most `perBusiness` and `perAccount` of them for one
    // share's business and account (0: no bound; a share's 0 is never bound).
    // Those waiting queue by business, and the businesses take turns: each
    // connection given back goes to the next business in the rotation whose
    // first waiter is within its bounds.
    struct ReadPool {
        ReadPool(int most, int perBusiness, int perAccount)
            : most(most), perBusiness(perBusiness), perAccount(perAccount) {}
        const int most;
        const int perBusiness;
        const int perAccount;
        struct Waiter {
            explicit Waiter(ReadShare share) : share(share) {}
            const ReadShare share;
            std::condition_variable turn;
            bool granted = false;
        };
        std::mutex mutex;
        std::vector<std::unique_ptr<SqliteDb>> idle;
        int opened = 0;  // idle or lent
        int lent = 0;
        std::unordered_map<qint64, int> lentToBusiness;
        std::unordered_map<qint64, int> lentToAccount;
        std::unordered_map<qint64, std::deque<Waiter*>> waiting;  // by business
        std::deque<qint64> rotation;  // the businesses with waiters, in turn
    };
    struct Lease {
        Lease(ServerStore& store, ReadPool& pool)
            : store(store), pool(pool), db(store.takeReader(pool, {})) {}
        ~Lease() { store.giveBack(pool, {}, std::move(db)); }
        ServerStore& store;
        ReadPool& pool;
        std::unique_ptr<SqliteDb> db;
    };
    std::unique_ptr<SqliteDb> takeReader(ReadPool& pool, ReadShare share);
    void giveBack(ReadPool& pool, ReadShare share, std::unique_ptr<SqliteDb> db);
    // Lends the free connections to the waiters whose turn it is (under
    // the pool's mutex).
    static void lendInTurn(ReadPool& pool);
    void closeReaders(ReadPool& pool);

    template <typename Fn>
    auto readOn(ReadPool& pool, Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        Lease lease(*this, pool);
        SqliteDb& db = *lease.db;
        db.exec(QStringLiteral("BEGIN"));
        try {
            if constexpr (std::is_void_v<decltype(fn(db))>) {
                fn(db);
                db.exec(QStringLiteral("COMMIT"));
            } else {
                auto result = fn(db);
                db.exec(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            try {
                db.exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
    }

    // Called by SQLite after each commit of the write connection, with the
    // pages now in the log.
    static int walCommitted(void* store, sqlite3* db, const char* name, int pages);
    void startCheckpoints(const QString& path);
    void stopCheckpoints();
    void runCheckpoints(const QString& path);

    // Installed on every connection of the store: interrupts its statement
    // once interruptAll() was called.
    static int progress(void* store);

    std::atomic<bool> m_stopping{false};
    std::atomic<bool> m_interrupting{false};
    WriteTurns m_turns;
    SqliteDb m_db;
    std::unique_ptr<RestoreUploads> m_restores;
    std::unique_ptr<StockRework> m_rework;

    // The file the read connections open; set and cleared under m_pathMutex.
    std::mutex m_pathMutex;
    QString m_path;
    // False for an in-memory database: reads use the write connection.
    std::atomic<bool> m_poolReads{false};
    ReadPool m_readers{kMaxReaders, kReadersPerBusiness, kReadersPerAccount};
    ReadPool m_tokenCheckers{kMaxTokenCheckers, 0, 0};

    std::thread m_checkpointer;
    std::mutex m_checkpointMutex;
    std::condition_variable m_checkpointWake;
    bool m_checkpointDue = false;
    bool m_checkpointStop = false;
    std::atomic<bool> m_checkpointStopping{false};  // m_checkpointStop, read without the mutex
    int m_checkpointAt = 0;  // the log's pages when the thread was last woken
};

}  // namespace srv
