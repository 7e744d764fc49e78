// The offline queue end to end: writes made while veltrona-server is down are
// queued, and replayed into it when the machine comes back online.

#include "core/database/local_database.h"
#include "core/platform/connectivity.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/api_service.h"
#include "core/services/connectivity_service.h"
#include "core/services/offline_queue_service.h"
#include "core/services/session_scope.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QSignalSpy>
#include <QtTest>

class OfflineSyncTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    FakeConnectivity* m_connectivity = nullptr;

    QJsonArray customers() {
        return test::run(ApiService::instance().get(
                             QStringLiteral("/parties.php?action=list&type=customer")))
            .value(QStringLiteral("data"))
            .toArray();
    }

private slots:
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
        m_connectivity = connectivity.get();
        Connectivity::install(std::move(connectivity));
    }

    void writesMadeOfflineReachTheServerOnce() {
        auto& service = ConnectivityService::instance();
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
        QCOMPARE(test::errorOf(ApiService::instance().post(
                     QStringLiteral("/settings.php?action=save_general_settings"), {})),
                 QStringLiteral("This action requires a live server connection."));
        QCOMPARE(service.pendingCount(), 1);
        const QVariantMap queued = test::run(LocalDatabase::instance().getPendingOps()).value(0);

        m_server->start();
        QSignalSpy changed(&service, &ConnectivityService::changed);
        m_connectivity->setKinds({QStringLiteral("ethernet")});
        QVERIFY(test::waitUntil([&] { return changed.count() == 2; }, 10000));
        QCOMPARE(service.pendingCount(), 0);
        QCOMPARE(service.failedCount(), 0);

        // The same write sent again with its key: the server recognises it.
        test::run(ApiService::instance().replayRequest(
            QStringLiteral("POST"), QStringLiteral("/parties.php?action=add"), party,
            QStringLiteral("op-") + queued.value(QStringLiteral("id")).toString()));
        const QJsonArray rows = customers();
        QCOMPARE(rows.size(), 1);
        QCOMPARE(rows.at(0).toObject().value(QStringLiteral("name")).toString(),
                 QStringLiteral("Ravi Traders"));
    }
};

QTEST_GUILESS_MAIN(OfflineSyncTest)
#include "test_offline_sync.moc"
