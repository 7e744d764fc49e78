#include "core/database/sqlite_db.h"

#include <sqlite3.h>

namespace {
struct StmtGuard {
    sqlite3_stmt* stmt;
    ~StmtGuard() { sqlite3_finalize(stmt); }
};
}  // namespace

SqliteDb::~SqliteDb() { close(); }

void SqliteDb::open(const QString& path) {
    close();
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &m_db,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                                   nullptr);
    if (rc != SQLITE_OK) {
        const QString msg = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db))
                                 : QStringLiteral("cannot open database");
        close();
        throw SqliteError(rc, msg);
    }
    sqlite3_busy_timeout(m_db, 5000);
    sqlite3_extended_result_codes(m_db, 1);
}

void SqliteDb::startEngine() {
    const int rc = sqlite3_initialize();
    if (rc != SQLITE_OK)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void SqliteDb::close() {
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
    if (!m_db) fail(SQLITE_MISUSE);
    char* err = nullptr;
    const int rc = sqlite3_exec(m_db, sql.toUtf8().constData(), nullptr, nullptr, &err);
    if (rc != SQLITE_OK) {
        const QString msg = err ? QString::fromUtf8(err) : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_free(err);
        throw SqliteError(rc, msg);
    }
}

sqlite3_stmt* SqliteDb::prepare(const QString& sql, const QVariantList& params) {
    if (!m_db) fail(SQLITE_MISUSE);
    sqlite3_stmt* stmt = nullptr;
    const QByteArray text = sql.toUtf8();
    int rc = sqlite3_prepare_v2(m_db, text.constData(), int(text.size()), &stmt, nullptr);
    if (rc != SQLITE_OK) fail(rc);
    for (int i = 0; i < params.size(); ++i) {
        const QVariant& v = params.at(i);
        const int idx = i + 1;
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
                    rc = sqlite3_bind_blob(stmt, idx, b.constData(), int(b.size()), SQLITE_TRANSIENT);
                    break;
                }
                default: {
                    const QByteArray s = v.toString().toUtf8();
                    rc = sqlite3_bind_text(stmt, idx, s.constData(), int(s.size()), SQLITE_TRANSIENT);
                }
            }
        }
        if (rc != SQLITE_OK) {
            sqlite3_finalize(stmt);
            fail(rc);
        }
    }
    return stmt;
}

int SqliteDb::execute(const QString& sql, const QVariantList& params) {
    StmtGuard g{prepare(sql, params)};
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) fail(rc);
    return sqlite3_changes(m_db);
}

QList<QVariantMap> SqliteDb::query(const QString& sql, const QVariantList& params) {
    StmtGuard g{prepare(sql, params)};
    QList<QVariantMap> rows;
    const int cols = sqlite3_column_count(g.stmt);
    QStringList names;
    for (int c = 0; c < cols; ++c) names << QString::fromUtf8(sqlite3_column_name(g.stmt, c));
    int rc;
    while ((rc = sqlite3_step(g.stmt)) == SQLITE_ROW) {
        QVariantMap row;
        for (int c = 0; c < cols; ++c) {
            switch (sqlite3_column_type(g.stmt, c)) {
                case SQLITE_INTEGER:
                    row.insert(names[c], qint64(sqlite3_column_int64(g.stmt, c)));
                    break;
                case SQLITE_FLOAT:
                    row.insert(names[c], sqlite3_column_double(g.stmt, c));
                    break;
                case SQLITE_TEXT:
                    row.insert(names[c],
                               QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(g.stmt, c)),
                                                 sqlite3_column_bytes(g.stmt, c)));
                    break;
                case SQLITE_BLOB:
                    row.insert(names[c], QByteArray(static_cast<const char*>(sqlite3_column_blob(g.stmt, c)),
                                                    sqlite3_column_bytes(g.stmt, c)));
                    break;
                default:
                    row.insert(names[c], QVariant());
            }
        }
        rows.append(std::move(row));
    }
    if (rc != SQLITE_DONE) fail(rc);
    return rows;
}

QVariant SqliteDb::scalar(const QString& sql, const QVariantList& params) {
    StmtGuard g{prepare(sql, params)};
    const int rc = sqlite3_step(g.stmt);
    if (rc == SQLITE_DONE) return {};
    if (rc != SQLITE_ROW) fail(rc);
    switch (sqlite3_column_type(g.stmt, 0)) {
        case SQLITE_INTEGER: return qint64(sqlite3_column_int64(g.stmt, 0));
        case SQLITE_FLOAT: return sqlite3_column_double(g.stmt, 0);
        case SQLITE_TEXT:
            return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(g.stmt, 0)),
                                     sqlite3_column_bytes(g.stmt, 0));
        case SQLITE_BLOB:
            return QByteArray(static_cast<const char*>(sqlite3_column_blob(g.stmt, 0)),
                              sqlite3_column_bytes(g.stmt, 0));
        default: return {};
    }
}

qint64 SqliteDb::lastInsertRowId() const { return m_db ? sqlite3_last_insert_rowid(m_db) : 0; }
int SqliteDb::changes() const { return m_db ? sqlite3_changes(m_db) : 0; }

int SqliteDb::userVersion() { return scalar(QStringLiteral("PRAGMA user_version")).toInt(); }

void SqliteDb::setUserVersion(int version) {
    // PRAGMA takes no bound parameters; the value is a whole number we formatted.
    exec(QStringLiteral("PRAGMA user_version = %1").arg(version));
}
