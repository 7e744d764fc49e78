#pragma once

#include <QList>
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <memory>
#include <stdexcept>

struct sqlite3;
struct sqlite3_stmt;

// A SQLite failure: the engine's message and result code.
class SqliteError : public std::runtime_error {
public:
    SqliteError(int code, const QString& message)
        : std::runtime_error(message.toStdString()), m_code(code) {}
    int code() const noexcept { return m_code; }

private:
    int m_code;
};

// One synchronous connection through the SQLite C API. Every value reaches SQL
// as a bound parameter; names of tables and columns are never taken from data.
// One thread at a time (the client's database worker, or the server under its
// lock); the connection may pass from one thread to another between uses.
//
// Statements are compiled once per SQL text and kept with the connection (at
// most kCachedStatements, the least recently used dropped first): compiling a
// write is most of its cost, as the triggers on its table are compiled into it.
// A kept statement is reset, with its parameters cleared, whenever it is handed
// back, so it holds no read transaction and no value of a previous use.
class SqliteDb {
public:
    // A statement lent by the connection for one use, handed back when it
    // goes. A text already lent (a query run again inside its own loop) gets a
    // copy of its own, dropped after the use.
    class Statement {
    public:
        // Throws SqliteError when the text does not compile or a parameter
        // cannot be bound.
        Statement(SqliteDb& db, const QString& sql, const QVariantList& params = {});
        ~Statement();
        Statement(const Statement&) = delete;
        Statement& operator=(const Statement&) = delete;

        sqlite3_stmt* get() const { return m_stmt; }
        // True on a row, false at the end; throws SqliteError on a failure.
        bool step();
        [[noreturn]] void fail(int code) const;

    private:
        void handBack() noexcept;

        SqliteDb& m_db;
        QString m_sql;
        sqlite3_stmt* m_stmt = nullptr;
        bool m_kept = false;  // the connection's kept statement, not a copy
    };

    static constexpr int kCachedStatements = 256;

    SqliteDb();
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // How a connection may be used across threads.
    enum class Sharing {
        // Any thread at any time: the engine locks the connection on every
        // call (a pair of mutex operations for each column of each row read).
        AnyThread,
        // One thread at a time, handed over only under the owner's own lock
        // (a pool lending connections): the engine takes no lock of its own.
        OneThreadAtATime,
    };

    // Opens (creating when missing) the file read-write. Throws SqliteError.
    void open(const QString& path, Sharing sharing = Sharing::AnyThread);
    // Starts the SQLite library itself (once per process); throws
    // SqliteError when it cannot start.
    static void startEngine();
    void close();
    bool isOpen() const { return m_db != nullptr; }

    // Runs one or more statements without parameters.
    void exec(const QString& sql);
    // Runs one statement with positional parameters (?); returns the changes.
    int execute(const QString& sql, const QVariantList& params = {});
    // Runs one query; each row maps column name to value (qint64, double,
    // QString, QByteArray for blobs, or a null QVariant).
    QList<QVariantMap> query(const QString& sql, const QVariantList& params = {});
    // The first column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const QVariantList& params = {});

    qint64 lastInsertRowId() const;
    int changes() const;
    int userVersion();
    void setUserVersion(int version);

    // Runs fn inside BEGIN IMMEDIATE … COMMIT; rolls back and re-throws on failure.
    template <typename Fn>
    auto transaction(Fn&& fn) -> decltype(fn()) {
        exec(QStringLiteral("BEGIN IMMEDIATE"));
        try {
            if constexpr (std::is_void_v<decltype(fn())>) {
                fn();
                exec(QStringLiteral("COMMIT"));
            } else {
                auto result = fn();
                exec(QStringLiteral("COMMIT"));
                return result;
            }
        } catch (...) {
            try {
                exec(QStringLiteral("ROLLBACK"));
            } catch (...) {
            }
            throw;
        }
    }

    sqlite3* handle() const { return m_db; }
    // How many compiled statements the connection keeps now.
    int cachedStatementCount() const;

private:
    struct Cache;
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
    std::unique_ptr<Cache> m_cache;
};
