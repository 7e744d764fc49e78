/*
 * Keeps the application's local SQLite file: cached lists, whole-list snapshots, and a queue of
 * writes with their retry state. A public coroutine hands its arguments to Impl, which checks
 * table names, keys and scopes on the calling side and then submits a job through run(). The job
 * opens and upgrades the file if needed and executes the SQL on the worker, using copies of the
 * arguments because it can outlive the call. Cached lists are kept apart by scope in tables of
 * their own, snapshots by a scope column, and queued writes by the session columns stamped on
 * them.
 */
#include "core/database/local_database.h"

#include "core/database/sqlite_worker.h"
#include "core/platform/app_folders.h"

#include <qcoro/qcorofuture.h>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QSet>
#include <algorithm>

#include <sqlite3.h>

namespace {

const QString kFileName = QStringLiteral("veltrona_erp.db");

// One column definition. The type is everything that follows the name in CREATE TABLE, constraints
// and defaults included.
struct Column {
    QString name;
    QString type;
};
using Columns = QList<Column>;

// The list serves twice: createSql builds the table from it, and checkKeys accepts only its names
// as row keys. A column added here reaches new tables only, since CREATE TABLE IF NOT EXISTS
// leaves an existing one as it is; files already in use, scoped copies included, need an ALTER
// TABLE as well.
const Columns& productColumns() {
    static const Columns cols = {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT"},
        {"hsn_code", "TEXT"},
        {"unit", "TEXT"},
        {"category", "TEXT"},
        {"gst_rate", "REAL"},
        {"sale_price", "REAL"},
        {"purchase_price", "REAL"},
        {"stock", "REAL"},
        {"low_stock_alert", "REAL"},
        {"synced_at", "INTEGER"},
    };
    return cols;
}

// customers and vendors share these columns.
const Columns& partyColumns() {
    static const Columns cols = {
        {"id", "INTEGER PRIMARY KEY"},
        {"name", "TEXT"},
        {"phone", "TEXT"},
        {"email", "TEXT"},
        {"gstin", "TEXT"},
        {"address", "TEXT"},
        {"city", "TEXT"},
        {"state", "TEXT"},
        {"balance", "REAL"},
        {"synced_at", "INTEGER"},
    };
    return cols;
}

// The session a queued write was made under (rows queued before these
// columns existed keep NULL in all three), and the write's own random
// idempotency key (NULL for rows queued before it existed: those are sent
// with a key made from their id, as they always were).
const Columns& scopeColumns() {
    static const Columns cols = {
        {"business_id", "TEXT"},
        {"user_id", "TEXT"},
        {"base_url", "TEXT"},
        {"idem_key", "TEXT"},
    };
    return cols;
}

const Columns& pendingOpColumns() {
    // Built once by the lambda, with the scope columns at the end. New files get them straight
    // from CREATE TABLE, older ones through addMissingScopeColumns, and both read the same
    // scopeColumns list.
    static const Columns cols = [] {
        Columns c = {
            {"id", "TEXT PRIMARY KEY"},
            {"method", "TEXT"},
            {"path", "TEXT"},
            {"body", "TEXT"},
            {"created_at", "INTEGER"},
            {"retry_count", "INTEGER DEFAULT 0"},
            {"status", "TEXT DEFAULT 'pending'"},
            {"last_error", "TEXT"},
        };
        c += scopeColumns();
        return c;
    }();
    return cols;
}

const Columns& draftInvoiceColumns() {
    static const Columns cols = {
        {"id", "TEXT PRIMARY KEY"}, {"data", "TEXT"}, {"created_at", "INTEGER"}};
    return cols;
}

// The whole row is kept as JSON text in data. Only the id is lifted out, so that rows can be
// replaced, deleted and sorted by it.
const Columns& jsonCacheColumns() {
    static const Columns cols = {
        {"id", "INTEGER PRIMARY KEY"}, {"data", "TEXT"}, {"synced_at", "INTEGER"}};
    return cols;
}

// One snapshot of a list per scope and "cache_…" key: the list as a JSON
// text, exactly as it was written.
const QString kSnapshotsSql = QStringLiteral(
    "CREATE TABLE IF NOT EXISTS list_snapshots (scope TEXT NOT NULL, key TEXT NOT NULL, "
    "data TEXT, synced_at INTEGER, PRIMARY KEY (scope, key))");

const Columns& cacheColumnsOf(const QString& table) {
    // Any name but products gets the party columns, so callers first check the table against
    // columnTables.
    return table == QLatin1String("products") ? productColumns() : partyColumns();
}

bool hasColumn(const Columns& cols, const QString& name) {
    return std::any_of(cols.begin(), cols.end(), [&](const Column& c) { return c.name == name; });
}

// For example, draft_invoices without ifNotExists gives "CREATE TABLE draft_invoices (id TEXT
// PRIMARY KEY, data TEXT, created_at INTEGER)". Names go in unquoted, so they must be plain
// identifiers.
QString createSql(const QString& table, const Columns& cols, bool ifNotExists) {
    QStringList defs;
    for (const Column& c : cols) defs << c.name + QLatin1Char(' ') + c.type;
    return QStringLiteral("CREATE TABLE %1%2 (%3)")
        .arg(ifNotExists ? QStringLiteral("IF NOT EXISTS ") : QString(), table,
             defs.join(QStringLiteral(", ")));
}

// Table names cannot be bound as parameters, so an unknown one is refused here before any SQL is
// built from it. The text follows SQLite's own wording for a missing table.
[[noreturn]] void rejectTable(const QString& table) {
    throw SqliteError(SQLITE_ERROR, QStringLiteral("no such table: %1").arg(table));
}

// Keys of rows given to us become column names in SQL, so each must be one of
// the table's known columns; anything else fails before SQL is built.
void checkKeys(const QString& table, const Columns& cols, const QVariantMap& row) {
    for (auto it = row.keyBegin(); it != row.keyEnd(); ++it) {
        // The comparison is case-sensitive: "Name" is refused where "name" is known.
        if (!hasColumn(cols, *it))
            throw SqliteError(SQLITE_ERROR,
                              QStringLiteral("table %1 has no column named %2").arg(table, *it));
    }
}

// INSERT [OR REPLACE] of one row whose keys were checked by checkKeys.
void insertRow(SqliteDb& db, const QString& verb, const QString& table, const QVariantMap& row) {
    // The three lists grow in one pass over the map, so the nth name, mark and value belong
    // together. A row with id 7 and name "Bolt" becomes "INSERT INTO products (id, name) VALUES
    // (?, ?)" with 7 and "Bolt" bound.
    QStringList names;
    QStringList marks;
    QVariantList values;
    for (auto it = row.cbegin(); it != row.cend(); ++it) {
        names << it.key();
        marks << QStringLiteral("?");
        values << it.value();
    }
    // SQLite does not accept an empty column list, so a row without keys takes this form and gets
    // the column defaults.
    if (names.isEmpty()) {
        db.execute(QStringLiteral("%1 INTO %2 DEFAULT VALUES").arg(verb, table));
        return;
    }
    db.execute(
        QStringLiteral("%1 INTO %2 (%3) VALUES (%4)")
            .arg(verb, table, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))),
        values);
}

