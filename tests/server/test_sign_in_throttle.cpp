// The sign-in throttle cannot be raced, spread over addresses or turned
// against a login's holder: guesses sent together count as guesses sent in
// turn (each is counted before its password is checked), guesses from many
// addresses get a bounded number checked, and another address's failures
// never shut out the holder signing in from where they signed in before.
// Through real HTTP, behind a trusted proxy that names each client.

#include "base/server_config.h"
#include "base/sign_in_throttle.h"
#include "support/test_server.h"

#include <QtTest>
#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

using test::HttpResult;
using test::TestServer;

namespace test_sign_in_throttle {

namespace {

const QString kLogin = QStringLiteral("/auth.php?action=login");

TestServer::Headers from(const char* address) {
    return {{"X-Forwarded-For", address}};
}

HttpResult signIn(const TestServer& server, const QString& email, const QString& password,
                  const char* address) {
    return server.post(kLogin, {{"email", email}, {"password", password}}, {}, from(address));
}

}  // namespace

class SignInThrottleTest : public QObject {
    Q_OBJECT
private slots:
    // Twelve wrong passwords sent at once get the very answers twelve sent
    // one after another get: as many checked, the rest refused, and the
    // next attempt told to wait as long. (Once, the wait was read before
    // the password was hashed and the failure noted after: all twelve
    // were checked.)
    void guessesSentTogetherCountAsGuessesSentInTurn() {
        TestServer server([](srv::ServerConfig& c) {
            c.trustedProxy = QStringLiteral("127.0.0.1");
            // Room for all twelve to hash at once: the throttle alone holds them.
            c.hashingSlots = 12;
            c.hashingQueue = 12;
        });
        server.holdClock();
        const QString together = QStringLiteral("together@example.in");
        const QString inTurn = QStringLiteral("in-turn@example.in");
        for (const QString& email : {together, inTurn})
            server.registerAndLogin(QStringLiteral("Holder"), email, QStringLiteral("secret1"),
                                    QString());
        constexpr int kGuesses = 12;

        QList<int> sentTogether;
        std::mutex mutex;
        std::atomic<int> ready{0};
        std::vector<std::thread> guessers;
        for (int i = 0; i < kGuesses; ++i) {
            guessers.emplace_back([&] {
                ++ready;
                while (ready < kGuesses) std::this_thread::yield();
                const int status = signIn(server, together, "wrong", "198.51.100.7").status;
                std::lock_guard<std::mutex> lock(mutex);
                sentTogether << status;
            });
        }
        for (auto& t : guessers) t.join();
        QList<int> sentInTurn;
        for (int i = 0; i < kGuesses; ++i)
            sentInTurn << signIn(server, inTurn, "wrong", "198.51.100.8").status;

        std::sort(sentTogether.begin(), sentTogether.end());
        QCOMPARE(sentTogether, sentInTurn);
        const int checked = srv::SignInThrottle::kFreeAccountFailures + 1;
        QCOMPARE(sentTogether.count(401), checked);
        QCOMPARE(sentTogether.count(429), kGuesses - checked);
        // Twelve counted: the wait that follows is that of twelve failures.
        const QString waitTogether =
            signIn(server, together, "secret1", "198.51.100.7").json.value("message").toString();
        const QString waitInTurn =
            signIn(server, inTurn, "secret1", "198.51.100.8").json.value("message").toString();
        QVERIFY2(waitTogether.contains(QLatin1String("try again in")), qPrintable(waitTogether));
        QCOMPARE(waitTogether, waitInTurn);
    }

