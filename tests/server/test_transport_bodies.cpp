// How veltrona-server reads request bodies and turns clients away, through
// real sockets: a body that stops coming is cut off with 408; bodies wait
// for a place to be read, so those that trickle in never take every worker
// nor every place of other addresses; a body that waits too long for a place
// is answered 503; actions open to anyone take only small bodies, and each
// action no more than it takes, read in places of their own; one user may
// send only a few bodies at once; every
// refusal to come back later says when; the listening socket queues a burst
// of new connections.

#include "app/dispatcher.h"
#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "support/raw_connection.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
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

namespace test_transport_bodies {

namespace {

const QString kCustomers = QStringLiteral("/parties.php?action=list&type=customer");

// A party body whose first `lead` bytes are "{" and blanks, so it can be sent
// a byte at a time and still be the same party when it ends.
QByteArray partyBody(const QString& name, qsizetype lead = 200) {
    return "{" + QByteArray(lead - 1, ' ') +
           QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("customer")},
                                     {QStringLiteral("name"), name}})
               .toJson(QJsonDocument::Compact)
               .mid(1);
}

QByteArray writeHead(const char* target, const QString& token, qsizetype length) {
    return head(QByteArray("POST /erp/api/") + target,
                {bearer(token), "Content-Type: application/json",
                 "Content-Length: " + QByteArray::number(length)});
}

QByteArray addPartyHead(const QString& token, qsizetype length) {
    return writeHead("parties.php?action=add", token, length);
}

// A product's add, whose body may be large, padded like partyBody.
QByteArray productBody(const QString& name, qsizetype lead) {
    return "{" + QByteArray(lead - 1, ' ') +
           QJsonDocument(QJsonObject{{QStringLiteral("name"), name}})
               .toJson(QJsonDocument::Compact)
               .mid(1);
}

QByteArray addProductHead(const QString& token, qsizetype length) {
    return writeHead("inventory.php?action=add", token, length);
}

// A client sending a party body a byte every `every` until told to finish
// it (or the server closes the connection); then it reads the reply.
class Trickler {
public:
    Trickler(int port, const char* from, const QString& token, const QString& name,
             std::chrono::milliseconds every)
        : m_connection(port, from), m_body(partyBody(name, 2000)) {
        m_connection.send(addPartyHead(token, m_body.size()));
        m_thread = std::thread([this, every] {
            qsizetype sent = 0;
            while (!m_finish && sent < m_body.size() - 1) {
                if (!m_connection.send(m_body.mid(sent, 1)))
                    return;
                ++sent;
                std::this_thread::sleep_for(every);
            }
            if (m_finish)
                m_connection.send(m_body.mid(sent));
        });
    }
    ~Trickler() { finish(); }

    bool isOpen() const { return m_connection.isOpen(); }
    // Sends the rest of the body at once.
    void finish() {
        m_finish = true;
        if (m_thread.joinable())
            m_thread.join();
    }
    QByteArray reply() { return m_connection.readToEnd(); }

private:
    RawConnection m_connection;
    QByteArray m_body;
    std::atomic<bool> m_finish{false};
    std::thread m_thread;
};

QStringList customers(const TestServer& server, const QString& token) {
    QStringList names;
    for (const QJsonValue& row : server.get(kCustomers, token).json.value("data").toArray())
        names << row.toObject().value(QStringLiteral("name")).toString();
    names.sort();
    return names;
}

}  // namespace

