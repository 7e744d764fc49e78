/*
 * Tests the local SQLite store through its public coroutine calls and then looks at the file
 * itself over a second, direct connection. Each test starts with a fresh temporary path, and the
 * first database call creates the file or upgrades one the test has written there. The groups
 * cover the schema and its upgrades, the queue of pending operations with its retry limit and
 * session scopes, the cached lists and snapshots, and the worker thread that runs the jobs in
 * order. LocalDatabase is one shared instance, so it has to be pointed at a new path around every
 * test.
 */
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/database/sqlite_worker.h"
#include "core/platform/app_folders.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <qcoro/qcorofuture.h>
#include <sqlite3.h>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>
#include <atomic>
#include <vector>

namespace test_local_database {

namespace {

// The same instance serves every test; its state is separated only by the resetForTesting calls in
// init and cleanup.
LocalDatabase& ldb() {
    return LocalDatabase::instance();
}

// Listed in the order in which a new file creates them, because the test of a new file compares
// the lists position by position. The upgrade test compares them as sets, since an older file
// gains its tables in another order.
const QStringList kAllTables = {
    "products",          "customers",       "vendors",      "pending_ops",  "draft_invoices",
    "sales_invoices",    "quotations",      "sales_orders", "credit_notes", "delivery_challans",
    "purchase_invoices", "purchase_orders", "expenses",     "debit_notes",  "list_snapshots"};

// The column order of a newly created queue table. In an upgraded file added columns stand at the
// end, so there only the set of names is compared.
const QStringList kPendingOpsColumns = {"id",          "method",      "path",     "body",
                                        "created_at",  "retry_count", "status",   "last_error",
                                        "business_id", "user_id",     "base_url", "idem_key"};

// Direct, synchronous access to the file for setting up and checking.
struct RawFile {
    // A connection of its own, separate from the one LocalDatabase uses. It sees what was really
    // written to the file, including columns that the public calls do not return.
    SqliteDb db;
    explicit RawFile(const QString& path) { db.open(path); }
    QStringList tables() {
        // Row order in sqlite_master follows the order of creation in a new file, which makes the
        // result comparable with kAllTables.
        QStringList names;
        for (const auto& r : db.query("SELECT name FROM sqlite_master WHERE type = 'table' "
                                      "ORDER BY rowid"))
            names << r.value("name").toString();
        return names;
    }
    QStringList columns(const QString& table) {
        QStringList names;
        for (const auto& r : db.query(QString("PRAGMA table_info(%1)").arg(table)))
            names << r.value("name").toString();
        return names;
    }
    int count(const QString& table) {
        // Fails if the table is missing, so a test that expects zero rows must first have had the
        // schema created.
        return db.scalar(QString("SELECT COUNT(*) FROM %1").arg(table)).toInt();
    }
};

// The SQLite result code a task failed with, or -1 when it failed otherwise or not at all.
template <typename T>
int sqliteCodeOf(QCoro::Task<T> task) {
    // Runs the task to its end and turns a SqliteError into its code. Both success and any other
    // exception give -1, so a test that asks for something other than -1 demands a SqliteError in
    // particular.
    try {
        if constexpr (std::is_void_v<T>) {
            test::run(std::move(task));
        } else {
            (void)test::run(std::move(task));
        }
    } catch (const SqliteError& e) {
        return e.code();
    } catch (...) {
    }
    return -1;
}

// Makes a complete queue row in which the body repeats the id, so the id is expected to be a
// number when the body matters. Status is left out on purpose, to let the table's default apply.
QVariantMap op(const QString& id, qint64 createdAt, const QVariantMap& extra = {}) {
    QVariantMap row{{"id", id},
                    {"method", "POST"},
                    {"path", "invoices.php?action=create"},
                    {"body", "{\"n\":" + id + "}"},
                    {"created_at", createdAt},
                    {"retry_count", 0}};
    // Entries of `extra` replace the defaults of the same name. An invalid QVariant therefore
    // stores NULL instead of the default, which the tests on NULL retry counts and NULL status
    // use.
    for (auto it = extra.cbegin(); it != extra.cend(); ++it) row.insert(it.key(), it.value());
    return row;
}

// Keeps the order of the rows, so that comparing the result checks sorting as well as content.
QStringList ids(const QList<QVariantMap>& rows) {
    QStringList out;
    for (const auto& r : rows) out << r.value("id").toString();
    return out;
}

// Looks among the pending rows first and then among the failed ones, so a test can follow a row
// across a change of status. An empty map means that the id is in neither list.
QVariantMap opRow(const QString& id) {
    for (const auto& r : test::run(ldb().getPendingOps()))
        if (r.value("id").toString() == id)
            return r;
    for (const auto& r : test::run(ldb().getFailedOps()))
        if (r.value("id").toString() == id)
            return r;
    return {};
}

// Writes a file in the shape an older release left behind.
void writeLegacyFile(const QString& path, int version, bool withLastError) {
    // Writes the tables and rows of an old file directly, without LocalDatabase. Version 1 is the
    // base, and later versions add to it. The two queue rows are inserted newest first, so the
    // upgrade test also shows that they come back sorted by time.
    SqliteDb db;
    db.open(path);
    db.exec(
        "CREATE TABLE products (id INTEGER PRIMARY KEY, name TEXT, hsn_code TEXT, unit TEXT, "
        "category TEXT, gst_rate REAL, sale_price REAL, purchase_price REAL, stock REAL, "
        "low_stock_alert REAL, synced_at INTEGER);"
        "CREATE TABLE customers (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT, "
        "gstin TEXT, address TEXT, city TEXT, state TEXT, balance REAL, synced_at INTEGER);"
        "CREATE TABLE vendors (id INTEGER PRIMARY KEY, name TEXT, phone TEXT, email TEXT, "
        "gstin TEXT, address TEXT, city TEXT, state TEXT, balance REAL, synced_at INTEGER);"
        "CREATE TABLE pending_ops (id TEXT PRIMARY KEY, method TEXT, path TEXT, body TEXT, "
        "created_at INTEGER, retry_count INTEGER DEFAULT 0);"
        "CREATE TABLE draft_invoices (id TEXT PRIMARY KEY, data TEXT, created_at INTEGER);"
        "INSERT INTO products (id, name, stock) VALUES (7, 'Soap', 12.5);"
        "INSERT INTO pending_ops VALUES ('b', 'POST', 'p.php', '{}', 200, 2);"
        "INSERT INTO pending_ops VALUES ('a', 'DELETE', 'q.php', '{}', 100, 0);");
    // From version 2 on there is one JSON table per name in jsonTables(), and the queue has a
    // status. Rows a and b exist before the column is added and so take its default, while c is
    // stored as failed and d with an explicit NULL.
    if (version >= 2) {
        for (const QString& t : LocalDatabase::jsonTables())
            db.exec(QString("CREATE TABLE %1 (id INTEGER PRIMARY KEY, data TEXT, synced_at "
                            "INTEGER)")
                        .arg(t));
        db.exec(
            "ALTER TABLE pending_ops ADD COLUMN status TEXT DEFAULT 'pending';"
            "INSERT INTO sales_invoices VALUES (3, '{\"id\":3}', 1);"
            "INSERT INTO pending_ops (id, method, path, body, created_at, status) "
            "VALUES ('c', 'POST', 'r.php', '{}', 50, 'failed');"
            "INSERT INTO pending_ops (id, method, path, body, created_at, status) "
            "VALUES ('d', 'POST', 's.php', '{}', 300, NULL);");
        // A version 2 file may already hold this column or may lack it. The upgrade has to handle
        // both, since adding a column that exists is an error in SQLite.
        if (withLastError)
            db.exec(
                "ALTER TABLE pending_ops ADD COLUMN last_error TEXT;"
                "UPDATE pending_ops SET last_error = 'HTTP 422' WHERE id = 'c';");
    }
    // The stored version number is what marks the file as old. It is set after the tables and rows
    // are in place.
    db.setUserVersion(version);
}

// Even numbers add an operation and odd numbers read the pending count. Each call notes its number
// only after its own database call has returned, so the list records the order of completion. The
// lists are passed as pointers and must outlive the coroutine.
QCoro::Task<> runInOrder(int i, QList<int>* finished, QList<int>* seenCounts) {
    if (i % 2 == 0) {
        const auto queued = op(QString::number(1000 + i), i);
        co_await ldb().enqueueOp(queued);
    } else {
        seenCounts->append(co_await ldb().pendingOpsCount());
    }
    finished->append(i);
}

}  // namespace

// Each test gets its own directory and database path. Tests that need an old or damaged file write
// it after init but before the first ldb() call, because that call opens the file and brings its
// schema up to date.
class LocalDatabaseTest : public QObject {
    Q_OBJECT

