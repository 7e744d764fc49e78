// Role enforcement: the role table, the refusals of each role through real
// HTTP, and switching between the user's businesses.

#include "app/dispatcher.h"
#include "app/module_registry.h"
#include "base/role_policy.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "store/accounts.h"
#include "store/server_store.h"
#include "support/test_server.h"

#include <QJsonArray>
#include <QTemporaryDir>
#include <QtTest>

using srv::Permission;
using srv::Role;
using test::HttpResult;
using test::TestServer;

namespace test_roles {

namespace {
const QString kList = QStringLiteral("/auth.php?action=list_companies");
const QString kSwitch = QStringLiteral("/auth.php?action=switch_company");
const QString kCustomers = QStringLiteral("/parties.php?type=customer");
const QString kForbidden = QStringLiteral("You do not have permission to do this.");
const QStringList kRoles = {QStringLiteral("staff"), QStringLiteral("accountant"),
                            QStringLiteral("manager"), QStringLiteral("owner")};
constexpr int kAnyone = -1;
constexpr int kNoRow = -2;

QStringList names(const HttpResult& r) {
    QStringList out;
    for (const auto& row : r.json.value(QStringLiteral("data")).toArray())
        out << row.toObject().value(QStringLiteral("name")).toString();
    return out;
}

QJsonObject switchTo(const QJsonValue& id) {
    return {{QStringLiteral("company_id"), id}};
}
}  // namespace

class RolesTest : public QObject {
    Q_OBJECT
private:
    TestServer m_server;
    int m_users = 0;

    QString nextEmail() { return QStringLiteral("r%1@example.in").arg(++m_users); }

private slots:
    // Spot checks of the table against the roles the contract gives the
    // actions of each module; an action not built yet has no row, so it is
    // refused until it is given one.
    void tableFollowsTheContract_data() {
        QTest::addColumn<QString>("module");
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("permission");  // kAnyone: any role; kNoRow: refused
        const auto row = [](const char* module, const char* action, bool write, int permission) {
            QTest::addRow("%s/%s%s", module, action, write ? " write" : "")
                << QString::fromLatin1(module) << QString::fromLatin1(action) << write
                << permission;
        };
        row("dashboard", "summary", false, kAnyone);
        row("sales", "invoices", false, kAnyone);
        row("sales", "create_invoice", true, int(Permission::createInvoice));
        row("sales", "delete_credit_note", true, int(Permission::deleteInvoice));
        row("sales", "restore_invoice", true, int(Permission::deleteInvoice));
        row("sales", "deleted_invoices", false, kAnyone);
        row("business_tools", "books_lock", false, kAnyone);
        row("business_tools", "set_books_lock", true, int(Permission::manageUsers));
        row("recurring", "delete", true, int(Permission::deleteInvoice));
        row("recurring", "toggle", true, int(Permission::createInvoice));
        row("purchase", "delete_purchase_order", true, int(Permission::deletePurchase));
        row("purchase", "receive_goods", true, int(Permission::createPurchase));
        row("purchase", "purchase_report_by_product", false, int(Permission::viewReports));
        row("purchase", "invoices", false, kAnyone);
        row("inventory", "products", false, kAnyone);
        row("inventory", "units", false, kAnyone);
        row("inventory", "units", true, int(Permission::manageInventory));
        row("inventory", "adjust_stock", true, int(Permission::manageInventory));
        row("parties", "list", false, kAnyone);
        row("parties", "upsert_from_tally", true, int(Permission::manageParties));
        row("accounting", "outstanding", false, int(Permission::viewReports));
        row("accounting", "profit_loss", false, int(Permission::viewReports));
        row("accounting", "summary", false, int(Permission::viewReports));
        row("accounting", "sales_summary", false, int(Permission::viewReports));
        row("accounting", "purchase_summary", false, int(Permission::viewReports));
        row("accounting", "gst_reports", false, int(Permission::viewGstReports));
        row("accounting", "ledger", false, int(Permission::viewReports));
        row("business_plus", "pricing", false, kAnyone);
        row("business_plus", "save_party_rate", true, int(Permission::manageParties));
        row("business_plus", "save_item_fields", true, int(Permission::manageInventory));
        row("business_plus", "fixed_assets", false, int(Permission::viewReports));
        row("business_plus", "bill_wise_pl", false, int(Permission::viewReports));
        row("business_plus", "party_wise_pl", false, int(Permission::viewReports));
        row("business_plus", "invoice_profit", false, int(Permission::viewReports));
        row("business_plus", "tcs_register", false, int(Permission::viewReports));
        row("business_tools", "salesmen", false, kAnyone);
        row("business_tools", "delete_salesman", true, int(Permission::manageParties));
        row("business_tools", "transfer_stock", true, int(Permission::manageInventory));
        row("business_tools", "salesman_commission", false, int(Permission::viewReports));
        row("settings", "get_general_settings", false, kAnyone);
        row("settings", "save_general_settings", true, int(Permission::manageSettings));
        row("settings", "export_settings", false, int(Permission::backupData));
        row("settings", "setup_business", true, kAnyone);
        row("auth", "list_companies", false, kAnyone);
        // Checked by its handler in the target business, not centrally.
        row("auth", "switch_company", true, kAnyone);
    }
    void tableFollowsTheContract() {
        QFETCH(QString, module);
        QFETCH(QString, action);
        QFETCH(bool, write);
        QFETCH(int, permission);
        const auto row = srv::RolePolicy::requirementFor(
            module, action, write ? srv::Method::Post : srv::Method::Get);
        if (permission == kNoRow) {
            QVERIFY(!row);
            return;
        }
        QVERIFY(row);
        const auto central = srv::RolePolicy::centralPermission(*row);
        QCOMPARE(central ? int(*central) : kAnyone, permission);
    }

