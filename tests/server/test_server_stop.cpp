// Stopping the server while long work runs: a statement of the store's is
// interrupted and its transaction rolled back once the store is told to
// interrupt, and the veltrona-server program, sent SIGTERM in the middle of
// a large import, stops within a generous bound with the import cut short
// at a turn and the database whole.

#include "core/database/sqlite_db.h"
#include "store/server_store.h"
#include "support/running_figures_check.h"

#include <httplib.h>
#include <signal.h>
#include <sqlite3.h>

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QtTest>
#include <thread>

namespace test_server_stop {

namespace {

// Counts to a billion: seconds of work in one statement.
const QString kLongCount = QStringLiteral(
    "WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 1000000000) "
    "SELECT count(*) FROM c");

// A request to the program; the status (0: no answer) and the JSON body.
std::pair<int, QJsonObject> post(int port, const std::string& path, const QJsonObject& body,
                                 const QString& token = {}) {
    httplib::Client client("127.0.0.1", port);
    client.set_read_timeout(600, 0);
    httplib::Headers headers;
    if (!token.isEmpty())
        headers.emplace("Authorization", "Bearer " + token.toStdString());
    const auto res = client.Post(("/erp/api" + path).c_str(), headers,
                                 QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                                 "application/json");
    if (!res)
        return {0, {}};
    return {res->status, QJsonDocument::fromJson(QByteArray::fromStdString(res->body)).object()};
}

// Starts the program on a database; the port it listens on, 0 when it did
// not start.
int startProgram(QProcess& program, const QString& dbPath) {
    program.setProgram(QStringLiteral(VELTRONA_SERVER_PROGRAM));
    program.setArguments({QStringLiteral("--db"), dbPath, QStringLiteral("--port"),
                          QStringLiteral("0"), QStringLiteral("--pbkdf2-iterations"),
                          QStringLiteral("1000")});
    program.setStandardErrorFile(QProcess::nullDevice());
    program.start();
    if (!program.waitForStarted())
        return 0;
    static const QRegularExpression listening(QStringLiteral(":(\\d+)/"));
    while (program.waitForReadyRead(60000)) {
        const auto m = listening.match(QString::fromUtf8(program.readLine()));
        if (m.hasMatch())
            return m.captured(1).toInt();
    }
    return 0;
}

// A user with a business of their own; the token, empty on a failure.
QString signUp(int port) {
    const auto [status, reply] =
        post(port, "/auth.php?action=register",
             {{"name", "Stop"}, {"email", "stop@example.in"}, {"password", "secret1"}});
    if (status != 200)
        return {};
    const auto [set, business] =
        post(port, "/settings.php?action=setup_business",
             {{"name", "Stop Traders"}, {"state", "Maharashtra"}}, reply.value("token").toString());
    return set == 200 ? business.value("token").toString() : QString();
}

// SIGTERM to the program; whether it ended cleanly, and in how many ms.
std::pair<bool, qint64> terminate(QProcess& program) {
    QElapsedTimer stopping;
    stopping.start();
    ::kill(pid_t(program.processId()), SIGTERM);
    const bool ended = program.waitForFinished(60000);
    return {ended && program.exitStatus() == QProcess::NormalExit && program.exitCode() == 0,
            stopping.elapsed()};
}

// Rows of a customer import long enough to take many turns.
constexpr int kRows = 30'000;
QJsonArray customers(int count) {
    QJsonArray rows;
    for (int i = 0; i < count; ++i)
        rows.append(QJsonObject{{"name", QStringLiteral("C%1").arg(i)},
                                {"opening_balance", QString::number(i % 1000)}});
    return rows;
}

}  // namespace

class ServerStopTest : public QObject {
    Q_OBJECT

private slots:
    // A read and a write that run long end soon after the store is told to
    // interrupt; the write's rows are gone, and the store opened again works.
    void interruptedStatementsRollBack() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("stop.db"));
        srv::ServerStore store;
        store.open(path);
        store.locked([](SqliteDb& db) { db.exec(QStringLiteral("CREATE TABLE t (x INTEGER)")); });

        int readCode = 0, writeCode = 0;
        std::thread reader([&] {
            try {
                store.reading([](SqliteDb& db) { return db.scalar(kLongCount); });
            } catch (const SqliteError& e) {
                readCode = e.code();
            }
        });
        std::thread writer([&] {
            try {
                store.locked([](SqliteDb& db) {
                    db.transaction([&] {
                        db.exec(QStringLiteral("INSERT INTO t VALUES (1)"));
                        db.scalar(kLongCount);
                    });
                });
            } catch (const SqliteError& e) {
                writeCode = e.code();
            }
        });
        QTest::qWait(300);
        QElapsedTimer timer;
        timer.start();
        store.beginStop();
        QVERIFY(store.stopping());
        store.interruptAll();
        reader.join();
        writer.join();
        QCOMPARE(readCode, SQLITE_INTERRUPT);
        QCOMPARE(writeCode, SQLITE_INTERRUPT);
        QVERIFY2(timer.elapsed() < 10000, qPrintable(QString::number(timer.elapsed())));
        store.close();

