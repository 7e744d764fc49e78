// /settings.php change_password, list_branches and save_branch, through real HTTP.

#include "support/test_server.h"

#include <QJsonArray>
#include <QtTest>

using test::HttpResult;
using test::TestServer;

namespace test_settings_account {

namespace {
// The action travels in the query string, so these go to get and post as whole paths. kBranches
// doubles as the session probe: it answers 200 while a token is live and 401 once its session has
// ended.
const QString kChange = QStringLiteral("/settings.php?action=change_password");
const QString kBranches = QStringLiteral("/settings.php?action=list_branches");
const QString kSaveBranch = QStringLiteral("/settings.php?action=save_branch");
const QString kSaveSettings = QStringLiteral("/settings.php?action=save_general_settings");
const QString kLogin = QStringLiteral("/auth.php?action=login");
const QString kOld = QStringLiteral("secret1");

QJsonObject change(const QString& current, const QString& next) {
    return {{QStringLiteral("current_password"), current}, {QStringLiteral("new_password"), next}};
}

QJsonObject branch(const QString& name, const QString& address) {
    return {{QStringLiteral("name"), name}, {QStringLiteral("address"), address}};
}
}  // namespace

// The tests share one server and stay apart by signing up fresh users, not by resetting anything.
// A slot whose name ends in _data fills the rows for the slot without that ending, which Qt Test
// then runs once per row.
class SettingsAccountTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    int m_users = 0;

    // The counter is raised before use and never goes back, so the addresses run acct1, acct2 and
    // so on. signIn builds the shop's name from the address, so a new address also means a new
    // shop name.
    QString newEmail() { return QStringLiteral("acct%1@example.in").arg(++m_users); }

    QString signIn(const QString& email, const QString& role = QStringLiteral("owner")) {
        return m_server.registerAndLogin(QStringLiteral("User"), email, kOld,
                                         QStringLiteral("Shop %1").arg(email), role);
    }

    int login(const QString& email, const QString& password) {
        return m_server
            .post(kLogin,
                  {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
            .status;
    }

    QJsonArray branchesOf(const QString& token) {
        const HttpResult r = m_server.get(kBranches, token);
        // QCOMPARE leaves the enclosing function with a bare return when it fails, which would not
        // compile in one that returns a QJsonArray. In a void lambda it does, but the failure then
        // ends the lambda alone, and the function goes on to return what data there is, or an
        // empty array.
        [&] {
            QCOMPARE(r.status, 200);
        }();
        return r.json.value(QStringLiteral("data")).toArray();
    }

private slots:
    // The caller's session survives, every other one of the user ends, and
    // only the new password signs in from then on.
    void changeSignsOutOtherSessions() {
        const QString email = newEmail();
        const QString caller = signIn(email);
        // Registering the same address again opens a second session for the same user. The
        // stranger below is another user, whose session must outlive the change.
        const QString other = m_server.registerAndLogin(QStringLiteral("User"), email, kOld, {});
        const QString stranger = signIn(newEmail());
        // Blanks show that the password is not trimmed: cut down it would have 0 characters, short
        // of the minimum of 6, and the change would be refused.
        const QString next = QStringLiteral("      ");  // six spaces, as typed

        const HttpResult r = m_server.post(kChange, change(kOld, next), caller);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), true);
        QCOMPARE(m_server.get(kBranches, caller).status, 200);
        QCOMPARE(m_server.get(kBranches, other).status, 401);
        QCOMPARE(m_server.get(kBranches, stranger).status, 200);
        QCOMPARE(login(email, kOld), 401);
        QCOMPARE(login(email, next), 200);
    }

