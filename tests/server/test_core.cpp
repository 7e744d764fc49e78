// Routing, envelope, accounts, tokens and storage of veltrona-server, through
// real HTTP where the client would go.

#include "app/dispatcher.h"
#include "base/json_text.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/migrations.h"
#include "store/server_store.h"
#include "support/test_server.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>
#include <QTimer>
#include <QtTest>
#include <chrono>
#include <limits>
#include <string>
#include <thread>

using test::HttpResult;
using test::TestServer;

namespace test_core {

namespace {
QJsonObject credentials(const QString& email, const QString& password) {
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}
QJsonObject account(const QString& name, const QString& email, const QString& password) {
    return {{QStringLiteral("name"), name},
            {QStringLiteral("email"), email},
            {QStringLiteral("password"), password}};
}
// Paths are relative to the server's base URL. Where a request skips HTTP, as in
// faultsAreGenericAndUndone(), the full path has to be given.
const QString kRegister = QStringLiteral("/auth.php?action=register");
const QString kLogin = QStringLiteral("/auth.php?action=login");
const QString kLogout = QStringLiteral("/auth.php?action=logout");
// Doubles as the probe for a token: 200 if it is good, 401 if it is unknown or revoked, 403 if its
// user has no business.
const QString kCustomers = QStringLiteral("/parties.php?action=list&type=customer");
const QString kAddParty = QStringLiteral("/parties.php?action=add");
}  // namespace

// The HTTP tests share one server and its accounts, so they use email addresses of their own. The
// tests of dispatching, migrations, locking and the log instead open a store on a temporary
// folder, where they can count rows and reopen files without touching the shared one.
class ServerCoreTest : public QObject {
    Q_OBJECT
private slots:
    void everyReplyIsAJsonEnvelope_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");  // empty: any non-empty text
        QTest::newRow("connection test") << "GET"
                                         << "/auth.php?action=test" << QByteArray() << 200 << "";
        // A module that does not exist gets the same status and text as an action that does not
        // exist.
        QTest::newRow("unknown module")
            << "GET"
            << "/nope.php?action=list" << QByteArray() << 404 << "Unknown action";
        QTest::newRow("unknown action")
            << "POST"
            << "/auth.php?action=fly" << QByteArray("{}") << 404 << "Unknown action";
        QTest::newRow("wrong method") << "GET"
                                      << "/auth.php?action=login" << QByteArray() << 405 << "";
        QTest::newRow("body not JSON")
            << "POST"
            << "/auth.php?action=login" << QByteArray("email=a@b.in") << 400 << "";
        // Valid JSON is not enough: a body must be an object, so a list is refused with 400 like
        // plain text.
        QTest::newRow("body a JSON list")
            << "POST"
            << "/auth.php?action=login" << QByteArray("[1,2]") << 400 << "";
        // The same URL without an action gives 200 with a token in
        // restartKeepsDataOnTheSamePort(), so the 401 is owed to the missing token alone.
        QTest::newRow("no token") << "GET"
                                  << "/parties.php?type=customer" << QByteArray() << 401 << "";
    }
    void everyReplyIsAJsonEnvelope() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(int, status);
        QFETCH(QString, message);
        const HttpResult r = m_server.request(method, path, body);
        QCOMPARE(r.status, status);
        QCOMPARE(r.contentType, QStringLiteral("application/json"));
        QVERIFY(QJsonDocument::fromJson(r.body).isObject());
        // The success flag must agree with the status in both directions: true for 200, false for
        // each of the error rows.
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(status == 200));
        QVERIFY(r.json.value(QStringLiteral("message")).isString());
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
    }

    void registerLoginAndLogout() {
        const HttpResult reg = m_server.post(
            kRegister, account(QStringLiteral("Asha"), QStringLiteral("Asha@Example.in"),
                               QStringLiteral("secret1")));
        QCOMPARE(reg.status, 200);
        const QJsonObject user = reg.json.value(QStringLiteral("user")).toObject();
        QVERIFY(user.value(QStringLiteral("id")).isDouble());
        // The address is returned as typed, although the comparison of accounts ignores case, as
        // the next registration shows.
        QCOMPARE(user.value(QStringLiteral("email")).toString(), QStringLiteral("Asha@Example.in"));
        QCOMPARE(user.value(QStringLiteral("role")).toString(), QStringLiteral("owner"));
        const QString regToken = reg.json.value(QStringLiteral("token")).toString();
        QVERIFY(regToken.size() >= 32);

        // The same address in another case is the same account.
        const HttpResult dup = m_server.post(
            kRegister, account(QStringLiteral("Other"), QStringLiteral("asha@example.IN"),
                               QStringLiteral("secret2")));
        QCOMPARE(dup.status, 409);

        // No business yet: the login reply carries none.
        HttpResult login = m_server.post(
            kLogin, credentials(QStringLiteral("ASHA@example.in"), QStringLiteral("secret1")));
        QCOMPARE(login.status, 200);
        QVERIFY(!login.json.contains(QStringLiteral("business")));

        // Puts the user into a business as manager. The next login must take its role from there,
        // no longer the "owner" that registration reported.
        const qint64 businessId =
            m_server.seedBusiness(QStringLiteral("asha@example.in"), QStringLiteral("Asha Traders"),
                                  QStringLiteral("manager"));
        login = m_server.post(
            kLogin, credentials(QStringLiteral("asha@example.in"), QStringLiteral("secret1")));
        QCOMPARE(login.status, 200);
        const QJsonObject business = login.json.value(QStringLiteral("business")).toObject();
        QCOMPARE(business.value(QStringLiteral("id")).toInteger(), businessId);
        QCOMPARE(business.value(QStringLiteral("name")).toString(), QStringLiteral("Asha Traders"));
        QVERIFY(business.value(QStringLiteral("gstin")).isString());
        QCOMPARE(login.json.value(QStringLiteral("user"))
                     .toObject()
                     .value(QStringLiteral("role"))
                     .toString(),
                 QStringLiteral("manager"));
        const QString token = login.json.value(QStringLiteral("token")).toString();
        // Each sign-in gets a token of its own. The one from registration stays valid beside it,
        // which the last line of this test relies on.
        QVERIFY(token != regToken);
        QCOMPARE(m_server.get(kCustomers, token).status, 200);

        // Sign-out revokes that token only.
        QCOMPARE(m_server.post(kLogout, {}, token).status, 200);
        QCOMPARE(m_server.get(kCustomers, token).status, 401);
        // A revoked token cannot even sign out again, while the older token of the same user still
        // can.
        QCOMPARE(m_server.post(kLogout, {}, token).status, 401);
        QCOMPARE(m_server.post(kLogout, {}, regToken).status, 200);
    }

    void badCredentialsGetOneAnswer() {
        m_server.post(kRegister, account(QStringLiteral("Ravi"), QStringLiteral("ravi@example.in"),
                                         QStringLiteral("secret1")));
        const HttpResult wrongPassword = m_server.post(
            kLogin, credentials(QStringLiteral("ravi@example.in"), QStringLiteral("secret2")));
        const HttpResult unknownEmail = m_server.post(
            kLogin, credentials(QStringLiteral("nobody@example.in"), QStringLiteral("secret1")));
        QCOMPARE(wrongPassword.status, 401);
        QCOMPARE(unknownEmail.status, 401);
        QCOMPARE(wrongPassword.json.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Invalid email or password"));
        // The whole bodies are compared, so no field may differ between a wrong password and an
        // unknown address; a difference would tell a caller which addresses have accounts.
        QCOMPARE(unknownEmail.json, wrongPassword.json);
        QVERIFY(!wrongPassword.json.contains(QStringLiteral("token")));
    }

    void registrationChecksItsInput_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("password");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        QTest::newRow("blank name") << "  "
                                    << "n1@example.in"
                                    << "secret1" << 422 << "Name is required";
        QTest::newRow("no @") << "N"
                              << "n2.example.in"
                              << "secret1" << 422 << "Enter a valid email";
        QTest::newRow("nothing after @") << "N"
                                         << "n3@"
                                         << "secret1" << 422 << "Enter a valid email";
        // One character short of the limit of six.
        QTest::newRow("five characters")
            << "N"
            << "n4@example.in"
            << "12345" << 422 << "Password must be at least 6 characters";
        // Passwords are taken as typed, not trimmed: six blanks are six characters.
        QTest::newRow("six blanks") << "N"
                                    << "n5@example.in"
                                    << "      " << 200 << "";
    }
    void registrationChecksItsInput() {
        QFETCH(QString, name);
        QFETCH(QString, email);
        QFETCH(QString, password);
        QFETCH(int, status);
        QFETCH(QString, message);
        const HttpResult r = m_server.post(kRegister, account(name, email, password));
        QCOMPARE(r.status, status);
        if (!message.isEmpty())
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        // Signing in with the same values shows whether an account was really made: a refused
        // registration must leave none, hence 401. For the six blanks, 200 also shows that the
        // login does not trim the password either.
        const HttpResult login = m_server.post(kLogin, credentials(email, password));
        QCOMPARE(login.status, status == 200 ? 200 : 401);
    }

    void badTokensChangeNothing_data() {
        QTest::addColumn<QByteArray>("authorization");
        QTest::newRow("none") << QByteArray();
        QTest::newRow("empty bearer") << QByteArray("Bearer ");
        // Has the form of a bearer token but was never issued, so it must fail at the lookup and
        // not at the parsing.
        QTest::newRow("unknown token") << QByteArray("Bearer ") + QByteArray(64, 'a');
        QTest::newRow("other scheme") << QByteArray("Basic dXNlcjpwYXNz");
    }
    void badTokensChangeNothing() {
        QFETCH(QByteArray, authorization);
        const QString owner = m_server.registerAndLogin(
            QStringLiteral("Tok"), QStringLiteral("tok@example.in"), QStringLiteral("secret1"));
        TestServer::Headers headers;
        // The row "none" sends no Authorization header at all, which differs from "empty bearer",
        // where the header is there but holds no token.
        if (!authorization.isEmpty())
            headers.append({"Authorization", authorization});
        const HttpResult r =
            m_server.request(QStringLiteral("POST"), kAddParty,
                             R"({"type":"customer","name":"Intruder"})", {}, headers);
        QCOMPARE(r.status, 401);
        QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
        // The status alone would not show whether something was written before the refusal, so the
        // customers are read back with a good token.
        const QJsonArray rows =
            m_server.get(kCustomers, owner).json.value(QStringLiteral("data")).toArray();
        for (const auto& row : rows)
            QVERIFY(row.toObject().value(QStringLiteral("name")).toString() !=
                    QStringLiteral("Intruder"));
    }

    void userWithoutBusinessMaySignOutOnly() {
        // The empty business name leaves the user without one. The token itself is valid, so the
        // answer is 403 and not 401, and signing out still works.
        const QString token =
            m_server.registerAndLogin(QStringLiteral("New"), QStringLiteral("new@example.in"),
                                      QStringLiteral("secret1"), QString());
        QCOMPARE(m_server.get(kCustomers, token).status, 403);
        QCOMPARE(m_server
                     .post(kAddParty,
                           {{QStringLiteral("type"), QStringLiteral("customer")},
                            {QStringLiteral("name"), QStringLiteral("X")}},
                           token)
                     .status,
                 403);
        QCOMPARE(m_server.post(kLogout, {}, token).status, 200);
    }

    void secretsAreNotStoredInClear() {
        const QString password = QStringLiteral("Pa55word-in-clear");
        const QString token = m_server.registerAndLogin(QStringLiteral("Sec"),
                                                        QStringLiteral("sec@example.in"), password);
        QFile file(m_server.dbPath());
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray bytes = file.readAll();
        QVERIFY(!bytes.contains(password.toUtf8()));
        QVERIFY(!bytes.contains(token.toUtf8()));
        // A second connection to the running server's own file, to read the stored value that no
        // reply gives out.
        SqliteDb db;
        db.open(m_server.dbPath());
        const QString hash =
            db.scalar(QStringLiteral("SELECT password_hash FROM users WHERE email_key = ?"),
                      {QStringLiteral("sec@example.in")})
                .toString();
        // The stored text starts with the name of its scheme, so a change of the hashing or of its
        // settings shows up here.
        QVERIFY(hash.startsWith(QStringLiteral("pbkdf2-sha256$1000$")));
    }

    void restartKeepsDataOnTheSamePort() {
        // Through Qt's client, which keeps its connection open between requests:
        // stop() must not hang on it, and the client must find the server again.
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Re"), QStringLiteral("re@example.in"), QStringLiteral("secret1"));
        // One manager is used for all the requests, before and after the restart, because the open
        // connection it keeps is what stop() has to cope with.
        QNetworkAccessManager nam;
        const QUrl url(m_server.baseUrl() + QStringLiteral("/parties.php?type=customer"));
        QCOMPARE(qtGet(nam, url, token), 200);
        const int port = m_server.port();
        QElapsedTimer timer;
        timer.start();
        m_server.stop();
        // A bound on hanging, not a measure of speed: waiting for the client to drop its idle
        // connection would exceed it.
        QVERIFY(timer.elapsed() < 5000);
        // 0 means that no HTTP reply came, so nothing answers on the port while the server is
        // stopped.
        QCOMPARE(qtGet(nam, url, token), 0);
        // The URL was built before the stop, so the server must come back on the same port. The
        // old token must still be accepted, which means that tokens have to outlast a restart.
        m_server.start();
        QCOMPARE(m_server.port(), port);
        QCOMPARE(qtGet(nam, url, token), 200);
    }

    void faultsAreGenericAndUndone() {
        // A handler that writes, then hits an SQL error: the client gets a generic
        // 500 without the SQL text, and the write is undone.
        QTemporaryDir dir;
        // A database of its own, so that the count of 0 at the end is exact. The folder is
        // declared before the store and is thus destroyed after it, once the file is no longer in
        // use.
        srv::ServerStore store;
        store.open(dir.filePath(QStringLiteral("f.db")));
        srv::ServerConfig config;
        srv::ActionRegistry registry;
        // Under a name the role table lists; an unlisted action would be
        // refused before its handler runs.
        registry.add(
            "parties",
            {{"add", srv::Method::Post,
              [](srv::ActionContext& ctx) -> srv::Reply {
                  // This insert succeeds and the next statement throws, so the return is not
                  // reached. The handler opens no transaction itself; undoing the insert is up to
                  // the code that calls it.
                  ctx.db().execute(QStringLiteral("INSERT INTO businesses (name) VALUES ('x')"));
                  ctx.db().execute(QStringLiteral("SELECT * FROM no_such_table"));
                  return srv::Reply::ok(QStringLiteral("unreachable"));
              },
              srv::Access::Public}});
        // The dispatcher is called directly, without a socket. The action is public, so the
        // request needs no token to reach the handler.
        srv::Dispatcher dispatcher(registry, store, config);
        srv::IncomingRequest req;
        req.method = QStringLiteral("POST");
        req.path = QStringLiteral("/erp/api/parties.php");
        req.query.insert(QStringLiteral("action"), QStringLiteral("add"));
        const srv::Reply reply = dispatcher.handle(req);
        QCOMPARE(reply.status, 500);
        QCOMPARE(reply.body.value(QStringLiteral("success")), QJsonValue(false));
        QVERIFY(!reply.body.value(QStringLiteral("message"))
                     .toString()
                     .contains(QStringLiteral("no_such_table")));
        // The insert would have made this 1; 0 shows that it was rolled back and not just left out
        // of the reply.
        QCOMPARE(store.locked([](SqliteDb& db) {
            return db.scalar(QStringLiteral("SELECT COUNT(*) FROM businesses")).toInt();
        }),
                 0);
    }

    void migrationsReachTheLatestVersionOnce() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("m.db"));
        {
            // The block ends the store's life, so that the next one really opens the file again
            // instead of sharing it.
            srv::ServerStore store;
            store.open(path);
            store.locked([](SqliteDb& db) {
                // A failed QCOMPARE leaves only the lambda, not the test slot. The failure is
                // still recorded, but the steps after the lambda run on.
                QCOMPARE(db.userVersion(), srv::Migrations::latestVersion());
                db.execute(QStringLiteral("INSERT INTO businesses (name) VALUES ('kept')"));
            });
        }
        {
            srv::ServerStore store;
            store.open(path);  // nothing left to apply: must not fail or touch data
            store.locked([](SqliteDb& db) {
                QCOMPARE(db.userVersion(), srv::Migrations::latestVersion());
                QCOMPARE(db.scalar(QStringLiteral("SELECT name FROM businesses")).toString(),
                         QStringLiteral("kept"));
            });
        }
        {
            // Marks the file as one step ahead of the latest known version, as a newer program
            // would leave it.
            SqliteDb db;
            db.open(path);
            db.setUserVersion(srv::Migrations::latestVersion() + 1);
        }
        srv::ServerStore newer;
        // A file from a newer program must be refused with an exception, not opened and written by
        // code that does not know its schema.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, newer.open(path));
    }

    // The write lock keeps the longest it was held at one time, whichever way
    // it was taken, until reset: what benchmarks weigh a write by.
    void theWriteLockKeepsItsLongestHold() {
        srv::WriteTurns turns;
        {
            // The first hold goes through lock() and unlock(), the later ones through try_lock(),
            // because both ways must be timed.
            std::lock_guard held(turns);
            std::this_thread::sleep_for(std::chrono::milliseconds(30));
        }
        // A very short hold after the long one: it must not replace the recorded 30 ms, which a
        // record of the latest hold would fail.
        QVERIFY(turns.try_lock());
        turns.unlock();
        // Only a lower limit is checked. A sleep lasts at least as long as asked but may last
        // longer on a busy machine.
        QVERIFY(turns.longestHold() >= std::chrono::milliseconds(30));
        turns.resetLongestHold();
        QCOMPARE(turns.longestHold().count(), 0);
        // After the reset the record must build up again from 0, this time from a hold taken with
        // try_lock().
        QVERIFY(turns.try_lock());
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        turns.unlock();
        QVERIFY(turns.longestHold() >= std::chrono::milliseconds(30));
    }

    // Commits go to the log; once it is long, the store copies it back into
    // the file on a thread of its own, without a further write to set it off,
    // and closing the store stops that thread with every commit kept.
    void theLogIsCopiedBackBesideTheWrites() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("c.db"));
        srv::ServerStore store;
        store.open(path);
        // The log starts empty, whatever the schema's steps left in it.
        store.locked([](SqliteDb& db) {
            db.exec(QStringLiteral("CREATE TABLE filler (b BLOB)"));
            // TRUNCATE copies the log into the main file and cuts the log to nothing, so the size
            // read next is a true starting point and later growth can only come from a new copy.
            db.exec(QStringLiteral("PRAGMA wal_checkpoint(TRUNCATE)"));
        });
        const qint64 before = QFileInfo(path).size();
        // About a quarter of the interval's pages each: the fifth commit is past it.
        const QByteArray filler(srv::ServerStore::kCheckpointPages * 1024, 'x');
        // Five separate transactions, each a commit of its own in the log. The wait below asks for
        // the size of four of the five blobs, so the last one may still be only in the log by
        // then.
        for (int i = 0; i < 5; ++i)
            store.locked([&](SqliteDb& db) {
                db.transaction([&] {
                    db.execute(QStringLiteral("INSERT INTO filler (b) VALUES (?)"), {filler});
                });
            });
        // A bound for a disk that stalls (each copy is synced), not a timing.
        QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(path).size() >= before + 4 * filler.size(), 200000);
        // After the close a plain connection must count all five rows, including one that had not
        // yet been copied back while the store was open.
        store.close();
        SqliteDb db;
        db.open(path);
        QCOMPARE(db.scalar(QStringLiteral("SELECT COUNT(*) FROM filler")).toInt(), 5);
    }

    // The log's pages are written a commit at a time, not a page at a time:
    // every commit must still be in the files the moment it returns, whether
    // the log is synced at each commit (the store's connection) or not (a
    // turn's writer), after a transaction far larger than what is held in
    // memory, spilled and rewritten before its commit. A copy of the files
    // taken then, as a power cut would leave them, opens with all of it, and
    // a reader on another connection sees it at once.
    void everyCommitIsInTheLogWhenItReturns() {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("a.db"));
        srv::ServerStore store;
        store.open(path);
        store.locked(
            [](SqliteDb& db) { db.exec(QStringLiteral("CREATE TABLE kept (n INTEGER, b BLOB)")); });
        // 2700 rows of 3000 bytes make 8,100,000 bytes of blobs in the one transaction.
        const QByteArray blob(3000, 'b');
        // Some 8 MB in one transaction: past the engine's page cache (its
        // pages spill to the log before the commit) and past what is held.
        store.locked([&](SqliteDb& db) {
            db.transaction([&] {
                for (int i = 0; i < 2700; ++i)
                    db.execute(QStringLiteral("INSERT INTO kept (n, b) VALUES (?, ?)"), {i, blob});
                // Turns n from 0 to 2699 into 1 to 2700 and touches every row again, so pages
                // already written to the log get a newer version there. A reader must find the
                // newer one.
                db.exec(QStringLiteral("UPDATE kept SET n = n + 1"));  // spilled pages again
            });
        });
        // Small commits, synced and not.
        std::unique_ptr<SqliteDb> turn = store.openWriter();
        QVERIFY(turn);
        // In write-ahead logging, NORMAL does not sync the log at each commit, so this connection
        // covers the unsynced case beside the store's synced one.
        turn->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        // The two connections take turns, so each one must carry on in the log behind the other's
        // commit. The second writes inside locked() as well, because SQLite allows one writer at a
        // time and the store's lock keeps the two apart.
        for (int i = 0; i < 3; ++i) {
            store.locked([&](SqliteDb& db) {
                db.execute(QStringLiteral("INSERT INTO kept (n) VALUES (-1)"));
            });
            store.locked([&](SqliteDb&) {
                turn->execute(QStringLiteral("INSERT INTO kept (n) VALUES (-2)"));
            });
        }
        // Row count, sum of n and total blob length in one text: a lost row, a missed update or a
        // cut blob each changes it.
        const QString sums =
            QStringLiteral("SELECT COUNT(*) || ' ' || SUM(n) || ' ' || SUM(length(b)) FROM kept");
        // The rows are 2700 + 3 + 3 = 2706. The sum is 2700 * 2701 / 2 = 3646350, less 3 for the
        // rows of -1 and 6 for those of -2, so 3646341. The six small rows have no blob, and SUM
        // skips their nulls.
        const QString expected =
            QStringLiteral("%1 %2 %3").arg(2706).arg(2700 * 2701 / 2 - 9).arg(2700 * 3000);
        SqliteDb reader;
        // The store and the writer are both still open, so this connection sees the rows only if
        // they have reached the files and not just the writers' memory.
        reader.open(path);
        QCOMPARE(reader.scalar(sums).toString(), expected);

        QTemporaryDir cut;
        const QString copy = cut.filePath(QStringLiteral("a.db"));
        store.locked([&](SqliteDb&) {  // no commit meanwhile
            QVERIFY(QFile::copy(path, copy));
            // SQLite finds a log by the name of its database plus "-wal", so the copy must be
            // named to match. The shared-memory index is left behind, as SQLite rebuilds it from
            // the log on opening.
            QVERIFY(QFile::copy(path + QStringLiteral("-wal"), copy + QStringLiteral("-wal")));
        });
        SqliteDb after;
        after.open(copy);
        // The sums alone could match in a damaged file, so the structure of the recovered database
        // is checked first.
        QCOMPARE(after.scalar(QStringLiteral("PRAGMA integrity_check")).toString(),
                 QStringLiteral("ok"));
        QCOMPARE(after.scalar(sums).toString(), expected);
    }

    // Amounts written straight as text read back as the same number a JSON
    // document of the amount in rupees holds, whatever the paise.
    void amountsAsTextReadBackAsRupees_data() {
        QTest::addColumn<qint64>("paise");
        // The values aim at the two decimals: 5 is 0.05 and needs a zero put in, 123450 is 1234.5
        // and 123405 is 1234.05. With -5 the whole part is 0, so the sign cannot come from it.
        for (const qint64 p :
             {qint64(0), qint64(5), qint64(10), qint64(99), qint64(100), qint64(123450),
              qint64(123405), qint64(-5), qint64(-250), qint64(-100), qint64(999'999'999'999'99)})
            QTest::addRow("%lld", static_cast<long long>(p)) << p;
        // This value has no positive counterpart in 64 bits, so code that negates first and then
        // formats would overflow on it.
        QTest::addRow("most negative") << std::numeric_limits<qint64>::min();
    }
    void amountsAsTextReadBackAsRupees() {
        QFETCH(qint64, paise);
        std::string text;
        srv::json_text::putPaise(text, paise);
        // Its 19 digits are more than a double can hold, so the comparison with the number's text
        // would not be exact. The expected text is written out instead.
        if (paise == std::numeric_limits<qint64>::min()) {
            QCOMPARE(QString::fromStdString(text), QStringLiteral("-92233720368547758.08"));
            return;
        }
        // For the other rows the text made from whole paise must equal, character by character,
        // what the number writer gives for paise / 100. The largest, 99999999999999 paise, has 14
        // digits, which a double still keeps.
        std::string asDouble;
        srv::json_text::putNumber(asDouble, double(paise) / 100.0);
        QCOMPARE(QString::fromStdString(text), QString::fromStdString(asDouble));
    }

private:
    // The HTTP status of a GET, 0 when no reply came.
    static int qtGet(QNetworkAccessManager& nam, const QUrl& url, const QString& token) {
        QNetworkRequest request(url);
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        QNetworkReply* reply = nam.get(request);
        // The request runs asynchronously, so a local event loop waits for it and ends at the
        // reply or after 10 seconds, whichever comes first. The timer is tied to the loop and is
        // dropped with it if the reply comes earlier.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        // Without an HTTP reply the attribute is an invalid QVariant, which toInt() turns into the
        // 0 the callers test for.
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        // Deletion is left to the event loop, since Qt may still be using the reply when its
        // finished signal has just ended the wait.
        reply->deleteLater();
        return status;
    }

    TestServer m_server;
};

// Runs the slots under a QCoreApplication, which gives the network client its event loop without
// needing a display.
QTEST_GUILESS_MAIN(ServerCoreTest)

}  // namespace test_core

#include "test_core.moc"
