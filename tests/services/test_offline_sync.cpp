// The offline queue end to end: writes made while veltrona-server is down are
// queued, and replayed into it when the machine comes back online.

#include "core/database/local_database.h"
#include "core/platform/connectivity.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/connectivity_service.h"
#include "core/transport/offline_queue_service.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

namespace test_offline_sync {

// Runs the app's singletons (ApiService, the local database, the offline queue, the connectivity
// service) against one test server that the tests stop and start. Each test makes writes through
// the queue, lets them replay, then asks the server what it really holds. The environment, the
// server, the fake connectivity and the singletons are shared, and Qt Test runs the slots in the
// order declared, so what one test leaves behind is there for the next. Later tests therefore
// begin with freshQueue() and a database file of their own. The last one signs nobody in and runs
// under the session left by the clock test.
class OfflineSyncTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Not owned: initTestCase() hands the fake to Connectivity and keeps this pointer to change
    // the interface kinds, so it is good only while that fake stays installed.
    FakeConnectivity* m_connectivity = nullptr;

    // Goes through ApiService, so it sees the business the app is signed in to at that moment. A
    // reply without "data" gives an empty array, not an error.
    QJsonArray customers() {
        return test::run(ApiService::instance().get(
                             QStringLiteral("/parties.php?action=list&type=customer")))
            .value(QStringLiteral("data"))
            .toArray();
    }

    // The customer names a token's business holds, asked of the server directly.
    QStringList customerNames(const QString& token) {
        // Bypasses ApiService and names the token itself, which lets a test look into a business
        // that is not the current one.
        const test::HttpResult r = m_server->get(
            QStringLiteral("/parties.php?action=list&type=customer&limit=100"), token);
        QStringList names;
        for (const QJsonValue& row : r.json.value(QStringLiteral("data")).toArray())
            names << row.toObject().value(QStringLiteral("name")).toString();
        // Sorted, so the comparisons do not depend on the order in which the server lists its
        // rows.
        names.sort();
        return names;
    }

    static QJsonObject customer(const QString& name) {
        return {{QStringLiteral("type"), QStringLiteral("customer")},
                {QStringLiteral("name"), name}};
    }

    // A coroutine's by-value parameters are copied into its frame, so they outlive any suspension;
    // references could dangle once the caller's temporaries are gone. Being static, it can be
    // passed as a plain function pointer wherever a ReplaySender is wanted.
    static QCoro::Task<QJsonObject> send(QString m, QString p, QJsonObject b, QString k) {
        co_return co_await ApiService::instance().replayRequest(m, p, b, k);
    }