    // The table and the registry name the same actions: every registered
    // one, read or write, has a row of its own, and every row names a
    // registered action.
    void everyRegisteredActionHasARow() {
        srv::ActionRegistry registry;
        srv::registerAllModules(registry);
        const auto actions = registry.actions();
        QVERIFY(actions.size() > 100);
        for (const srv::Action* a : actions) {
            QVERIFY2(a->listedInRoleTable,
                     qPrintable(a->module + QLatin1Char('/') + a->action +
                                (a->isRead() ? QString() : QStringLiteral(" write")) +
                                QStringLiteral(" has no row in the role table")));
        }
        for (const srv::RoleRow& row : srv::RolePolicy::rows()) {
            const srv::Action* a = registry.find(row.module, row.action,
                                                 row.write ? srv::Method::Post : srv::Method::Get);
            QVERIFY2(a && a->isRead() == !row.write,
                     qPrintable(row.module + QLatin1Char('/') + row.action +
                                QStringLiteral(" has a row but no action")));
        }
        QCOMPARE(srv::RolePolicy::rows().size(), actions.size());
    }

    // An action no row names is refused to everyone, the owner included,
    // before its handler runs: a read as much as a write.
    void unlistedActionIsRefusedToEveryone() {
        QTemporaryDir dir;
        srv::ServerConfig config;
        config.dbPath = dir.filePath(QStringLiteral("roles.db"));
        srv::ServerStore store;
        store.open(config.dbPath);
        const QString token = store.locked([](SqliteDb& db) {
            const qint64 user = *srv::Accounts::createUser(db, QStringLiteral("O"),
                                                           QStringLiteral("o@example.in"), "x");
            const qint64 business =
                srv::Accounts::createBusiness(db, user, QStringLiteral("B"), Role::owner);
            return srv::Accounts::issueToken(db, user, business);
        });
        bool ran = false;
        const srv::Handler handler = [&ran](srv::ActionContext&) {
            ran = true;
            return srv::Reply::ok(QStringLiteral("done"));
        };
        srv::ActionRegistry registry;
        registry.add("gadgets",
                     {{"look", srv::Method::Get, handler}, {"zap", srv::Method::Post, handler}});
        srv::Dispatcher dispatcher(registry, store, config);
        srv::IncomingRequest request;
        request.path = QStringLiteral("/erp/api/gadgets.php");
        request.authorization = QStringLiteral("Bearer ") + token;
        request.method = QStringLiteral("POST");
        request.query.insert(QStringLiteral("action"), QStringLiteral("zap"));
        request.body = "{}";
        QCOMPARE(dispatcher.handle(request).status, 403);
        request.method = QStringLiteral("GET");
        request.query.insert(QStringLiteral("action"), QStringLiteral("look"));
        QCOMPARE(dispatcher.handle(request).status, 403);
        QVERIFY(!ran);
        store.close();
    }