    QTemporaryDir* m_dir = nullptr;
    // Names a file that does not exist at the start of a test. It is created by the first database
    // call or by a test that writes it directly.
    QString m_path;

private slots:
    void init() {
        // Runs before every test and every data row, so no rows carry over. Setting the path
        // creates nothing yet, a fact that unknownTablesAreRejected depends on.
        m_dir = new QTemporaryDir;
        m_path = m_dir->filePath("local.db");
        ldb().resetForTesting(m_path);
    }

    void cleanup() {
        // The shared instance is moved off the file before the directory is deleted, so that it
        // does not keep using a path that is gone.
        ldb().resetForTesting(QString());
        delete m_dir;
        m_dir = nullptr;
    }

    // --- schema -----------------------------------------------------------

    void newFileLivesInApplicationSupport() {
        test::TestEnv env;
        // Without an argument the default location is used again. The test environment is created
        // first, so that this location is looked up under it.
        ldb().resetForTesting();
        test::run(ldb().db());
        const QString expected = QDir(AppFolders::applicationSupport()).filePath("veltrona_erp.db");
        QVERIFY(QFileInfo::exists(expected));
        RawFile raw(expected);
        QCOMPARE(raw.db.userVersion(), LocalDatabase::kSchemaVersion);
        // Points the instance back to this test's own path while the environment still exists.
        ldb().resetForTesting(m_path);
    }

    void newFileGetsAllTablesAtTheCurrentVersion() {
        // One call to db() is enough to create the file, the tables and the version number; no row
        // has to be written first.
        test::run(ldb().db());
        RawFile raw(m_path);
        QCOMPARE(raw.tables(), kAllTables);
        QCOMPARE(raw.db.userVersion(), LocalDatabase::kSchemaVersion);
        QCOMPARE(raw.columns("pending_ops"), kPendingOpsColumns);
        // The eleven product columns are counted, not named. Customers and vendors must have the
        // same layout, and debit_notes stands for the JSON caches with their id, data and time.
        QCOMPARE(raw.columns("products").size(), 11);
        QCOMPARE(raw.columns("vendors"), raw.columns("customers"));
        QCOMPARE(raw.columns("debit_notes"), QStringList({"id", "data", "synced_at"}));
        // Write-ahead log, kept by the file for every later connection.
        QCOMPARE(raw.db.scalar("PRAGMA journal_mode").toString(), QString("wal"));
    }