    // The database is swapped before the queue's init(), so the queue starts on the new file and
    // not on the rows of the previous test. Use a new name for each test.
    void freshQueue(const QString& name) {
        LocalDatabase::instance().resetForTesting(m_env->dir() + QLatin1Char('/') + name);
        test::run(OfflineQueueService::instance().init());
    }

private slots:
    // Runs once, before the first test. The token, the session scope and the server address are
    // all stored before ApiService::init() is called, so keep that order when adding to the setup.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        const QString token = m_server->registerAndLogin(QStringLiteral("Asha Patil"),
                                                         QStringLiteral("asha@example.in"),
                                                         QStringLiteral("correct horse 42"));
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), token);
        SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("1")});
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(2000, 5000);
        LocalDatabase::instance().resetForTesting(m_env->dir() +
                                                  QStringLiteral("/veltrona_erp.db"));
        auto connectivity = std::make_unique<FakeConnectivity>();
        // Taken before the move, which leaves the unique_ptr null.
        m_connectivity = connectivity.get();
        Connectivity::install(std::move(connectivity));
    }

    void writesMadeOfflineReachTheServerOnce() {
        auto& service = ConnectivityService::instance();
        // Both halves of being offline: no network interface, and below, no server behind the
        // address.
        m_connectivity->setKinds({QStringLiteral("none")});
        test::run(service.init());
        m_server->stop();

        const QJsonObject party{{QStringLiteral("type"), QStringLiteral("customer")},
                                {QStringLiteral("name"), QStringLiteral("Ravi Traders")},
                                {QStringLiteral("phone"), QStringLiteral("9822012345")}};
        const QJsonObject reply = test::run(
            ApiService::instance().post(QStringLiteral("/parties.php?action=add"), party));
        QCOMPARE(reply.value(QStringLiteral("queued")), QJsonValue(true));
        QCOMPARE(reply.value(QStringLiteral("message")).toString(),
                 QStringLiteral("Saved offline. Will sync when connected."));
        QCOMPARE(service.pendingCount(), 1);
        // Not every write may be queued: this one is refused with an error, and the count, still 1
        // afterwards, shows that it left nothing in the queue.
        QCOMPARE(test::errorOf(ApiService::instance().post(
                     QStringLiteral("/settings.php?action=save_general_settings"), {})),
                 QStringLiteral("This action requires a live server connection."));
        QCOMPARE(service.pendingCount(), 1);
        // Read while the write is still pending. Its idem_key is needed for the resend below, and
        // by then the replay has emptied the queue.
        const QVariantMap queued = test::run(LocalDatabase::instance().getPendingOps()).value(0);

        // The server is up before the interface returns, because the return of the interface is
        // what sets off the replay. The spy also has to exist by then or it would miss signals.
        m_server->start();
        QSignalSpy changed(&service, &ConnectivityService::changed);
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        QVERIFY(test::waitUntil([&] { return changed.count() == 2; }, 10000));
        QCOMPARE(service.pendingCount(), 0);
        QCOMPARE(service.failedCount(), 0);

        // The same write sent again with its key: the server recognises it.
        test::run(ApiService::instance().replayRequest(
            QStringLiteral("POST"), QStringLiteral("/parties.php?action=add"), party,
            QStringLiteral("op-") + queued.value(QStringLiteral("idem_key")).toString()));
        // One row after two sends, the replay and the resend by hand, means the second added
        // nothing.
        const QJsonArray rows = customers();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ravi Traders"));
    }

    // 20 writes queued in one business; the user switches business after the
    // 5th reply. The switch waits for the pass, which sends nothing more: the
    // other 15 reach their own business once it is current again.
    void aBusinessSwitchDuringAPassKeepsTheRestInTheirBusiness() {
        freshQueue(QStringLiteral("switch.db"));
        const QString email = QStringLiteral("two.shops@example.in");
        const QString password = QStringLiteral("two shops pass 1");
        m_server->registerAndLogin(QStringLiteral("Two Shops"), email, password,
                                   QStringLiteral("Alpha Traders"));
        m_server->seedBusiness(email, QStringLiteral("Beta Stores"));
        AuthService auth;
        // login() gives an error text or nothing. Turning nothing into "<ok>" lets QCOMPARE print
        // the error itself when the call fails; the switches below are checked the same way.
        QCOMPARE(test::run(auth.login(email, password)).value_or(QStringLiteral("<ok>")),
                 QStringLiteral("<ok>"));
        // The business signed in to, and the other one.
        const qint64 alpha = auth.business()->value(QStringLiteral("id")).toVariant().toLongLong();
        qint64 beta = 0;
        for (const QJsonObject& company : test::run(auth.getCompanies())) {
            const qint64 id = company.value(QStringLiteral("id")).toVariant().toLongLong();
            if (id != alpha)
                beta = id;
        }
        // An id that is missing or unreadable converts to 0, so this stops the test before it
        // could switch to a business that does not exist.
        QVERIFY(alpha > 0 && beta > 0);

        auto& queue = OfflineQueueService::instance();
        // Padded to two digits, "Buyer 00" to "Buyer 19", so that sorting by text is also sorting
        // by number.
        for (int i = 0; i < 20; ++i)
            test::run(
                queue.enqueue(QStringLiteral("POST"), QStringLiteral("/parties.php?action=add"),
                              customer(QStringLiteral("Buyer %1").arg(i, 2, 10, QChar('0')))));
        QCOMPARE(queue.pendingCount(), 20);

        int replies = 0;
        // Declared out here because the switch starts inside a reply but is awaited only after the
        // replay has returned. It is an optional since there is no task until the fifth reply.
        std::optional<QCoro::Task<std::optional<QString>>> switching;
        const ReplaySender sender = [&](QString m, QString p, QJsonObject b, QString k) {
            // The inner lambda is a coroutine and captures nothing: its closure is a temporary
            // that is gone once the call returns, so captures would dangle after the first
            // suspension. All it needs comes in as parameters, and the pointer and the references
            // lead to locals that outlive the replay.
            return
                [](int* replies, std::function<void()> fifth, QString m, QString p, QJsonObject b,
                   QString k) -> QCoro::Task<QJsonObject> {
                    const QJsonObject reply = co_await send(m, p, b, k);
                    // Counted after the reply has arrived, so the fifth write is already on the
                    // server when the switch begins. QCoro tasks start running at once, so
                    // emplacing the task is enough to start the switch.
                    if (++*replies == 5)
                        fifth();
                    // The fifth reply still goes back to the replay, which is why that write
                    // counts among the 5 sent.
                    co_return reply;
                }(
                                  &replies, [&] { switching.emplace(auth.switchCompany(beta)); }, m,
                                  p, b, k);
        };
        const int sent = test::run(queue.replay(sender));
        // Guards the dereference below: with fewer than five replies there would be no task to
        // await.
        QVERIFY(switching);
        QCOMPARE(test::run(std::move(*switching)).value_or(QStringLiteral("<ok>")),
                 QStringLiteral("<ok>"));
        QCOMPARE(auth.business()->value(QStringLiteral("id")).toVariant().toLongLong(), beta);
        QCOMPARE(sent, 5);

        const QString betaToken = *test::run(AuthStorage::instance().readToken());
        QCOMPARE(customerNames(betaToken), QStringList());
        QCOMPARE(queue.pendingCount(), 0);  // Beta's banner: nothing of Alpha's
        // This count is not narrowed to the current business, unlike the queue's own: 20 queued
        // less 5 sent leaves 15 here, and 0 in the line above.
        QCOMPARE(test::run(LocalDatabase::instance().pendingOpsCount()), 15);

        QCOMPARE(test::run(auth.switchCompany(alpha)).value_or(QStringLiteral("<ok>")),
                 QStringLiteral("<ok>"));
        // The same 15 rows count again as soon as Alpha is current; nothing was queued anew.
        QCOMPARE(queue.pendingCount(), 15);
        const ReplaySender plain = &send;
        QCOMPARE(test::run(queue.replay(plain)), 15);
        const QStringList alphaNames =
            customerNames(*test::run(AuthStorage::instance().readToken()));
        QCOMPARE(alphaNames.size(), 20);
        QCOMPARE(alphaNames.first(), QStringLiteral("Buyer 00"));
        QCOMPARE(alphaNames.last(), QStringLiteral("Buyer 19"));
        // Beta is looked at a second time, with the token kept from before, since the second
        // replay could also have put rows in the wrong place.
        QCOMPARE(customerNames(betaToken), QStringList());
        test::run(auth.logout());
    }

    // A write queued in an earlier run went out under its id; this run's
    // clock was set back, so a new write gets that very id. It must still
    // reach the server as a new write, not be answered with the old reply.
    void aClockSetBackNeverRepeatsAKey() {
        freshQueue(QStringLiteral("clock.db"));
        const QString token = m_server->registerAndLogin(
            QStringLiteral("Clock Shop"), QStringLiteral("clock@example.in"),
            QStringLiteral("clock pass 1"), QStringLiteral("Clock Traders"));
        test::run(AuthStorage::instance().writeToken(token));
        // The row written by hand below carries these same two ids, which makes it a write of the
        // current session.
        SessionScope::setCurrent({QStringLiteral("clock"), QStringLiteral("clock")});
        auto& queue = OfflineQueueService::instance();
        const ReplaySender sender = &send;

        // Ahead of any id this process has issued.
        const qint64 tick = (QDateTime::currentMSecsSinceEpoch() + 7'200'000) * 1000;
        const QJsonObject first = customer(QStringLiteral("First Buyer"));
        // Written straight into the database, not through enqueue(), so that the test picks the
        // id. The tick is in microseconds, two hours ahead (7,200,000 ms), and created_at is the
        // same moment in milliseconds, hence the division by 1000.
        test::run(LocalDatabase::instance().enqueueOp(
            {{"id", QString::number(tick)},
             {"method", "POST"},
             {"path", "/parties.php?action=add"},
             {"body", QString::fromUtf8(QJsonDocument(first).toJson(QJsonDocument::Compact))},
             {"created_at", tick / 1000},
             {"retry_count", 0},
             {"business_id", "clock"},
             {"user_id", "clock"},
             {"base_url", m_server->baseUrl()}}));
        // Sends First Buyer, so the server has now seen the key that belongs to this id.
        QCOMPARE(test::run(queue.replay(sender)), 1);

        test::run(queue.init());  // a new start
        // The clock stands still at the tick already used. Second Buyer therefore meets the old
        // id, and Third Buyer is queued at the very same reading, so the two must also differ from
        // each other.
        queue.setClockForTesting([tick] { return tick; });
        test::run(queue.enqueue(QStringLiteral("POST"), QStringLiteral("/parties.php?action=add"),
                                customer(QStringLiteral("Second Buyer"))));
        test::run(queue.enqueue(QStringLiteral("POST"), QStringLiteral("/parties.php?action=add"),
                                customer(QStringLiteral("Third Buyer"))));
        queue.setClockForTesting({});
        QCOMPARE(test::run(queue.replay(sender)), 2);
        // Had either new write gone out under a used key, the server would have answered with an
        // earlier reply and that name would be missing here.
        QCOMPARE(customerNames(token), QStringList({"First Buyer", "Second Buyer", "Third Buyer"}));
    }

    // The server goes away while the network interface stays up: the app
    // keeps trying, waiting longer each time, and the queued write goes out
    // by itself once the server answers again, exactly once.
    void queuedWritesGoOutByThemselvesOnceTheServerAnswers() {
        freshQueue(QStringLiteral("retry.db"));
        auto& service = ConnectivityService::instance();
        // The interface stays on ethernet to the end, so no change of network can set off the
        // replay; only the retries can.
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        test::run(service.init());
        service.startAutoRetry(100, 400);
        QSignalSpy replayed(&service, &ConnectivityService::replayed);
        m_server->stop();

        const QJsonObject reply = test::run(ApiService::instance().post(
            QStringLiteral("/parties.php?action=add"), customer(QStringLiteral("Meera Stores"))));
        QCOMPARE(reply.value(QStringLiteral("queued")), QJsonValue(true));
        // Reads the count from the stored row. With nothing pending, value(0) is an empty map and
        // the result is 0, so reaching 2 also proves that the write is still queued.
        const auto attempts = [] {
            return test::run(LocalDatabase::instance().getPendingOps())
                .value(0)
                .value(QStringLiteral("retry_count"))
                .toInt();
        };
        QVERIFY(test::waitUntil([&] { return attempts() >= 2; }, 20000));
        QCOMPARE(service.pendingCount(), 1);
        QVERIFY(!service.isServerReachable());

        m_server->start();
        QVERIFY(test::waitUntil([&] { return service.pendingCount() == 0; }, 30000));
        QVERIFY(service.isServerReachable());
        // The spy has been watching since before the server stopped, so the failed attempts are
        // covered too: only the pass that delivered the write was reported.
        QCOMPARE(replayed.count(), 1);
        int copies = 0;
        // Counted by name, because this session's business already holds the customers of the
        // clock test.
        for (const QJsonValue& row : customers())
            copies +=
                row.toObject().value(QStringLiteral("name")) == QStringLiteral("Meera Stores");
        QCOMPARE(copies, 1);
        // The service is a singleton and outlives the test, so its retries are ended here.
        service.stopAutoRetry();
    }
};

QTEST_GUILESS_MAIN(OfflineSyncTest)

}  // namespace test_offline_sync

#include "test_offline_sync.moc"