// A table that does not exist gives an empty list, not an error, which addMissingScopeColumns
// relies on.
QStringList columnNames(SqliteDb& db, const QString& table) {
    QStringList names;
    // PRAGMA takes no bound parameters; table is one of our fixed names.
    for (const QVariantMap& row : db.query(QStringLiteral("PRAGMA table_info(%1)").arg(table)))
        names << row.value(QStringLiteral("name")).toString();
    return names;
}

// Builds the current schema in one go for a file at version 0, without passing through the
// onUpgrade steps. A schema change therefore has to be made in both functions.
void onCreate(SqliteDb& db) {
    db.exec(createSql(QStringLiteral("products"), productColumns(), false));
    db.exec(createSql(QStringLiteral("customers"), partyColumns(), false));
    db.exec(createSql(QStringLiteral("vendors"), partyColumns(), false));
    db.exec(createSql(QStringLiteral("pending_ops"), pendingOpColumns(), false));
    db.exec(createSql(QStringLiteral("draft_invoices"), draftInvoiceColumns(), false));
    for (const QString& table : LocalDatabase::jsonTables())
        db.exec(createSql(table, jsonCacheColumns(), true));
    db.exec(kSnapshotsSql);
}

// The steps add up: a file at version 1 runs all three, one at version 3 only the last. Keep them
// in ascending order, and give a new step the next version number together with a raised
// kSchemaVersion.
void onUpgrade(SqliteDb& db, int oldVersion) {
    if (oldVersion < 2) {
        for (const QString& table : LocalDatabase::jsonTables())
            db.exec(createSql(table, jsonCacheColumns(), true));
        // SQLite gives existing rows the default of an added column, so writes queued before this
        // step count as pending.
        db.exec(QStringLiteral("ALTER TABLE pending_ops ADD COLUMN status TEXT DEFAULT 'pending'"));
    }
    if (oldVersion < 3) {
        // SQLite has no ADD COLUMN IF NOT EXISTS and fails on a duplicate, so the column is looked
        // up first.
        if (!columnNames(db, QStringLiteral("pending_ops")).contains(QLatin1String("last_error")))
            db.exec(QStringLiteral("ALTER TABLE pending_ops ADD COLUMN last_error TEXT"));
    }
    if (oldVersion < 4)
        db.exec(kSnapshotsSql);
}

// The scope columns came after version 3 was released, so files of any
// version may lack them (and the key column); adding them is idempotent and
// keeps the version.
void addMissingScopeColumns(SqliteDb& db) {
    const QStringList present = columnNames(db, QStringLiteral("pending_ops"));
    if (present.isEmpty())
        return;  // a newer schema we do not know; leave it alone
    // Columns are tested one by one, so a file that has the three session columns but no idem_key
    // gets just that one.
    for (const Column& c : scopeColumns()) {
        if (!present.contains(c.name))
            db.exec(QStringLiteral("ALTER TABLE pending_ops ADD COLUMN %1 %2").arg(c.name, c.type));
    }
}