    void reopeningRunsNoCreationOrUpgrade() {
        test::run(ldb().db());
        test::run(ldb().enqueueOp(op("1", 10)));
        // Resetting to the same path makes the next call open the existing file afresh, as a
        // restart of the app would.
        ldb().resetForTesting(m_path);
        {
            // Had creation run again, the dropped cache would come back.
            RawFile raw(m_path);
            // The table is removed while the version number stays current. An opening that trusted
            // the number leaves the table missing; one that ran the creation step would bring it
            // back.
            raw.db.exec("DROP TABLE debit_notes");
        }
        // This call opens the file again, and the count of 1 shows that the queued row survived.
        QCOMPARE(test::run(ldb().pendingOpsCount()), 1);
        RawFile raw(m_path);
        QVERIFY(!raw.tables().contains("debit_notes"));
        QCOMPARE(raw.db.userVersion(), LocalDatabase::kSchemaVersion);
    }

    void olderFilesUpgradeKeepingRows_data() {
        // A negative version means the file is written as that version without its sign and then
        // given the three scope columns. Pending ids are expected by time, a at 100, b at 200 and
        // d at 300. Row c is failed, and it appears only from version 2 on, as does the one cached
        // invoice.
        QTest::addColumn<int>("version");
        QTest::addColumn<bool>("withLastError");
        QTest::addColumn<QStringList>("pending");
        QTest::addColumn<QStringList>("failed");
        QTest::addColumn<int>("invoices");
        QTest::newRow("version 1") << 1 << false << QStringList{"a", "b"} << QStringList{} << 0;
        QTest::newRow("version 2")
            << 2 << false << QStringList{"a", "b", "d"} << QStringList{"c"} << 1;
        QTest::newRow("version 2 with last_error")
            << 2 << true << QStringList{"a", "b", "d"} << QStringList{"c"} << 1;
        QTest::newRow("version 3 without scope columns")
            << 3 << true << QStringList{"a", "b", "d"} << QStringList{"c"} << 1;
        QTest::newRow("version 3 with scope columns, without keys and snapshots")
            << -3 << true << QStringList{"a", "b", "d"} << QStringList{"c"} << 1;
    }

    void olderFilesUpgradeKeepingRows() {
        QFETCH(int, version);
        QFETCH(bool, withLastError);
        QFETCH(QStringList, pending);
        QFETCH(QStringList, failed);
        QFETCH(int, invoices);
        writeLegacyFile(m_path, std::abs(version), withLastError);
        // Adds the scope columns but leaves the version number at 3. Two files with the same
        // number can thus differ in columns, and the upgrade must accept both.
        if (version < 0) {
            RawFile raw(m_path);
            raw.db.exec(
                "ALTER TABLE pending_ops ADD COLUMN business_id TEXT;"
                "ALTER TABLE pending_ops ADD COLUMN user_id TEXT;"
                "ALTER TABLE pending_ops ADD COLUMN base_url TEXT;");
        }

        // The first call on the old file, so the upgrade runs here, before the rows are read.
        const auto pendingRows = test::run(ldb().getPendingOps());
        QCOMPARE(ids(pendingRows), pending);
        QCOMPARE(test::run(ldb().pendingOpsCount()), pending.size());
        QCOMPARE(ids(test::run(ldb().getFailedOps())), failed);
        for (const auto& row : pendingRows) {
            // The key must be present and its value null. This tells a column that was added but
            // left unfilled from a column that is missing, for which value() alone would also give
            // null.
            QVERIFY(row.contains("business_id") && row.value("business_id").isNull());
            QVERIFY(row.contains("last_error"));
        }
        // The first row is a, which had no status in a version 1 file. It must read as pending
        // after the column has been added.
        QCOMPARE(pendingRows.first().value("status").toString(), QString("pending"));
        QCOMPARE(test::run(ldb().getAll("products")).first().value("name").toString(),
                 QString("Soap"));
        // The version 2 file holds one cached invoice that has to survive; a version 1 file gets
        // the table with nothing in it.
        QCOMPARE(test::run(ldb().getAllJson("sales_invoices")).size(), invoices);
        if (withLastError)
            QCOMPARE(opRow("c").value("last_error").toString(), QString("HTTP 422"));

        RawFile raw(m_path);
        QCOMPARE(raw.db.userVersion(), LocalDatabase::kSchemaVersion);
        const QStringList tables = raw.tables();
        // Compared as sets because the order depends on which tables and columns the old file
        // already had.
        QCOMPARE(QSet<QString>(tables.begin(), tables.end()),
                 QSet<QString>(kAllTables.begin(), kAllTables.end()));
        const QStringList cols = raw.columns("pending_ops");
        QCOMPARE(QSet<QString>(cols.begin(), cols.end()),
                 QSet<QString>(kPendingOpsColumns.begin(), kPendingOpsColumns.end()));
    }

    void failedUpgradeLeavesFileUntouched() {
        // Starts from a valid version 1 file and removes the queue table, so that a later step of
        // the upgrade has nothing to alter.
        writeLegacyFile(m_path, 1, false);
        {
            RawFile raw(m_path);
            raw.db.exec("DROP TABLE pending_ops");  // the status step cannot succeed
        }
        QVERIFY(sqliteCodeOf(ldb().db()) != -1);
        RawFile raw(m_path);
        // The old version number and the missing invoice table show that the steps before the
        // failure were undone with it. A file left half upgraded would show one of the two
        // changed.
        QCOMPARE(raw.db.userVersion(), 1);
        QVERIFY(!raw.tables().contains("sales_invoices"));
    }

    // --- queue ------------------------------------------------------------

    void incrementRetry_data() {
        // The limit is five tries. The count is raised first and then compared, so 3 becomes 4 and
        // stays pending, while 4 becomes 5 and fails.
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<qint64>("after");
        QTest::addColumn<QString>("status");
        QTest::newRow("3 stays pending") << QVariant(3) << qint64(4) << "pending";
        QTest::newRow("4 fails on the fifth") << QVariant(4) << qint64(5) << "failed";
        QTest::newRow("NULL counts as 0") << QVariant() << qint64(1) << "pending";
    }

