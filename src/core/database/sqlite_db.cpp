#include "core/database/sqlite_db.h"
#include "core/database/sqlite_row.h"

#include <sqlite3.h>

#include <QHash>
#include <mutex>

// The kept statements, by SQL text. The mutex only guards the table while a
// statement is taken or handed back, never while one runs.
struct SqliteDb::Cache {
    struct Entry {
        sqlite3_stmt* stmt = nullptr;
        bool lent = false;
        quint64 lastUse = 0;
    };
    mutable std::mutex mutex;
    QHash<QString, Entry> entries;
    quint64 clock = 0;

    // Finalizes every statement not lent now and forgets them all; a lent one
    // is finalized by its Statement when handed back (close_v2 waits for it).
    void clear() {
        std::lock_guard<std::mutex> guard(mutex);
        for (const Entry& e : std::as_const(entries))
            if (!e.lent)
                sqlite3_finalize(e.stmt);
        entries.clear();
    }
    // Makes room for one more by finalizing the least recently used idle one.
    void evictOne() {
        auto oldest = entries.end();
        for (auto it = entries.begin(); it != entries.end(); ++it)
            if (!it->lent && (oldest == entries.end() || it->lastUse < oldest->lastUse))
                oldest = it;
        if (oldest != entries.end()) {
            sqlite3_finalize(oldest->stmt);
            entries.erase(oldest);
        }
    }
};

