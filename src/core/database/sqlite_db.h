#pragma once

#include <QString>
#include <QVariant>
#include <QVariantList>
#include <QVariantMap>
#include <QList>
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
// Not thread-safe: one thread at a time (the client's database worker, or the
// server under its lock).
class SqliteDb {
public:
    SqliteDb() = default;
    ~SqliteDb();
    SqliteDb(const SqliteDb&) = delete;
    SqliteDb& operator=(const SqliteDb&) = delete;

    // Opens (creating when missing) the file read-write. Throws SqliteError.
    void open(const QString& path);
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

private:
    sqlite3_stmt* prepare(const QString& sql, const QVariantList& params);
    [[noreturn]] void fail(int code) const;

    sqlite3* m_db = nullptr;
};