void openDatabase(SqliteDb& db, const QString& path) {
    // SQLite creates a missing file but not a missing folder.
    QDir().mkpath(QFileInfo(path).absolutePath());
    db.open(path);
    try {
        // Write-ahead log: a commit appends to the log instead of copying
        // pages to a rollback journal first. FULL keeps every committed write
        // (a queued write, above all) on disk once its commit returns.
        db.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
        db.exec(QStringLiteral("PRAGMA synchronous=FULL"));
        // Schema changes and the new version number belong to one transaction, so the number
        // cannot be committed without the tables it stands for.
        db.transaction([&] {
            const int version = db.userVersion();
            // A file SQLite has just created reports user_version 0.
            if (version == 0) {
                onCreate(db);
            } else if (version < LocalDatabase::kSchemaVersion) {
                onUpgrade(db, version);
            }
            // A file written by a newer release keeps its version: there is
            // no downgrade step, and its tables are left as they are.
            addMissingScopeColumns(db);
            if (version < LocalDatabase::kSchemaVersion)
                db.setUserVersion(LocalDatabase::kSchemaVersion);
        });
    } catch (...) {
        // Leave nothing half-open: the next call tries the whole open again.
        db.close();
        throw;
    }
}

// A row with NULL status counts as pending, because a plain comparison with NULL would hide it
// from both the pending and the failed lists. The outer brackets are needed since kScopeMatch is
// appended with AND, which binds tighter than OR.
const QString kPendingWhere = QStringLiteral("(status = 'pending' OR status IS NULL)");
// The rows of one session (three bound texts; an empty text matches NULL),
// and the legacy rows queued before writes were stamped.
const QString kScopeMatch = QStringLiteral(
    " AND ((COALESCE(business_id, '') = ? AND COALESCE(user_id, '') = ?"
    " AND COALESCE(base_url, '') = ?)"
    " OR (business_id IS NULL AND user_id IS NULL AND base_url IS NULL))");
// Same-millisecond writes keep the order they were queued in.
const QString kQueueOrder = QStringLiteral(" ORDER BY created_at ASC, rowid ASC");

// Builds the parameter list outside the co_await expressions, where a braced list cannot be
// written.
QVariantList idArg(const QString& id) {
    return {id};
}

// Binds as text even when s is a null QString (never as SQL NULL).
QVariant text(const QString& s) {
    // A comparison with NULL is never true in SQL, so a NULL bound into kScopeMatch would miss the
    // rows of a session with an empty part. The scope column of list_snapshots also refuses NULL.
    return s.isNull() ? QVariant(QStringLiteral("")) : QVariant(s);
}

// The rows of one scope (server, business and user) live in their own copy
// of a cache table, named after the table and the scope and created on first
// use; the empty scope is the table itself. A scope is a short lower-case
// hex text, checked here because it becomes part of a table name.
// A loop rather than a pattern: a regular expression compiles on first use,
// and the dashboard's kept figures are read on the way to the first page.
void checkScope(const QString& scope) {
    // The empty scope passes, since all_of is true for no characters. "3fa9" passes too, while
    // "3FA9", "a-b" and a text of 33 characters are refused.
    const bool hex = scope.size() <= 32 && std::all_of(scope.begin(), scope.end(), [](QChar c) {
                         return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
                     });
    if (!hex)
        throw SqliteError(SQLITE_ERROR, QStringLiteral("invalid cache scope: %1").arg(scope));
}

// Gives the table to use for a scope: products with scope 3fa9 is products__3fa9. The scope must
// have passed checkScope. Because the table is created even for a read or a delete, a scope that
// was never written behaves as an empty list and does not fail.
QString scopedTable(SqliteDb& db, const QString& table, const Columns& cols, const QString& scope) {
    if (scope.isEmpty())
        return table;
    const QString name = table + QStringLiteral("__") + scope;
    db.exec(createSql(name, cols, true));
    return name;
}

}  // namespace

// Holds the worker and the file path. The checks in its methods run on the calling thread and
// throw before anything is submitted; the public coroutines pass such an exception on to whoever
// awaits them.
struct LocalDatabase::Impl {
    SqliteWorker worker;
    // When set, used in place of the application support folder.
    QString testPath;
    QString path;  // resolved on the caller's thread on first use

    QString filePath() {
        // The resolved path is remembered, so a later change of testPath has no effect until path
        // is cleared.
        if (path.isEmpty()) {
            path = !testPath.isEmpty() ? testPath
                                       : QDir(AppFolders::applicationSupport()).filePath(kFileName);
        }
        return path;
    }

    // Runs fn(db) on the worker, opening the file first when it is not open.
    //
    // The jobs are built in these plain functions, never inside a co_await
    // expression: g++ 12 destroys an aggregate temporary written in a co_await
    // expression (a lambda with captures, a struct) twice, and rejects a
    // braced list there.
    template <typename Fn>
    auto run(Fn fn) {
        // filePath() is evaluated while the job is being built, so path and testPath are not read
        // on the worker. Arguments must be captured by value in fn for the same reason: the job
        // runs later.
        return worker.submit([file = filePath(), fn = std::move(fn)](SqliteDb& db) mutable {
            // The test is made for each job, so the file opens on first use and again after a
            // failed open or a resetForTesting.
            if (!db.isOpen())
                openDatabase(db, file);
            return fn(db);
        });
    }