    void changeRefusals_data() {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("next");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("message");
        // Each row breaks one rule: newpass1 has 8 characters, so in the first two only the
        // current password is wrong, and the last sends the right one with a new password of 5.
        QTest::newRow("wrong current") << "secret2"
                                       << "newpass1" << 400 << "Current password is incorrect.";
        QTest::newRow("empty current") << ""
                                       << "newpass1" << 400 << "Current password is incorrect.";
        QTest::newRow("short new")
            << kOld << "12345" << 422 << "Password must be at least 6 characters";
    }
    void changeRefusals() {
        QFETCH(QString, current);
        QFETCH(QString, next);
        QFETCH(int, status);
        QFETCH(QString, message);
        const QString email = newEmail();
        const QString caller = signIn(email);
        const QString other = m_server.registerAndLogin(QStringLiteral("User"), email, kOld, {});
        const HttpResult r = m_server.post(kChange, change(current, next), caller);
        QCOMPARE(r.status, status);
        QCOMPARE(r.json.value(QStringLiteral("success")).toBool(), false);
        QCOMPARE(r.json.value(QStringLiteral("message")).toString(), message);
        // Nothing changed: both sessions and the old password still work.
        QCOMPARE(m_server.get(kBranches, other).status, 200);
        QCOMPARE(login(email, kOld), 200);
    }

    void changeNeedsASession() {
        QCOMPARE(m_server.post(kChange, change(kOld, QStringLiteral("newpass1"))).status, 401);
    }

    void branchesAreListedAndAddedPerBusiness() {
        const QString a = signIn(newEmail());
        const QString b = signIn(newEmail());
        QCOMPARE(branchesOf(a).size(), 0);

        HttpResult r = m_server.post(
            kSaveBranch, branch(QStringLiteral("  Pune West "), QStringLiteral(" FC Road ")), a);
        QCOMPARE(r.status, 200);
        QCOMPARE(m_server.post(kSaveBranch, branch(QStringLiteral("Nashik"), QString()), a).status,
                 200);
        // Pune West comes back before Nashik, the order of saving and not of the alphabet, and
        // without its outer blanks.
        const QJsonArray list = branchesOf(a);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0)[QStringLiteral("name")].toString(), QStringLiteral("Pune West"));
        QCOMPARE(list.at(0)[QStringLiteral("address")].toString(), QStringLiteral("FC Road"));
        QCOMPARE(list.at(1)[QStringLiteral("name")].toString(), QStringLiteral("Nashik"));
        QCOMPARE(list.at(1)[QStringLiteral("address")].toString(), QString());
        QCOMPARE(branchesOf(b).size(), 0);
    }

    void saveBranchRefusals_data() {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<QString>("role");
        QTest::addColumn<int>("status");
        QTest::newRow("empty name") << branch(QString(), QStringLiteral("Road")) << "owner" << 422;
        QTest::newRow("blank name")
            << branch(QStringLiteral("   "), QStringLiteral("Road")) << "owner" << 422;
        QTest::newRow("name as list")
            << QJsonObject{{QStringLiteral("name"), QJsonArray{QStringLiteral("A")}}} << "owner"
            << 422;
        // This row and the next have a usable name, so what is refused is the role in one and the
        // foreign company_id in the other: 403 where a bad name gives 422.
        QTest::newRow("staff") << branch(QStringLiteral("Kothrud"), QString()) << "staff" << 403;
        QTest::newRow("other company")
            << QJsonObject{{QStringLiteral("name"), QStringLiteral("Kothrud")},
                           {QStringLiteral("company_id"), 999999}}
            << "owner" << 403;
    }
    void saveBranchRefusals() {
        QFETCH(QJsonObject, body);
        QFETCH(QString, role);
        QFETCH(int, status);
        const QString token = signIn(newEmail(), role);
        QCOMPARE(m_server.post(kSaveBranch, body, token).status, status);
        // branchesOf also expects a 200, so the staff user who may not save a branch may still
        // list them.
        QCOMPARE(branchesOf(token).size(), 0);
    }

    // Rates the forms could not use are refused, whatever their spelling.
    void taxRatesOutsideZeroToHundredAreRefused() {
        const QString token = signIn(newEmail());
        for (const QJsonValue& rate :
             {QJsonValue(QStringLiteral("nan")), QJsonValue(QStringLiteral("inf")), QJsonValue(-5),
              QJsonValue(101)}) {
            QCOMPARE(
                m_server
                    .post(kSaveSettings, {{QStringLiteral("tax_rates"), QJsonArray{rate}}}, token)
                    .status,
                422);
        }
    }
};

QTEST_GUILESS_MAIN(SettingsAccountTest)

}  // namespace test_settings_account

#include "test_settings_account.moc"
