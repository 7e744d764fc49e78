// Roles, permissions and the guard that hides what a role may not use.

#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/utils/rbac.h"
#include "ui_base/widgets/permission_guard.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QtTest>
#include <set>

// Lets a Permission travel through the test data table as a QVariant. The macro has to stand
// outside any namespace, hence its place above test_rbac.
Q_DECLARE_METATYPE(Permission)

namespace test_rbac {

namespace {

// Kept by hand. everyCell_data compares its length with kPermissionCount, so a permission added to
// the program without being added here makes the test fail.
const QList<Permission> kAll = {
    Permission::viewDashboard,  Permission::createInvoice,   Permission::editInvoice,
    Permission::deleteInvoice,  Permission::createPurchase,  Permission::editPurchase,
    Permission::deletePurchase, Permission::manageInventory, Permission::manageParties,
    Permission::viewReports,    Permission::viewGstReports,  Permission::manageSettings,
    Permission::manageUsers,    Permission::switchCompany,   Permission::backupData,
};

// What each role holds, written out role by role.
const std::set<Permission> kStaff = {Permission::viewDashboard, Permission::createInvoice,
                                     Permission::editInvoice, Permission::createPurchase,
                                     Permission::editPurchase};
// The five permissions of staff plus the two for reports.
const std::set<Permission> kAccountant = {Permission::viewDashboard, Permission::createInvoice,
                                          Permission::editInvoice,   Permission::createPurchase,
                                          Permission::editPurchase,  Permission::viewReports,
                                          Permission::viewGstReports};
// Built from kAll, which must stay defined above it: within one file such objects are initialised
// from top to bottom.
const std::set<Permission> kOwner(kAll.begin(), kAll.end());
// The owner's set less three, so 15 - 3 = 12. A permission added to kAll is therefore expected for
// managers too, unless it is also removed here.
std::set<Permission> managerHolds() {
    std::set<Permission> held = kOwner;
    for (Permission p :
         {Permission::manageUsers, Permission::switchCompany, Permission::backupData})
        held.erase(p);
    return held;
}

}  // namespace

// Covers the role table by itself first, then the guard widget on top of a restored session. No
// server is used: the roles come from stored user data and from saveBusiness.
class RbacTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;

    // A session store restored from stored data with the given user record.
    std::unique_ptr<AuthService> signedInAs(const QJsonObject& user) {
        // The restore needs both the token and the user record; with just one of them the session
        // would start signed out.
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t"));
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 QString::fromUtf8(QJsonDocument(user).toJson()));
        auto auth = std::make_unique<AuthService>();
        test::run(auth->checkAuthState());
        return auth;
    }

