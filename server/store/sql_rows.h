#pragma once

#include "core/database/sqlite_db.h"
#include "core/database/sqlite_row.h"

#include <sqlite3.h>

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>
#include <string_view>

namespace srv {

// The rows of a query read column by column, without a map per row, for
// reads that go through many rows (a month's return file, a supplier's
// bills, a page of a register). Parameters are texts or whole numbers.
class SqlRows {
public:
    SqlRows(SqliteDb& db, const QString& sql, const QVariantList& params)
        : m_stmt(db, sql, params) {}

    bool next() { return m_stmt.step(); }
    qint64 integer(int column) const { return sqlite3_column_int64(m_stmt.get(), column); }
    bool isNull(int column) const {
        return sqlite3_column_type(m_stmt.get(), column) == SQLITE_NULL;
    }
    QString text(int column) const {
        const auto* bytes =
            reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
        return QString::fromUtf8(bytes, sqlite3_column_bytes(m_stmt.get(), column));
    }
    // The same as UTF-8, valid until the next step.
    std::string_view utf8(int column) const {
        const auto* bytes =
            reinterpret_cast<const char*>(sqlite3_column_text(m_stmt.get(), column));
        return {bytes ? bytes : "", size_t(sqlite3_column_bytes(m_stmt.get(), column))};
    }

    // The current row as SqliteDb::query gives each: its columns by name.
    QVariantMap map() const { return sqliteRow(m_stmt.get(), m_names); }

private:
    SqliteDb::Statement m_stmt;
    mutable QStringList m_names;
};

}  // namespace srv
