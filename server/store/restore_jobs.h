#pragma once

#include "store/business_restore.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>

class SqliteDb;

namespace srv {

class ServerStore;
struct ServerConfig;

// A backup moved into the server's database without holding up the other
// businesses, and all or nothing for the business restored.
//
// The backup is first restored into a database file of its own (the
// scratch): checked, its rows given ids set aside for them here
// (reserve()), its running figures rebuilt (BusinessRestore). Nothing of the
// business changes meanwhile, and a restore that fails or is cut short
// there leaves it as it was (discard()). Then the switch, in turns like
// every long write (ServerStore::inTurns): commit() marks the point from
// which the restore is finished whatever happens, even after a restart; the
// business's old rows are taken out and the scratch's rows copied in, rows,
// figures and search indexes alike, with the triggers off (the figures come
// with the rows); last, in one transaction, its settings, its books lock and
// the audit row, and the mark goes. Throughout, the business answers that it is being
// restored (RestoreUploads), so nobody reads or writes it half-way; the
// other businesses' writes wait one turn at most.
//
// Why a scratch file and a switch rather than one transaction: a restore of
// a large business takes minutes, and SQLite has one writer at a time; a
// transaction that long would hold every other business's writes for as
// long. Why not a database file per business: every business, its figures
// and the server's sign-in share one file and its transactions today.
class RestoreJobs {
public:
    struct Job {
        qint64 businessId = 0;
        qint64 userId = 0;
        QString phase;    // "loading", "deleting", "copying"
        QString scratch;  // path of the scratch file
    };

    // Sets aside, in one short transaction, a run of new ids of each table
    // for the backup's rows (`counts` of BusinessRestore::newIds), notes the
    // restore as loading into `scratch`, and answers where each table's ids
    // start. Refuses with 409 when a restore of the business is noted already.
    static QHash<QString, qint64> reserve(ServerStore& store, qint64 businessId, qint64 userId,
                                          const QHash<QString, qint64>& counts,
                                          const QString& scratch);
    // Forgets a restore that did not reach its switch; the business is as it
    // was. The scratch file is the caller's.
    static void discard(ServerStore& store, qint64 businessId);

    // The scratch: a new database file of this schema holding the business's
    // row as the server holds it (its other data comes from the backup).
    static void createScratch(ServerStore& store, const QString& path, qint64 businessId);

    // The switch, from the scratch that `businessId`'s restore filled: from
    // commit() on, the business is restored whatever happens. Then the old
    // rows out and the new in, in turns; then the settings and the audit row.
    // `progress` hears of rows taken out and copied, and may stop it between
    // turns (BusinessRestore::Stopped): the next start finishes it.
    // `lockedUntil`: the books lock the backup carries; the business's
    // lock after the restore is the later of it and its own, so a restore
    // never opens closed books. `alongside` writes in commit()'s transaction
    // too (the answer kept for a resend of the request that asked for the
    // restore).
    static void commit(ServerStore& store, qint64 businessId, const QJsonObject& settings,
                       const QString& lockedUntil, const QString& audit,
                       const std::function<void(SqliteDb&)>& alongside = nullptr);
    static void finish(ServerStore& store, const ServerConfig& config, qint64 businessId,
                       const BusinessRestore::Progress& progress = {});

    // The restores noted in the database (after a restart: those that did not end).
    static QList<Job> noted(ServerStore& store);
};

}  // namespace srv
