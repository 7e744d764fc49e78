#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

class SqliteDb;

namespace srv {

// The whole data of one business as one JSON object, for the backup file.
//
// The tables are found in the schema, so a table added later is included
// without editing this: a table belongs to a business when it has a
// `business_id` column, or a foreign key to `businesses` or to a table that
// belongs to a business (invoice lines through their invoice). Account tables
// (users, tokens, reset codes) and idempotency records are never included, nor
// any column whose name marks a secret (password, token, hash, secret, otp).
class BusinessBackup {
public:
    struct ScopedTable {
        QString name;
        QString condition;  // SQL selecting the business's rows; one `?` for its id
    };
    // Every table holding business data, by name.
    static QList<ScopedTable> scopedTables(SqliteDb& db);

    // {format, schema_version, created_at, business, settings, members,
    //  tables: {table name: [rows]}}; row values as stored (money in paise).
    static QJsonObject build(SqliteDb& db, qint64 businessId, qint64 now);
};

}  // namespace srv