    void incrementRetry() {
        QFETCH(QVariant, before);
        QFETCH(qint64, after);
        QFETCH(QString, status);
        // The starting count is put in through `extra`. In the NULL case this replaces the 0 that
        // op() would have supplied, so the column really is NULL.
        test::run(ldb().enqueueOp(op("1", 10, {{"retry_count", before}})));
        test::run(ldb().incrementRetry("1"));
        const QVariantMap row = opRow("1");
        QCOMPARE(row.value("retry_count").toLongLong(), after);
        QCOMPARE(row.value("status").toString(), status);
        // The failed count has to agree with the status read from the row.
        QCOMPARE(test::run(ldb().failedOpsCount()), status == "failed" ? 1 : 0);
    }

    void failRequeueAndErrorsKeepTheirText() {
        // A stored count of 5 does not by itself make a row failed; it is queued as pending and
        // becomes failed only through markOpFailed below.
        test::run(ldb().enqueueOp(op("1", 10, {{"retry_count", 5}})));
        test::run(ldb().enqueueOp(op("2", 20)));
        // Records a text and nothing more: the row must still be pending afterwards.
        test::run(ldb().setOpError("2", "Server not reachable."));
        test::run(ldb().markOpFailed("1", "Rejected by server."));
        QCOMPARE(ids(test::run(ldb().getFailedOps())), QStringList{"1"});
        QCOMPARE(opRow("2").value("last_error").toString(), QString("Server not reachable."));
        QCOMPARE(opRow("2").value("status").toString(), QString("pending"));

        // Puts the row back with status pending and a retry count of 0, so it has all its tries
        // again. The last error is kept, so the reason for the earlier failure can still be read.
        test::run(ldb().requeueOp("1"));
        const QVariantMap row = opRow("1");
        QCOMPARE(row.value("status").toString(), QString("pending"));
        QCOMPARE(row.value("retry_count").toLongLong(), qint64(0));
        QCOMPARE(row.value("last_error").toString(), QString("Rejected by server."));
        QCOMPARE(test::run(ldb().pendingOpsCount()), 2);
        QCOMPARE(test::run(ldb().failedOpsCount()), 0);

        test::run(ldb().deleteOp("1"));
        QCOMPARE(ids(test::run(ldb().getPendingOps())), QStringList{"2"});
    }

    void operationsOnUnknownIdChangeNothing() {
        // One real row is queued as a witness. The calls on an id that does not exist must neither
        // fail nor alter this row.
        test::run(ldb().enqueueOp(op("1", 10)));
        test::run(ldb().incrementRetry("nope"));
        test::run(ldb().setOpError("nope", "x"));
        test::run(ldb().markOpFailed("nope", "x"));
        test::run(ldb().requeueOp("nope"));
        test::run(ldb().deleteOp("nope"));
        const QVariantMap row = opRow("1");
        QCOMPARE(row.value("retry_count").toLongLong(), qint64(0));
        QVERIFY(row.value("last_error").isNull());
        QCOMPARE(test::run(ldb().pendingOpsCount()), 1);
    }

    void nullStatusCountsAsPending() {
        // Here the status is given and is NULL, while the next row does not mention it and gets
        // the default. Both have to be counted and listed as pending, and neither as failed.
        test::run(ldb().enqueueOp(op("1", 10, {{"status", QVariant()}})));
        test::run(ldb().enqueueOp(op("2", 20)));  // status left to its default
        QVERIFY(opRow("1").value("status").isNull());
        QCOMPARE(opRow("2").value("status").toString(), QString("pending"));
        QCOMPARE(test::run(ldb().pendingOpsCount()), 2);
        QCOMPARE(ids(test::run(ldb().getPendingOps())), QStringList({"1", "2"}));
        QVERIFY(test::run(ldb().getFailedOps()).isEmpty());
    }

    void pendingOpsComeOldestFirstThenInQueueOrder() {
        // Time decides first. For equal times the order of queueing decides and not the id, so 12
        // comes before 11.
        test::run(ldb().enqueueOp(op("30", 300)));
        test::run(ldb().enqueueOp(op("12", 100)));
        test::run(ldb().enqueueOp(op("11", 100)));  // same millisecond, queued later
        QCOMPARE(ids(test::run(ldb().getPendingOps())), QStringList({"12", "11", "30"}));
    }

    void enqueueOfExistingIdFailsAndKeepsTheFirst() {
        // The two calls share an id but differ in body, so the body read back shows which one was
        // kept.
        test::run(ldb().enqueueOp(op("1", 10, {{"body", "{\"first\":true}"}})));
        const int code = sqliteCodeOf(ldb().enqueueOp(op("1", 11, {{"body", "{}"}})));
        // SQLite's extended result codes hold the primary code in their low byte. A primary key
        // conflict may be reported as 1555, and 1555 & 0xff is 19, which is SQLITE_CONSTRAINT.
        QCOMPARE(code & 0xff, SQLITE_CONSTRAINT);
        QCOMPARE(opRow("1").value("body").toString(), QString("{\"first\":true}"));
        QCOMPARE(test::run(ldb().pendingOpsCount()), 1);
    }

    void enqueueRejectsBadRows_data() {
        QTest::addColumn<QVariantMap>("row");
        // The map's keys name the columns to be written, so a key that is not a known column has
        // to be refused before it can become part of a statement.
        QTest::newRow("unknown column") << op("1", 1, {{"retry_count) VALUES (1); --", 1}});
        QTest::newRow("no id") << QVariantMap{{"method", "POST"}, {"created_at", 1}};
        QTest::newRow("empty id") << op("", 1);
    }

