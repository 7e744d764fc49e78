#pragma once

#include "store/audit_log.h"

#include <QHash>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>

class SqliteDb;

namespace srv {

class BackupFile;

// Puts a backup written by BusinessBackup back over its business, in a
// database of the restore's own (store/restore_jobs.h then moves the result
// into the server's).
//
// The business's rows of every table BusinessBackup copies are replaced by
// the backup's, each under a new id: the rows of a table take the ids set
// aside for it (base + 1, base + 2, … in the file's order), and every column
// that names a row (store/backup_references.h) takes the new id of the row
// of the backup it names. No id of the file is kept, so nothing a backup
// holds can name or take another business's row, or use up a table's ids.
// A foreign key naming a row the backup does not hold is refused; a column
// without one that names a row long gone names none after.
//
// The triggers are taken out while the rows go in (and put back as they
// were), so the rows may come in any order; then every area of running
// figures (store/running) is rebuilt for the business from its documents,
// so the figures agree with the documents whatever the file holds of them.
// Tables of records (rows with an id of their own) that triggers write as
// well as people, such as the chart of accounts and the journal, are taken
// from the file; the documents are then posted afresh (their entries keep
// the numbers the rows carry: store/voucher_numbers.h), the vouchers typed
// by hand kept. The business row, its
// settings, members, users, tokens and anything secret are never written,
// and neither is the audit log: it is the record of what happened on this
// server, a restore included, and stays as it is (the file's copy of it is
// not read).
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
    // schema, of another business, or without tables.
    static void check(SqliteDb& db, qint64 businessId, const BackupFile& backup);
    // The backup's general settings, checked as a save checks them.
    static QJsonObject settingsOf(const BackupFile& backup);
    // The books lock the backup carries (an ISO date, or empty when its
    // books were open or it carries none); refuses with ApiError 422 one
    // that is not a date.
    static QString lockOf(const BackupFile& backup);
    // The tables a restore reads from a backup, in the order it reads them.
    // Throws std::logic_error when the schema has a column that names rows
    // in a way a restore does not know.
    static QStringList tablesRead(SqliteDb& db);
    // How many new ids each table with ids of its own takes from `backup`.
    static QHash<QString, qint64> newIds(SqliteDb& db, const BackupFile& backup);

    // Refuses as check() does, and a backup whose tables are not lists of
    // rows or whose rows do not fit. `bases`: where each table's new ids
    // start (every table of newIds()).
    static Counts restore(SqliteDb& db, qint64 businessId, BackupFile& backup,
                          const QHash<QString, qint64>& bases, const Progress& progress = {});

    // The audit row of a restore: which backup, and what it put back.
    static AuditEvent auditEvent(const BackupFile& backup, const Counts& counts);
};

}  // namespace srv