    // Every action the server has, for every role: refused with 403 below the
    // lowest role, let through from it on.
    void eachRoleIsRefusedWhatItMayNot_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QString>("path");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("allowed");
        QTest::addColumn<int>("allowedStatus");
        struct Row {
            const char* method;
            const char* path;
            const char* body;
            const char* lowest;
            int allowedStatus = 200;
        };
        const Row rows[] = {
            {"GET", "/parties.php?action=list&type=vendor", "", "staff"},
            {"POST", "/parties.php?action=add", R"({"type":"vendor","name":"V"})", "manager"},
            {"GET", "/settings.php?action=get_general_settings", "", "staff"},
            {"POST", "/settings.php?action=save_general_settings", R"({"upi_id":"a@b"})",
             "manager"},
            {"GET", "/settings.php?action=export_settings", "", "owner"},
            {"GET", "/settings.php?action=backup", "", "owner"},
            {"GET", "/auth.php?action=list_companies", "", "staff"},
            // The shop has no customer of that name: a role let through is
            // refused for the body, not for the role.
            {"POST", "/accounting.php?action=add_payment",
             R"({"type":"receipt","party_name":"Walk-in","amount":"10","is_advance":1})",
             "accountant", 422},
            {"GET", "/accounting.php?action=payments&type=receipt", "", "accountant"},
            {"POST", "/auth.php?action=logout", "{}", "staff"},
        };
        for (const Row& row : rows) {
            const int lowest = int(kRoles.indexOf(QLatin1String(row.lowest)));
            for (int rank = 0; rank < kRoles.size(); ++rank) {
                QTest::addRow("%s %s as %s", row.method, row.path, qPrintable(kRoles[rank]))
                    << QString::fromLatin1(row.method) << QString::fromLatin1(row.path)
                    << QByteArray(row.body) << kRoles[rank] << (rank >= lowest)
                    << row.allowedStatus;
            }
        }
    }
    void eachRoleIsRefusedWhatItMayNot() {
        QFETCH(QString, method);
        QFETCH(QString, path);
        QFETCH(QByteArray, body);
        QFETCH(QString, role);
        QFETCH(bool, allowed);
        QFETCH(int, allowedStatus);
        const QString token =
            m_server.registerAndLogin(QStringLiteral("U"), nextEmail(), QStringLiteral("secret1"),
                                      QStringLiteral("Shop"), role);
        const HttpResult r = m_server.request(method, path, body, token);
        if (allowed) {
            QCOMPARE(r.status, allowedStatus);
        } else {
            QCOMPARE(r.status, 403);
            QCOMPARE(r.json.value(QStringLiteral("message")).toString(), kForbidden);
        }
    }