    void enqueueRejectsBadRows() {
        QFETCH(QVariantMap, row);
        // Creates the schema first. The row count below needs the table to exist, even though the
        // insert itself is refused.
        test::run(ldb().db());
        QVERIFY(sqliteCodeOf(ldb().enqueueOp(row)) != -1);
        RawFile raw(m_path);
        QCOMPARE(raw.count("pending_ops"), 0);
    }

    void pendingOpsOfOneScopeIncludeLegacyRows() {
        // A scope is the combination of business, user and server address. Rows 3 and 4 each
        // differ from it in one part only, so a query that ignored the business or the address
        // would return too much.
        const QVariantMap mine{{"business_id", "b1"}, {"user_id", "u1"}, {"base_url", "https://a"}};
        test::run(ldb().enqueueOp(op("1", 10, mine)));
        test::run(ldb().enqueueOp(op("2", 20)));  // legacy: no scope
        test::run(ldb().enqueueOp(
            op("3", 30, {{"business_id", "b2"}, {"user_id", "u1"}, {"base_url", "https://a"}})));
        test::run(ldb().enqueueOp(
            op("4", 40, {{"business_id", "b1"}, {"user_id", "u1"}, {"base_url", "https://b"}})));
        test::run(ldb().enqueueOp(op("5", 50, mine)));
        test::run(ldb().markOpFailed("5", "x"));
        // Row 5 has the right scope but is failed, and row 2 belongs to no scope and so is offered
        // to every session.
        QCOMPARE(ids(test::run(ldb().getPendingOpsFor("b1", "u1", "https://a"))),
                 QStringList({"1", "2"}));
        // Even a session with no rows of its own receives the row without a scope.
        QCOMPARE(ids(test::run(ldb().getPendingOpsFor("b9", "u9", "https://z"))), QStringList{"2"});
        // The call without a scope returns rows 1 to 4, whatever session they came from; only the
        // failed row 5 is missing.
        QCOMPARE(test::run(ldb().getPendingOps()).size(), 4);
        QCOMPARE(opRow("1").value("base_url").toString(), QString("https://a"));

        // The failed list and the counts follow the same sessions.
        test::run(ldb().markOpFailed("3", "y"));
        QCOMPARE(ids(test::run(ldb().getFailedOpsFor("b1", "u1", "https://a"))),
                 QStringList({"5"}));
        QCOMPARE(ids(test::run(ldb().getFailedOpsFor("b2", "u1", "https://a"))),
                 QStringList({"3"}));
        // The counts are put in a map under a text key, so the comparison does not depend on the
        // order in which the groups are returned.
        QMap<QString, QPair<int, int>> counts;
        for (const auto& c : test::run(ldb().queueCounts()))
            counts.insert(
                c.legacy ? QString("legacy") : c.businessId + "|" + c.userId + "|" + c.baseUrl,
                {c.pending, c.failed});
        // The first session has row 1 pending and row 5 failed, hence 1 and 1. Row 3 has just been
        // marked failed, so its session shows 0 and 1.
        const QMap<QString, QPair<int, int>> expected{{"b1|u1|https://a", {1, 1}},
                                                      {"legacy", {1, 0}},
                                                      {"b2|u1|https://a", {0, 1}},
                                                      {"b1|u1|https://b", {1, 0}}};
        QCOMPARE(counts, expected);
    }

    void recordRetryCountsAndFailsOnTheFifth_data() {
        // The same limit as for incrementRetry, but this call also stores the error text and
        // reports whether the row has now failed.
        QTest::addColumn<QVariant>("before");
        QTest::addColumn<bool>("failed");
        QTest::newRow("3 stays pending") << QVariant(3) << false;
        QTest::newRow("4 fails on the fifth") << QVariant(4) << true;
        QTest::newRow("NULL counts as 0") << QVariant() << false;
    }
    void recordRetryCountsAndFailsOnTheFifth() {
        QFETCH(QVariant, before);
        QFETCH(bool, failed);
        test::run(ldb().enqueueOp(op("1", 10, {{"retry_count", before}})));
        // The result is true only on the call that takes the count to five, so a caller learns of
        // the failure without reading the row again.
        QCOMPARE(test::run(ldb().recordRetry("1", "HTTP 503")), failed);
        const QVariantMap row = opRow("1");
        // A NULL converts to 0 here, so the expected count in that case is 1.
        QCOMPARE(row.value("retry_count").toLongLong(), before.toLongLong() + 1);
        QCOMPARE(row.value("status").toString(), failed ? QString("failed") : QString("pending"));
        QCOMPARE(row.value("last_error").toString(), QString("HTTP 503"));
        // With no such row nothing has failed, so the answer is false and not an error.
        QCOMPARE(test::run(ldb().recordRetry("missing", "x")), false);
    }

    void deleteOpsRemovesTheGivenRowsOnly() {
        for (int i = 1; i <= 5; ++i) test::run(ldb().enqueueOp(op(QString::number(i), i)));
        // The list includes an id that is not in the queue. It must not stop the other three from
        // being deleted.
        test::run(ldb().deleteOps({"1", "3", "5", "missing"}));
        // An empty list is accepted and deletes nothing; it must not be taken to mean every row.
        test::run(ldb().deleteOps({}));
        QCOMPARE(ids(test::run(ldb().getPendingOps())), QStringList({"2", "4"}));
        // The highest id left is 4, since 5 has been deleted. Ids are stored as text but returned
        // here as a number.
        QCOMPARE(test::run(ldb().maxOpId()), qint64(4));
    }