    // Someone guessing at a login from one address (a burst, then on and
    // on) shuts out that address, not the login: its holder signs in from
    // their own address at once. An address new to the login while it is
    // guessed at gets its one attempt checked, and waits from its first
    // failure there.
    void theHolderSignsInBesideAnotherAddressesGuesses() {
        TestServer server(
            [](srv::ServerConfig& c) { c.trustedProxy = QStringLiteral("127.0.0.1"); });
        server.holdClock();
        const QString owner = QStringLiteral("owner@example.in");
        server.registerAndLogin(QStringLiteral("Owner"), owner, QStringLiteral("secret1"),
                                QStringLiteral("Shop"));
        for (int i = 0; i < 30; ++i) {
            const int status = signIn(server, owner, "guess", "203.0.113.9").status;
            QVERIFY2(status == 401 || status == 429, qPrintable(QString::number(status)));
        }
        QCOMPARE(signIn(server, owner, "secret1", "203.0.113.9").status, 429);
        QCOMPARE(signIn(server, owner, "guess", "203.0.113.77").status, 401);
        QCOMPARE(signIn(server, owner, "guess", "203.0.113.77").status, 429);

        // Before: 429 "Please try again in 15 minutes" to the holder too.
        const HttpResult holder = signIn(server, owner, "secret1", "192.0.2.10");
        QCOMPARE(holder.status, 200);
        QVERIFY(!holder.json.value("token").toString().isEmpty());
        QCOMPARE(signIn(server, owner, "secret1", "203.0.113.9").status, 429);
        QCOMPARE(signIn(server, owner, "secret1", "192.0.2.10").status, 200);
    }

    // Guesses at one login from ever new addresses, three from each of ten
    // every 30 seconds, get a bounded number of passwords checked in 15
    // minutes, and the refusal names the limit and when to come back. The
    // holder signs in at once from where they signed in before; from a new
    // place, once the window has passed. (Before: every new address had
    // its first guess checked, 50 in 150 seconds.)
    void guessesFromManyAddressesAreBoundedPerLogin() {
        TestServer server(
            [](srv::ServerConfig& c) { c.trustedProxy = QStringLiteral("127.0.0.1"); });
        server.holdClock();
        const QString owner = QStringLiteral("many@example.in");
        server.registerAndLogin(QStringLiteral("Owner"), owner, QStringLiteral("secret1"),
                                QStringLiteral("Shop"));
        QCOMPARE(signIn(server, owner, "secret1", "192.0.2.10").status, 200);

        int checked = 0;
        QString refusal;
        for (int round = 0; round < 5; ++round) {
            for (int a = 0; a < 10; ++a) {
                const QByteArray address =
                    QByteArray("203.0.113.") + QByteArray::number(round * 10 + a);
                for (int i = 0; i < 3; ++i) {
                    const HttpResult r = signIn(server, owner, "guess", address.constData());
                    QVERIFY2(r.status == 401 || r.status == 429, r.body.constData());
                    if (r.status == 401)
                        ++checked;
                    else if (i == 0)  // a new address's first: no wait of its own
                        refusal = r.json.value(QStringLiteral("message")).toString();
                }
            }
            server.advanceClock(30);
        }
        QCOMPARE(checked, srv::SignInThrottle::kStrangerChecks);
        QVERIFY2(refusal.contains(QLatin1String("places it has not signed in from (20 in 15 "
                                                "minutes)")) &&
                     refusal.contains(QLatin1String("try again in")),
                 qPrintable(refusal));

        QCOMPARE(signIn(server, owner, "secret1", "192.0.2.10").status, 200);
        const HttpResult newPlace = signIn(server, owner, "secret1", "198.51.100.20");
        QCOMPARE(newPlace.status, 429);
        QVERIFY2(newPlace.json.value(QStringLiteral("message"))
                     .toString()
                     .contains(QLatin1String("Please try again in 13 minutes")),
                 qPrintable(newPlace.json.value(QStringLiteral("message")).toString()));
        server.advanceClock(srv::SignInThrottle::kWindowSeconds);
        QCOMPARE(signIn(server, owner, "secret1", "198.51.100.20").status, 200);
    }
};

QTEST_GUILESS_MAIN(SignInThrottleTest)

}  // namespace test_sign_in_throttle

#include "test_sign_in_throttle.moc"