private slots:
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup() { m_env.reset(); }

    // Makes 4 roles x 15 permissions = 60 rows, so a wrong cell is reported by role and
    // permission, as in "staff Permission.viewDashboard".
    void everyCell_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<Permission>("permission");
        QTest::addColumn<bool>("allowed");
        const QList<QPair<QString, std::set<Permission>>> roles = {
            {QStringLiteral("staff"), kStaff},
            {QStringLiteral("accountant"), kAccountant},
            {QStringLiteral("manager"), managerHolds()},
            {QStringLiteral("owner"), kOwner},
        };
        QCOMPARE(kAll.size(), kPermissionCount);
        for (const auto& [role, held] : roles) {
            for (Permission p : kAll) {
                QTest::addRow("%s %s", qPrintable(role), qPrintable(toString(p)))
                    << role << p << (held.count(p) == 1);
            }
        }
    }
    void everyCell() {
        QFETCH(QString, role);
        QFETCH(Permission, permission);
        QFETCH(bool, allowed);
        QCOMPARE(Rbac::can(role, permission), allowed);
    }

    // The rank is the numeric value of the role: staff 0, accountant 1, manager 2, owner 3. Letter
    // case is ignored but blanks are not trimmed, so " owner" falls to staff like an unknown word.
    void roleText_data() {
        QTest::addColumn<QVariant>("text");  // invalid: none
        QTest::addColumn<int>("rank");
        QTest::newRow("owner") << QVariant(QStringLiteral("owner")) << 3;
        QTest::newRow("Owner") << QVariant(QStringLiteral("Owner")) << 3;
        QTest::newRow("OWNER") << QVariant(QStringLiteral("OWNER")) << 3;
        QTest::newRow("leading blank") << QVariant(QStringLiteral(" owner")) << 0;
        QTest::newRow("Manager") << QVariant(QStringLiteral("Manager")) << 2;
        QTest::newRow("accountant") << QVariant(QStringLiteral("accountant")) << 1;
        QTest::newRow("unknown word") << QVariant(QStringLiteral("admin")) << 0;
        QTest::newRow("empty") << QVariant(QString()) << 0;
        QTest::newRow("none") << QVariant() << 0;
    }
    void roleText() {
        QFETCH(QVariant, text);
        QFETCH(int, rank);
        const std::optional<QString> role =
            text.isValid() ? std::optional<QString>(text.toString()) : std::nullopt;
        QCOMPARE(int(Rbac::roleFromString(role)), rank);
        // No user record, or one without a role, is staff for every check.
        QCOMPARE(Rbac::can(role, Permission::manageUsers), rank == 3);
        // Staff hold this permission already, so it stays allowed for a missing or unknown role.
        QCOMPARE(Rbac::can(role, Permission::editPurchase), true);
    }

    void valuesAsText() {
        QCOMPARE(toString(UserRole::accountant), QStringLiteral("UserRole.accountant"));
        QCOMPARE(toString(Permission::viewGstReports), QStringLiteral("Permission.viewGstReports"));
        QCOMPARE(toString(Permission::backupData), QStringLiteral("Permission.backupData"));
    }

    void guardFollowsTheRole() {
        auto auth = signedInAs({{QStringLiteral("name"), QStringLiteral("Asha")},
                                {QStringLiteral("role"), QStringLiteral("owner")}});
        // Declared after auth so that it is destroyed first, together with the guards that refer
        // to auth.
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        auto* above = new QLabel(QStringLiteral("Profile"));
        auto* users = new PermissionGuard(auth.get(), Permission::manageUsers,
                                          new QLabel(QStringLiteral("Users")));
        auto* staffOnly = new PermissionGuard(auth.get(), Permission::viewDashboard,
                                              new QLabel(QStringLiteral("Dashboard")));
        layout->addWidget(above);
        layout->addWidget(users);
        layout->addWidget(staffOnly);
        page.show();
        // isVisible is false for children of a window not yet shown, so the checks wait for it.
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(users->isVisible() && users->child()->isVisible());

        // A switch that makes the owner a manager hides the section at once.
        test::run(auth->saveBusiness({{QStringLiteral("id"), 2}}, std::nullopt,
                                     QStringLiteral("manager")));
        QVERIFY(!users->isVisible());
        // Asks whether the child would show if the guard did, so it proves that the child itself
        // is hidden and not merely covered by its hidden parent.
        QVERIFY(!users->child()->isVisibleTo(users));
        QVERIFY(staffOnly->isVisible());
        // Recomputes the positions now instead of at a later event, so the geometry below is
        // current.
        layout->activate();
        // Nothing is left in its place: the layout closes the gap.
        QCOMPARE(staffOnly->geometry().top() - above->geometry().bottom() - 1, layout->spacing());

        // The capitals check that a role stored in another letter case still opens the section.
        test::run(
            auth->saveBusiness({{QStringLiteral("id"), 2}}, std::nullopt, QStringLiteral("OWNER")));
        QVERIFY(users->isVisible());

        // Signed out: no user record, so staff.
        test::run(auth->logout());
        QVERIFY(!users->isVisible());
        QVERIFY(staffOnly->isVisible());
    }

    // The guard has no parent when it first decides to hide; adding it to the layout gives it one.
    // Showing the page afterwards must not reveal it, yet a later change of role must.
    void guardBuiltBeforeItIsPlaced() {
        auto auth = signedInAs({{QStringLiteral("role"), QStringLiteral("staff")}});
        auto* guard = new PermissionGuard(auth.get(), Permission::viewReports,
                                          new QLabel(QStringLiteral("Reports")));
        QWidget page;
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(guard);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        QVERIFY(!guard->isVisible());

        test::run(auth->saveBusiness({{QStringLiteral("id"), 1}}, std::nullopt,
                                     QStringLiteral("accountant")));
        QVERIFY(guard->isVisible());
        QVERIFY(guard->child()->isVisible());
    }
};

// Widgets need a full QApplication, so the variant without a GUI would not do here.
QTEST_MAIN(RbacTest)

}  // namespace test_rbac

#include "test_rbac.moc"