    // --- caches -----------------------------------------------------------

    void upsertJsonRowsSkipsRowsWithoutIdAndSharesOneTime() {
        // One row lacks an id and another has a null id. Both are passed over without an error,
        // and the two good rows around them are still stored.
        test::run(ldb().upsertJsonRows(
            "quotations", {QJsonObject{{"id", 5}, {"no", "Q-5"}}, QJsonObject{{"no", "none"}},
                           QJsonObject{{"id", QJsonValue()}}, QJsonObject{{"id", 9}}}));
        // The time of writing is not part of the JSON objects, so it is read directly from the
        // table.
        RawFile raw(m_path);
        const auto rows = raw.db.query("SELECT id, synced_at FROM quotations");
        QCOMPARE(rows.size(), 2);
        // The whole batch carries one time, not one taken for each row.
        QCOMPARE(rows[0].value("synced_at"), rows[1].value("synced_at"));
        QVERIFY(rows[0].value("synced_at").toLongLong() > 0);
    }

    void getAllJsonReturnsHighestIdFirst() {
        // The ids are given out of order, so the descending result cannot simply be the order of
        // insertion.
        test::run(ldb().upsertJsonRows("expenses", {QJsonObject{{"id", 5}}, QJsonObject{{"id", 9}},
                                                    QJsonObject{{"id", 2}, {"amt", 1.5}}}));
        // A later batch replaces id 5 and leaves the others alone.
        test::run(ldb().upsertJsonRows(
            "expenses", {QJsonObject{{"id", 5}, {"lines", QJsonArray{1, 2}}, {"note", "new"}}}));
        // Expected order is 9, 5, 2. The row for 5 shows the later batch, including its nested
        // array, which must come back as an array and not as text.
        const auto rows = test::run(ldb().getAllJson("expenses"));
        QCOMPARE(rows.size(), 3);
        QCOMPARE(rows[0].value("id").toInt(), 9);
        QCOMPARE(rows[1].value("note").toString(), QString("new"));
        QCOMPARE(rows[1].value("lines").toArray().size(), 2);
        QCOMPARE(rows[2].value("amt").toDouble(), 1.5);
    }

    void getAllJsonDecodesNullAndRejectsNonObjects() {
        test::run(ldb().db());
        {
            RawFile raw(m_path);
            // A NULL document, which the normal calls above do not write, is read as an empty
            // object.
            raw.db.exec("INSERT INTO credit_notes VALUES (1, NULL, 0)");
        }
        QCOMPARE(test::run(ldb().getAllJson("credit_notes")), QList<QJsonObject>{QJsonObject()});
        {
            RawFile raw(m_path);
            // Valid JSON, but an array where an object is needed. One such row makes the whole
            // read fail instead of being dropped without notice.
            raw.db.exec("INSERT INTO credit_notes VALUES (2, '[1,2]', 0)");
        }
        QVERIFY(sqliteCodeOf(ldb().getAllJson("credit_notes")) != -1);
    }