    QFuture<QList<QVariantMap>> query(const QString& sql, const QVariantList& params) {
        return run([sql, params](SqliteDb& db) { return db.query(sql, params); });
    }
    QFuture<QList<QVariantMap>> query(const QString& sql) { return query(sql, QVariantList()); }

    QFuture<int> count(const QString& sql) {
        return run([sql](SqliteDb& db) { return db.scalar(sql).toInt(); });
    }

    QFuture<void> execute(const QString& sql, const QVariantList& params) {
        return run([sql, params](SqliteDb& db) { db.execute(sql, params); });
    }

    QFuture<void> enqueueOp(const QVariantMap& row) {
        const QString table = QStringLiteral("pending_ops");
        // The keys become column names in insertRow, so they are checked before the job exists; an
        // unknown key queues nothing.
        checkKeys(table, pendingOpColumns(), row);
        // A row without an id could never be deleted, retried or discarded.
        if (row.value(QStringLiteral("id")).toString().isEmpty())
            throw SqliteError(SQLITE_CONSTRAINT, QStringLiteral("A queued operation needs an id."));
        return run([table, row](SqliteDb& db) {
            // A plain insert: two writes with the same id must fail loudly,
            // never let the second silently replace the first.
            insertRow(db, QStringLiteral("INSERT"), table, row);
        });
    }

    QFuture<void> incrementRetry(const QString& id) {
        return run([id](SqliteDb& db) {
            // Counts one failed attempt and gives up at the fifth: a count of 3 becomes 4 and the
            // row stays pending, 4 becomes 5 and its status turns to failed. Increment, read and
            // status change share a transaction, so no half-done step is committed.
            db.transaction([&] {
                // NULL counts as 0 here too, so such a row still reaches the limit.
                db.execute(QStringLiteral("UPDATE pending_ops SET retry_count = "
                                          "COALESCE(retry_count, 0) + 1 WHERE id = ?"),
                           idArg(id));
                const QList<QVariantMap> rows = db.query(
                    QStringLiteral("SELECT retry_count FROM pending_ops WHERE id = ?"), idArg(id));
                // The row may have been deleted in the meantime; then there is nothing to mark.
                if (rows.isEmpty())
                    return;
                if (rows.first().value(QStringLiteral("retry_count")).toLongLong() > 4)
                    db.execute(
                        QStringLiteral("UPDATE pending_ops SET status = 'failed' WHERE id = ?"),
                        idArg(id));
            });
        });
    }

    QFuture<bool> recordRetry(const QString& id, const QString& error) {
        return run([id, error](SqliteDb& db) {
            // Takes the same step as incrementRetry, but also stores the error and reports the
            // outcome. The limit is tested in SQL, so no read is needed between the two updates.
            return db.transaction([&] {
                // NULL counts as 0 here too, so such a row still reaches the limit.
                db.execute(QStringLiteral("UPDATE pending_ops SET last_error = ?, retry_count = "
                                          "COALESCE(retry_count, 0) + 1 WHERE id = ?"),
                           {error, id});
                db.execute(QStringLiteral("UPDATE pending_ops SET status = 'failed' "
                                          "WHERE id = ? AND retry_count > 4"),
                           idArg(id));
                // Counts the rows of the last UPDATE, so this is true when the operation now
                // stands as failed. Going from 3 to 4 gives false, from 4 to 5 true, and an
                // unknown id false. No other statement may come between the UPDATE and this call.
                return db.changes() > 0;
            });
        });
    }

    QFuture<void> deleteOps(const QStringList& ids) {
        return run([ids](SqliteDb& db) {
            // One transaction for the whole list, so the ids go together; an id that is not in the
            // queue is simply passed over.
            db.transaction([&] {
                for (const QString& id : ids)
                    db.execute(QStringLiteral("DELETE FROM pending_ops WHERE id = ?"), idArg(id));
            });
        });
    }

    QFuture<QList<QueueCount>> queueCounts() {
        return run([](SqliteDb& db) {
            // One row per session. COALESCE turns NULL into an empty text, which would merge
            // legacy rows with rows stamped with empty texts, so legacy is part of the grouping.
            // The sums add up comparisons worth 1 or 0: two pending rows, one with NULL status and
            // one failed give pending 3 and failed 1.
            const QList<QVariantMap> rows = db.query(QStringLiteral(
                "SELECT COALESCE(business_id, '') AS b, COALESCE(user_id, '') AS u, "
                "COALESCE(base_url, '') AS url, "
                "(business_id IS NULL AND user_id IS NULL AND base_url IS NULL) AS legacy, "
                "SUM(status = 'pending' OR status IS NULL) AS pending, "
                "SUM(status = 'failed') AS failed "
                "FROM pending_ops GROUP BY b, u, url, legacy"));
            QList<QueueCount> out;
            for (const QVariantMap& row : rows) {
                QueueCount c;
                c.businessId = row.value(QStringLiteral("b")).toString();
                c.userId = row.value(QStringLiteral("u")).toString();
                c.baseUrl = row.value(QStringLiteral("url")).toString();
                c.legacy = row.value(QStringLiteral("legacy")).toLongLong() != 0;
                c.pending = row.value(QStringLiteral("pending")).toInt();
                // If each status in the group is NULL, SUM skips them all and returns NULL, which
                // toInt() reads as 0.
                c.failed = row.value(QStringLiteral("failed")).toInt();
                out.append(c);
            }
            return out;
        });
    }

