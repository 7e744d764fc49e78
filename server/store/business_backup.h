#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <string_view>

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

    // Takes the next piece of the JSON text; false stops the writing (the
    // reader has gone).
    using Sink = std::function<bool(std::string_view)>;

    // Writes the JSON text of {business, created_at, format, members,
    // schema_version, settings, tables: {table name: [rows]}} (keys in this
    // order, a row's keys by name) to `out`, one row at a time in pieces of
    // about kPieceBytes, so memory stays flat however large the business.
    // Row values as stored (money in paise), blobs in Base64. Every query
    // runs on `db` as it is: call it inside one read transaction for a
    // consistent copy. False when `out` refused a piece; throws SqliteError.
    static bool write(SqliteDb& db, qint64 businessId, qint64 now, const Sink& out);
    static constexpr size_t kPieceBytes = 64 * 1024;
};

}  // namespace srv