    void upsertAllStampsOneTimeAndReplacesById() {
        // The second row brings a synced_at of its own, which must be replaced by the time of the
        // batch; the check further down asks for a value above 1.
        test::run(ldb().upsertAll(
            "customers",
            {QVariantMap{{"id", 1}, {"name", "Asha"}},
             QVariantMap{{"id", 2}, {"name", "Ravi"}, {"balance", 10.5}, {"synced_at", 1}}}));
        // Writing id 1 again replaces that row and leaves id 2, unlike replaceAll, which removes
        // the rows that are not in the new page.
        test::run(ldb().upsertAll("customers", {QVariantMap{{"id", 1}, {"name", "Asha K"}}}));
        const auto rows = test::run(ldb().getAll("customers"));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].value("name").toString(), QString("Asha K"));
        QCOMPARE(rows[1].value("balance").toDouble(), 10.5);
        QVERIFY(rows[1].value("synced_at").toLongLong() > 1);
        // This column was never given a value, yet it is present in the result, because rows come
        // back with all columns of the table.
        QVERIFY(rows[0].contains("gstin"));
    }

    // A page written again replaces the list's rows: what left the page
    // leaves the cache, and another list sharing the table keeps its own.
    void replacingRowsKeepsOnlyTheNewPage() {
        test::run(ldb().replaceAll("customers", {QVariantMap{{"id", 1}}, QVariantMap{{"id", 2}}},
                                   "ab12"));
        test::run(ldb().replaceAll("customers", {QVariantMap{{"id", 3}, {"name", "New"}}}, "ab12"));
        QCOMPARE(test::run(ldb().getAll("customers", "ab12")).size(), 1);

        // Tells which stored rows belong to the list being replaced. Those for which it is true
        // may be removed; the others belong to another list in the same table.
        const auto proforma = [](const QJsonObject& row) {
            return row.value("p").toBool();
        };
        // With no filter given, the three rows become the contents of the table. Only row 8
        // carries the mark that the filter looks for.
        test::run(ldb().replaceJsonRows(
            "quotations",
            {QJsonObject{{"id", 1}}, QJsonObject{{"id", 2}}, QJsonObject{{"id", 8}, {"p", true}}},
            "ab12", {}));
        // Row 8 matches the filter and is removed, row 9 is added, and the entry without an id is
        // skipped. Rows 1 and 2 do not match and stay.
        test::run(ldb().replaceJsonRows(
            "quotations", {QJsonObject{{"id", 9}, {"p", true}}, QJsonObject{{"no", "id"}}}, "ab12",
            proforma));
        QStringList kept;
        for (const auto& o : test::run(ldb().getAllJson("quotations", "ab12")))
            kept << QString::number(o.value("id").toInt());
        // Highest id first, as for every read of a JSON cache.
        QCOMPARE(kept, QStringList({"9", "2", "1"}));
        QCOMPARE(test::run(ldb().getAllJson("quotations", "ab12", 2)).size(), 2);
        // A limit of 0 means no rows and is not a way of asking for all of them.
        QCOMPARE(test::run(ldb().getAll("customers", "ab12", 0)).size(), 0);
        // Other scopes are untouched.
        QCOMPARE(test::run(ldb().getAllJson("quotations")).size(), 0);
    }

    // A scope becomes part of a table's name: only a short lower-case hex
    // text is taken.
    void scopesOtherThanShortHexAreRefused_data() {
        // The longest accepted scope has 32 digits. The case with a line break matters because an
        // end-of-text `$` in many regular expressions also matches just before a final line break.
        QTest::addColumn<QString>("scope");
        QTest::addColumn<bool>("taken");
        QTest::newRow("none") << QString() << true;
        QTest::newRow("hex") << QStringLiteral("0a9f") << true;
        QTest::newRow("32 digits") << QString(32, u'f') << true;
        QTest::newRow("33 digits") << QString(33, u'f') << false;
        QTest::newRow("upper case") << QStringLiteral("AB12") << false;
        QTest::newRow("line break at the end") << QStringLiteral("ab12\n") << false;
        QTest::newRow("SQL") << QStringLiteral("ab; DROP TABLE customers") << false;
    }

    void scopesOtherThanShortHexAreRefused() {
        QFETCH(QString, scope);
        QFETCH(bool, taken);
        // The list of rows is empty, so the scope has to be checked even when there is nothing to
        // write. An empty error text means that the call succeeded.
        const QString error = test::errorOf(ldb().upsertAll("customers", {}, scope));
        QVERIFY2(error.isEmpty() == taken, qPrintable(error));
        if (!taken)
            QVERIFY2(error.contains(QStringLiteral("invalid cache scope")), qPrintable(error));
    }

    void snapshotsAreKeptPerScopeAndKey() {
        // A snapshot is found by its key and scope together. The first and third calls use the
        // same pair, so the third replaces the first, while the second stays apart.
        test::run(ldb().putSnapshot("cache_customers", "ab12", "[{\"id\":1}]"));
        test::run(ldb().putSnapshot("cache_customers", "", "[]"));
        test::run(ldb().putSnapshot("cache_customers", "ab12", "[{\"id\":2}]"));
        QCOMPARE(test::run(ldb().getSnapshot("cache_customers", "ab12")), QString("[{\"id\":2}]"));
        QCOMPARE(test::run(ldb().getSnapshot("cache_customers", "")), QString("[]"));
        // Nothing was stored for this key, and that must differ from a stored empty list such as
        // "[]".
        QVERIFY(!test::run(ldb().getSnapshot("cache_vendors", "ab12")));

        // Moving old snapshots in never overwrites one already there.
        test::run(ldb().importSnapshots(
            {{"cache_customers", "ab12", "old"}, {"cache_vendors", "ab12", "[{\"id\":7}]"}}));
        QCOMPARE(test::run(ldb().getSnapshot("cache_customers", "ab12")), QString("[{\"id\":2}]"));
        QCOMPARE(test::run(ldb().getSnapshot("cache_vendors", "ab12")), QString("[{\"id\":7}]"));

        // Removes one pair only; the snapshot with the same key under the other scope must still
        // be there.
        test::run(ldb().removeSnapshot("cache_customers", "ab12"));
        QVERIFY(!test::run(ldb().getSnapshot("cache_customers", "ab12")));
        QCOMPARE(test::run(ldb().getSnapshot("cache_customers", "")), QString("[]"));
        // Reading checks the scope as well, not only writing.
        QVERIFY(sqliteCodeOf(ldb().getSnapshot("cache_customers", "x'; --")) != -1);
    }

    void unknownTablesAreRejected_data() {
        // The number selects the call in the switch of the test below. The names include real
        // tables of the wrong kind: a JSON cache may not be read as a column cache or the other
        // way round, and the queue may not be read as a cache.
        QTest::addColumn<int>("operation");
        QTest::addColumn<QString>("table");
        QTest::newRow("getAll of a JSON cache") << 0 << "sales_invoices";
        QTest::newRow("getAll of the queue") << 0 << "pending_ops";
        QTest::newRow("upsertAll with SQL in the name") << 1 << "vendors; DROP TABLE products";
        QTest::newRow("getAllJson of a column cache") << 2 << "products";
        QTest::newRow("upsertJsonRows of sqlite_master") << 3 << "sqlite_master";
        QTest::newRow("upsertJsonRows of draft_invoices") << 3 << "draft_invoices";
    }

    void unknownTablesAreRejected() {
        QFETCH(int, operation);
        QFETCH(QString, table);
        // Starts at the value that means no SQLite error, so a case that reached no call would
        // fail the comparison.
        int code = -1;
        switch (operation) {
            case 0:
                code = sqliteCodeOf(ldb().getAll(table));
                break;
            case 1:
                code = sqliteCodeOf(ldb().upsertAll(table, {QVariantMap{{"id", 1}}}));
                break;
            case 2:
                code = sqliteCodeOf(ldb().getAllJson(table));
                break;
            case 3:
                code = sqliteCodeOf(ldb().upsertJsonRows(table, {QJsonObject{{"id", 1}}}));
                break;
        }
        // The refusal arrives as a SqliteError with the general error code, so callers can handle
        // it like any other database failure.
        QCOMPARE(code, SQLITE_ERROR);
        // Rejected before anything touched the file.
        QVERIFY(!QFileInfo::exists(m_path));
    }

    void failedBatchWritesNothing_data() {
        // Each row names one thing wrong with the second entry of a batch: a column that does not
        // exist, or an id that is not a whole number. The JSON case needs no extra key.
        QTest::addColumn<bool>("json");
        QTest::addColumn<QVariant>("badId");
        QTest::addColumn<QString>("badKey");
        QTest::newRow("column cache, unknown column") << false << QVariant(2) << "colour";
        QTest::newRow("column cache, id not whole") << false << QVariant(2.5) << "name";
        QTest::newRow("JSON cache, id not whole") << true << QVariant("abc") << "";
    }

    void failedBatchWritesNothing() {
        QFETCH(bool, json);
        QFETCH(QVariant, badId);
        QFETCH(QString, badKey);
        if (json) {
            // The bad row stands between two good ones. Row 1 must not remain from before the
            // error, nor may row 3 be written after it.
            const QJsonObject bad{{"id", QJsonValue::fromVariant(badId)}};
            QVERIFY(sqliteCodeOf(ldb().upsertJsonRows(
                        "sales_orders", {QJsonObject{{"id", 1}}, bad, QJsonObject{{"id", 3}}})) !=
                    -1);
            QVERIFY(test::run(ldb().getAllJson("sales_orders")).isEmpty());
        } else {
            // The first row of this batch is valid and comes before the bad one, so an empty table
            // shows that it was undone or never written.
            const QVariantMap bad{{"id", badId}, {badKey, "x"}};
            QVERIFY(sqliteCodeOf(ldb().upsertAll(
                        "products", {QVariantMap{{"id", 1}, {"name", "a"}}, bad})) != -1);
            QVERIFY(test::run(ldb().getAll("products")).isEmpty());
        }
    }

    // --- worker -----------------------------------------------------------

    void concurrentCallsCompleteInSubmissionOrder() {
        // Thirty calls that write alternate with thirty that read, all started before any result
        // is awaited.
        constexpr int kCalls = 60;
        QList<int> finished;
        QList<int> seenCounts;
        std::vector<QCoro::Task<>> tasks;
        // A QCoro task begins to run when it is called, so this loop submits the jobs in order.
        // The vector keeps the tasks alive until they have finished.
        for (int i = 0; i < kCalls; ++i) tasks.push_back(runInOrder(i, &finished, &seenCounts));
        QVERIFY(test::waitUntil([&] { return finished.size() == kCalls; }));
        QList<int> expectedOrder;
        QList<int> expectedCounts;
        for (int i = 0; i < kCalls; ++i) {
            expectedOrder << i;
            // Call i sees the operations queued by the even calls before it: call 1 sees 1, call 3
            // sees 2 and call 59 sees 30.
            if (i % 2)
                expectedCounts << (i + 1) / 2;  // every enqueue submitted before it
        }
        QCOMPARE(finished, expectedOrder);
        QCOMPARE(seenCounts, expectedCounts);
    }

    void workerRunsOffTheCallerThreadAndRaisesJobErrors() {
        // This worker is separate from the one behind ldb() and is given no file to open, which
        // the second part of the test uses.
        SqliteWorker worker;
        // The coroutine refers to its captures through the lambda object, so the lambda is kept in
        // a variable that outlives the run. The job itself returns the thread it was executed on.
        auto where = [&worker]() -> QCoro::Task<QThread*> {
            auto job = [](SqliteDb&) {
                return QThread::currentThread();
            };
            co_return co_await worker.submit(job);
        };
        QThread* jobThread = test::run(where());
        QVERIFY(jobThread != QThread::currentThread());

        auto failing = [&worker]() -> QCoro::Task<> {
            auto job = [](SqliteDb& db) {
                db.exec("SELECT 1");
            };  // never opened
            co_await worker.submit(job);
        };
        // Using a connection that was never opened is reported as misuse. The error arises on the
        // worker's thread and must reach the caller with its code intact.
        QCOMPARE(sqliteCodeOf(failing()), SQLITE_MISUSE);
        // The same path for a job that returns a value: an exception thrown in place of the value
        // must also come through, this time checked by its text.
        auto failingValue = [&worker]() -> QCoro::Task<int> {
            auto job = [](SqliteDb&) -> int {
                throw SqliteError(SQLITE_FULL, "disk full");
            };
            co_return co_await worker.submit(job);
        };
        QCOMPARE(test::errorOf(failingValue()), QString("disk full"));
    }

    void stoppingFinishesQueuedJobsThenRefusesNewOnes() {
        SqliteWorker worker;
        // Atomic because the jobs raise it on the worker's thread while the test reads it on its
        // own.
        std::atomic<int> ran{0};
        for (int i = 0; i < 20; ++i) {
            // The returned futures are dropped, which does not cancel the jobs behind them.
            worker.submit([&ran](SqliteDb&) {
                // The short sleep makes it likely that most of the jobs are still waiting when
                // stop() is called.
                QThread::msleep(1);
                ++ran;
            });
        }
        // Returns only after the queue has been worked off, so the count can be compared at once
        // without waiting.
        worker.stop();
        QCOMPARE(ran.load(), 20);
        // A job handed in after the stop gets a future that is already finished and holds the
        // error, so a caller does not wait for a thread that has ended.
        QFuture<void> late = worker.submit([&ran](SqliteDb&) { ++ran; });
        QVERIFY(late.isFinished());
        // Waiting on the future throws the stored error again in the calling thread.
        QVERIFY_THROWS_EXCEPTION(SqliteError, late.waitForFinished());
        // The count has not moved, so the late job was refused and not run.
        QCOMPARE(ran.load(), 20);
    }
};

QTEST_GUILESS_MAIN(LocalDatabaseTest)

}  // namespace test_local_database

#include "test_local_database.moc"
