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
        program.setProgram(QStringLiteral(VELTRONA_SERVER_PROGRAM));
        program.setArguments({QStringLiteral("--db"), dbPath, QStringLiteral("--port"),
                              QStringLiteral("0"), QStringLiteral("--pbkdf2-iterations"),
                              QStringLiteral("1000")});
        program.setStandardErrorFile(QProcess::nullDevice());
        program.start();
        QVERIFY(program.waitForStarted());
        int port = 0;
        static const QRegularExpression listening(QStringLiteral(":(\\d+)/"));
        while (port == 0 && program.waitForReadyRead(60000)) {
            const auto m = listening.match(QString::fromUtf8(program.readLine()));
            if (m.hasMatch())
                port = m.captured(1).toInt();
        }
        QVERIFY(port > 0);

        auto [status, reply] =
            post(port, "/auth.php?action=register",
                 {{"name", "Stop"}, {"email", "stop@example.in"}, {"password", "secret1"}});
        QCOMPARE(status, 200);
        std::tie(status, reply) = post(port, "/settings.php?action=setup_business",
                                       {{"name", "Stop Traders"}, {"state", "Maharashtra"}},
                                       reply.value("token").toString());
        QCOMPARE(status, 200);
        const QString token = reply.value("token").toString();

        constexpr int kRows = 30'000;
        QJsonArray rows;
        for (int i = 0; i < kRows; ++i)
            rows.append(QJsonObject{{"name", QStringLiteral("C%1").arg(i)},
                                    {"opening_balance", QString::number(i % 1000)}});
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

        QElapsedTimer stopping;
        stopping.start();
        ::kill(pid_t(program.processId()), SIGTERM);
        QVERIFY(program.waitForFinished(60000));
        const qint64 took = stopping.elapsed();
        import.join();
        QCOMPARE(program.exitStatus(), QProcess::NormalExit);
        QCOMPARE(program.exitCode(), 0);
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
};

QTEST_GUILESS_MAIN(ServerStopTest)

}  // namespace test_server_stop

#include "test_server_stop.moc"