    QFuture<void> replaceAll(const QString& table, const QList<QVariantMap>& rows,
                             const QString& scope) {
        return writeRows(table, rows, scope, true);
    }

    QFuture<void> replaceJsonRows(const QString& table, const QList<QJsonObject>& rows,
                                  const QString& scope, const RowFilter& belongs) {
        // Replaces a JSON list in its scope. Without belongs the table is emptied first; with it,
        // only stored rows that belong to this list and are absent from the new rows go. Say ids
        // 1, 2 and 3 are stored, belongs accepts 1 and 2, and the new list holds only 2: row 1 is
        // deleted, 2 is overwritten and 3 stays.
        if (!jsonTables().contains(table))
            rejectTable(table);
        checkScope(scope);
        return run([table, rows, scope, belongs](SqliteDb& db) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            // Deleting and inserting share one transaction, so a failure on the way does not
            // commit an emptied list.
            db.transaction([&] {
                const QString name = scopedTable(db, table, jsonCacheColumns(), scope);
                if (!belongs) {
                    db.execute(QStringLiteral("DELETE FROM ") + name);
                } else {
                    // Only this list's rows go; another list sharing the table
                    // keeps its own.
                    QSet<qint64> keep;
                    for (const QJsonObject& row : rows) {
                        const QJsonValue id = row.value(QStringLiteral("id"));
                        if (!id.isUndefined() && !id.isNull())
                            keep.insert(id.toVariant().toLongLong());
                    }
                    const QString del = QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(name);
                    for (const QVariantMap& stored :
                         db.query(QStringLiteral("SELECT id, data FROM ") + name)) {
                        const qint64 id = stored.value(QStringLiteral("id")).toLongLong();
                        // This row is about to be overwritten, so belongs need not be asked and
                        // its old text need not be parsed.
                        if (keep.contains(id))
                            continue;
                        const QJsonDocument doc = QJsonDocument::fromJson(
                            stored.value(QStringLiteral("data")).toString().toUtf8());
                        // An unreadable row belongs to no list that can show it.
                        if (!doc.isObject() || belongs(doc.object()))
                            db.execute(del, {id});
                    }
                }
                // If two rows carry the same id, the later one wins.
                const QString sql =
                    QStringLiteral(
                        "INSERT OR REPLACE INTO %1 (id, data, synced_at) VALUES (?, ?, ?)")
                        .arg(name);
                for (const QJsonObject& row : rows) {
                    const QJsonValue id = row.value(QStringLiteral("id"));
                    // A row without an id is skipped: SQLite would give a NULL primary key a
                    // number of its own, and the row would be stored under an id the data does not
                    // have.
                    if (id.isUndefined() || id.isNull())
                        continue;
                    db.execute(
                        sql, {id.toVariant(),
                              QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)),
                              now});
                }
            });
        });
    }

    QFuture<void> upsertAll(const QString& table, const QList<QVariantMap>& rows,
                            const QString& scope) {
        return writeRows(table, rows, scope, false);
    }

    // Stores `rows` in the table's cache of `scope`, first emptying it when
    // `replace` (the rows are then the whole list).
    QFuture<void> writeRows(const QString& table, const QList<QVariantMap>& rows,
                            const QString& scope, bool replace) {
        // The column tables and the JSON tables have different layouts, so each kind of method
        // accepts only the names of its own list.
        if (!columnTables().contains(table))
            rejectTable(table);
        const Columns& cols = cacheColumnsOf(table);
        // All rows are checked before the job is submitted, so one unknown key refuses the whole
        // batch and leaves the cache as it was.
        for (const QVariantMap& row : rows) checkKeys(table, cols, row);
        checkScope(scope);
        return run([table, rows, scope, replace](SqliteDb& db) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            db.transaction([&] {
                const QString name = scopedTable(db, table, cacheColumnsOf(table), scope);
                if (replace)
                    db.execute(QStringLiteral("DELETE FROM ") + name);
                // The loop takes a copy because synced_at is added to it. The whole batch gets the
                // same time, and a synced_at supplied by the caller is overwritten.
                for (QVariantMap row : rows) {
                    row.insert(QStringLiteral("synced_at"), now);
                    // REPLACE deletes the old row and inserts the new one, it does not merge them:
                    // a column missing from the new row ends up NULL, even if it held a value
                    // before.
                    insertRow(db, QStringLiteral("INSERT OR REPLACE"), name, row);
                }
            });
        });
    }

    QFuture<QList<QVariantMap>> getAll(const QString& table, const QString& scope, int limit) {
        if (!columnTables().contains(table))
            rejectTable(table);
        checkScope(scope);
        return run([table, scope, limit](SqliteDb& db) {
            const QString name = scopedTable(db, table, cacheColumnsOf(table), scope);
            // SQLite reads a negative LIMIT as no limit, so any negative value becomes -1, while 0
            // returns no rows. There is no ORDER BY, so callers must not count on an order.
            return db.query(QStringLiteral("SELECT * FROM %1 LIMIT ?").arg(name),
                            {limit < 0 ? -1 : limit});
        });
    }

    QFuture<void> deleteCachedRow(const QString& table, qint64 id, const QString& scope) {
        // Serves both kinds of cache table. The flag is worked out here and captured, since the
        // job needs it to create a missing scoped table with the right columns.
        const bool json = jsonTables().contains(table);
        if (!json && !columnTables().contains(table))
            rejectTable(table);
        checkScope(scope);
        return run([table, id, scope, json](SqliteDb& db) {
            const QString name =
                scopedTable(db, table, json ? jsonCacheColumns() : cacheColumnsOf(table), scope);
            // An id that is not cached deletes nothing and is no error.
            db.execute(QStringLiteral("DELETE FROM %1 WHERE id = ?").arg(name), {id});
        });
    }

    QFuture<QList<QJsonObject>> getAllJson(const QString& table, const QString& scope, int limit) {
        if (!jsonTables().contains(table))
            rejectTable(table);
        checkScope(scope);
        return run([table, scope, limit](SqliteDb& db) {
            const QString name = scopedTable(db, table, jsonCacheColumns(), scope);
            // Highest ids come first, so a limit of 50 returns the 50 highest ids and leaves out
            // the lower ones.
            const QList<QVariantMap> rows = db.query(
                QStringLiteral("SELECT id, data FROM %1 ORDER BY id DESC LIMIT ?").arg(name),
                {limit < 0 ? -1 : limit});
            QList<QJsonObject> out;
            out.reserve(rows.size());
            for (const QVariantMap& row : rows) {
                const QVariant data = row.value(QStringLiteral("data"));
                // A row with NULL data yields an empty object, so the result has as many entries
                // as the query had rows.
                if (data.isNull()) {
                    out.append(QJsonObject());
                    continue;
                }
                const QJsonDocument doc = QJsonDocument::fromJson(data.toString().toUtf8());
                // One damaged row fails the whole read, so the caller gets an error and not a list
                // that is silently short. replaceJsonRows is the opposite case: there such a row
                // is deleted.
                if (!doc.isObject())
                    throw SqliteError(
                        SQLITE_MISMATCH,
                        QStringLiteral("The cached row %1 of %2 is not a JSON object.")
                            .arg(row.value(QStringLiteral("id")).toString(), table));
                out.append(doc.object());
            }
            return out;
        });
    }

    QFuture<void> upsertJsonRows(const QString& table, const QList<QJsonObject>& rows,
                                 const QString& scope) {
        if (!jsonTables().contains(table))
            rejectTable(table);
        checkScope(scope);
        return run([table, rows, scope](SqliteDb& db) {
            const qint64 now = QDateTime::currentMSecsSinceEpoch();
            db.transaction([&] {
                // Unlike replaceJsonRows, nothing is deleted first: rows with a known id are
                // overwritten whole, new ones added and the others kept.
                const QString sql =
                    QStringLiteral(
                        "INSERT OR REPLACE INTO %1 (id, data, synced_at) VALUES (?, ?, ?)")
                        .arg(scopedTable(db, table, jsonCacheColumns(), scope));
                for (const QJsonObject& row : rows) {
                    const QJsonValue id = row.value(QStringLiteral("id"));
                    // Skipped for the same reason as in replaceJsonRows: SQLite would make up an
                    // id.
                    if (id.isUndefined() || id.isNull())
                        continue;
                    db.execute(
                        sql, {id.toVariant(),
                              QString::fromUtf8(QJsonDocument(row).toJson(QJsonDocument::Compact)),
                              now});
                }
            });
        });
    }
};

