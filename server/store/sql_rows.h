#pragma once

#include "core/database/sqlite_db.h"

#include <sqlite3.h>

#include <QString>
#include <QVariantList>

namespace srv {

// The rows of a query read column by column, without a map per row, for
// reads that go through many rows (a month's return file, a supplier's
// bills, a page of a register). Parameters are texts or whole numbers.
class SqlRows {
public:
    SqlRows(SqliteDb& db, const QString& sql, const QVariantList& params) : m_db(db.handle()) {
        const QByteArray utf8 = sql.toUtf8();
        check(sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &m_stmt, nullptr));
        for (int i = 0; i < params.size(); ++i) {
            const QVariant& v = params.at(i);
            if (v.typeId() == QMetaType::QString) {
                const QByteArray value = v.toString().toUtf8();
                check(sqlite3_bind_text(m_stmt, i + 1, value.constData(), int(value.size()),
                                        SQLITE_TRANSIENT));
            } else {
                check(sqlite3_bind_int64(m_stmt, i + 1, v.toLongLong()));
            }
        }
    }
    ~SqlRows() { sqlite3_finalize(m_stmt); }
    SqlRows(const SqlRows&) = delete;
    SqlRows& operator=(const SqlRows&) = delete;

    bool next() {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc != SQLITE_DONE)
            check(rc);
        return false;
    }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt, column); }
    QString text(int column) const {
        const auto* bytes = reinterpret_cast<const char*>(sqlite3_column_text(m_stmt, column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt, column));
    }

private:
    void check(int rc) const {
        if (rc != SQLITE_OK)
            throw SqliteError(rc, QString::fromUtf8(sqlite3_errmsg(m_db)));
    }
    sqlite3* m_db = nullptr;
    sqlite3_stmt* m_stmt = nullptr;
};

}  // namespace srv
