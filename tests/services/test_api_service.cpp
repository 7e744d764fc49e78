/*
 * Drives the ApiService singleton over real HTTP against servers on the local machine and checks
 * what a caller gets back: the reply, the text of a failure, or a notice that the write was
 * queued. Writes that could not reach the server are then looked up in the local database and in
 * OfflineQueueService. Other tests check the token header, the address that is requested, the
 * replay of queued writes and the stored base address. Because the services are singletons that
 * keep their state, init() puts address, time-outs, queue, token and server reply back before each
 * test. A test then sets its reply first, sends, and reads the requests the server recorded.
 */
#include "core/config/app_config.h"
#include "core/database/local_database.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_storage.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/app_error.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_api_service {

namespace {

ApiService& api() {
    return ApiService::instance();
}

// QJsonObject keeps its keys sorted, so equal objects give equal bytes, and a body can be compared
// as text with what the server received.
QByteArray compact(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

}  // namespace

class ApiServiceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // One server serves the whole class; its recorded requests and its reply carry over from test
    // to test unless init() resets them.
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Stands for a server that never completes a connection, which is what makes the connect
    // time-out run. It has to report ready() before a test may rely on that.
    std::unique_ptr<test::BlackholeListener> m_blackhole;
    // Numbers the database files: the first test uses queue1.db, the next queue2.db. Each data row
    // counts as a test of its own.
    int m_dbCount = 0;

    // Runs one request; the reply's message for a queued reply, else the
    // text of the failure.
    QString outcomeOf(const QString& method, const QString& path) {
        // A queued write comes back as a normal reply, while other failures arrive as AppError, so
        // both ways are folded into one string for the data table. The texts in angle brackets
        // match no expected message, so a reply of the wrong kind fails the comparison and shows
        // why. A method other than these three leaves the reply empty and ends as "<not queued>".
        try {
            QJsonObject reply;
            if (method == QLatin1String("GET"))
                reply = test::run(api().get(path));
            if (method == QLatin1String("POST"))
                reply = test::run(api().post(
                    path, QJsonObject{{QStringLiteral("name"), QStringLiteral("Asha")}}));
            if (method == QLatin1String("DELETE"))
                reply = test::run(api().del(path));
            if (!reply.value(QStringLiteral("queued")).toBool())
                return QStringLiteral("<not queued>");
            // The queued flag alone is not enough: a write saved offline must also report success
            // true.
            if (reply.value(QStringLiteral("success")) != QJsonValue(true))
                return QStringLiteral("<no success>");
            return reply.value(QStringLiteral("message")).toString();
        } catch (const AppError& e) {
            return e.text();
        }
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_blackhole = std::make_unique<test::BlackholeListener>();
        // The preference has to be written before init(), because the check below expects
        // ApiService to have taken its address from there.
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(api().init());
        QCOMPARE(api().baseUrl(), m_server->baseUrl());
    }

    // Qt Test calls this before every test function and every data row, so a row may change
    // addresses, time-outs or the token without putting them back.
    void init() {
        // A fresh queue for every test.
        LocalDatabase::instance().resetForTesting(m_env->dir() +
                                                  QStringLiteral("/queue%1.db").arg(++m_dbCount));
        // Runs after the database has been exchanged. The count must be back at 0 for a row that
        // follows a queued one, as "refused settings" does after "refused delete".
        test::run(OfflineQueueService::instance().init());
        api().updateBaseUrl(m_server->baseUrl());
        // The first value limits connecting, the second waiting for the reply, both in
        // milliseconds. At 30 seconds neither gets in the way of a local server; tests of a
        // time-out shorten just the one they need.
        api().setTimeoutsForTesting(30000, 30000);
        m_server->clearRequests();
        m_server->reply(200, R"({"success":true})");
        test::run(AuthStorage::instance().clear());
    }