namespace {

int bindAll(sqlite3_stmt* stmt, const QVariantList& params) {
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int idx = i + 1;
        int rc;
        if (!v.isValid() || v.isNull()) {
            rc = sqlite3_bind_null(stmt, idx);
        } else {
            switch (v.typeId()) {
                case QMetaType::Bool:
                case QMetaType::Int:
                case QMetaType::UInt:
                case QMetaType::Long:
                case QMetaType::LongLong:
                case QMetaType::ULongLong:
                    rc = sqlite3_bind_int64(stmt, idx, v.toLongLong());
                    break;
                case QMetaType::Double:
                case QMetaType::Float:
                    rc = sqlite3_bind_double(stmt, idx, v.toDouble());
                    break;
                case QMetaType::QByteArray: {
                    const QByteArray b = v.toByteArray();
                    rc = sqlite3_bind_blob(stmt, idx, b.constData(), int(b.size()),
                                           SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray s = v.toString().toUtf8();
                    rc = sqlite3_bind_text(stmt, idx, s.constData(), int(s.size()),
                                           SQLITE_TRANSIENT);
                }
            }
        }
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

}  // namespace

SqliteDb::Statement::Statement(SqliteDb& db, const QString& sql, const QVariantList& params)
    : m_db(db), m_sql(sql) {
    if (!db.m_db)
        db.fail(SQLITE_MISUSE);
    Cache& cache = *db.m_cache;
    {
        std::lock_guard<std::mutex> guard(cache.mutex);
        const auto it = cache.entries.find(sql);
        if (it != cache.entries.end() && !it->lent) {
            it->lent = true;
            it->lastUse = ++cache.clock;
            m_stmt = it->stmt;
            m_kept = true;
        }
    }
    if (!m_stmt) {
        const QByteArray text = sql.toUtf8();
        const int rc = sqlite3_prepare_v3(db.m_db, text.constData(), int(text.size()),
                                          SQLITE_PREPARE_PERSISTENT, &m_stmt, nullptr);
        if (rc != SQLITE_OK) {
            sqlite3_finalize(m_stmt);
            m_stmt = nullptr;
            db.fail(rc);
        }
        if (!m_stmt)  // only white space or comments
            throw SqliteError(SQLITE_MISUSE, QStringLiteral("no statement in the SQL text"));
        std::lock_guard<std::mutex> guard(cache.mutex);
        if (!cache.entries.contains(sql)) {
            if (cache.entries.size() >= kCachedStatements)
                cache.evictOne();
            cache.entries.insert(sql, {m_stmt, true, ++cache.clock});
            m_kept = true;
        }
    }
    if (const int rc = bindAll(m_stmt, params); rc != SQLITE_OK) {
        // The destructor does not run for a constructor that throws.
        const SqliteError error(rc, QString::fromUtf8(sqlite3_errmsg(db.m_db)));
        handBack();
        throw error;
    }
}

SqliteDb::Statement::~Statement() {
    handBack();
}

void SqliteDb::Statement::handBack() noexcept {
    if (!m_kept) {
        sqlite3_finalize(m_stmt);
        return;
    }
    sqlite3_reset(m_stmt);
    sqlite3_clear_bindings(m_stmt);
    Cache& cache = *m_db.m_cache;
    std::lock_guard<std::mutex> guard(cache.mutex);
    const auto it = cache.entries.find(m_sql);
    if (it != cache.entries.end() && it->stmt == m_stmt)
        it->lent = false;
    else  // the connection was closed (and perhaps opened again) while it was lent
        sqlite3_finalize(m_stmt);
}

bool SqliteDb::Statement::step() {
    const int rc = sqlite3_step(m_stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        fail(rc);
    return false;
}

void SqliteDb::Statement::fail(int code) const {
    m_db.fail(code);
}

SqliteDb::SqliteDb() : m_cache(std::make_unique<Cache>()) {}

SqliteDb::~SqliteDb() {
    close();
}

namespace {

// What the engine is set up with before its first use in the process. A
// write's undo records for its savepoint and for each statement that may
// fail half-way (one with triggers) stay in memory rather than going to a
// temporary file past 64 KiB: a sales invoice's triggers touch some hundred
// pages, and writing them to a file of their own and reading them back was a
// third of the write's time. (They hold only pages the statement changes
// that were there before it: an upgrade's re-post of 100,000 invoices peaks
// at some 70 MB. A larger spill size fails, with "database or disk is full",
// once a journal does spill on the engine we build with: so no spill at all.)
constexpr int kStatementJournalInMemory = -1;

void configureEngine() {
    static std::once_flag once;
    std::call_once(once, [] {
        // Refused (SQLITE_MISUSE) when the engine already started in this
        // process; it then keeps its defaults.
        sqlite3_config(SQLITE_CONFIG_STMTJRNL_SPILL, kStatementJournalInMemory);
        // No count of the engine's memory (nothing reads it): counting takes
        // one process-wide mutex on every allocation, which every connection
        // reading at once would queue on.
        sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    });
}

}  // namespace

void SqliteDb::open(const QString& path, Sharing sharing) {
    close();
    configureEngine();
    const int rc = sqlite3_open_v2(
        path.toUtf8().constData(), &m_db,
        SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
            (sharing == Sharing::OneThreadAtATime ? SQLITE_OPEN_NOMUTEX : SQLITE_OPEN_FULLMUTEX),
        nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("cannot open database");
        close();
        throw SqliteError(rc, msg);
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
}

void SqliteDb::startEngine() {
    configureEngine();
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void SqliteDb::close() {
    m_cache->clear();
    if (m_db) {
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteDb::fail(int code) const {
    throw SqliteError(code, m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                 : QStringLiteral("database is not open"));
}

void SqliteDb::exec(const QString& sql) {
    if (!m_db)
        fail(SQLITE_MISUSE);
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw SqliteError(rc, msg);
    }
}

int SqliteDb::execute(const QString& sql, const QVariantList& params) {
    Statement stmt(*this, sql, params);
    while (stmt.step()) {
    }
    return sqlite3_changes(m_db);
}

QVariantMap sqliteRow(sqlite3_stmt* s, QStringList& names) {
    // The names are read at a row: a kept statement is compiled again inside
    // its first step after the schema changed, and may gain columns.
    const int cols = sqlite3_column_count(s);
    if (names.size() != cols) {
        names.clear();
        for (int c = 0; c < cols; ++c) names << QString::fromUtf8(sqlite3_column_name(s, c));
    }
    QVariantMap row;
    for (int c = 0; c < cols; ++c) {
        switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER:
                row.insert(names[c], qint64(sqlite3_column_int64(s, c)));
                break;
            case SQLITE_FLOAT:
                row.insert(names[c], sqlite3_column_double(s, c));
                break;
            case SQLITE_TEXT:
                row.insert(names[c], QString::fromUtf8(
                                         reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                         sqlite3_column_bytes(s, c)));
                break;
            case SQLITE_BLOB:
                row.insert(names[c], QByteArray(static_cast<const char*>(sqlite3_column_blob(s, c)),
                                                sqlite3_column_bytes(s, c)));
                break;
            default:
                row.insert(names[c], QVariant());
        }
    }
    return row;
}

QList<QVariantMap> SqliteDb::query(const QString& sql, const QVariantList& params) {
    Statement stmt(*this, sql, params);
    QList<QVariantMap> rows;
    QStringList names;
    while (stmt.step()) rows.append(sqliteRow(stmt.get(), names));
    return rows;
}

QVariant SqliteDb::scalar(const QString& sql, const QVariantList& params) {
    Statement stmt(*this, sql, params);
    if (!stmt.step())
        return {};
    sqlite3_stmt* const s = stmt.get();
    switch (sqlite3_column_type(s, 0)) {
        case SQLITE_INTEGER:
            return qint64(sqlite3_column_int64(s, 0));
        case SQLITE_FLOAT:
            return sqlite3_column_double(s, 0);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, 0)),
                                     sqlite3_column_bytes(s, 0));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(s, 0)),
                              sqlite3_column_bytes(s, 0));
        default:
            return {};
    }
}

qint64 SqliteDb::lastInsertRowId() const {
    return m_db ? sqlite3_last_insert_rowid(m_db) : 0;
}
int SqliteDb::changes() const {
    return m_db ? sqlite3_changes(m_db) : 0;
}

int SqliteDb::cachedStatementCount() const {
    std::lock_guard<std::mutex> guard(m_cache->mutex);
    return int(m_cache->entries.size());
}

int SqliteDb::userVersion() {
    return scalar(QStringLiteral("PRAGMA user_version")).toInt();
}

void SqliteDb::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is a whole number we formatted.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}
