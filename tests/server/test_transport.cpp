// The HTTP side of veltrona-server through real sockets: slow clients, the
// cap on connections per address, the token checked before the body, the
// body limit, the cap on values per body, the budget bodies share, the sign-in throttle and the
// trusted proxy, the bound on password hashing, text that is not Unicode, token expiry, reply
// compression, the streamed backup, and reads running beside a write.

#include "app/dispatcher.h"
#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "http/reply_compression.h"
#include "store/server_store.h"
#include "support/raw_connection.h"
#include "support/test_server.h"

#include <zlib.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QScopeGuard>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using test::bearer;
using test::bodyOf;
using test::head;
using test::headerOf;
using test::HttpResult;
using test::RawConnection;
using test::statusOf;
using test::TestServer;

namespace test_transport {

namespace {

const QString kLogin = QStringLiteral("/auth.php?action=login");
const QString kAddParty = QStringLiteral("/parties.php?action=add");
const QString kCustomers = QStringLiteral("/parties.php?action=list&type=customer");
// A write whose bodies may be large (a product's add): a party's add takes a
// form's few KB only.
const QString kAddProduct = QStringLiteral("/inventory.php?action=add");
const QString kProducts = QStringLiteral("/inventory.php?action=products");
const QString kSetup = QStringLiteral("/settings.php?action=setup_business");

QJsonObject credentials(const QString& email, const QString& password) {
    return {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}};
}

// The body of a chunked reply put back together; `complete` tells whether
// the closing empty chunk came.
QByteArray dechunked(const QByteArray& body, bool* complete) {
    QByteArray out;
    *complete = false;
    qsizetype at = 0;
    for (;;) {
        const qsizetype lineEnd = body.indexOf("\r\n", at);
        if (lineEnd < 0)
            return out;
        bool ok = false;
        const qsizetype size = body.mid(at, lineEnd - at).trimmed().toLongLong(&ok, 16);
        if (!ok || lineEnd + 2 + size + 2 > body.size())
            return out;
        if (size == 0) {
            *complete = true;
            return out;
        }
        out += body.mid(lineEnd + 2, size);
        at = lineEnd + 2 + size + 2;
    }
}

QByteArray gunzipped(const QByteArray& packed) {
    z_stream zs{};
    inflateInit2(&zs, 15 + 16);
    QByteArray out;
    char buf[65536];
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    zs.avail_in = uInt(packed.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        zs.next_out = reinterpret_cast<Bytef*>(buf);
        zs.avail_out = sizeof(buf);
        rc = inflate(&zs, Z_NO_FLUSH);
        out.append(buf, qsizetype(sizeof(buf) - zs.avail_out));
    }
    inflateEnd(&zs);
    return rc == Z_STREAM_END ? out : QByteArray();
}

QByteArray gzipped(const QByteArray& data) {
    z_stream zs{};
    deflateInit2(&zs, 9, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
    QByteArray out(qsizetype(deflateBound(&zs, uLong(data.size()))), '\0');
    zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    zs.avail_in = uInt(data.size());
    zs.next_out = reinterpret_cast<Bytef*>(out.data());
    zs.avail_out = uInt(out.size());
    deflate(&zs, Z_FINISH);
    out.resize(qsizetype(zs.total_out));
    deflateEnd(&zs);
    return out;
}

// A PNG signature followed by filler: what the server takes for an image.
QByteArray pngOfSize(qsizetype bytes) {
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    png.append(QByteArray(bytes - png.size(), 'x'));
    return png;
}

}  // namespace

class TransportTest : public QObject {
    Q_OBJECT
private slots:
    // Clients that send a header line now and then, never finishing the head,
    // hold no worker while they do: with more of them than workers, another
    // client is answered at once, long before their heads' time is up.
    void slowHeadsHoldNoWorker() {
        TestServer server([](srv::ServerConfig& c) {
            c.workerThreads = 2;
            c.requestHeadSeconds = 60;
        });
        constexpr int kSlow = 6;
        std::atomic<bool> stop{false};
        std::atomic<int> started{0};
        std::atomic<int> cutOff{0};
        std::vector<std::thread> slow;
        for (int i = 0; i < kSlow; ++i) {
            slow.emplace_back([&, port = server.port()] {
                RawConnection c(port);
                bool open = c.send("GET /erp/api/auth.php?action=test HTTP/1.1\r\n");
                ++started;
                while (open && !stop) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(100));
                    open = c.send("X-Slow: 1\r\n");
                }
                if (!open)
                    ++cutOff;
            });
        }
        QVERIFY(QTest::qWaitFor([&] { return started == kSlow; }, 30000));
        const HttpResult answered = server.get(QStringLiteral("/auth.php?action=test"));
        const int cutBeforeTheAnswer = cutOff.load();
        stop = true;
        for (auto& t : slow) t.join();
        QCOMPARE(answered.status, 200);
        QCOMPARE(cutBeforeTheAnswer, 0);
    }

    // A head that has not ended when its time is up is cut off.
    void slowHeadsAreCutOff() {
        TestServer server([](srv::ServerConfig& c) { c.requestHeadSeconds = 1; });
        RawConnection c(server.port());
        QVERIFY(c.send("GET /erp/api/auth.php?action=test HTTP/1.1\r\n"));
        bool open = true;
        QElapsedTimer timer;
        timer.start();
        while (open && timer.elapsed() < 60000) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            open = c.send("X-Slow: 1\r\n");
        }
        QVERIFY(!open || c.closedByServer());
    }

    // One address holds at most its share of connections: the next one is
    // answered 429 and closed, while another address is served; a slot comes
    // free when a connection closes. The trusted proxy, which carries
    // everybody's requests, is not held to the share.
    void connectionsPerAddressAreCapped() {
        const auto config = [](const QString& proxy) {
            return [proxy](srv::ServerConfig& c) {
                c.maxConnectionsPerAddress = 3;
                c.keepAliveSeconds = 120;
                c.keepAliveMaxRequests = 100;
                c.trustedProxy = proxy;
            };
        };
        const QByteArray ping = head("GET /erp/api/auth.php?action=test", {});
        TestServer server(config(QString()));
        // Three connections answered once each, then left open and idle.
        std::vector<std::unique_ptr<RawConnection>> held;
        for (int i = 0; i < 3; ++i) {
            held.push_back(std::make_unique<RawConnection>(server.port()));
            QVERIFY(held.back()->send(ping));
            QCOMPARE(statusOf(held.back()->readReply()), 200);
        }
        {
            RawConnection fourth(server.port());
            fourth.send(ping);
            const QByteArray refused = fourth.readToEnd();
            QCOMPARE(statusOf(refused), 429);
            QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
            QVERIFY(QJsonDocument::fromJson(bodyOf(refused))
                        .object()
                        .value(QStringLiteral("message"))
                        .toString()
                        .contains(QLatin1String("Too many connections")));
        }
        RawConnection other(server.port(), "127.0.0.2");
        if (!other.isOpen())
            QSKIP("this machine has no second loopback address");
        QVERIFY(other.send(ping));
        QCOMPARE(statusOf(other.readReply()), 200);

        held.pop_back();
        const bool admitted = QTest::qWaitFor(
            [&] {
                RawConnection again(server.port());
                again.send(ping);
                return statusOf(again.readReply()) == 200;
            },
            30000);
        QVERIFY2(admitted, "a closed connection never gave its slot back");

        TestServer behindProxy(config(QStringLiteral("127.0.0.1")));
        std::vector<std::unique_ptr<RawConnection>> proxied;
        for (int i = 0; i < 5; ++i) {
            proxied.push_back(std::make_unique<RawConnection>(behindProxy.port()));
            QVERIFY(proxied.back()->send(ping));
            QCOMPARE(statusOf(proxied.back()->readReply()), 200);
        }
    }

    // A request without a live token is refused before its body is read or
    // parsed: the refusal comes although the body never arrives, and a body
    // that is not JSON gets 401, not 400.
    void tokenIsCheckedBeforeTheBody() {
        TestServer server;
        RawConnection c(server.port());
        QVERIFY(c.send(head("POST /erp/api/inventory.php?action=add",
                            {bearer(QStringLiteral("not-a-token")),
                             "Content-Type: application/json", "Content-Length: 100000"}) +
                       "{\"name\":"));
        const QByteArray reply = c.readToEnd();  // ends: the server closes the connection
        QCOMPARE(statusOf(reply), 401);
        QCOMPARE(headerOf(reply, "Connection"), QByteArray("close"));

        QCOMPARE(server.request("POST", kAddParty, "{not json", QStringLiteral("nope")).status,
                 401);
        QCOMPARE(server.request("POST", kAddParty, "{not json").status, 401);
    }

    // Bodies are limited to what the largest real request needs (a business
    // setup with two 1 MB images). A larger declared length is refused unread;
    // a body that only grows large once decoded is refused as it is read.
    void bodiesAreLimited() {
        TestServer server;
        const QString token =
            server.registerAndLogin(QStringLiteral("Asha"), QStringLiteral("asha@example.in"),
                                    QStringLiteral("secret1"), QString());

        QJsonObject setup{{QStringLiteral("name"), QStringLiteral("Big Images Traders")},
                          {QStringLiteral("state"), QStringLiteral("Maharashtra")}};
        const QByteArray image = pngOfSize(1024 * 1024);
        setup.insert(QStringLiteral("logo_base64"), QString::fromLatin1(image.toBase64()));
        setup.insert(QStringLiteral("signature_base64"), QString::fromLatin1(image.toBase64()));
        const HttpResult created = server.post(kSetup, setup, token);
        QCOMPARE(created.status, 200);
        // The session moved to the new business with a new token.
        const QString owner = created.json.value(QStringLiteral("token")).toString();

        RawConnection declared(server.port());
        QVERIFY(declared.send(
            head("POST /erp/api/parties.php?action=add",
                 {bearer(owner), "Content-Type: application/json", "Content-Length: 5242880"})));
        const QByteArray refused = declared.readToEnd();
        QCOMPARE(statusOf(refused), 413);
        QCOMPARE(QJsonDocument::fromJson(bodyOf(refused)).object().value("success"),
                 QJsonValue(false));

        // 5 MiB of blanks after the object: valid JSON, tiny on the wire.
        const QByteArray inflated = gzipped("{}" + QByteArray(5 * 1024 * 1024, ' '));
        QVERIFY(inflated.size() < 64 * 1024);
        const HttpResult bomb =
            server.request("POST", kAddParty, inflated, owner, {{"Content-Encoding", "gzip"}});
        QCOMPARE(bomb.status, 413);
    }

    // A body may hold at most Dispatcher::kMaxBodyValues JSON values; one
    // more is refused with 422 before it is parsed. Member names, and
    // brackets or quotes inside text, are not values.
    void bodyValuesAreCapped_data() {
        QTest::addColumn<QByteArray>("head");  // the object before the filler list
        QTest::addColumn<QByteArray>("item");  // one filler element
        QTest::addColumn<qint64>("valuesPerItem");
        QTest::addColumn<qint64>("extra");  // values beyond the cap
        QTest::addColumn<int>("status");
        const QByteArray plain = R"({"name":"Filler","pad":[)";
        QTest::newRow("at the cap") << plain << QByteArray("0") << qint64(1) << qint64(0) << 200;
        QTest::newRow("one over") << plain << QByteArray("0") << qint64(1) << qint64(1) << 422;
        QTest::newRow("text holding brackets and quotes")
            << QByteArray("{\"name\":\"Filler [1,2] {\\\"a\\\":[3]} \\\\\",\"pad\":[")
            << QByteArray("0") << qint64(1) << qint64(0) << 200;
        QTest::newRow("lists, over") << plain << QByteArray("[0]") << qint64(2) << qint64(2) << 422;
    }
    void bodyValuesAreCapped() {
        QFETCH(QByteArray, head);
        QFETCH(QByteArray, item);
        QFETCH(qint64, valuesPerItem);
        QFETCH(qint64, extra);
        QFETCH(int, status);
        TestServer server;
        const QString token = server.registerAndLogin(
            QStringLiteral("Vani"), QStringLiteral("vani@example.in"), QStringLiteral("secret1"));
        // The root, the name and the list are three values.
        const qint64 items = (srv::Dispatcher::kMaxBodyValues - 3 + extra) / valuesPerItem;
        QByteArray body = head;
        body.reserve(head.size() + items * (item.size() + 1) + 2);
        for (qint64 i = 0; i < items; ++i) {
            if (i > 0)
                body += ',';
            body += item;
        }
        body += "]}";
        const HttpResult r = server.request("POST", kAddProduct, body, token);
        QVERIFY2(r.status == status, r.body.left(300).constData());
        const HttpResult listed = server.get(kProducts, token);
        QCOMPARE(listed.json.value(QStringLiteral("data")).toArray().size(), status == 200 ? 1 : 0);
        if (status == 422)
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(),
                     QStringLiteral("The request holds too many values (at most 1,000,000)."));
    }

    // Bodies under way share a budget of bytes. While one large body holds
    // it (its write waits for the database), others wait a little and are
    // refused with 503 and Retry-After (or 429, beyond the bodies one user
    // may send at once), declared or chunked; nothing of them
    // is stored. Once it is answered the budget is free again.
    void parallelBodiesShareABudget() {
        TestServer server([](srv::ServerConfig& c) {
            c.parseBudgetBytes = 256 * 1024;
            c.parseWaitMilliseconds = 300;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Ira"), QStringLiteral("ira@example.in"), QStringLiteral("secret1"));
        const auto large = [](const QString& name) {
            return QJsonDocument(QJsonObject{{QStringLiteral("name"), name}})
                       .toJson(QJsonDocument::Compact) +
                   QByteArray(150 * 1024, ' ');
        };
        QCOMPARE(server.request("POST", kAddProduct, large(QStringLiteral("Before")), token).status,
                 200);

        constexpr int kClients = 8;
        std::unique_lock writes(server.server().store().mutex());
        std::vector<HttpResult> results(kClients);
        std::atomic<int> answered{0};
        std::vector<std::thread> clients;
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i] {
                results[size_t(i)] = server.request(
                    "POST", kAddProduct, large(QStringLiteral("Parallel %1").arg(i)), token);
                ++answered;
            });
        }
        // All but the one holding the budget are answered while it waits.
        QVERIFY(QTest::qWaitFor([&] { return answered == kClients - 1; }, 60000));
        QVERIFY(server.server().bodyBytesHeld() > 150 * 1024);

        RawConnection declared(server.port());
        QVERIFY(declared.send(
            head("POST /erp/api/inventory.php?action=add",
                 {bearer(token), "Content-Type: application/json",
                  "Content-Length: " + QByteArray::number(large("Declared").size())}) +
            large("Declared")));
        const QByteArray refused = declared.readToEnd();
        QCOMPARE(statusOf(refused), 503);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        QVERIFY(QJsonDocument::fromJson(bodyOf(refused))
                    .object()
                    .value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("busy")));

        RawConnection chunked(server.port());
        const QByteArray chunk = large("Chunked");
        QVERIFY(chunked.send(
            head("POST /erp/api/inventory.php?action=add",
                 {bearer(token), "Content-Type: application/json", "Transfer-Encoding: chunked"}) +
            QByteArray::number(chunk.size(), 16) + "\r\n" + chunk + "\r\n0\r\n\r\n"));
        QCOMPARE(statusOf(chunked.readToEnd()), 503);

        writes.unlock();
        for (auto& t : clients) t.join();
        QStringList stored{QStringLiteral("Before")};
        int refusedCount = 0;
        for (int i = 0; i < kClients; ++i) {
            const HttpResult& r = results[size_t(i)];
            if (r.status == 200) {
                stored << QStringLiteral("Parallel %1").arg(i);
            } else {
                // The budget is full (503), or the user already sends as
                // many bodies as one may at once (429).
                QVERIFY2(r.status == 503 || r.status == 429, qPrintable(QString::number(r.status)));
                QCOMPARE(r.json.value(QStringLiteral("success")), QJsonValue(false));
                ++refusedCount;
            }
        }
        QCOMPARE(refusedCount, kClients - 1);
        QVERIFY(QTest::qWaitFor([&] { return server.server().bodyBytesHeld() == 0; }, 30000));

        QCOMPARE(server.request("POST", kAddProduct, large(QStringLiteral("After")), token).status,
                 200);
        stored << QStringLiteral("After");
        QStringList names;
        for (const QJsonValue& row :
             server.get(kProducts, token).json.value(QStringLiteral("data")).toArray())
            names << row.toObject().value(QStringLiteral("name")).toString();
        names.sort();
        stored.sort();
        QCOMPARE(names, stored);
    }

    // Failed sign-ins for one account make the next attempt wait, longer each
    // time; the wait is refused with 429 even for the right password, and
    // counts as an attempt too; a success clears the account's count.
    void failedSignInsSlowDownTheAccount() {
        TestServer server;
        // Only advanceClock moves time: the waits are counted in seconds, and
        // a loaded machine must not let the wall clock end one early.
        server.holdClock();
        server.registerAndLogin(QStringLiteral("Ravi"), QStringLiteral("ravi@example.in"),
                                QStringLiteral("secret1"), QString());
        const auto login = [&](const QString& email, const QString& password) {
            return server.post(kLogin, credentials(email, password));
        };
        const QString ravi = QStringLiteral("ravi@example.in");
        for (int i = 0; i < 6; ++i) QCOMPARE(login(ravi, QStringLiteral("wrong")).status, 401);
        const HttpResult waiting = login(ravi, QStringLiteral("secret1"));
        QCOMPARE(waiting.status, 429);
        QVERIFY(waiting.json.value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("try again in 2 seconds")));
        // The account is keyed as the address is stored: case and blanks do
        // not matter. The refused attempt doubled the wait.
        const HttpResult longer = login(QStringLiteral(" RAVI@example.in"), "secret1");
        QCOMPARE(longer.status, 429);
        QVERIFY(longer.json.value(QStringLiteral("message"))
                    .toString()
                    .contains(QLatin1String("try again in 4 seconds")));

        server.advanceClock(3);
        QCOMPARE(login(ravi, QStringLiteral("secret1")).status, 429);
        server.advanceClock(20);
        QCOMPARE(login(ravi, QStringLiteral("secret1")).status, 200);
        QCOMPARE(login(ravi, QStringLiteral("wrong")).status, 401);
        QCOMPARE(login(ravi, QStringLiteral("secret1")).status, 200);
        // Other accounts never waited.
        QCOMPARE(login(QStringLiteral("other@example.in"), QStringLiteral("x")).status, 401);
    }

    // Failures from one address across many accounts (guessing who has an
    // account) make that address wait too.
    void failedSignInsSlowDownTheAddress() {
        TestServer server;
        server.registerAndLogin(QStringLiteral("Meera"), QStringLiteral("meera@example.in"),
                                QStringLiteral("secret1"), QString());
        for (int i = 0; i < 21; ++i) {
            QCOMPARE(server
                         .post(kLogin, credentials(QStringLiteral("guess%1@example.in").arg(i),
                                                   QStringLiteral("secret1")))
                         .status,
                     401);
        }
        QCOMPARE(server.post(kLogin, credentials("meera@example.in", "secret1")).status, 429);
        // Without a trusted proxy a forwarded address is not believed: any
        // local process could name a fresh one for each guess.
        const TestServer::Headers forwarded{{"X-Forwarded-For", "203.0.113.7, 198.51.100.2"}};
        QCOMPARE(
            server.post(kLogin, credentials("meera@example.in", "secret1"), {}, forwarded).status,
            429);
        // Each refused attempt counted: 2, 4, then 8 seconds.
        server.advanceClock(9);
        QCOMPARE(server.post(kLogin, credentials("meera@example.in", "secret1")).status, 200);
    }

    // Behind the trusted proxy the address it adds to X-Forwarded-For (the
    // last one) is the client's: one client's failures make only that client
    // wait. Entries the client wrote itself before it do not count.
    void theTrustedProxyNamesTheClient() {
        TestServer server(
            [](srv::ServerConfig& c) { c.trustedProxy = QStringLiteral("127.0.0.1"); });
        server.registerAndLogin(QStringLiteral("Meera"), QStringLiteral("meera@example.in"),
                                QStringLiteral("secret1"), QString());
        const TestServer::Headers guesser{{"X-Forwarded-For", "198.51.100.2"}};
        for (int i = 0; i < 21; ++i) {
            const TestServer::Headers claimed{
                {"X-Forwarded-For", QStringLiteral("10.0.0.%1, 198.51.100.2").arg(i).toLatin1()}};
            QCOMPARE(server
                         .post(kLogin,
                               credentials(QStringLiteral("guess%1@example.in").arg(i),
                                           QStringLiteral("secret1")),
                               {}, i % 2 ? claimed : guesser)
                         .status,
                     401);
        }
        QCOMPARE(
            server.post(kLogin, credentials("meera@example.in", "secret1"), {}, guesser).status,
            429);
        const TestServer::Headers meera{{"X-Forwarded-For", "203.0.113.7"}};
        QCOMPARE(server.post(kLogin, credentials("meera@example.in", "secret1"), {}, meera).status,
                 200);

        // A proxy is named by its address, nothing else.
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, TestServer([](srv::ServerConfig& c) {
                                     c.trustedProxy = QStringLiteral("proxy.local");
                                 }));
    }

    // A flood of sign-ins (each one a slow password hash) takes only a few
    // workers: beyond the hashing slots and their queue it is refused with
    // 429, and other requests are answered meanwhile.
    void signInFloodDoesNotStarveOtherRequests() {
        // Unknown addresses are refused after as much hashing as a real
        // check, here made slow enough for the sign-ins to overlap.
        TestServer flooded([](srv::ServerConfig& c) {
            c.hashingSlots = 1;
            c.hashingQueue = 1;
            c.pbkdf2Iterations = 400000;
        });
        const QString floodedToken = flooded.registerAndLogin(
            QStringLiteral("Kiran"), QStringLiteral("kiran@example.in"), QStringLiteral("secret1"));

        constexpr int kFlood = 12;
        std::atomic<int> ready{0};
        std::mutex mutex;
        QList<int> statuses;
        std::vector<std::thread> flood;
        for (int i = 0; i < kFlood; ++i) {
            flood.emplace_back([&, i] {
                ++ready;
                while (ready < kFlood) std::this_thread::yield();
                const int status =
                    flooded
                        .post(kLogin, credentials(QStringLiteral("nobody%1@example.in").arg(i),
                                                  QStringLiteral("secret1")))
                        .status;
                std::lock_guard<std::mutex> lock(mutex);
                statuses << status;
            });
        }
        const HttpResult meanwhile = flooded.get(kCustomers, floodedToken);
        for (auto& t : flood) t.join();
        QCOMPARE(meanwhile.status, 200);
        QCOMPARE(statuses.count(401) + statuses.count(429), kFlood);
        QVERIFY2(statuses.count(429) > 0, "every sign-in was let in to hash at once");
    }

    // "\ud800" alone is not text: Qt's parser would store it as "?". Such a
    // body is refused; a proper pair and an escaped backslash are kept exactly.
    void surrogateEscapesMustPair_data() {
        QTest::addColumn<QByteArray>("name");  // the JSON text of the name
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("stored");
        QTest::newRow("lone high") << QByteArray(R"("Shop \ud800")") << 400 << QString();
        QTest::newRow("lone low") << QByteArray(R"("Shop \udc00")") << 400 << QString();
        QTest::newRow("high then letter") << QByteArray(R"("\ud83dA")") << 400 << QString();
        QTest::newRow("two highs") << QByteArray(R"("\ud83d\ud83d")") << 400 << QString();
        QTest::newRow("pair") << QByteArray(R"("Shop \ud83d\ude00")") << 200
                              << QStringLiteral("Shop ") + QString::fromUcs4(U"\U0001F600");
        QTest::newRow("escaped backslash")
            << QByteArray(R"("Shop \\ud800")") << 200 << QStringLiteral("Shop \\ud800");
    }
    void surrogateEscapesMustPair() {
        QFETCH(QByteArray, name);
        QFETCH(int, status);
        QFETCH(QString, stored);
        const QString token = m_server.registerAndLogin(
            QStringLiteral("Uma"), QStringLiteral("uma@example.in"), QStringLiteral("secret1"),
            QStringLiteral("Uma %1").arg(QTest::currentDataTag()));
        const HttpResult r = m_server.request("POST", kAddParty,
                                              R"({"type":"customer","name":)" + name + "}", token);
        QCOMPARE(r.status, status);
        const QJsonArray list = m_server.get(kCustomers, token).json.value("data").toArray();
        if (status != 200) {
            QVERIFY(list.isEmpty());
            return;
        }
        QCOMPARE(list.size(), 1);
        QCOMPARE(list.first().toObject().value("name").toString(), stored);
    }

    // A token stops working 30 days after its last use, not after its issue.
    void tokensExpireWhenUnused() {
        TestServer server;
        const QString token = server.registerAndLogin(
            QStringLiteral("Dev"), QStringLiteral("dev@example.in"), QStringLiteral("secret1"));
        constexpr qint64 kDay = 24 * 60 * 60;
        server.advanceClock(29 * kDay);
        QCOMPARE(server.get(kCustomers, token).status, 200);
        server.advanceClock(29 * kDay);
        QCOMPARE(server.get(kCustomers, token).status, 200);
        server.advanceClock(30 * kDay);
        const HttpResult expired = server.get(kCustomers, token);
        QCOMPARE(expired.status, 401);
        QCOMPARE(expired.json.value("message").toString(),
                 QStringLiteral("Unauthorized. Please sign in again."));
        QCOMPARE(server.post(kAddParty, {{"type", "customer"}, {"name", "X"}}, token).status, 401);
        QCOMPARE(server.post(kLogin, credentials("dev@example.in", "secret1")).status, 200);
    }

    // Only large replies are compressed (gzip, fast), whatever the client
    // offers; small ones go as they are.
    void onlyLargeRepliesAreCompressed() {
        const QString token =
            m_server.registerAndLogin(QStringLiteral("Zoya"), QStringLiteral("zoya@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Zoya Big Lists"));
        {
            SqliteDb db;
            db.open(m_server.dbPath());
            const qint64 business =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                          {QStringLiteral("Zoya Big Lists")})
                    .toLongLong();
            db.transaction([&] {
                for (int i = 0; i < 200; ++i) {
                    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, "
                                              "address) VALUES (?, 'customer', ?, ?)"),
                               {business, QStringLiteral("Customer %1").arg(i),
                                QString(600, QLatin1Char('a'))});
                }
            });
        }
        const QByteArray offer = "Accept-Encoding: zstd, br, gzip, deflate";
        const auto fetch = [&](const QString& path) {
            RawConnection c(m_server.port());
            c.send(head(("GET /erp/api" + path).toLatin1(),
                        {bearer(token), offer, "Connection: close"}));
            return c.readToEnd();
        };
        const QByteArray small = fetch(kCustomers + QStringLiteral("&limit=5"));
        QCOMPARE(statusOf(small), 200);
        QCOMPARE(headerOf(small, "Content-Encoding"), QByteArray());
        QVERIFY(QJsonDocument::fromJson(bodyOf(small)).isObject());

        const QByteArray large = fetch(kCustomers + QStringLiteral("&limit=200"));
        QCOMPARE(statusOf(large), 200);
        QCOMPARE(headerOf(large, "Content-Encoding"), QByteArray("gzip"));
        // Compressed as it is written, in chunks: never whole in memory.
        QCOMPARE(headerOf(large, "Transfer-Encoding"), QByteArray("chunked"));
        bool complete = false;
        const QByteArray packed = dechunked(bodyOf(large), &complete);
        QVERIFY(complete);
        z_stream zs{};
        inflateInit2(&zs, 15 + 16);
        QByteArray out(8 * 1024 * 1024, '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
        zs.avail_in = uInt(packed.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        QCOMPARE(inflate(&zs, Z_FINISH), Z_STREAM_END);
        out.resize(qsizetype(zs.total_out));
        inflateEnd(&zs);
        QVERIFY(out.size() > 64 * 1024);
        QCOMPARE(QJsonDocument::fromJson(out).object().value("data").toArray().size(), 200);
    }

    // A long reply is compressed beside its making: whatever the pieces'
    // sizes, what comes out inflates to the text in its order; a reader gone
    // away stops the work (and no thread is left waiting).
    void aLongReplyIsCompressedBesideItsMaking_data() {
        QTest::addColumn<int>("bytes");
        QTest::addColumn<int>("piece");
        QTest::newRow("short, one piece") << 1000 << 1000;
        QTest::newRow("one block exactly") << int(srv::GzipPipe::kBlockBytes) << 4096;
        QTest::newRow("many blocks, small pieces") << 3'000'000 << 777;
        QTest::newRow("pieces larger than a block") << 3'000'000 << 700'000;
    }
    void aLongReplyIsCompressedBesideItsMaking() {
        QFETCH(int, bytes);
        QFETCH(int, piece);
        QByteArray text;
        text.reserve(bytes);
        for (quint32 i = 0; text.size() < bytes; ++i)
            text += QByteArray::number(i * 2654435761u % 100003) + (i % 7 ? "," : "\n");
        text.truncate(bytes);
        QByteArray packed;
        {
            srv::GzipPipe pipe([&](std::string_view part) {
                packed.append(part.data(), qsizetype(part.size()));
                return true;
            });
            for (qsizetype at = 0; at < text.size(); at += piece)
                QVERIFY(pipe.write(std::string_view(
                    text.constData() + at, size_t(std::min<qsizetype>(piece, text.size() - at)))));
            QVERIFY(pipe.finish());
        }
        QCOMPARE(gunzipped(packed), text);
    }
    void aReaderGoneStopsTheCompression() {
        const std::string text(100'000, 'x');
        int handed = 0;
        srv::GzipPipe pipe([&](std::string_view) { return ++handed < 2; });
        bool ok = true;
        for (int i = 0; ok && i < 1000; ++i) ok = pipe.write(text);
        QVERIFY(!ok || !pipe.finish());
        QCOMPARE(handed, 2);
    }

    // A backup is sent as it is read, in chunks, gzipped when the client
    // accepts gzip, and from one snapshot: a customer saved while it is on
    // its way (larger than what the sockets buffer) is not in it, and the
    // next backup has it.
    void aBackupStreamsFromOneSnapshot() {
        const QString token =
            m_server.registerAndLogin(QStringLiteral("Asha"), QStringLiteral("asha@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Asha Wholesale"));
        constexpr int kRows = 20000;
        {
            SqliteDb db;
            db.open(m_server.dbPath());
            const qint64 business =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                          {QStringLiteral("Asha Wholesale")})
                    .toLongLong();
            db.transaction([&] {
                for (int i = 0; i < kRows; ++i) {
                    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, "
                                              "address) VALUES (?, 'customer', ?, ?)"),
                               {business, QStringLiteral("Customer %1").arg(i),
                                QString(800, QLatin1Char('a'))});
                }
            });
        }
        const QByteArray request =
            head("GET /erp/api/settings.php?action=backup", {bearer(token), "Connection: close"});
        const auto partiesOf = [](const QByteArray& json) {
            const QJsonObject reply = QJsonDocument::fromJson(json).object();
            if (reply.value(QStringLiteral("success")) != QJsonValue(true) ||
                reply.value(QStringLiteral("message")) !=
                    QJsonValue(QStringLiteral("Backup ready")))
                return QStringList{QStringLiteral("<not a backup reply>")};
            QStringList names;
            const QJsonArray rows = reply.value(QStringLiteral("backup"))
                                        .toObject()
                                        .value(QStringLiteral("tables"))
                                        .toObject()
                                        .value(QStringLiteral("parties"))
                                        .toArray();
            for (const QJsonValue& row : rows)
                names << row.toObject().value(QStringLiteral("name")).toString();
            return names;
        };

        RawConnection c(m_server.port());
        QVERIFY(c.send(request));
        QByteArray reply;
        while (!reply.contains("\r\n\r\n")) {
            const QByteArray more = c.readSome(65536);
            QVERIFY(!more.isEmpty());
            reply += more;
        }
        QCOMPARE(statusOf(reply), 200);
        QCOMPARE(headerOf(reply, "Transfer-Encoding"), QByteArray("chunked"));
        QCOMPARE(headerOf(reply, "Content-Length"), QByteArray());
        QCOMPARE(m_server.post(kAddParty, {{"type", "customer"}, {"name", "Late Customer"}}, token)
                     .status,
                 200);
        reply += c.readToEnd();
        bool complete = false;
        const QStringList first = partiesOf(dechunked(bodyOf(reply), &complete));
        QVERIFY(complete);
        QCOMPARE(first.size(), kRows);
        QVERIFY(!first.contains(QStringLiteral("Late Customer")));

        RawConnection z(m_server.port());
        QVERIFY(z.send(head("GET /erp/api/settings.php?action=backup",
                            {bearer(token), "Accept-Encoding: gzip", "Connection: close"})));
        const QByteArray packed = z.readToEnd();
        QCOMPARE(statusOf(packed), 200);
        QCOMPARE(headerOf(packed, "Content-Encoding"), QByteArray("gzip"));
        const QByteArray body = dechunked(bodyOf(packed), &complete);
        QVERIFY(complete);
        QVERIFY(body.size() < reply.size() / 10);
        const QStringList second = partiesOf(gunzipped(body));
        QCOMPARE(second.size(), kRows + 1);
        QVERIFY(second.contains(QStringLiteral("Late Customer")));
    }

    // A streamed reply reads from a snapshot taken before its head goes
    // out: a party saved once the head has arrived, while the body is held
    // back from being made, is not in it, and the next reply has it.
    // (Once, the snapshot began at the body's first read, after the head.)
    void aWriteAfterTheHeadIsNeverInTheReply_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QStringList>("rowsAt");  // the keys down to the array of parties
        QTest::newRow("backup") << QStringLiteral("/settings.php?action=backup")
                                << QStringList{QStringLiteral("backup"), QStringLiteral("tables"),
                                               QStringLiteral("parties")};
        QTest::newRow("outstanding, every party")
            << QStringLiteral("/accounting.php?action=outstanding&type=customer")
            << QStringList{QStringLiteral("data")};
    }
    void aWriteAfterTheHeadIsNeverInTheReply() {
        QFETCH(QString, path);
        QFETCH(QStringList, rowsAt);
        std::mutex mutex;
        std::condition_variable changed;
        bool holding = false;  // the next reply's body waits until let go
        bool held = false;
        TestServer server([&](srv::ServerConfig& c) {
            c.afterStreamedHead = [&] {
                std::unique_lock<std::mutex> lock(mutex);
                if (!holding)
                    return;
                held = true;
                changed.notify_all();
                changed.wait(lock, [&] { return !holding; });
            };
        });
        const auto letGo = [&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                holding = false;
            }
            changed.notify_all();
        };
        const auto release = qScopeGuard(letGo);
        const QString token =
            server.registerAndLogin(QStringLiteral("Hema"), QStringLiteral("hema@example.in"),
                                    QStringLiteral("secret1"), QStringLiteral("Hema Stores"));
        // Owing something, so each is in the outstanding report too; more
        // than a reply makes before its head.
        constexpr int kRows = 4000;
        {
            SqliteDb db;
            db.open(server.dbPath());
            const qint64 business =
                db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                          {QStringLiteral("Hema Stores")})
                    .toLongLong();
            db.transaction([&] {
                for (int i = 0; i < kRows; ++i)
                    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, "
                                              "address, opening_balance_paise, balance_paise) "
                                              "VALUES (?, 'customer', ?, ?, 10000, 10000)"),
                               {business, QStringLiteral("Customer %1").arg(i),
                                QString(800, QLatin1Char('a'))});
            });
        }
        const auto namesIn = [&](const QByteArray& json) {
            QJsonValue at = QJsonDocument::fromJson(json).object();
            for (const QString& key : rowsAt) at = at.toObject().value(key);
            QStringList names;
            for (const QJsonValue& row : at.toArray())
                names << row.toObject().value(QStringLiteral("name")).toString();
            return names;
        };
        const QByteArray request =
            head(("GET /erp/api" + path).toLatin1(), {bearer(token), "Connection: close"});

        {
            std::lock_guard<std::mutex> lock(mutex);
            holding = true;
        }
        RawConnection c(server.port());
        QVERIFY(c.send(request));
        QByteArray reply;
        while (!reply.contains("\r\n\r\n")) {
            const QByteArray more = c.readSome(65536);
            QVERIFY(!more.isEmpty());
            reply += more;
        }
        QCOMPARE(statusOf(reply), 200);
        {
            std::unique_lock<std::mutex> lock(mutex);
            QVERIFY(changed.wait_for(lock, std::chrono::seconds(60), [&] { return held; }));
        }
        QVERIFY(server.addParty(token, QStringLiteral("customer"), QStringLiteral("Late Customer"),
                                500) > 0);
        letGo();
        reply += c.readToEnd();
        bool complete = false;
        const QStringList first = namesIn(dechunked(bodyOf(reply), &complete));
        QVERIFY(complete);
        QCOMPARE(first.size(), kRows);
        QVERIFY(!first.contains(QStringLiteral("Late Customer")));

        const QStringList next = namesIn(server.get(path, token).body);
        QCOMPARE(next.size(), kRows + 1);
        QVERIFY(next.contains(QStringLiteral("Late Customer")));
    }

    // Long replies are made as they are read, and their text is the very
    // text a reply holding all their rows would be: the JSON writer's own
    // compact form, keys in its order, numbers as it writes them. Short
    // ones too.
    void longRepliesAreTheirObjectsText_data() {
        QTest::addColumn<QString>("path");  // %1: the invoice's id
        QTest::addColumn<QString>("rowsKey");
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("chunked");  // written as it was read
        QTest::newRow("outstanding, every party")
            << QStringLiteral("/accounting.php?action=outstanding&type=customer")
            << QStringLiteral("data") << 3001 << true;  // the buyer owes too
        QTest::newRow("outstanding, a page")
            << QStringLiteral("/accounting.php?action=outstanding&type=customer&page=3&limit=7")
            << QStringLiteral("data") << 7 << false;
        QTest::newRow("party list, a page read backwards")
            << QStringLiteral("/parties.php?action=list&type=customer&page=429&limit=7")
            << QStringLiteral("data") << 5 << false;
        QTest::newRow("invoice of many lines")
            << QStringLiteral("/sales.php?action=invoice_detail&id=%1") << QStringLiteral("items")
            << 2500 << true;
    }
    void longRepliesAreTheirObjectsText() {
        QFETCH(QString, path);
        QFETCH(QString, rowsKey);
        QFETCH(int, rows);
        QFETCH(bool, chunked);
        static const QString token = [&] {
            const QString owner = m_server.registerAndLogin(
                QStringLiteral("Ira"), QStringLiteral("ira-rows@example.in"),
                QStringLiteral("secret1"), QStringLiteral("Ira Rows"));
            SqliteDb db;
            db.open(m_server.dbPath());
            const qint64 business = db.scalar(QStringLiteral("SELECT id FROM businesses WHERE "
                                                             "name = 'Ira Rows'"))
                                        .toLongLong();
            // Owing amounts that take every form of a number of rupees.
            db.transaction([&] {
                for (int i = 0; i < 3000; ++i)
                    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, "
                                              "phone, balance_paise) VALUES (?, 'customer', ?, "
                                              "?, ?)"),
                               {business, QStringLiteral("Customer \"%1\" \u00e9").arg(i),
                                QString::number(9800000000LL + i), 1 + i * 37});
            });
            return owner;
        }();
        static const qint64 invoice = [&] {
            const qint64 customer =
                m_server.addParty(token, QStringLiteral("customer"), QStringLiteral("Buyer"));
            const qint64 product = m_server.addProduct(token, QStringLiteral("Bolt"), 12, 100000);
            QJsonArray items;
            for (int i = 0; i < 2500; ++i)
                items.append(
                    QJsonObject{{"product_id", product},
                                {"quantity", QString::number(1 + i % 7)},
                                {"price", QStringLiteral("%1.%2").arg(10 + i).arg(i % 100)},
                                {"gst_rate", "18"}});
            return m_server
                .post(QStringLiteral("/sales.php?action=create_invoice"),
                      {{"customer_id", customer}, {"payment_mode", "Credit"}, {"items", items}},
                      token)
                .json.value(QStringLiteral("invoice"))
                .toObject()
                .value(QStringLiteral("id"))
                .toInteger();
        }();
        QVERIFY(invoice > 0);
        RawConnection c(m_server.port());
        QVERIFY(c.send(head(("GET /erp/api" + path.arg(invoice)).toLatin1(),
                            {bearer(token), "Connection: close"})));
        const QByteArray reply = c.readToEnd();
        QCOMPARE(statusOf(reply), 200);
        QCOMPARE(headerOf(reply, "Transfer-Encoding") == "chunked", chunked);
        bool complete = true;
        const QByteArray text = chunked ? dechunked(bodyOf(reply), &complete) : bodyOf(reply);
        QVERIFY(complete);
        const QJsonObject json = QJsonDocument::fromJson(text).object();
        QCOMPARE(json.value(rowsKey).toArray().size(), rows);
        QCOMPARE(text, QJsonDocument(json).toJson(QJsonDocument::Compact));
    }

    // One business's reads, or one account's over its businesses, hold at
    // most half the read connections: with that half held and more of its
    // reads waiting, another business's read is answered at once. (Before,
    // the waiting reads took every connection and the other waited.)
    void readsOfOneShareLeaveTheOthersRoom_data() {
        QTest::addColumn<bool>("sameAccount");  // the waiting reads: another of its businesses
        QTest::newRow("one business") << false;
        QTest::newRow("one account's two businesses") << true;
    }
    void readsOfOneShareLeaveTheOthersRoom() {
        QFETCH(bool, sameAccount);
        const QString tag = QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-');
        const QString email = QStringLiteral("busy-%1@example.in").arg(tag);
        const QString busy =
            m_server.registerAndLogin(QStringLiteral("Busy"), email, QStringLiteral("secret1"),
                                      QStringLiteral("Busy %1").arg(tag));
        const QString second =
            sameAccount ? m_server.registerAndLogin(QStringLiteral("Busy"), email,
                                                    QStringLiteral("secret1"),
                                                    QStringLiteral("Busy Too %1").arg(tag))
                        : busy;
        const QString calm = m_server.registerAndLogin(
            QStringLiteral("Calm"), QStringLiteral("calm-%1@example.in").arg(tag),
            QStringLiteral("secret1"), QStringLiteral("Calm %1").arg(tag));
        SqliteDb db;
        db.open(m_server.dbPath());
        // The business's owner is its account.
        const srv::ReadShare share{
            db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = ?"),
                      {QStringLiteral("Busy %1").arg(tag)})
                .toLongLong(),
            db.scalar(QStringLiteral("SELECT id FROM users WHERE email = ?"), {email})
                .toLongLong()};
        srv::ServerStore& store = m_server.server().store();
        std::vector<std::unique_ptr<srv::ServerStore::Snapshot>> held;
        for (int i = 0; i < srv::ServerStore::kReadersPerBusiness; ++i)
            held.push_back(store.snapshot(share));

        constexpr int kWaiting =
            srv::ServerStore::kMaxReaders - srv::ServerStore::kReadersPerBusiness;
        std::atomic<int> answered{0};
        std::vector<std::thread> waiting;
        const auto release = qScopeGuard([&] {
            held.clear();
            for (auto& t : waiting) t.join();
        });
        for (int i = 0; i < kWaiting; ++i)
            waiting.emplace_back([&] {
                if (m_server.get(kCustomers, second).status == 200)
                    ++answered;
            });
        QVERIFY(QTest::qWaitFor([&] { return store.readsWaiting() == kWaiting; }, 60000));
        QCOMPARE(m_server.get(kCustomers, calm).status, 200);
        QCOMPARE(answered.load(), 0);
        held.clear();
        for (auto& t : waiting) t.join();
        waiting.clear();
        QCOMPARE(answered.load(), kWaiting);
    }

    // Token checks have connections of their own: with every read
    // connection held by reads that do not end, a write is checked and
    // answered, and a token signed out by a password change, or by its own
    // sign-out, is refused at once.
    void tokenChecksNeverWaitBehindReads() {
        const QString first =
            m_server.registerAndLogin(QStringLiteral("Dev"), QStringLiteral("dev@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Dev Traders"));
        const QString second =
            m_server.post(kLogin, credentials(QStringLiteral("dev@example.in"), "secret1"))
                .json.value(QStringLiteral("token"))
                .toString();
        QVERIFY(!second.isEmpty());
        std::mutex mutex;
        std::condition_variable letGo;
        bool released = false;
        std::atomic<int> holding{0};
        std::vector<std::thread> reads;
        const auto release = qScopeGuard([&] {
            {
                std::lock_guard<std::mutex> lock(mutex);
                released = true;
            }
            letGo.notify_all();
            for (auto& t : reads) t.join();
        });
        for (int i = 0; i < srv::ServerStore::kMaxReaders; ++i) {
            reads.emplace_back([&] {
                m_server.server().store().reading([&](SqliteDb&) {
                    ++holding;
                    std::unique_lock<std::mutex> lock(mutex);
                    letGo.wait(lock, [&] { return released; });
                });
            });
        }
        QVERIFY(QTest::qWaitFor([&] { return holding == srv::ServerStore::kMaxReaders; }, 30000));

        const auto addParty = [&](const QString& token, const QString& name) {
            return m_server.post(kAddParty, {{"type", "customer"}, {"name", name}}, token).status;
        };
        QCOMPARE(addParty(first, QStringLiteral("Checked Aside")), 200);
        QCOMPARE(m_server
                     .post(QStringLiteral("/settings.php?action=change_password"),
                           {{"current_password", "secret1"}, {"new_password", "secret2"}}, second)
                     .status,
                 200);
        QCOMPARE(addParty(first, QStringLiteral("Old Session")), 401);
        QCOMPARE(m_server.post(QStringLiteral("/auth.php?action=logout"), {}, second).status, 200);
        QCOMPARE(addParty(second, QStringLiteral("Signed Out")), 401);
    }

    // Reads run on connections of their own: one is answered while a write
    // holds the write lock. A write is seen by the next read.
    void readsRunBesideAWrite() {
        const QString token =
            m_server.registerAndLogin(QStringLiteral("Nia"), QStringLiteral("nia@example.in"),
                                      QStringLiteral("secret1"), QStringLiteral("Nia Traders"));
        QCOMPARE(m_server.post(kAddParty, {{"type", "customer"}, {"name", "First"}}, token).status,
                 200);
        HttpResult duringWrite;
        {
            std::lock_guard writing(m_server.server().store().mutex());
            duringWrite = m_server.get(kCustomers, token);
        }
        QCOMPARE(duringWrite.status, 200);
        QCOMPARE(duringWrite.json.value("total").toInteger(), 1);

        for (int i = 0; i < 5; ++i) {
            QCOMPARE(
                m_server
                    .post(kAddParty,
                          {{"type", "customer"}, {"name", QStringLiteral("Next %1").arg(i)}}, token)
                    .status,
                200);
            QCOMPARE(m_server.get(kCustomers, token).json.value("total").toInteger(), i + 2);
        }

        SqliteDb db;
        db.open(m_server.dbPath());
        QCOMPARE(db.scalar(QStringLiteral("PRAGMA journal_mode")).toString(),
                 QStringLiteral("wal"));
    }

private:
    TestServer m_server;
};

QTEST_GUILESS_MAIN(TransportTest)

}  // namespace test_transport

#include "test_transport.moc"