// The post routine is registered only if the application object already exists, so the first call
// of instance() should come after it is created. qAddPostRoutine takes a plain function pointer,
// so the lambda cannot capture this and goes through instance(); by the time it runs, construction
// is long over.
LocalDatabase::LocalDatabase() : d(std::make_unique<Impl>()) {
    // Finish queued work and close the file while the application object
    // still exists, rather than during static destruction.
    if (QCoreApplication::instance())
        qAddPostRoutine([] { LocalDatabase::instance().d->worker.stop(); });
}

// Defined here because unique_ptr needs the complete Impl to delete it.
LocalDatabase::~LocalDatabase() = default;

LocalDatabase& LocalDatabase::instance() {
    // Built on the first call; C++ makes that initialisation safe when several threads arrive at
    // once.
    static LocalDatabase db;
    return db;
}

// The tables with real columns per field. The list is also the gate for writeRows, getAll and
// deleteCachedRow, whose SQL contains the table name.
const QStringList& LocalDatabase::columnTables() {
    static const QStringList tables = {QStringLiteral("products"), QStringLiteral("customers"),
                                       QStringLiteral("vendors")};
    return tables;
}

// The tables that keep rows as JSON text. onCreate and the step to version 2 create each name
// listed, so a name added later needs an onUpgrade step of its own for files already at version 2
// or above. Scoped copies come into being on first use.
const QStringList& LocalDatabase::jsonTables() {
    static const QStringList tables = {
        QStringLiteral("sales_invoices"),    QStringLiteral("quotations"),
        QStringLiteral("sales_orders"),      QStringLiteral("credit_notes"),
        QStringLiteral("delivery_challans"), QStringLiteral("purchase_invoices"),
        QStringLiteral("purchase_orders"),   QStringLiteral("expenses"),
        QStringLiteral("debit_notes")};
    return tables;
}

