#include "core/database/sqlite_db.h"

#include <sqlite3.h>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

namespace test_sqlite_db {

namespace {

// A connection on a file with one small table.
struct Fixture {
    QTemporaryDir dir;
    SqliteDb db;
    Fixture() {
        db.open(dir.filePath(QStringLiteral("t.db")));
        db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b)"));
    }
};

const QString kInsert = QStringLiteral("INSERT INTO t (a, b) VALUES (?, ?)");
const QString kAll = QStringLiteral("SELECT * FROM t ORDER BY id");

}  // namespace

// The connection keeps each statement it compiles and lends it again; these
// are the ways a kept statement could carry one use into the next.
class SqliteDbTest : public QObject {
    Q_OBJECT

private slots:
    void keptStatementStartsAfresh() {
        Fixture f;
        f.db.execute(kInsert, {1, QStringLiteral("x")});
        // Fewer values than places: the missing one is NULL, not the last use's.
        f.db.execute(kInsert, {2});
        const auto rows = f.db.query(kAll);
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows.at(1).value("a").toInt(), 2);
        QVERIFY(rows.at(1).value("b").isNull());
        QCOMPARE(f.db.cachedStatementCount(), 2);

        // A failed use (a constraint) leaves the statement fit for the next.
        f.db.exec(QStringLiteral("CREATE UNIQUE INDEX t_a ON t (a)"));
        try {
            f.db.execute(kInsert, {1, QStringLiteral("again")});
            QFAIL("a duplicate was inserted");
        } catch (const SqliteError& e) {
            QCOMPARE(e.code() & 0xff, 19 /* SQLITE_CONSTRAINT */);
            QVERIFY(QString::fromUtf8(e.what()).contains(QStringLiteral("UNIQUE")));
        }
        f.db.execute(kInsert, {3, QStringLiteral("z")});
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT COUNT(*) FROM t")).toInt(), 3);

        // A value that cannot be bound fails the use, not the next one.
        QVERIFY_THROWS_EXCEPTION(SqliteError, f.db.execute(kInsert, {4, QStringLiteral("w"), 5}));
        f.db.execute(kInsert, {4, QStringLiteral("w")});
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT b FROM t WHERE a = ?"), {4}).toString(),
                 QStringLiteral("w"));
    }

    void sameTextInsideItsOwnLoop() {
        Fixture f;
        for (int i = 1; i <= 3; ++i) f.db.execute(kInsert, {i, i * 10});
        const QString byA = QStringLiteral("SELECT b FROM t WHERE a >= ? ORDER BY a");
        QList<qint64> seen;
        SqliteDb::Statement outer(f.db, byA, {1});
        while (outer.step()) {
            seen << sqlite3_column_int64(outer.get(), 0);
            // The same text again while the kept one is lent: a copy of its own.
            seen << f.db.query(byA, {3}).value(0).value("b").toLongLong();
        }
        QCOMPARE(seen, (QList<qint64>{10, 30, 20, 30, 30, 30}));
    }

    void abandonedReadHoldsNothing() {
        Fixture f;
        for (int i = 0; i < 5; ++i) f.db.execute(kInsert, {i, i});
        {
            SqliteDb::Statement read(f.db, kAll);
            QVERIFY(read.step());
        }
        // A statement still part way through would lock the table.
        f.db.exec(QStringLiteral("DROP TABLE t"));
        f.db.exec(QStringLiteral("CREATE TABLE t (id INTEGER PRIMARY KEY, a, b, c)"));
        f.db.execute(QStringLiteral("INSERT INTO t (a, b, c) VALUES (1, 2, 3)"));
        // The kept SELECT * sees the table as it is now.
        QCOMPARE(f.db.query(kAll).value(0).value("c").toInt(), 3);
    }

    void cacheIsBoundedAndClosedWithTheConnection() {
        Fixture f;
        f.db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        for (int i = 0; i < SqliteDb::kCachedStatements + 40; ++i)
            QCOMPARE(f.db.scalar(QStringLiteral("SELECT %1 + COUNT(*) FROM t").arg(i)).toInt(), i);
        QCOMPARE(f.db.cachedStatementCount(), SqliteDb::kCachedStatements);
        // The most recent ones are kept, the oldest gone; either way right.
        QCOMPARE(f.db.scalar(QStringLiteral("SELECT 0 + COUNT(*) FROM t")).toInt(), 0);

        const QString wal = f.dir.filePath(QStringLiteral("t.db-wal"));
        QVERIFY(QFile::exists(wal));
        f.db.close();
        // The last connection to close removes the log: none is left open.
        QVERIFY(!QFile::exists(wal));
        QCOMPARE(f.db.cachedStatementCount(), 0);

        // Closed while a statement was lent: handing it back later is safe.
        f.db.open(f.dir.filePath(QStringLiteral("t.db")));
        {
            SqliteDb::Statement lent(f.db, kAll);
            f.db.close();
            f.db.open(f.dir.filePath(QStringLiteral("t.db")));
            QCOMPARE(f.db.query(kAll).size(), 0);
        }
        f.db.execute(kInsert, {1, 2});
        QCOMPARE(f.db.query(kAll).size(), 1);
    }
};

QTEST_GUILESS_MAIN(SqliteDbTest)

}  // namespace test_sqlite_db

#include "test_sqlite_db.moc"
