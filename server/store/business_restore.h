#pragma once

#include <QJsonObject>

class SqliteDb;

namespace srv {

// Puts a backup written by BusinessBackup back over its business.
//
// The business's rows of every table BusinessBackup copies are replaced by
// the backup's, ids kept. The running figures kept by triggers follow the
// rows as they go and come, so they end as they were when the backup was
// made; tables of figures that only triggers fill are rebuilt that way
// rather than taken from the file. Tables of records (rows with an id of
// their own) that triggers write as well as people, such as the chart of
// accounts and the journal, are taken from the file alone: the triggers of
// the rows coming in do not post to them again. The business row, its
// settings, members, users, tokens and anything secret are never written.
//
// Run it inside the caller's write transaction: any refusal or failure
// raises, and the caller's rollback leaves the data as it was.
class BusinessRestore {
public:
    struct Counts {
        int tables = 0;
        qint64 rows = 0;
    };
    // Refuses with ApiError 422 a backup of another format, of a newer
    // schema, of another business, or whose tables are not lists of rows.
    static Counts restore(SqliteDb& db, qint64 businessId, const QJsonObject& backup);
};

}  // namespace srv