        store.open(path);
        QVERIFY(!store.stopping());
        QCOMPARE(store.reading([](SqliteDb& db) {
            return db.scalar(QStringLiteral("SELECT count(*) FROM t")).toInt();
        }),
                 0);
        QCOMPARE(store.reading([](SqliteDb& db) {
            return db.scalar(QStringLiteral("SELECT count(*) FROM (SELECT 1 UNION SELECT 2)"))
                .toInt();
        }),
                 2);
    }

    // SIGTERM while a 30,000-row import runs: the program exits cleanly well
    // within the bound, the import stopped at a turn (some rows in, not all),
    // and the file is whole with its running figures agreeing.
    void sigtermDuringALongImportStopsPromptly() {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("server.db"));
        QProcess program;
        const int port = startProgram(program, dbPath);
        QVERIFY(port > 0);
        const QString token = signUp(port);
        QVERIFY(!token.isEmpty());

        const QJsonArray rows = customers(kRows);
        int importStatus = -1;
        std::thread import([&] {
            importStatus = post(port, "/parties.php?action=import_parties",
                                {{"type", "customer"}, {"rows", rows}}, token)
                               .first;
        });
        // Joined however the test ends: the program is stopped first.
        const auto joinImport = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
            if (import.joinable())
                import.join();
        });
        // Once the first turns are in, the stop.
        const auto imported = [&] {
            SqliteDb db;
            db.open(dbPath);
            return db.scalar(QStringLiteral("SELECT count(*) FROM parties")).toInt();
        };
        QElapsedTimer waited;
        waited.start();
        while (imported() == 0 && importStatus < 0 && waited.elapsed() < 300000) QTest::qWait(50);
        QVERIFY2(imported() > 0, qPrintable(QString::number(importStatus)));

        const auto [clean, took] = terminate(program);
        import.join();
        QVERIFY(clean);
        QVERIFY2(took < 30000, qPrintable(QStringLiteral("stopped in %1 ms").arg(took)));
        QVERIFY(importStatus == 0 || importStatus == 503);

        SqliteDb db;
        db.open(dbPath);
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        const int kept = db.scalar(QStringLiteral("SELECT count(*) FROM parties")).toInt();
        QVERIFY2(kept > 0 && kept < kRows, qPrintable(QString::number(kept)));
        const qint64 business =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Stop Traders'"))
                .toLongLong();
        QCOMPARE(test::runningFiguresDrift(db, business), QStringList());
    }
    // SIGTERM while a business of 30,000 parties is emptied (a restore of a
    // backup without tables, which takes the old rows out in turns): the
    // program stops within the bound with the file whole, and its next start
    // finishes the emptying, the figures agreeing.
    void sigtermWhileABusinessIsEmptiedStopsPromptly() {
        QTemporaryDir dir;
        const QString dbPath = dir.filePath(QStringLiteral("server.db"));
        QProcess program;
        const auto stopProgram = qScopeGuard([&] {
            if (program.state() != QProcess::NotRunning) {
                program.kill();
                program.waitForFinished();
            }
        });
        int port = startProgram(program, dbPath);
        QVERIFY(port > 0);
        const QString token = signUp(port);
        QVERIFY(!token.isEmpty());
        const QJsonArray rows = customers(kRows);
        auto [status, reply] = post(port, "/parties.php?action=import_parties",
                                    {{"type", "customer"}, {"rows", rows}}, token);
        QCOMPARE(status, 200);

        SqliteDb db;
        db.open(dbPath);
        const qint64 business =
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Stop Traders'"))
                .toLongLong();
        const auto parties = [&] {
            return db
                .scalar(QStringLiteral("SELECT count(*) FROM parties WHERE business_id = ?"),
                        {business})
                .toInt();
        };
        QCOMPARE(parties(), kRows);
        const QByteArray empty = QJsonDocument(QJsonObject{
                                                   {"format", "veltrona-backup"},
                                                   {"business", QJsonObject{{"id", business}}},
                                                   {"schema_version", db.userVersion()},
                                                   {"tables", QJsonObject()},
                                               })
                                     .toJson();
        std::tie(status, reply) =
            post(port, "/settings.php?action=restore_upload",
                 {{"offset", 0}, {"data", QString::fromLatin1(empty.toBase64())}}, token);
        QCOMPARE(status, 200);
        std::tie(status, reply) = post(
            port, "/settings.php?action=restore_start",
            {{"upload_id", reply.value("upload_id").toString()}, {"size", empty.size()}}, token);
        QCOMPARE(status, 200);

        // Once the first turns of the switch are in, the stop.
        QElapsedTimer waited;
        waited.start();
        while (parties() == kRows && waited.elapsed() < 300000) QTest::qWait(20);
        const auto [clean, took] = terminate(program);
        QVERIFY(clean);
        QVERIFY2(took < 30000, qPrintable(QStringLiteral("stopped in %1 ms").arg(took)));
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));

        port = startProgram(program, dbPath);
        QVERIFY(port > 0);
        waited.restart();
        while (parties() > 0 && waited.elapsed() < 300000) QTest::qWait(50);
        QCOMPARE(parties(), 0);
        QCOMPARE(test::runningFiguresDrift(db, business), QStringList());
    }
};

QTEST_GUILESS_MAIN(ServerStopTest)

}  // namespace test_server_stop

#include "test_server_stop.moc"
