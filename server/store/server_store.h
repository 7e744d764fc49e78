#pragma once

#include "core/database/sqlite_db.h"

#include <QString>
#include <mutex>

namespace srv {

// The server's one database connection. Request threads take turns through
// one lock: simple and plenty for a stand-in server.
class ServerStore {
public:
    // Opens (creating when missing) and migrates to the latest schema.
    // Throws SqliteError or std::runtime_error.
    void open(const QString& path);
    void close();
    bool isOpen() const;

    // Runs fn(SqliteDb&) under the lock and returns its result.
    template <typename Fn>
    auto locked(Fn&& fn) -> decltype(fn(std::declval<SqliteDb&>())) {
        std::lock_guard<std::mutex> guard(m_mutex);
        return fn(m_db);
    }

    // For the dispatcher, which holds the lock across a whole action.
    std::mutex& mutex() { return m_mutex; }
    SqliteDb& connection() { return m_db; }

private:
    std::mutex m_mutex;
    SqliteDb m_db;
};

}  // namespace srv
