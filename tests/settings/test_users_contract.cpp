// The users and audit-log reads and writes of SettingsRepository against a
// running veltrona-server: typed rows, the server's refusals answered as
// results, and the audit log's one page of the newest 200.

#include "core/repositories/settings_repository.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QtTest>

namespace test_users_contract {

// Takes SettingsRepository's user and audit-log calls end to end: a TestServer is started, the
// client is connected to it and signed in to a new shop, and test::run hands back each call's
// typed result. One test carries a user through invite, search, role change and removal, reading
// the list back after the accepted writes. The other puts audit rows straight into the server's
// database and reads them through the repository. Both work in the one m_shop, and the first ends
// with the single user it began with.
class UsersContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    SettingsRepository& m_repo = SettingsRepository::instance();

private slots:
    // The order matters: the client needs the server's base URL, and signing in needs the shop
    // that newShop makes on that server.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("users"));
        test::signInTo(*m_env, m_shop);
    }

    void cleanupTestCase() { m_server.reset(); }

    void usersAreListedAddedChangedAndRemoved() {
        // The name goes in with spaces at both ends and is expected back as "Ravi Kumar", so it is
        // trimmed somewhere between this call and the stored row.
        UserWriteResult added = test::run(
            m_repo.inviteUser(QStringLiteral(" Ravi Kumar "), QStringLiteral("ravi@example.in"),
                              QStringLiteral("ravi pass"), QStringLiteral("accountant")));
        QVERIFY2(added.accepted, qPrintable(added.message));

        PaginatedResult<BusinessUser> page = test::run(m_repo.listUsers(1, QStringLiteral("ravi")));
        QCOMPARE(page.total, 1);
        QCOMPARE(page.page, 1);
        QCOMPARE(page.data.size(), 1);
        const BusinessUser ravi = page.data.first();
        QCOMPARE(ravi.name, QStringLiteral("Ravi Kumar"));
        QCOMPARE(ravi.email, QStringLiteral("ravi@example.in"));
        QCOMPARE(ravi.role, QStringLiteral("accountant"));
        // toLongLong gives 0 for text that is no number, so this also proves that the id is
        // numeric.
        QVERIFY(ravi.id.toLongLong() > 0);
        // An empty query lists everybody: Ravi and the user the shop already had.
        QCOMPARE(test::run(m_repo.listUsers(1, QString())).data.size(), 2);

        // Only the email repeats here; name, password and role differ, so the refusal rests on the
        // email.
        const UserWriteResult twice =
            test::run(m_repo.inviteUser(QStringLiteral("Ravi"), QStringLiteral("ravi@example.in"),
                                        QStringLiteral("other pass"), QStringLiteral("staff")));
        QVERIFY(!twice.accepted);
        QVERIFY(twice.message.contains(QStringLiteral("already")));

        const UserWriteResult owner =
            test::run(m_repo.updateUserRole(ravi.id, QStringLiteral("owner")));
        QVERIFY(!owner.accepted);
        QCOMPARE(owner.message, QStringLiteral("The owner role cannot be given to anyone."));
        QVERIFY(test::run(m_repo.updateUserRole(ravi.id, QStringLiteral("manager"))).accepted);
        QCOMPARE(test::run(m_repo.listUsers(1, QStringLiteral("ravi"))).data.first().role,
                 QStringLiteral("manager"));
        QVERIFY(test::run(m_repo.removeUser(ravi.id)).accepted);
        QCOMPARE(test::run(m_repo.listUsers(1, QString())).data.size(), 1);
    }

    // 350 events: the newest 200, newest first; an event of nobody reads
    // without a user.
    void theAuditLogIsItsNewest200() {
        {
            SqliteDb db;
            db.open(m_server->dbPath());
            db.transaction([&] {
                // Numbering carries on from the events the shop already has, so the new rows take
                // seq before + 1 to before + 350. They share one created_at, so time alone cannot
                // put them in order.
                const qint64 before =
                    db.scalar("SELECT events FROM audit_log_counts WHERE business_id = ?",
                              {m_shop.businessId})
                        .toLongLong();
                for (int i = 0; i < 350; ++i)
                    db.execute(
                        "INSERT INTO audit_log (business_id, user_id, action_type, "
                        "entity_type, description, created_at, seq) VALUES (?, NULL, "
                        "'update', 'product', ?, '2026-04-01T10:00:00Z', ?)",
                        {m_shop.businessId, QStringLiteral("Event %1").arg(i), before + i + 1});
                // Keeps the counter equal to the highest seq inserted, in the same transaction as
                // the rows.
                db.execute("UPDATE audit_log_counts SET events = ? WHERE business_id = ?",
                           {before + 350, m_shop.businessId});
            });
        }
        const QList<AuditEvent> events = test::run(m_repo.auditLog());
        QCOMPARE(events.size(), 200);
        QCOMPARE(events.first().description, QStringLiteral("Event 349"));
        // 200 rows down from Event 349 end at 349 - 199 = 150.
        QCOMPARE(events.last().description, QStringLiteral("Event 150"));
        QCOMPARE(events.first().createdAt, QStringLiteral("2026-04-01T10:00:00Z"));
        QVERIFY(events.first().subtitle().startsWith(QStringLiteral("System • ")));
        QCOMPARE(events.first().actionType, QStringLiteral("update"));
    }
};

QTEST_MAIN(UsersContractTest)

}  // namespace test_users_contract

#include "test_users_contract.moc"