QCoro::Task<> LocalDatabase::db() {
    const QVariantList none;
    // The statement does nothing by itself; running it makes the worker open and upgrade the file,
    // and an error in doing so reaches the caller here.
    co_await d->execute(QStringLiteral("SELECT 1"), none);
}

void LocalDatabase::resetForTesting(const QString& path) {
    // Waits for the close so the test may touch the file right away.
    d->worker.submit([](SqliteDb& db) { db.close(); }).waitForFinished();
    d->testPath = path;
    // Forces filePath() to resolve again; otherwise the remembered path would win over the new
    // testPath. The next job then reopens the database there.
    d->path.clear();
}

QCoro::Task<> LocalDatabase::enqueueOp(QVariantMap row) {
    co_await d->enqueueOp(row);
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::getPendingOps() {
    // Covers the sessions of all users and businesses, oldest write first.
    co_return co_await d->query(QStringLiteral("SELECT * FROM pending_ops WHERE ") + kPendingWhere +
                                kQueueOrder);
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::getPendingOpsFor(QString businessId, QString userId,
                                                                QString baseUrl) {
    // The order must match the three question marks in kScopeMatch: business, user, server. Legacy
    // rows without a session are returned as well, whichever session asks.
    const QVariantList params{text(businessId), text(userId), text(baseUrl)};
    co_return co_await d->query(QStringLiteral("SELECT * FROM pending_ops WHERE ") + kPendingWhere +
                                    kScopeMatch + kQueueOrder,
                                params);
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::getFailedOps() {
    co_return co_await d->query(
        QStringLiteral("SELECT * FROM pending_ops WHERE status = 'failed'") + kQueueOrder);
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::getFailedOpsFor(QString businessId, QString userId,
                                                               QString baseUrl) {
    // Same parameter order as in getPendingOpsFor, and legacy rows are included here too.
    const QVariantList params{text(businessId), text(userId), text(baseUrl)};
    co_return co_await d->query(
        QStringLiteral("SELECT * FROM pending_ops WHERE status = 'failed'") + kScopeMatch +
            kQueueOrder,
        params);
}

QCoro::Task<QList<LocalDatabase::QueueCount>> LocalDatabase::queueCounts() {
    co_return co_await d->queueCounts();
}

QCoro::Task<qint64> LocalDatabase::maxOpId() {
    // Ids are stored as text, where "9" sorts after "10", so they are cast before MAX compares
    // them. An id that does not begin with a number casts to 0, and an empty queue gives NULL,
    // which is returned as 0.
    const QFuture<qint64> max = d->run([](SqliteDb& db) {
        return db.scalar(QStringLiteral("SELECT MAX(CAST(id AS INTEGER)) FROM pending_ops"))
            .toLongLong();
    });
    co_return co_await max;
}

QCoro::Task<bool> LocalDatabase::recordRetry(QString id, QString error) {
    co_return co_await d->recordRetry(id, error);
}

QCoro::Task<> LocalDatabase::deleteOps(QStringList ids) {
    // With nothing to delete, no job is submitted and the file is not opened.
    if (ids.isEmpty())
        co_return;
    co_await d->deleteOps(ids);
}

QCoro::Task<int> LocalDatabase::pendingOpsCount() {
    // Uses the same condition as getPendingOps, so count and list agree on rows with NULL status.
    co_return co_await d->count(QStringLiteral("SELECT COUNT(*) FROM pending_ops WHERE ") +
                                kPendingWhere);
}

QCoro::Task<int> LocalDatabase::failedOpsCount() {
    co_return co_await d->count(
        QStringLiteral("SELECT COUNT(*) FROM pending_ops WHERE status = 'failed'"));
}

QCoro::Task<> LocalDatabase::incrementRetry(QString id) {
    co_await d->incrementRetry(id);
}

QCoro::Task<> LocalDatabase::setOpError(QString id, QString error) {
    const QVariantList params{error, id};
    // Records the reason only; status and retry count stay as they are, so the operation remains
    // in the list it was in.
    co_await d->execute(QStringLiteral("UPDATE pending_ops SET last_error = ? WHERE id = ?"),
                        params);
}

QCoro::Task<> LocalDatabase::markOpFailed(QString id, QString error) {
    const QVariantList params{error, id};
    // Fails the operation at once, whatever its retry count, which is left unchanged.
    co_await d->execute(
        QStringLiteral("UPDATE pending_ops SET status = 'failed', last_error = ? WHERE id = ?"),
        params);
}

QCoro::Task<> LocalDatabase::deleteOp(QString id) {
    const auto idValue = idArg(id);
    co_await d->execute(QStringLiteral("DELETE FROM pending_ops WHERE id = ?"), idValue);
}

QCoro::Task<> LocalDatabase::requeueOp(QString id) {
    const auto idValue = idArg(id);
    // The count has to go back to 0: left at 5, the next failed attempt would make it 6 and fail
    // the operation straight away. created_at is not touched, so the operation returns to its old
    // place in the queue, and last_error stays until it is overwritten.
    co_await d->execute(
        QStringLiteral("UPDATE pending_ops SET status = 'pending', retry_count = 0 WHERE id = ?"),
        idValue);
}

QCoro::Task<QList<QVariantMap>> LocalDatabase::getAll(QString table, QString scope, int limit) {
    co_return co_await d->getAll(table, scope, limit);
}

QCoro::Task<> LocalDatabase::replaceAll(QString table, QList<QVariantMap> rows, QString scope) {
    // Table, rows and scope are taken by value in these coroutines, so they live in the coroutine
    // frame while it is suspended.
    co_await d->replaceAll(table, rows, scope);
}

QCoro::Task<> LocalDatabase::replaceJsonRows(QString table, QList<QJsonObject> rows, QString scope,
                                             RowFilter belongs) {
    // An empty belongs replaces the whole table of the scope.
    co_await d->replaceJsonRows(table, rows, scope, belongs);
}

namespace {

// Shared by the waiting and the blocking read. A missing row and one with NULL data both give
// nullopt, while a stored empty text comes back as a value.
std::optional<QString> snapshotIn(SqliteDb& db, const QString& key, const QString& scope) {
    const QList<QVariantMap> rows =
        db.query(QStringLiteral("SELECT data FROM list_snapshots WHERE scope = ? AND key = ?"),
                 {text(scope), key});
    if (rows.isEmpty() || rows.first().value(QStringLiteral("data")).isNull())
        return std::nullopt;
    return rows.first().value(QStringLiteral("data")).toString();
}

}  // namespace

QCoro::Task<std::optional<QString>> LocalDatabase::getSnapshot(QString key, QString scope) {
    checkScope(scope);
    // The future gets a name first, so that no capturing lambda is written inside the co_await
    // expression.
    const QFuture<std::optional<QString>> read =
        d->run([key, scope](SqliteDb& db) { return snapshotIn(db, key, scope); });
    co_return co_await read;
}

// Blocks the calling thread until the worker has answered, which includes opening and upgrading
// the file if this is the first use. An invalid scope throws directly from the call.
std::optional<QString> LocalDatabase::readSnapshotNow(const QString& key, const QString& scope) {
    checkScope(scope);
    QFuture<std::optional<QString>> read =
        d->run([key, scope](SqliteDb& db) { return snapshotIn(db, key, scope); });
    // result() rethrows what the job threw.
    return read.result();
}

QCoro::Task<> LocalDatabase::putSnapshot(QString key, QString scope, QString json) {
    checkScope(scope);
    // The time is taken when the call is made, not when the job runs.
    const QVariantList params{text(scope), key, json, QDateTime::currentMSecsSinceEpoch()};
    // Scope and key form the primary key, so a new snapshot replaces the old one for that pair.
    co_await d->execute(QStringLiteral("INSERT OR REPLACE INTO list_snapshots "
                                       "(scope, key, data, synced_at) VALUES (?, ?, ?, ?)"),
                        params);
}

QCoro::Task<> LocalDatabase::removeSnapshot(QString key, QString scope) {
    checkScope(scope);
    const QVariantList params{text(scope), key};
    co_await d->execute(QStringLiteral("DELETE FROM list_snapshots WHERE scope = ? AND key = ?"),
                        params);
}

QCoro::Task<> LocalDatabase::importSnapshots(QList<Snapshot> rows) {
    // All scopes are checked before the job is built, so one invalid scope imports nothing.
    for (const Snapshot& row : rows) checkScope(row.scope);
    const QFuture<void> done = d->run([rows](SqliteDb& db) {
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        db.transaction([&] {
            // OR IGNORE keeps a snapshot that is already there, so importing again cannot
            // overwrite one written since by putSnapshot. If the same scope and key occur twice in
            // rows, the first one stays.
            for (const Snapshot& row : rows)
                db.execute(QStringLiteral("INSERT OR IGNORE INTO list_snapshots "
                                          "(scope, key, data, synced_at) VALUES (?, ?, ?, ?)"),
                           {text(row.scope), row.key, row.json, now});
        });
    });
    co_await done;
}

QCoro::Task<> LocalDatabase::upsertAll(QString table, QList<QVariantMap> rows, QString scope) {
    // Rows that are not in the list stay cached; use replaceAll when the list is complete.
    co_await d->upsertAll(table, rows, scope);
}

QCoro::Task<QList<QJsonObject>> LocalDatabase::getAllJson(QString table, QString scope, int limit) {
    co_return co_await d->getAllJson(table, scope, limit);
}

QCoro::Task<> LocalDatabase::upsertJsonRows(QString table, QList<QJsonObject> rows, QString scope) {
    co_await d->upsertJsonRows(table, rows, scope);
}

QCoro::Task<> LocalDatabase::deleteCachedRow(QString table, qint64 id, QString scope) {
    co_await d->deleteCachedRow(table, id, scope);
}