class TransportBodiesTest : public QObject {
    Q_OBJECT
private slots:
    // After its first second a body must come at 1,000 bytes a second; one
    // that trickles is answered 408 long before its deadline, and nothing of
    // it is stored.
    void aBodyThatStopsComingIsCutOff() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyGraceSeconds = 1;
            c.minBodyBytesPerSecond = 1000;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Uma"), QStringLiteral("uma@example.in"), QStringLiteral("secret1"));
        Trickler slow(server.port(), nullptr, token, QStringLiteral("Slow"),
                      std::chrono::milliseconds(100));
        const QByteArray reply = slow.reply();
        QCOMPARE(statusOf(reply), 408);
        QCOMPARE(QJsonDocument::fromJson(bodyOf(reply)).object().value("success"),
                 QJsonValue(false));
        QCOMPARE(customers(server, token), QStringList());
    }

    // Two places to read bodies, one per address, two workers. Two bodies
    // trickling from one address: one is read on a worker, the other waits
    // for a place without one, so a read is still answered; a body from
    // another address takes the second place. Finished, both trickled bodies
    // are stored.
    void bodiesWaitForAPlaceWithoutAWorker() {
        TestServer server([](srv::ServerConfig& c) {
            c.workerThreads = 2;
            c.maxBodyReaders = 2;
            c.maxBodyReadersPerAddress = 1;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestHeadSeconds = 600;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Om"), QStringLiteral("om@example.in"), QStringLiteral("secret1"));
        {
            RawConnection probe(server.port(), "127.0.0.2");
            if (!probe.isOpen())
                QSKIP("this machine has no second loopback address");
        }
        Trickler first(server.port(), nullptr, token, QStringLiteral("First"),
                       std::chrono::milliseconds(200));
        // The first body is being read once its declared length is held.
        QVERIFY(QTest::qWaitFor([&] { return server.server().bodyBytesHeld() > 0; }, 30000));
        Trickler second(server.port(), nullptr, token, QStringLiteral("Second"),
                        std::chrono::milliseconds(200));
        QTest::qWait(500);

        QCOMPARE(server.get(kCustomers, token).status, 200);
        RawConnection other(server.port(), "127.0.0.2");
        const QByteArray body = partyBody(QStringLiteral("Other"));
        QVERIFY(other.send(addPartyHead(token, body.size()) + body));
        QCOMPARE(statusOf(other.readReply()), 200);

        first.finish();
        second.finish();
        QCOMPARE(statusOf(first.reply()), 200);
        QCOMPARE(statusOf(second.reply()), 200);
        QCOMPARE(customers(server, token),
                 (QStringList{QStringLiteral("First"), QStringLiteral("Other"),
                              QStringLiteral("Second")}));
    }

    // A place is held until the request is answered, so requests that wait
    // for room to parse their bodies hold no more workers than there are
    // places: with the write lock held, one body waits for it and holds the
    // parse budget, the next waits for the budget, two more wait for a place,
    // and a read still finds a worker. Let go, all four are stored.
    void requestsWaitingForRoomHoldOnlyTheirPlaces() {
        TestServer server([](srv::ServerConfig& c) {
            c.workerThreads = 3;
            c.maxBodyReaders = 2;
            c.parseBudgetBytes = 256 * 1024;
            c.parseWaitMilliseconds = 120000;
            c.requestHeadSeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Jai"), QStringLiteral("jai@example.in"), QStringLiteral("secret1"));
        std::vector<std::unique_ptr<RawConnection>> writes;
        {
            std::unique_lock held(server.server().store().mutex());
            for (int i = 0; i < 4; ++i) {
                const QByteArray body = productBody(QStringLiteral("Large %1").arg(i), 150 * 1024);
                writes.push_back(std::make_unique<RawConnection>(server.port()));
                writes.back()->send(addProductHead(token, body.size()) + body);
                if (i == 0)
                    QVERIFY(QTest::qWaitFor(
                        [&] { return server.server().bodyBytesHeld() >= 150 * 1024; }, 30000));
            }
            QTest::qWait(500);
            QCOMPARE(server.get(kCustomers, token).status, 200);
        }
        for (auto& w : writes) QCOMPARE(statusOf(w->readReply()), 200);
        QCOMPARE(server.get(QStringLiteral("/inventory.php?action=products"), token)
                     .json.value("data")
                     .toArray()
                     .size(),
                 4);
    }

    // The places bodies are read in cannot be hoarded: a body declared far
    // beyond what its action takes (a party's add is a form) is refused
    // before it is sent; one user may be sending only so many bodies at
    // once, from any address; and sign-in has places of its own, so it
    // never waits behind signed-in writes that hold all the others.
    void bodiesAreHeldToWhatTheirActionTakes() {
        TestServer server([](srv::ServerConfig& c) {
            c.maxBodyReaders = srv::Dispatcher::kBodiesPerUser + 1;
            c.maxBodyReadersPerAddress = 0;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestHeadSeconds = 1;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Hoard"), QStringLiteral("hoard@example.in"), QStringLiteral("secret1"));
        const QString other = server.registerAndLogin(
            QStringLiteral("Fair"), QStringLiteral("fair@example.in"), QStringLiteral("secret1"));

        RawConnection tooLarge(server.port());
        QVERIFY(tooLarge.send(addPartyHead(token, 250000)));
        QCOMPARE(statusOf(tooLarge.readToEnd()), 413);

        std::vector<std::unique_ptr<Trickler>> held;
        for (int i = 0; i < srv::Dispatcher::kBodiesPerUser; ++i) {
            held.push_back(std::make_unique<Trickler>(server.port(), nullptr, token,
                                                      QStringLiteral("Held %1").arg(i),
                                                      std::chrono::milliseconds(200)));
            const int reading = i + 1;
            QVERIFY(QTest::qWaitFor(
                [&] { return server.server().bodyBytesHeld() >= reading * 2000; }, 30000));
        }
        RawConnection oneMore(server.port());
        const QByteArray body = partyBody(QStringLiteral("One More"));
        QVERIFY(oneMore.send(addPartyHead(token, body.size()) + body));
        const QByteArray refused = oneMore.readToEnd();
        QCOMPARE(statusOf(refused), 429);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));

        // Another user takes the last place; then every place is held, and
        // a sign-in is still answered at once.
        Trickler fair(server.port(), nullptr, other, QStringLiteral("Fair"),
                      std::chrono::milliseconds(200));
        QVERIFY(QTest::qWaitFor(
            [&] {
                return server.server().bodyBytesHeld() >=
                       (srv::Dispatcher::kBodiesPerUser + 1) * 2000;
            },
            30000));
        const HttpResult signIn =
            server.post(QStringLiteral("/auth.php?action=login"),
                        {{"email", "fair@example.in"}, {"password", "secret1"}});
        QCOMPARE(signIn.status, 200);

        fair.finish();
        QCOMPARE(statusOf(fair.reply()), 200);
        for (auto& t : held) {
            t->finish();
            QCOMPARE(statusOf(t->reply()), 200);
        }
        QCOMPARE(customers(server, token).size(), srv::Dispatcher::kBodiesPerUser);
        QCOMPARE(customers(server, other), QStringList{QStringLiteral("Fair")});
    }

    // With the only place taken, a body that waits longer than a head may
    // take is answered 503 with Retry-After, and not stored.
    void aBodyWaitingTooLongForAPlaceIsTurnedAway() {
        TestServer server([](srv::ServerConfig& c) {
            c.maxBodyReaders = 1;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestHeadSeconds = 1;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Ila"), QStringLiteral("ila@example.in"), QStringLiteral("secret1"));
        Trickler holder(server.port(), nullptr, token, QStringLiteral("Holder"),
                        std::chrono::milliseconds(200));
        QVERIFY(QTest::qWaitFor([&] { return server.server().bodyBytesHeld() > 0; }, 30000));
        RawConnection waiting(server.port());
        const QByteArray body = partyBody(QStringLiteral("Waiting"));
        QVERIFY(waiting.send(addPartyHead(token, body.size()) + body));
        const QByteArray refused = waiting.readToEnd();
        QCOMPARE(statusOf(refused), 503);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        holder.finish();
        QCOMPARE(statusOf(holder.reply()), 200);
        QCOMPARE(customers(server, token), QStringList{QStringLiteral("Holder")});
    }

    // Sign-in, registration and resets carry a few short texts: a larger
    // declared body is refused unread, while the same size is fine for a
    // signed-in write.
    void actionsOpenToAnyoneTakeSmallBodies() {
        TestServer server;
        const QString token = server.registerAndLogin(
            QStringLiteral("Eka"), QStringLiteral("eka@example.in"), QStringLiteral("secret1"));
        RawConnection login(server.port());
        QVERIFY(login.send(head("POST /erp/api/auth.php?action=login",
                                {"Content-Type: application/json", "Content-Length: 20000"})));
        QCOMPARE(statusOf(login.readToEnd()), 413);

        const QByteArray body = partyBody(QStringLiteral("Padded"), 20000);
        RawConnection write(server.port());
        QVERIFY(write.send(addPartyHead(token, body.size()) + body));
        QCOMPARE(statusOf(write.readReply()), 200);
    }

    // Refusals to come back later say when: the sign-in throttle its wait,
    // the limit on reset codes the time until the oldest request leaves its
    // hour.
    void refusalsSayWhenToComeBack() {
        TestServer server;
        server.holdClock();
        server.registerAndLogin(QStringLiteral("Ria"), QStringLiteral("ria@example.in"),
                                QStringLiteral("secret1"), QString());
        const auto rawPost = [&](const char* path, const QJsonObject& json) {
            const QByteArray body = QJsonDocument(json).toJson(QJsonDocument::Compact);
            RawConnection c(server.port());
            c.send(head(QByteArray("POST /erp/api/") + path,
                        {"Content-Type: application/json", "Connection: close",
                         "Content-Length: " + QByteArray::number(body.size())}) +
                   body);
            return c.readToEnd();
        };
        const QJsonObject wrong{{QStringLiteral("email"), QStringLiteral("ria@example.in")},
                                {QStringLiteral("password"), QStringLiteral("wrong")}};
        for (int i = 0; i < 6; ++i)
            QCOMPARE(statusOf(rawPost("auth.php?action=login", wrong)), 401);
        const QByteArray throttled = rawPost("auth.php?action=login", wrong);
        QCOMPARE(statusOf(throttled), 429);
        QCOMPARE(headerOf(throttled, "Retry-After"), QByteArray("2"));

        const QJsonObject reset{{QStringLiteral("email"), QStringLiteral("ria@example.in")}};
        for (int i = 0; i < 5; ++i)
            QCOMPARE(statusOf(rawPost("auth.php?action=forgot_password", reset)), 200);
        server.advanceClock(600);
        const QByteArray tooMany = rawPost("auth.php?action=forgot_password", reset);
        QCOMPARE(statusOf(tooMany), 429);
        QCOMPARE(headerOf(tooMany, "Retry-After"), QByteArray("3000"));
    }

    // The listening socket queues 1,024 connections, as the system shows it.
    void theListenBacklogIsWide() {
        TestServer server;
        QProcess ss;
        ss.start(QStringLiteral("ss"),
                 {QStringLiteral("-ltnH"), QStringLiteral("sport = :%1").arg(server.port())});
        if (!ss.waitForStarted(30000))
            QSKIP("ss (iproute2) is not installed");
        QVERIFY(ss.waitForFinished(30000));
        const QStringList columns =
            QString::fromLatin1(ss.readAllStandardOutput()).simplified().split(QLatin1Char(' '));
        QVERIFY2(columns.size() >= 3, qPrintable(columns.join(QLatin1Char(' '))));
        QCOMPARE(columns.at(0), QStringLiteral("LISTEN"));
        QCOMPARE(columns.at(2), QStringLiteral("1024"));
    }
};

QTEST_GUILESS_MAIN(TransportBodiesTest)

}  // namespace test_transport_bodies

#include "test_transport_bodies.moc"
