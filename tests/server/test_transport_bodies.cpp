// How veltrona-server reads request bodies and turns clients away, through
// real sockets: a body that stops coming is cut off with 408; bodies are
// read whole before their requests take a worker or a place, so those that
// trickle in (or are cut off and sent again) hold neither, for sign-in as
// for signed-in writes; whole requests wait for a place, and one that waits
// too long is answered 503; actions open to anyone take only small bodies,
// and each action no more than it takes; one user may send only a few
// bodies at once, one address only so many bytes, and all of them only so
// many; however a body is framed it is read to its end and no further;
// every refusal to come back later says when; the listening socket queues a
// burst of new connections.

#include "app/dispatcher.h"
#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "http/connection.h"
#include "http/request_framing.h"
#include "support/raw_connection.h"
#include "support/test_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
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

// An owner's token in their first business, and the row's other token of
// the same account: the owner's in a second business, or a manager's the
// owner added to the first.
struct Account {
    QString owner;
    QString third;
    bool otherBusiness = false;
};

void accountRows() {
    QTest::addColumn<QString>("third");
    QTest::newRow("another business of the account") << QStringLiteral("business");
    QTest::newRow("a user the owner added") << QStringLiteral("user");
}

Account account(TestServer& server, const QString& third) {
    const QString email = QStringLiteral("busy@example.in");
    Account a;
    a.owner = server.registerAndLogin(QStringLiteral("Busy"), email, QStringLiteral("secret1"),
                                      QStringLiteral("Busy Shop"));
    if (third == QLatin1String("business")) {
        a.third = server.registerAndLogin(QStringLiteral("Busy"), email, QStringLiteral("secret1"),
                                          QStringLiteral("Busy Branch"));
        a.otherBusiness = true;
        return a;
    }
    const QJsonObject invite{{QStringLiteral("name"), QStringLiteral("Mira")},
                             {QStringLiteral("email"), QStringLiteral("mira@example.in")},
                             {QStringLiteral("password"), QStringLiteral("secret1")},
                             {QStringLiteral("role"), QStringLiteral("manager")}};
    if (server.post(QStringLiteral("/settings.php?action=invite_user"), invite, a.owner).status !=
        200)
        throw std::runtime_error("the manager was not added");
    a.third = server.registerAndLogin(QStringLiteral("Mira"), QStringLiteral("mira@example.in"),
                                      QStringLiteral("secret1"), QString());
    return a;
}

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

    // One place for signed-in writes and one for sign-ins, one worker
    // more than that. Slow bodies of the kind the row names, from two other
    // addresses, more of them than there are places and workers, cut off
    // and sent again and again: another client's request of that kind is
    // answered while they trickle, and so is a read.
    void slowBodiesHoldNoPlace_data() {
        QTest::addColumn<bool>("signIn");
        QTest::newRow("signed-in writes") << false;
        QTest::newRow("sign-ins") << true;
    }
    void slowBodiesHoldNoPlace() {
        QFETCH(bool, signIn);
        TestServer server([](srv::ServerConfig& c) {
            c.workerThreads = 2;
            c.maxBodyReaders = 1;
            c.maxPublicBodyReaders = 1;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestHeadSeconds = 600;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Om"), QStringLiteral("om@example.in"), QStringLiteral("secret1"));
        const QString other = server.registerAndLogin(
            QStringLiteral("Ved"), QStringLiteral("ved@example.in"), QStringLiteral("secret1"));
        {
            RawConnection probe(server.port(), "127.0.0.2");
            if (!probe.isOpen())
                QSKIP("this machine has no second loopback address");
        }
        const QByteArray slowHead =
            signIn ? head("POST /erp/api/auth.php?action=login",
                          {"Content-Type: application/json", "Content-Length: 1000"})
                   : addPartyHead(other, 2000);
        std::atomic<bool> stop{false};
        std::atomic<int> sent{0};
        std::vector<std::thread> slow;
        for (int i = 0; i < 4; ++i) {
            slow.emplace_back([&, i, port = server.port()] {
                const char* from = i % 2 ? "127.0.0.2" : "127.0.0.3";
                while (!stop) {
                    RawConnection c(port, from);
                    c.send(slowHead + "{");
                    for (int n = 0; n < 5 && !stop; ++n) {
                        std::this_thread::sleep_for(std::chrono::milliseconds(100));
                        c.send(" ");
                        ++sent;
                    }
                }
            });
        }
        QVERIFY(QTest::qWaitFor([&] { return server.server().bodiesArriving() >= 2; }, 30000));
        QVERIFY(QTest::qWaitFor([&] { return sent >= 20; }, 30000));

        if (signIn) {
            QCOMPARE(server
                         .post(QStringLiteral("/auth.php?action=login"),
                               {{"email", "om@example.in"}, {"password", "secret1"}})
                         .status,
                     200);
        } else {
            RawConnection write(server.port());
            const QByteArray body = partyBody(QStringLiteral("Whole"));
            QVERIFY(write.send(addPartyHead(token, body.size()) + body));
            QCOMPARE(statusOf(write.readReply()), 200);
        }
        QCOMPARE(server.get(kCustomers, token).status, 200);
        stop = true;
        for (auto& t : slow) t.join();
        // Nothing of the cut-off bodies stays held, or stored.
        QVERIFY(QTest::qWaitFor([&] { return server.server().bytesArriving() == 0; }, 30000));
        QCOMPARE(server.server().bodiesArriving(), 0);
        QCOMPARE(customers(server, other), QStringList());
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

    // Who counts as one account for the places and bytes of its writes:
    // the owner's other businesses, and the users the owner added.
    void anAccountTakesOnlyItsShareOfPlaces_data() { accountRows(); }
    // One account's whole requests take only its share of the places: with
    // the write lock held, two of its writes hold the account's two places
    // and its third (in the row's business, by the row's user) waits, while
    // another account's write takes the last place and is acted on (its body
    // held for parsing) meanwhile. Let go, all four are stored.
    void anAccountTakesOnlyItsShareOfPlaces() {
        QFETCH(QString, third);
        TestServer server([](srv::ServerConfig& c) {
            c.maxBodyReaders = 3;
            c.maxBodyReadersPerAccount = 2;
            c.requestHeadSeconds = 600;
        });
        const Account busy = account(server, third);
        const QString other = server.registerAndLogin(
            QStringLiteral("Calm"), QStringLiteral("calm@example.in"), QStringLiteral("secret1"));
        std::vector<std::unique_ptr<RawConnection>> writes;
        const auto send = [&](const QString& token, const QByteArray& body) {
            writes.push_back(std::make_unique<RawConnection>(server.port()));
            QVERIFY(writes.back()->send(addProductHead(token, body.size()) + body));
        };
        const QByteArray large = productBody(QStringLiteral("Calm Large"), 100 * 1024);
        {
            std::unique_lock held(server.server().store().mutex());
            for (int i = 0; i < 3; ++i)
                send(i < 2 ? busy.owner : busy.third,
                     productBody(QStringLiteral("Busy %1").arg(i), 2000));
            QVERIFY(QTest::qWaitFor([&] { return server.server().bodyBytesHeld() >= 2 * 2000; },
                                    30000));
            send(other, large);
            QVERIFY(QTest::qWaitFor(
                [&] { return server.server().bodyBytesHeld() >= 2 * 2000 + large.size(); }, 30000));
        }
        for (auto& w : writes) QCOMPARE(statusOf(w->readReply()), 200);
        const auto products = [&](const QString& token) {
            return server.get(QStringLiteral("/inventory.php?action=products"), token)
                .json.value("data")
                .toArray()
                .size();
        };
        QCOMPARE(products(busy.owner) + (busy.otherBusiness ? products(busy.third) : 0), 3);
    }

    void anAccountHoldsOnlyItsShareOfBytes_data() { accountRows(); }
    // What one account's bodies on their way hold is bounded together: with
    // one of its bodies holding most of the account's share, its next one
    // (in the row's business, by the row's user) is answered 429 naming the
    // account's share, while another account's body is read meanwhile.
    void anAccountHoldsOnlyItsShareOfBytes() {
        QFETCH(QString, third);
        TestServer server([](srv::ServerConfig& c) {
            c.bodyBufferBytesPerAccount = 200 * 1024;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestBodySeconds = 600;
        });
        const Account busy = account(server, third);
        const QString other = server.registerAndLogin(
            QStringLiteral("Calm"), QStringLiteral("calm@example.in"), QStringLiteral("secret1"));
        const qsizetype declared = 400 * 1024;
        const QByteArray part = "{" + QByteArray(150 * 1024, ' ');
        RawConnection first(server.port());
        QVERIFY(first.send(addProductHead(busy.owner, declared) + part));
        QVERIFY(
            QTest::qWaitFor([&] { return server.server().bytesArriving() >= part.size(); }, 30000));
        RawConnection next(server.port());
        QVERIFY(next.send(addProductHead(busy.third, declared) + part));
        const QByteArray refused = next.readToEnd();
        QCOMPARE(statusOf(refused), 429);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        QVERIFY2(bodyOf(refused).contains("your account") && bodyOf(refused).contains("200 KB") &&
                     bodyOf(refused).contains("2 seconds"),
                 bodyOf(refused).constData());

        RawConnection calm(server.port());
        const QByteArray body = productBody(QStringLiteral("Calm"), 150 * 1024);
        QVERIFY(calm.send(addProductHead(other, body.size()) + body));
        QCOMPARE(statusOf(calm.readReply()), 200);
    }

    // What bodies on their way hold cannot be hoarded: a body declared far
    // beyond what its action takes (a party's add is a form) is refused
    // before it is sent; one user may be sending only so many bodies at
    // once, from any address, while another user's body is read meanwhile.
    void bodiesAreHeldToWhatTheirActionTakes() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestBodySeconds = 600;
        });
        const int perUser = srv::ServerConfig().maxBodiesPerUser;
        const QString token = server.registerAndLogin(
            QStringLiteral("Hoard"), QStringLiteral("hoard@example.in"), QStringLiteral("secret1"));
        const QString other = server.registerAndLogin(
            QStringLiteral("Fair"), QStringLiteral("fair@example.in"), QStringLiteral("secret1"));

        RawConnection tooLarge(server.port());
        QVERIFY(tooLarge.send(addPartyHead(token, 250000)));
        const QByteArray large = tooLarge.readToEnd();
        QCOMPARE(statusOf(large), 413);
        QVERIFY2(bodyOf(large).contains("at most 64 KB"), bodyOf(large).constData());

        std::vector<std::unique_ptr<Trickler>> held;
        for (int i = 0; i < perUser; ++i) {
            held.push_back(std::make_unique<Trickler>(server.port(), nullptr, token,
                                                      QStringLiteral("Held %1").arg(i),
                                                      std::chrono::milliseconds(200)));
            const int arriving = i + 1;
            QVERIFY(QTest::qWaitFor([&] { return server.server().bodiesArriving() >= arriving; },
                                    30000));
        }
        RawConnection oneMore(server.port());
        const QByteArray body = partyBody(QStringLiteral("One More"));
        QVERIFY(oneMore.send(addPartyHead(token, body.size()) + body));
        const QByteArray refused = oneMore.readToEnd();
        QCOMPARE(statusOf(refused), 429);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        QVERIFY2(
            bodyOf(refused).contains("your account") &&
                bodyOf(refused).contains(QByteArray("at most ") + QByteArray::number(perUser)) &&
                bodyOf(refused).contains("try again in 2 seconds"),
            bodyOf(refused).constData());

        RawConnection fair(server.port());
        const QByteArray fairBody = partyBody(QStringLiteral("Fair"));
        QVERIFY(fair.send(addPartyHead(other, fairBody.size()) + fairBody));
        QCOMPARE(statusOf(fair.readReply()), 200);

        for (auto& t : held) {
            t->finish();
            QCOMPARE(statusOf(t->reply()), 200);
        }
        QCOMPARE(customers(server, token).size(), perUser);
        QCOMPARE(customers(server, other), QStringList{QStringLiteral("Fair")});
    }

    // The bytes of bodies on their way are bounded per address and in all:
    // a body that would pass its address's share is answered 429, one that
    // would pass the whole 503, both before more of them is read, and what
    // they held is free again.
    void bodiesOnTheirWayHoldBoundedMemory() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyBufferBytesPerAddress = 100 * 1024;
            c.bodyBufferBytes = 150 * 1024;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Tara"), QStringLiteral("tara@example.in"), QStringLiteral("secret1"));
        {
            RawConnection probe(server.port(), "127.0.0.2");
            if (!probe.isOpen())
                QSKIP("this machine has no second loopback address");
        }
        const qsizetype declared = 400 * 1024;
        const QByteArray part = "{" + QByteArray(80 * 1024, ' ');
        std::optional<RawConnection> first(std::in_place, server.port());
        QVERIFY(first->send(addProductHead(token, declared) + part));
        QVERIFY(
            QTest::qWaitFor([&] { return server.server().bytesArriving() >= part.size(); }, 30000));
        // The same address: 160 KB would pass its 100 KB.
        RawConnection sameAddress(server.port());
        QVERIFY(sameAddress.send(addProductHead(token, declared) + part));
        const QByteArray perAddress = sameAddress.readToEnd();
        QCOMPARE(statusOf(perAddress), 429);
        QVERIFY(bodyOf(perAddress).contains("your address"));
        // Another address: 160 KB would pass the 150 KB of all of them.
        RawConnection elsewhere(server.port(), "127.0.0.2");
        QVERIFY(elsewhere.send(addProductHead(token, declared) + part));
        const QByteArray inAll = elsewhere.readToEnd();
        QCOMPARE(statusOf(inAll), 503);
        QCOMPARE(headerOf(inAll, "Retry-After"), QByteArray("2"));

        // The client gone, what its body held is free again.
        first.reset();
        QVERIFY(QTest::qWaitFor([&] { return server.server().bytesArriving() == 0; }, 30000));
        QVERIFY(server.addProduct(token, QStringLiteral("After"), 10, 1) > 0);
    }

    // A body's pace is told over its recent window, not since its head: one
    // that brings most of itself at once and then stops is answered 408
    // after a window, though on average since its head it came fast
    // enough for minutes more; what it held is free again.
    void aBodyThatStopsGivesItsRoomBack() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyGraceSeconds = 1;
            c.minBodyBytesPerSecond = 100;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Dev"), QStringLiteral("dev@example.in"), QStringLiteral("secret1"));
        RawConnection stalled(server.port());
        QVERIFY(stalled.send(addProductHead(token, 400 * 1024) + "{" + QByteArray(50 * 1024, ' ')));
        const QByteArray reply = stalled.readToEnd();
        QCOMPARE(statusOf(reply), 408);
        QVERIFY2(bodyOf(reply).contains("100 bytes a second over every 1 second"),
                 bodyOf(reply).constData());
        QVERIFY(QTest::qWaitFor([&] { return server.server().bytesArriving() == 0; }, 30000));
    }

    // What bodies hold beyond their first 64 KB is bounded apart from the
    // whole: a large body that would pass that share is answered 503 naming
    // it, while a form-sized write still finds room in the rest.
    void largeBodiesLeaveRoomForSmallOnes() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyBufferBytes = 300 * 1024;
            c.largeBodyBufferBytes = 100 * 1024;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestBodySeconds = 600;
        });
        QStringList tokens;
        for (const char* who : {"ana", "ben", "cyr"})
            tokens << server.registerAndLogin(QString::fromLatin1(who),
                                              QStringLiteral("%1@example.in").arg(who),
                                              QStringLiteral("secret1"));
        const qsizetype declared = 400 * 1024;
        const QByteArray part = "{" + QByteArray(150 * 1024, ' ');
        RawConnection first(server.port());
        QVERIFY(first.send(addProductHead(tokens[0], declared) + part));
        QVERIFY(
            QTest::qWaitFor([&] { return server.server().bytesArriving() >= part.size(); }, 30000));
        RawConnection second(server.port());
        QVERIFY(second.send(addProductHead(tokens[1], declared) + part));
        const QByteArray refused = second.readToEnd();
        QCOMPARE(statusOf(refused), 503);
        QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        QVERIFY2(bodyOf(refused).contains("large requests") && bodyOf(refused).contains("100 KB"),
                 bodyOf(refused).constData());

        RawConnection small(server.port());
        const QByteArray body = partyBody(QStringLiteral("Small"), 2000);
        QVERIFY(small.send(addPartyHead(tokens[2], body.size()) + body));
        QCOMPARE(statusOf(small.readReply()), 200);
    }

    // Sign-ins read their bodies into bytes of their own: with nearly every
    // byte signed-in bodies may hold taken, a sign-in of a few KB is still
    // answered.
    void signInsHaveBytesOfTheirOwn() {
        TestServer server([](srv::ServerConfig& c) {
            c.bodyBufferBytes = 100 * 1024;
            c.bodyGraceSeconds = 600;
            c.minBodyBytesPerSecond = 1;
            c.requestBodySeconds = 600;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Gia"), QStringLiteral("gia@example.in"), QStringLiteral("secret1"));
        RawConnection full(server.port());
        QVERIFY(full.send(addProductHead(token, 400 * 1024) + "{" + QByteArray(99 * 1024, ' ')));
        QVERIFY(
            QTest::qWaitFor([&] { return server.server().bytesArriving() >= 99 * 1024; }, 30000));
        const QByteArray login =
            "{" + QByteArray(2000, ' ') + R"("email":"gia@example.in","password":"secret1"})";
        RawConnection signIn(server.port());
        QVERIFY(signIn.send(head("POST /erp/api/auth.php?action=login",
                                 {"Content-Type: application/json",
                                  "Content-Length: " + QByteArray::number(login.size())}) +
                            login));
        QCOMPARE(statusOf(signIn.readReply()), 200);
    }

    // A refused body is not kept while what its client still sends is
    // dropped: the connection lets go of what it read at once.
    void aRefusedBodyIsNotKept() {
        int pair[2];
        QCOMPARE(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        srv::transport_detail::Connection c(pair[0], QStringLiteral("127.0.0.1").toStdString());
        c.buffer.assign(4 * 1024 * 1024, ' ');
        c.startDraining(std::chrono::seconds(60));
        QCOMPARE(c.buffer.capacity() < 1024, true);
        ::close(pair[1]);
    }

    // With the only place taken by a whole request waiting for the write
    // lock, another whole request that waits longer than a head may take is
    // answered 503 with Retry-After, and not stored.
    void aRequestWaitingTooLongForAPlaceIsTurnedAway() {
        TestServer server([](srv::ServerConfig& c) {
            c.maxBodyReaders = 1;
            c.requestHeadSeconds = 1;
        });
        const QString token = server.registerAndLogin(
            QStringLiteral("Ila"), QStringLiteral("ila@example.in"), QStringLiteral("secret1"));
        RawConnection holder(server.port());
        RawConnection waiting(server.port());
        {
            std::unique_lock held(server.server().store().mutex());
            const QByteArray first = partyBody(QStringLiteral("Holder"));
            QVERIFY(holder.send(addPartyHead(token, first.size()) + first));
            QVERIFY(QTest::qWaitFor([&] { return server.server().bodyBytesHeld() > 0; }, 30000));
            const QByteArray body = partyBody(QStringLiteral("Waiting"));
            QVERIFY(waiting.send(addPartyHead(token, body.size()) + body));
            const QByteArray refused = waiting.readToEnd();
            QCOMPARE(statusOf(refused), 503);
            QCOMPARE(headerOf(refused, "Retry-After"), QByteArray("2"));
        }
        QCOMPARE(statusOf(holder.readReply()), 200);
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

    // A chunked body ends where its framing says, however its bytes are cut
    // into pieces on the way; what follows belongs to a next request.
    // Framing that breaks the grammar is told at once.
    void chunkedBodiesEndWhereTheirFramingSays_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("state");  // ChunkedEnd::State
        QTest::addColumn<int>("used");   // for Done and Malformed
        using State = srv::framing::ChunkedEnd::State;
        const QByteArray body = "5\r\nhello\r\n1a;ext=1\r\nabcdefghijklmnopqrstuvwxyz\r\n0\r\n\r\n";
        QTest::newRow("two chunks") << body << int(State::Done) << int(body.size());
        QTest::newRow("a next request after it") << body + "GET / HTTP/1.1\r\n"
                                                 << int(State::Done) << int(body.size());
        const QByteArray trailers = "3\r\nabc\r\n0\r\nX-Sum: 1\r\nX-More: 2\r\n\r\n";
        QTest::newRow("trailers") << trailers << int(State::Done) << int(trailers.size());
        QTest::newRow("unfinished") << QByteArray("5\r\nhel") << int(State::More) << 0;
        QTest::newRow("a size that is no number")
            << QByteArray("5\r\nhello\r\nzz\r\n") << int(State::Malformed) << 10;
        QTest::newRow("data longer than its size")
            << QByteArray("2\r\nhello\r\n") << int(State::Malformed) << 5;
        QTest::newRow("a bare line feed") << QByteArray("5\nhello") << int(State::Malformed) << 1;
        QTest::newRow("a size past any body")
            << QByteArray("1000000000000000\r\n") << int(State::Malformed) << 15;
    }
    void chunkedBodiesEndWhereTheirFramingSays() {
        QFETCH(QByteArray, bytes);
        QFETCH(int, state);
        QFETCH(int, used);
        using srv::framing::ChunkedEnd;
        // Whole, and a byte at a time.
        for (const qsizetype piece : {bytes.size(), qsizetype(1)}) {
            ChunkedEnd chunks;
            ChunkedEnd::State got = ChunkedEnd::State::More;
            qsizetype at = 0;
            while (got == ChunkedEnd::State::More && at < bytes.size()) {
                size_t taken = 0;
                got = chunks.feed(std::string_view(bytes.constData() + at,
                                                   size_t(std::min(piece, bytes.size() - at))),
                                  taken);
                at += qsizetype(taken);
            }
            QCOMPARE(int(got), state);
            if (got != ChunkedEnd::State::More)
                QCOMPARE(int(at), used);
        }
    }

    // A request is read to its end however its body is framed and however
    // slowly its pieces come, then acted on; one whose head leaves its end
    // in doubt is refused. A client that asks to be told before it sends
    // its body is.
    void requestsAreReadWholeHoweverFramed_data() {
        QTest::addColumn<QList<QByteArray>>("headers");
        QTest::addColumn<bool>("chunked");
        QTest::addColumn<int>("status");
        QTest::newRow("a length") << QList<QByteArray>{} << false << 200;
        QTest::newRow("chunked") << QList<QByteArray>{"Transfer-Encoding: chunked"} << true << 200;
        QTest::newRow("asks to continue")
            << QList<QByteArray>{"Expect: 100-continue"} << false << 200;
        QTest::newRow("two lengths") << QList<QByteArray>{"Content-Length: 5"} << false << 400;
        QTest::newRow("a length beside chunked")
            << QList<QByteArray>{"Transfer-Encoding: chunked"} << false << 400;
        QTest::newRow("another coding")
            << QList<QByteArray>{"Transfer-Encoding: gzip"} << false << 400;
    }
    void requestsAreReadWholeHoweverFramed() {
        QFETCH(QList<QByteArray>, headers);
        QFETCH(bool, chunked);
        QFETCH(int, status);
        TestServer server;
        const QString token = server.registerAndLogin(
            QStringLiteral("Anu"), QStringLiteral("anu@example.in"), QStringLiteral("secret1"));
        const QByteArray body = partyBody(QStringLiteral("Framed"), 3000);
        QByteArray wire = body;
        QList<QByteArray> lines{bearer(token), "Content-Type: application/json"};
        if (chunked) {
            wire.clear();
            for (qsizetype at = 0; at < body.size(); at += 700)
                wire += QByteArray::number(body.mid(at, 700).size(), 16) + "\r\n" +
                        body.mid(at, 700) + "\r\n";
            wire += "0\r\n\r\n";
        } else {
            lines << "Content-Length: " + QByteArray::number(body.size());
        }
        lines << headers;
        RawConnection c(server.port());
        QVERIFY(c.send(head("POST /erp/api/parties.php?action=add", lines)));
        // Told once, before the body is sent, and never again.
        if (headers.contains("Expect: 100-continue"))
            QCOMPARE(c.readSome(64), QByteArray("HTTP/1.1 100 Continue\r\n\r\n"));
        for (qsizetype at = 0; at < wire.size(); at += 500) {
            QVERIFY(c.send(wire.mid(at, 500)));
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        QCOMPARE(statusOf(status == 200 ? c.readReply() : c.readToEnd()), status);
        QCOMPARE(customers(server, token),
                 status == 200 ? QStringList{QStringLiteral("Framed")} : QStringList());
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
        QVERIFY2(bodyOf(tooMany).contains("at most 5 an hour") &&
                     bodyOf(tooMany).contains("try again in 50 minutes"),
                 bodyOf(tooMany).constData());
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