    // The message in the body wins if it is a text; otherwise the status is named, so a 502 with
    // an HTML page gives "Server error: 502". A 2xx reply whose body is no JSON object has a fixed
    // text of its own.
    void failedReplyTexts_data() {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("expected");
        QTest::newRow("error status with message")
            << 422 << QByteArray(R"({"success":false,"message":"GSTIN is invalid"})")
            << "GSTIN is invalid";
        // A message that is present but null counts as missing, so the text falls back to the
        // status.
        QTest::newRow("message null")
            << 500 << QByteArray(R"({"success":false,"message":null})") << "Server error: 500";
        QTest::newRow("html error page")
            << 502 << QByteArray("<html><body>Bad gateway</body></html>") << "Server error: 502";
        QTest::newRow("empty error body") << 404 << QByteArray() << "Server error: 404";
        // The list is valid JSON, but callers are given an object, so it is refused just like a
        // body that is no JSON.
        QTest::newRow("2xx list instead of object")
            << 200 << QByteArray("[1,2]") << "Invalid response from server.";
        QTest::newRow("2xx not json") << 200 << QByteArray("OK") << "Invalid response from server.";
    }
    void failedReplyTexts() {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, expected);
        // The reply stays set until it is replaced, so the three requests below all get the same
        // answer and must fail with the same text.
        m_server->reply(status, body.toStdString());
        QCOMPARE(test::errorOf(api().get(QStringLiteral("/sales.php?action=list"))), expected);
        QCOMPARE(test::errorOf(api().post(QStringLiteral("/sales.php?action=create_invoice"), {})),
                 expected);
        QCOMPARE(test::errorOf(api().del(QStringLiteral("/sales.php?action=delete_invoice&id=3"))),
                 expected);
        // The server answered: nothing is queued.
        QCOMPARE(test::run(LocalDatabase::instance().pendingOpsCount()), 0);
    }

    // A business refusal sent with status 200 is not an error for post(): the caller gets the
    // object and has to look at success itself. replayRequest() differs and raises for such a
    // reply.
    void successFalseIsReturnedUnchanged() {
        m_server->reply(200, R"({"success":false,"message":"Credit limit exceeded"})");
        const QJsonObject reply =
            test::run(api().post(QStringLiteral("/sales.php?action=create_invoice"), {}));
        QCOMPARE(reply.value(QStringLiteral("success")), QJsonValue(false));
        QCOMPARE(reply.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Credit limit exceeded"));
    }

    // A write is queued only if no connection came about and its path may be queued; a read never
    // is. After a receive time-out the request had already gone out and the server may have acted
    // on it, so sending it again later could do the work twice. Those rows expect an error and an
    // empty queue.
    void unreachableServer_data() {
        QTest::addColumn<QString>(
            "server");  // refused, hanging (connect time-out), slow (receive time-out)
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("queued");
        const QString saved = QStringLiteral("Saved offline. Will sync when connected.");
        const QString live = QStringLiteral("This action requires a live server connection.");
        const QString unexpected = QStringLiteral("An unexpected error occurred.");
        QTest::newRow("refused read") << "refused"
                                      << "GET"
                                      << "/sales.php?action=list"
                                      << "Cannot connect to server." << false;
        QTest::newRow("refused invoice") << "refused"
                                         << "POST"
                                         << "/sales.php?action=create_invoice" << saved << true;
        QTest::newRow("refused delete") << "refused"
                                        << "DELETE"
                                        << "/sales.php?action=delete_invoice&id=42"
                                        << "Deleted offline. Will sync when connected." << true;
        QTest::newRow("refused settings")
            << "refused"
            << "POST"
            << "/settings.php?action=save_general_settings" << live << false;
        // The capital in Auth.php shows that the module is recognised whatever its case; otherwise
        // this delete would be queued.
        QTest::newRow("refused auth delete") << "refused"
                                             << "DELETE"
                                             << "/Auth.php?action=logout" << live << false;
        QTest::newRow("connect time-out read")
            << "hanging"
            << "GET"
            << "/dashboard.php?period=today"
            << "Connection timeout. Check your internet." << false;
        QTest::newRow("connect time-out party") << "hanging"
                                                << "POST"
                                                << "/parties.php?action=add" << saved << true;
        QTest::newRow("connect time-out tools")
            << "hanging"
            << "POST"
            << "/business_tools.php?action=add_godown" << live << false;
        QTest::newRow("receive time-out read") << "slow"
                                               << "GET"
                                               << "/sales.php?action=list" << unexpected << false;
        QTest::newRow("receive time-out write")
            << "slow"
            << "POST"
            << "/sales.php?action=create_invoice" << unexpected << false;
    }
    void unreachableServer() {
        QFETCH(QString, server);
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QString, expected);
        QFETCH(bool, queued);
        if (server == QLatin1String("refused")) {
            // Nothing listens on this port, so the connection is refused at once and no time-out
            // is involved.
            api().updateBaseUrl(
                QStringLiteral("http://127.0.0.1:%1/erp/api").arg(test::closedPort()));
        } else if (server == QLatin1String("hanging")) {
            // Only a full accept queue leaves a new connection hanging. Where that cannot be
            // arranged the row is skipped, since it would not test a connect time-out.
            if (!m_blackhole->ready())
                QSKIP("could not fill the accept queue of a local listener");
            api().updateBaseUrl(
                QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_blackhole->port()));
            // Only the connect limit is short. The receive limit stays at 30 seconds, so a quick
            // failure must come from connecting.
            api().setTimeoutsForTesting(300, 30000);
        } else {
            // The server accepts the connection but answers after 1000 ms, well past the receive
            // limit of 300 ms, so connecting succeeds and waiting fails.
            m_server->reply(200, R"({"success":true})", 1000);
            api().setTimeoutsForTesting(30000, 300);
        }

        QCOMPARE(outcomeOf(method, path), expected);

        // The stored rows and the count kept by the service are checked separately, because they
        // must agree after each outcome.
        const auto rows = test::run(LocalDatabase::instance().getPendingOps());
        QCOMPARE(rows.size(), queued ? 1 : 0);
        QCOMPARE(OfflineQueueService::instance().pendingCount(), queued ? 1 : 0);
        // The size check above returns from the test on a mismatch, so first() is reached only
        // with exactly one row.
        if (queued) {
            const QVariantMap& row = rows.first();
            QCOMPARE(row.value(QStringLiteral("method")).toString(), method);
            QCOMPARE(row.value(QStringLiteral("path")).toString(), path);
            // The body is stored as compact JSON text. A delete has none to send, yet its row
            // holds an empty object and not an empty text.
            QCOMPARE(row.value(QStringLiteral("body")).toString(),
                     method == QLatin1String("DELETE") ? QStringLiteral("{}")
                                                       : QStringLiteral(R"({"name":"Asha"})"));
            // The live attempt that failed does not count as a retry; a fresh row starts at 0.
            QCOMPARE(row.value(QStringLiteral("retry_count")).toInt(), 0);
        }
    }

    // The decision rests on method and path alone, so no request is sent. Writes may be queued
    // unless their module or their action is one that needs the live server.
    void canQueueOffline_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<bool>("expected");
        QTest::newRow("invoice") << "POST"
                                 << "/sales.php?action=create_invoice" << true;
        QTest::newRow("put") << "PUT"
                             << "/parties.php?action=update" << true;
        QTest::newRow("delete") << "DELETE"
                                << "/inventory.php?action=delete&id=1" << true;
        QTest::newRow("read") << "GET"
                              << "/sales.php?action=list" << false;
        // The method is compared exactly, unlike the module name: "post" is refused on a path that
        // is fine for "POST".
        QTest::newRow("lower-case method") << "post"
                                           << "/sales.php" << false;
        QTest::newRow("auth") << "POST"
                              << "/auth.php?action=login" << false;
        QTest::newRow("update") << "POST"
                                << "/update.php" << false;
        QTest::newRow("settings in capitals")
            << "POST"
            << "/SETTINGS.PHP?action=save_general_settings" << false;
        QTest::newRow("business tools") << "DELETE"
                                        << "/business_tools.php?action=delete_godown" << false;
        // The name of a live-only module blocks the request even inside a query value. The call
        // itself goes to sales.php, which could otherwise be queued.
        QTest::newRow("module name further on") << "POST"
                                                << "/sales.php?next=/settings.php" << false;
        // Conversions are refused by their action: sales.php with create_invoice may be queued,
        // the same script with quotation_to_invoice may not.
        QTest::newRow("quotation conversion") << "POST"
                                              << "/sales.php?action=quotation_to_invoice" << false;
        QTest::newRow("order conversion") << "POST"
                                          << "/sales.php?action=order_to_invoice" << false;
    }
    void canQueueOffline() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(bool, expected);
        QCOMPARE(ApiService::canQueueOffline(method, path), expected);
    }

    // A stored empty token is not the same as no token: the first still sends the Authorization
    // header, the second leaves it out.
    void headers_data() {
        QTest::addColumn<QVariant>("token");  // invalid: no token stored
        QTest::addColumn<QString>("authorization");
        QTest::newRow("no token") << QVariant() << QString();
        // The server side trims the blank after "Bearer".
        QTest::newRow("empty token") << QVariant(QString("")) << "Bearer";
        QTest::newRow("token") << QVariant(QStringLiteral("tok-1")) << "Bearer tok-1";
    }
    void headers() {
        QFETCH(QVariant, token);
        QFETCH(QString, authorization);
        // A QVariant holding an empty string is valid, so the empty token is written too; only the
        // default QVariant() skips the store.
        if (token.isValid())
            test::run(AuthStorage::instance().writeToken(token.toString()));
        test::run(api().get(QStringLiteral("/sales.php?action=list")));
        test::run(api().post(QStringLiteral("/sales.php?action=create_invoice"), {}));
        const auto requests = m_server->requests();
        // Exactly two recorded requests also show that neither call was repeated or preceded by
        // another one.
        QCOMPARE(int(requests.size()), 2);
        for (const auto& r : requests) {
            QCOMPARE(r.hasHeader("Authorization"), token.isValid());
            QCOMPARE(r.header("Authorization"), authorization);
            // Both headers are expected on the GET as well, although it has no body.
            QCOMPARE(r.header("Content-Type"), QStringLiteral("application/json"));
            QCOMPARE(r.header("Accept"), QStringLiteral("application/json"));
        }
    }

    // The keyring is read once; sign-in, switch and sign-out change the
    // token in memory together with the store.
    void theTokenIsReadOnceAndFollowsItsStore() {
        // Counts reads of any key. read() is no coroutine itself but hands on the task of the base
        // class, so the count rises at the call and not when the task is awaited.
        struct CountingStore : MemorySecureStore {
            int reads = 0;
            QCoro::Task<std::optional<QString>> read(QString key) override {
                ++reads;
                return MemorySecureStore::read(key);
            }
        };
        auto owned = std::make_unique<CountingStore>();
        // SecureStore takes over ownership below; this plain pointer lets the test look into the
        // store for as long as it stays installed.
        CountingStore* store = owned.get();
        // The token is put straight into the store, past AuthStorage, so the first request can
        // learn it only by reading.
        store->values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("first"));
        SecureStore::install(std::move(owned));

        // Five requests share a single read. With the POST and the GET after sign-out this makes
        // seven requests, at positions 0 to 6.
        for (int i = 0; i < 5; ++i) test::run(api().get(QStringLiteral("/a.php")));
        test::run(AuthStorage::instance().writeToken(QStringLiteral("second")));
        test::run(api().post(QStringLiteral("/b.php?action=save"), {}));
        test::run(AuthStorage::instance().clear());
        test::run(api().get(QStringLiteral("/a.php")));
        // Neither the new token nor the sign-out caused another read: memory also remembers that
        // there is no token now.
        QCOMPARE(store->reads, 1);
        QCOMPARE(store->values.value(QStringLiteral("auth_token_secure")), QString());

        // A store that fails a write is read again: memory never runs ahead of it.
        test::run(AuthStorage::instance().writeToken(QStringLiteral("third")));
        // Makes the write of "fourth" fail. The next request then has to read the store again,
        // which takes the count from 1 to 2, and must send "third", the last token that was really
        // stored.
        store->failNext = true;
        QVERIFY(
            !test::errorOf(AuthStorage::instance().writeToken(QStringLiteral("fourth"))).isEmpty());
        test::run(api().get(QStringLiteral("/a.php")));
        QCOMPARE(store->reads, 2);

        const auto r = m_server->requests();
        // Positions 0 to 4 carry "first", 5 carries "second", 6 was sent after sign-out and has no
        // header, and 7 follows the failed write.
        QCOMPARE(int(r.size()), 8);
        for (int i = 0; i < 5; ++i)
            QCOMPARE(r.at(i).header("Authorization"), QStringLiteral("Bearer first"));
        QCOMPARE(r.at(5).header("Authorization"), QStringLiteral("Bearer second"));
        QVERIFY(!r.at(6).hasHeader("Authorization"));
        QCOMPARE(r.at(7).header("Authorization"), QStringLiteral("Bearer third"));
        QCOMPARE(store->values.value(QStringLiteral("auth_token_secure")), QStringLiteral("third"));
        // Later tests get a plain store again. This comes last, since the counting store must not
        // be used through its pointer once it is replaced.
        SecureStore::install(std::make_unique<MemorySecureStore>());
    }

    void requestUrl_data() {
        QTest::addColumn<QString>("baseSuffix");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("params");  // key, value, key, value …
        QTest::addColumn<QString>("target");
        QTest::newRow("plain") << ""
                               << "/sales.php?action=list" << QStringList()
                               << "/erp/api/sales.php?action=list";
        // A base address ending in a slash and a path starting with one would give
        // "/erp/api//sales.php"; the request must go out with a single slash.
        QTest::newRow("doubled slash collapsed")
            << "/"
            << "/sales.php?action=list" << QStringList() << "/erp/api/sales.php?action=list";
        // Characters with a meaning in a query must not split the value: the plus becomes %2B, the
        // blank %20, the ampersand %26 and the equals sign %3D, while é goes out as its UTF-8
        // bytes %C3%A9.
        QTest::newRow("params appended and encoded")
            << ""
            << "/parties.php" << QStringList{"search", "a+b c&d=é"}
            << "/erp/api/parties.php?search=a%2Bb%20c%26d%3D%C3%A9";
        // The path already has a query, so further parameters are joined with an ampersand and not
        // with a second question mark.
        QTest::newRow("params after path query")
            << ""
            << "/sales.php?action=list" << QStringList{"page", "2"}
            << "/erp/api/sales.php?action=list&page=2";
        QTest::newRow("query keeps its slashes")
            << "/"
            << "/tools.php?action=x&next=http://a//b" << QStringList()
            << "/erp/api/tools.php?action=x&next=http://a//b";
    }
    void requestUrl() {
        QFETCH(QString, baseSuffix);
        QFETCH(QString, path);
        QFETCH(QStringList, params);
        QFETCH(QString, target);
        api().updateBaseUrl(m_server->baseUrl() + baseSuffix);
        QUrlQuery query;
        // Takes the list in pairs; the bound i + 1 keeps a last key without a value from being
        // read past the end.
        for (int i = 0; i + 1 < params.size(); i += 2)
            query.addQueryItem(params.at(i), params.at(i + 1));
        test::run(api().get(path, query));
        // The target is compared as the server received it, so it includes the path of the base
        // address and the final encoding.
        QCOMPARE(QString::fromStdString(m_server->requests().at(0).target), target);
    }

    // A replay reports success by returning and failure by ReplayException. If the server
    // answered, the exception carries its status code; if not, there is no code and networkFailure
    // is set, which lets a rejected write be told from one that never got an answer.
    void replayRequest_data() {
        QTest::addColumn<QString>("server");  // reply, refused, slow
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<bool>("raises");
        QTest::addColumn<QVariant>("statusCode");
        QTest::addColumn<QString>("message");
        QTest::addColumn<bool>("networkFailure");
        QTest::newRow("accepted") << "reply" << 200 << QByteArray(R"({"success":true})") << false
                                  << QVariant() << "" << false;
        // The status alone decides here: a 201 with plain text counts as accepted, where get() and
        // post() would raise for a body that is no JSON object.
        QTest::newRow("accepted, not json")
            << "reply" << 201 << QByteArray("done") << false << QVariant() << "" << false;
        // Success false turns even a 200 into a failure, and the exception still carries the code
        // 200. Without a message, as in the next row, a fixed text is used.
        QTest::newRow("200 success false")
            << "reply" << 200 << QByteArray(R"({"success":false,"message":"Duplicate"})") << true
            << QVariant(200) << "Duplicate" << false;
        QTest::newRow("200 success false, no message")
            << "reply" << 200 << QByteArray(R"({"success":false})") << true << QVariant(200)
            << "Rejected by server." << false;
        QTest::newRow("422 with message")
            << "reply" << 422 << QByteArray(R"({"message":"Bad GSTIN"})") << true << QVariant(422)
            << "Bad GSTIN" << false;
        QTest::newRow("503 html") << "reply" << 503 << QByteArray("<html/>") << true
                                  << QVariant(503) << "Server error: 503" << false;
        QTest::newRow("refused") << "refused" << 0 << QByteArray() << true << QVariant()
                                 << "Server not reachable." << true;
        // Unlike for a live call, a receive time-out is treated here like a refused connection,
        // with the same message and networkFailure set.
        QTest::newRow("receive time-out")
            << "slow" << 0 << QByteArray() << true << QVariant() << "Server not reachable." << true;
    }
    void replayRequest() {
        QFETCH(QString, server);
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(bool, raises);
        QFETCH(QVariant, statusCode);
        QFETCH(QString, message);
        QFETCH(bool, networkFailure);
        if (server == QLatin1String("refused")) {
            api().updateBaseUrl(
                QStringLiteral("http://127.0.0.1:%1/erp/api").arg(test::closedPort()));
        } else if (server == QLatin1String("slow")) {
            m_server->reply(200, "{}", 1000);
            api().setTimeoutsForTesting(30000, 300);
        } else {
            m_server->reply(status, body.toStdString());
        }
        try {
            test::run(api().replayRequest(QStringLiteral("POST"),
                                          QStringLiteral("/sales.php?action=create_invoice"), {},
                                          QStringLiteral("op-1")));
            // Reached only if the replay returned normally, so a row that expects an exception
            // fails here.
            QVERIFY(!raises);
        } catch (const ReplayException& e) {
            QVERIFY(raises);
            // The presence of the code is compared first, so the optional is dereferenced only
            // when it holds a value.
            QCOMPARE(e.statusCode.has_value(), statusCode.isValid());
            if (statusCode.isValid())
                QCOMPARE(*e.statusCode, statusCode.toInt());
            QCOMPARE(e.message, message);
            QCOMPARE(e.networkFailure, networkFailure);
        }
    }

    // The operation's id goes out as X-Idempotency-Key, the same way for both methods. The body
    // passed along with the delete must be dropped, while the POST sends it as exactly
    // {"amount":5}.
    void replaySendsKeyAndNoBodyForDelete() {
        const QJsonObject body{{QStringLiteral("amount"), 5}};
        test::run(api().replayRequest(QStringLiteral("DELETE"),
                                      QStringLiteral("/sales.php?action=delete_invoice&id=9"), body,
                                      QStringLiteral("op-17")));
        test::run(api().replayRequest(QStringLiteral("POST"),
                                      QStringLiteral("/parties.php?action=add"), body,
                                      QStringLiteral("op-18")));
        const auto r = m_server->requests();
        QCOMPARE(QString::fromStdString(r.at(0).method), QStringLiteral("DELETE"));
        QVERIFY(r.at(0).body.empty());
        QCOMPARE(r.at(0).header("X-Idempotency-Key"), QStringLiteral("op-17"));
        QCOMPARE(QByteArray::fromStdString(r.at(1).body), compact(body));
        QCOMPARE(r.at(1).header("X-Idempotency-Key"), QStringLiteral("op-18"));
    }

    // Just one final slash is removed: ".../api//" is stored as ".../api/", not as ".../api".
    void setBaseUrl_data() {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("stored");
        QTest::newRow("no final slash") << "https://erp.example.in/erp/api"
                                        << "https://erp.example.in/erp/api";
        QTest::newRow("one final slash") << "https://erp.example.in/erp/api/"
                                         << "https://erp.example.in/erp/api";
        QTest::newRow("two final slashes") << "https://erp.example.in/erp/api//"
                                           << "https://erp.example.in/erp/api/";
    }
    void setBaseUrl() {
        QFETCH(QString, input);
        QFETCH(QString, stored);
        test::run(AppConfig::setBaseUrl(input));
        // The preference is read directly as well, to show that the slash is cut before storing
        // and not only when the address is read back.
        QCOMPARE(m_env->prefs().getString(QStringLiteral("api_base_url")).value(), stored);
        QCOMPARE(test::run(AppConfig::getBaseUrl()), stored);
    }

    // A missing preference gives the default address, but an empty one is a value in its own right
    // and comes back as an empty string.
    void getBaseUrlDefaults() {
        m_env->prefs().remove(QStringLiteral("api_base_url"));
        QCOMPARE(test::run(AppConfig::getBaseUrl()), AppConfig::defaultBaseUrl());
        QVERIFY(AppConfig::defaultBaseUrl().endsWith(QLatin1String("/erp/api")));
        m_env->prefs().setString(QStringLiteral("api_base_url"), QString(""));
        QCOMPARE(test::run(AppConfig::getBaseUrl()), QString(""));
    }
};

QTEST_GUILESS_MAIN(ApiServiceTest)

}  // namespace test_api_service

#include "test_api_service.moc"