    void switchingScopesTheTokenToTheBusiness() {
        const QString email = nextEmail();
        const QString tokenA = m_server.registerAndLogin(
            QStringLiteral("Two Shops"), email, QStringLiteral("secret1"), QStringLiteral("Alpha"));
        const qint64 beta = m_server.seedBusiness(email, QStringLiteral("Beta"));
        QCOMPARE(m_server
                     .post(QStringLiteral("/parties.php?action=add"),
                           {{QStringLiteral("type"), QStringLiteral("customer")},
                            {QStringLiteral("name"), QStringLiteral("Alpha Customer")}},
                           tokenA)
                     .status,
                 200);

        const HttpResult list = m_server.get(kList, tokenA);
        QCOMPARE(list.status, 200);
        QCOMPARE(names(list), (QStringList{QStringLiteral("Alpha"), QStringLiteral("Beta")}));
        for (const auto& row : list.json.value(QStringLiteral("data")).toArray()) {
            const QJsonObject o = row.toObject();
            QVERIFY(o.value(QStringLiteral("id")).isDouble());
            QCOMPARE(o.value(QStringLiteral("role")), QJsonValue(QStringLiteral("owner")));
            QVERIFY(o.value(QStringLiteral("type")).isString());
        }
        const qint64 alpha = list.json.value(QStringLiteral("data"))
                                 .toArray()
                                 .at(0)
                                 .toObject()
                                 .value(QStringLiteral("id"))
                                 .toInteger();

        // The id as numeric text is read as well as a JSON number.
        const HttpResult toBeta = m_server.post(kSwitch, switchTo(QString::number(beta)), tokenA);
        QCOMPARE(toBeta.status, 200);
        const QString tokenB = toBeta.json.value(QStringLiteral("token")).toString();
        QVERIFY(tokenB.size() >= 32 && tokenB != tokenA);
        QCOMPARE(toBeta.json.value(QStringLiteral("role")), QJsonValue(QStringLiteral("owner")));
        QCOMPARE(toBeta.json.value(QStringLiteral("business"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toInteger(),
                 beta);
        QCOMPARE(m_server.get(kCustomers, tokenA).status, 401);  // the old token is revoked
        QCOMPARE(names(m_server.get(kCustomers, tokenB)), QStringList());

        const HttpResult back = m_server.post(kSwitch, switchTo(double(alpha)), tokenB);
        QCOMPARE(back.status, 200);
        const QString tokenA2 = back.json.value(QStringLiteral("token")).toString();
        QCOMPARE(names(m_server.get(kCustomers, tokenA2)),
                 QStringList{QStringLiteral("Alpha Customer")});
        // The next login opens the business switched to last.
        const HttpResult login =
            m_server.post(QStringLiteral("/auth.php?action=login"),
                          {{QStringLiteral("email"), email},
                           {QStringLiteral("password"), QStringLiteral("secret1")}});
        QCOMPARE(login.json.value(QStringLiteral("business"))
                     .toObject()
                     .value(QStringLiteral("id"))
                     .toInteger(),
                 alpha);
    }

    void switchRefusals_data() {
        QTest::addColumn<QString>("target");  // "member", "stranger's", "bad id", "no id"
        QTest::addColumn<QString>("roleThere");
        QTest::addColumn<int>("status");
        // Staff where the user is now, owner there: the role there decides.
        QTest::newRow("owner there") << "member"
                                     << "owner" << 200;
        QTest::newRow("manager there") << "member"
                                       << "manager" << 403;
        QTest::newRow("staff there") << "member"
                                     << "staff" << 403;
        QTest::newRow("not a member") << "stranger's"
                                      << "" << 403;
        QTest::newRow("id not a number") << "bad id"
                                         << "" << 422;
        QTest::newRow("no id") << "no id"
                               << "" << 422;
    }
    void switchRefusals() {
        QFETCH(QString, target);
        QFETCH(QString, roleThere);
        QFETCH(int, status);
        const QString email = nextEmail();
        const QString stranger = nextEmail();
        m_server.registerAndLogin(QStringLiteral("S"), stranger, QStringLiteral("secret1"));
        const QString strangers =
            QString::number(m_server.seedBusiness(stranger, QStringLiteral("Theirs")));
        QString targetId;
        if (target == QLatin1String("member")) {
            m_server.registerAndLogin(QStringLiteral("U"), email, QStringLiteral("secret1"),
                                      QString());
            targetId =
                QString::number(m_server.seedBusiness(email, QStringLiteral("There"), roleThere));
        }
        // Signed in as staff of a business the user does not run.
        const QString token =
            m_server.registerAndLogin(QStringLiteral("U"), email, QStringLiteral("secret1"),
                                      QStringLiteral("Here"), QStringLiteral("staff"));
        QJsonObject body;
        if (target == QLatin1String("stranger's"))
            body = switchTo(strangers);
        else if (target == QLatin1String("bad id"))
            body = switchTo(QStringLiteral("12abc"));
        else if (target == QLatin1String("member"))
            body = switchTo(targetId.toDouble());
        const HttpResult r = m_server.post(kSwitch, body, token);
        QCOMPARE(r.status, status);
        QVERIFY(!r.json.value(QStringLiteral("message")).toString().isEmpty());
        if (status != 200) {
            QVERIFY(!r.json.contains(QStringLiteral("token")));
            QCOMPARE(m_server.get(kCustomers, token).status, 200);  // still signed in, still here
        }
    }

    // A member removed from the business of their token can still sign out,
    // list the businesses left and switch to one, but reach nothing else.
    void removedMemberKeepsTheSignedInActions() {
        const QString email = nextEmail();
        m_server.registerAndLogin(QStringLiteral("U"), email, QStringLiteral("secret1"),
                                  QStringLiteral("Kept"));
        const QString token = m_server.registerAndLogin(
            QStringLiteral("U"), email, QStringLiteral("secret1"), QStringLiteral("Lost"));
        SqliteDb db;
        db.open(m_server.dbPath());
        db.execute(
            QStringLiteral("DELETE FROM memberships WHERE business_id = "
                           "(SELECT id FROM businesses WHERE name = 'Lost')"));
        QCOMPARE(m_server.get(kCustomers, token).status, 403);
        const HttpResult list = m_server.get(kList, token);
        QCOMPARE(list.status, 200);
        QCOMPARE(names(list), QStringList{QStringLiteral("Kept")});
        const QJsonValue kept = list.json.value(QStringLiteral("data"))
                                    .toArray()
                                    .at(0)
                                    .toObject()
                                    .value(QStringLiteral("id"));
        QCOMPARE(m_server.post(kSwitch, switchTo(kept), token).status, 200);
    }

    void roleChangesNoOneMayMake_data() {
        QTest::addColumn<QString>("callerRole");
        QTest::addColumn<bool>("self");
        QTest::addColumn<QString>("currentRole");  // "" : not a member yet
        QTest::addColumn<QString>("newRole");
        QTest::addColumn<bool>("allowed");
        QTest::newRow("owner makes a manager staff") << "owner" << false << "manager"
                                                     << "staff" << true;
        QTest::newRow("owner invites an accountant") << "owner" << false << ""
                                                     << "accountant" << true;
        QTest::newRow("owner grants owner") << "owner" << false << "manager"
                                            << "owner" << false;
        QTest::newRow("owner invites an owner") << "owner" << false << ""
                                                << "owner" << false;
        QTest::newRow("owner changes own role") << "owner" << true << "owner"
                                                << "manager" << false;
        QTest::newRow("changing the owner") << "owner" << false << "owner"
                                            << "manager" << false;
        QTest::newRow("manager changes a role") << "manager" << false << "staff"
                                                << "accountant" << false;
    }
    void roleChangesNoOneMayMake() {
        QFETCH(QString, callerRole);
        QFETCH(bool, self);
        QFETCH(QString, currentRole);
        QFETCH(QString, newRole);
        QFETCH(bool, allowed);
        srv::Caller caller{7, 1, 1, *srv::roleFromText(callerRole)};
        try {
            srv::RolePolicy::checkRoleChange(caller, self ? 7 : 8, srv::roleFromText(currentRole),
                                             *srv::roleFromText(newRole));
            QVERIFY(allowed);
        } catch (const srv::ApiError& e) {
            QVERIFY2(!allowed, qPrintable(e.message()));
            QCOMPARE(e.status(), 403);
        }
    }
};

QTEST_GUILESS_MAIN(RolesTest)

}  // namespace test_roles

#include "test_roles.moc"
