#pragma once

#include "store/audit_log.h"

#include <QMap>
#include <QString>
#include <exception>
#include <functional>

class SqliteDb;

namespace srv {

class BackupFile;

// Puts a backup written by BusinessBackup back over its business.
//
// The business's rows of every table BusinessBackup copies are replaced by
// the backup's, ids kept. The triggers are taken out while the rows go in
// (and put back as they were), so the rows may come in any order; then every
// area of running figures (store/running) is rebuilt for the business from
// its documents, so the figures agree with the documents whatever the file
// holds of them. Tables of records (rows with an id of their own) that
// triggers write as well as people, such as the chart of accounts and the
// journal, are taken from the file: the documents are not posted again. The
// business row, its settings, members, users, tokens and anything secret are
// never written, and neither is the audit log: it is the record of what
// happened on this server, a restore included, and stays as it is (the
// file's copy of it is not read).
//
// Run it inside the caller's write transaction: any refusal or failure
// raises, and the caller's rollback leaves the data as it was.
class BusinessRestore {
public:
    struct Counts {
        int tables = 0;
        qint64 rows = 0;
        QMap<QString, qint64> byTable;  // rows put back, by table
    };
    // How a long restore tells how far it got (rows written of all it will
    // write, every few hundred rows) and learns that it must stop.
    struct Progress {
        std::function<void(qint64 done, qint64 total)> report;
        std::function<bool()> stopRequested;
    };
    // Raised when Progress::stopRequested said so; nothing is kept.
    struct Stopped : std::exception {
        const char* what() const noexcept override { return "the restore was stopped"; }
    };

    // Refuses with ApiError 422 a backup of another format, of a newer
    // schema, of another business, or whose tables are not lists of rows.
    static Counts restore(SqliteDb& db, qint64 businessId, BackupFile& backup,
                          const Progress& progress = {});

    // The audit row of a restore: which backup, and what it put back.
    static AuditEvent auditEvent(const BackupFile& backup, const Counts& counts);
};

}  // namespace srv
