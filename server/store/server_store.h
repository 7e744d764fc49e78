#pragma once

#include "core/database/sqlite_db.h"

#include <QString>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

namespace srv {

// The server's database. Writes take turns on one connection under one lock;
// reads run beside them, each on a connection of its own from a small pool.
// The file is in WAL mode, so a read sees the last committed write and neither
// waits for the other.
class ServerStore {
public:
    // Opens (creating when missing) and migrates to the latest schema.
    // Throws SqliteError or std::runtime_error.
    void open(const QString& path);
    // Call when no request is under way.
    void close();
    bool isOpen() const;

    // Runs fn(SqliteDb&) on the write connection under the lock and returns its result.
    template <typename Fn>
    auto locked(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return fn(m_db);
    }

    // Runs fn(SqliteDb&) on a read-only connection inside one read
    // transaction, so every query of fn sees the same committed state. The
    // connection refuses writes.
    template <typename Fn>
    auto reading(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        if (!m_poolReads)
            return locked(std::forward<Fn>(fn));
        Lease lease(*this);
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

    // For the dispatcher, which holds the lock across a whole write.
    std::mutex& mutex() { return m_mutex; }
    SqliteDb& connection() { return m_db; }

    // At most this many reads run at once; more wait for a connection.
    static constexpr int kMaxReaders = 8;

private:
    struct Lease {
        explicit Lease(ServerStore& store) : store(store), db(store.takeReader()) {}
        ~Lease() { store.giveBack(std::move(db)); }
        ServerStore& store;
        std::unique_ptr<SqliteDb> db;
    };
    std::unique_ptr<SqliteDb> takeReader();
    void giveBack(std::unique_ptr<SqliteDb> db);

    std::mutex m_mutex;
    SqliteDb m_db;

    QString m_path;
    bool m_poolReads = false;  // false for an in-memory database: reads use the write connection
    std::mutex m_readersMutex;
    std::condition_variable m_readerFree;
    std::vector<std::unique_ptr<SqliteDb>> m_idleReaders;
    int m_readers = 0;  // opened, idle or lent
};

}  // namespace srv
