// The root view against a real veltrona-server: which home page a start
// shows, signing up, in and out through the pages, the PIN lock after a long
// absence, and signing out when the server address changes.

#include "app/app.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_service.h"
#include "core/services/auth_storage.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/transport/server_address.h"
#include "features/auth/auth_widgets.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"

#include <QJsonDocument>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QtTest>
#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

namespace test_app {

namespace {

using Home = VeltronaErpApp::Home;
using Lifecycle = VeltronaErpApp::LifecycleState;

// A real screen, or the stand-in of one that has not landed, by its class name.
bool isScreen(const QWidget* w, const QString& name) {
    return w && (w->inherits(name.toLatin1().constData()) || w->objectName() == name);
}

QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

class TestApp : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    int m_accounts = 0;

    QString newEmail() { return QStringLiteral("app%1@example.in").arg(++m_accounts); }

    // Stores a signed-in session as an earlier run would have left it.
    void storeSession(const QString& businessName) {
        const QString email = newEmail();
        const QString password = QStringLiteral("pass-word-1");
        m_server->registerAndLogin(QStringLiteral("Meera"), email, password, businessName);
        const QJsonObject reply =
            m_server
                ->post(QStringLiteral("/auth.php?action=login"),
                       {{QStringLiteral("email"), email}, {QStringLiteral("password"), password}})
                .json;
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"),
                                      reply.value(QStringLiteral("token")).toString());
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 json(reply.value(QStringLiteral("user")).toObject()));
        if (reply.value(QStringLiteral("business")).isObject())
            m_env->prefs().setString(QStringLiteral("business_data"),
                                     json(reply.value(QStringLiteral("business")).toObject()));
    }

    void saveServerUrl() {
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
    }

    static QWidget* top(const VeltronaErpApp& app) { return app.navigator()->currentPage(); }

    // The page the home router shows, once it has chosen one.
    static QWidget* routed(const VeltronaErpApp& app) {
        auto* router = qobject_cast<HomeRouter*>(top(app));
        return router && router->isReady() ? router->currentPage() : nullptr;
    }

    static void fillAndPress(QWidget* screen, const QStringList& names, const QStringList& values,
                             const char* button) {
        for (int i = 0; i < names.size(); ++i) {
            QLineEdit* edit = screen->findChild<FormField*>(names[i])->edit();
            edit->clear();
            QTest::keyClicks(edit, values[i]);
        }
        QTest::mouseClick(screen->findChild<BusyButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }

private slots:
    void initTestCase() {
        // A signed-out start clears a leftover token a little later; here it
        // would take failures planted for the screens under test.
        AuthStorage::setLeftoverClearDelayForTesting(std::chrono::hours(1));
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(3000, 10000);
    }
    void init() {
        m_env.reset();
        m_env = std::make_unique<test::TestEnv>();
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        BusinessSettingsService::instance().clear();
    }
    void cleanup() { m_env.reset(); }

    void homeDecision_data();
    void homeDecision();
    void signUpSignInSignOut();
    void lockAfterLongAbsence_data();
    void lockAfterLongAbsence();
    void resumeClearsTheNotedTime();
    void restoredSessionOpensBehindThePin_data();
    void restoredSessionOpensBehindThePin();
    void newServerAddressSignsOut();
    void restoredBusinessShowsBeforeTheServerAnswers();
};

void TestApp::homeDecision_data() {
    QTest::addColumn<bool>("savedUrl");
    QTest::addColumn<QString>("session");  // "", or the business name ("-" for none)
    QTest::addColumn<bool>("onboardingDone");
    QTest::addColumn<int>("home");
    QTest::addColumn<QString>("page");  // what the home router shows

    QTest::newRow("first run, even with a stored session")
        << false << "Shop" << true << int(Home::ServerSetup) << "";
    QTest::newRow("saved address, no session") << true << "" << false << int(Home::Login) << "";
    QTest::newRow("restored session without a business")
        << true << "-" << true << int(Home::HomeRouter) << "BusinessSetupScreen";
    QTest::newRow("first-run wizard not done")
        << true << "Shop" << false << int(Home::HomeRouter) << "OnboardingScreen";
    QTest::newRow("signed in, wizard done")
        << true << "Shop" << true << int(Home::HomeRouter) << "DashboardScreen";
}

void TestApp::homeDecision() {
    QFETCH(bool, savedUrl);
    QFETCH(QString, session);
    QFETCH(bool, onboardingDone);
    QFETCH(int, home);
    QFETCH(QString, page);

    if (savedUrl)
        saveServerUrl();
    if (!session.isEmpty())
        storeSession(session == QStringLiteral("-") ? QString() : session);
    if (onboardingDone)
        m_env->prefs().setBool(QStringLiteral("onboarding_done"), true);

    VeltronaErpApp app(savedUrl);
    app.show();
    QCOMPARE(app.windowTitle(), QStringLiteral("Veltrona ERP"));
    QVERIFY(test::waitUntil([&] { return app.home() != Home::Splash; }));
    QCOMPARE(int(app.home()), home);
    QCOMPARE(app.navigator()->depth(), 1);
    switch (Home(home)) {
        case Home::ServerSetup:
            QVERIFY(isScreen(top(app), QStringLiteral("ServerSetupScreen")));
            // The stored session was restored all the same.
            QVERIFY(app.appStores().get<AuthService>().isAuthenticated());
            break;
        case Home::Login:
            QVERIFY(isScreen(top(app), QStringLiteral("LoginScreen")));
            break;
        default:
            QVERIFY(test::waitUntil([&] { return routed(app) != nullptr; }));
            QVERIFY2(isScreen(routed(app), page), qPrintable(routed(app)->objectName()));
            break;
    }
}

void TestApp::signUpSignInSignOut() {
    saveServerUrl();
    m_env->prefs().setBool(QStringLiteral("onboarding_done"), true);
    VeltronaErpApp app(true);
    app.show();
    AuthService& auth = app.appStores().get<AuthService>();
    QVERIFY(test::waitUntil([&] { return app.home() == Home::Login; }));

    // Sign up: the registration page replaces the sign-in page, and a new
    // account goes on to business setup.
    QTest::mouseClick(top(app)->findChild<QPushButton*>(QStringLiteral("registerLink")),
                      Qt::LeftButton);
    QVERIFY(isScreen(top(app), QStringLiteral("RegisterScreen")));
    const QString email = newEmail();
    const QString password = QStringLiteral("sign-up-42");
    fillAndPress(top(app), {"fullName", "email", "password", "confirmPassword"},
                 {QStringLiteral("Kiran Rao"), email, password, password}, "createAccountButton");
    QVERIFY(test::waitUntil(
        [&] { return isScreen(top(app), QStringLiteral("BusinessSetupScreen")); }, 10000));
    QVERIFY(auth.isAuthenticated());
    QCOMPARE(app.navigator()->depth(), 1);

    // Sign out: back to the sign-in page, whatever was showing.
    test::run(auth.logout());
    QCOMPARE(app.home(), Home::Login);
    QCOMPARE(app.navigator()->depth(), 1);
    QVERIFY(isScreen(top(app), QStringLiteral("LoginScreen")));

    // Sign in without a business: business setup.
    fillAndPress(top(app), {"email", "password"}, {email, password}, "signInButton");
    QVERIFY(test::waitUntil(
        [&] { return isScreen(top(app), QStringLiteral("BusinessSetupScreen")); }, 10000));

    // With a business, sign-in goes to the dashboard.
    m_server->seedBusiness(email, QStringLiteral("Rao Traders"));
    test::run(auth.logout());
    QVERIFY(isScreen(top(app), QStringLiteral("LoginScreen")));
    fillAndPress(top(app), {"email", "password"}, {QStringLiteral(" ") + email, password},
                 "signInButton");
    QVERIFY(test::waitUntil([&] { return isScreen(top(app), QStringLiteral("DashboardScreen")); },
                            10000));
    QCOMPARE(auth.business()->value(QStringLiteral("name")).toString(),
             QStringLiteral("Rao Traders"));
    QCOMPARE(app.navigator()->depth(), 1);
}

void TestApp::lockAfterLongAbsence_data() {
    QTest::addColumn<bool>("pinSet");
    QTest::addColumn<int>("away");  // a Lifecycle
    QTest::addColumn<qint64>("awayMs");
    QTest::addColumn<bool>("locks");

    QTest::newRow("4:59 paused") << true << int(Lifecycle::Paused) << 299'000LL << false;
    QTest::newRow("4:59.999 paused, fraction cut off")
        << true << int(Lifecycle::Paused) << 299'999LL << false;
    QTest::newRow("5:00 paused") << true << int(Lifecycle::Paused) << 300'000LL << true;
    QTest::newRow("5:00 inactive (focus lost)")
        << true << int(Lifecycle::Inactive) << 300'000LL << true;
    QTest::newRow("hidden is no absence") << true << int(Lifecycle::Hidden) << 900'000LL << false;
    QTest::newRow("long absence without a PIN")
        << false << int(Lifecycle::Paused) << 3'600'000LL << false;
}

void TestApp::lockAfterLongAbsence() {
    QFETCH(bool, pinSet);
    QFETCH(int, away);
    QFETCH(qint64, awayMs);
    QFETCH(bool, locks);

    saveServerUrl();
    if (pinSet)
        m_env->secure().values.insert(QStringLiteral("app_passcode"), QStringLiteral("1234"));
    VeltronaErpApp app(true);
    QDateTime now(QDate(2026, 4, 1), QTime(10, 0, 0));
    Clock::setForTesting([&now] { return now; });
    QVERIFY(test::waitUntil([&] { return app.home() == Home::Login; }));

    test::run(app.didChangeAppLifecycleState(Lifecycle(away)));
    now = now.addMSecs(awayMs);
    test::run(app.didChangeAppLifecycleState(Lifecycle::Resumed));

    QCOMPARE(app.navigator()->depth(), locks ? 2 : 1);
    QCOMPARE(top(app)->inherits("PasscodeScreen"), locks);
    if (locks) {
        // The lock covers the page that was showing; the page stays as it was.
        QVERIFY(isScreen(app.navigator()->stack()->widget(0), QStringLiteral("LoginScreen")));
    }
}

void TestApp::resumeClearsTheNotedTime() {
    saveServerUrl();
    VeltronaErpApp app(true);
    QDateTime now(QDate(2026, 4, 1), QTime(10, 0, 0));
    Clock::setForTesting([&now] { return now; });
    QVERIFY(test::waitUntil([&] { return app.home() == Home::Login; }));
    Navigator& nav = *app.navigator();
    const auto report = [&](Lifecycle state, int afterSeconds = 0) {
        now = now.addSecs(afterSeconds);
        test::run(app.didChangeAppLifecycleState(state));
    };

    // A resume with no absence before it (the window's first activation)
    // leaves the secure store alone: an operation would take the failure.
    m_env->secure().failNext = true;
    report(Lifecycle::Resumed, 600);
    QVERIFY(m_env->secure().failNext);
    m_env->secure().failNext = false;

    // Without a PIN the noted time is kept: setting a PIN later locks.
    report(Lifecycle::Paused);
    report(Lifecycle::Resumed, 600);
    QCOMPARE(nav.depth(), 1);
    QVERIFY(app.pausedAt().has_value());
    m_env->secure().values.insert(QStringLiteral("app_passcode"), QStringLiteral("1234"));
    report(Lifecycle::Resumed);
    QVERIFY(top(app)->inherits("PasscodeScreen"));
    nav.pop();

    // A second resume without a new pause never locks.
    report(Lifecycle::Resumed, 900);
    QCOMPARE(nav.depth(), 1);

    // A short absence with a PIN also clears the time.
    report(Lifecycle::Inactive);
    report(Lifecycle::Resumed, 60);
    QVERIFY(!app.pausedAt().has_value());
    report(Lifecycle::Resumed, 900);
    QCOMPARE(nav.depth(), 1);

    // Each pause moves the starting point.
    report(Lifecycle::Paused);
    report(Lifecycle::Inactive, 200);
    report(Lifecycle::Resumed, 200);
    QCOMPARE(nav.depth(), 1);

    // However often the window comes back, one PIN page is enough.
    report(Lifecycle::Paused);
    report(Lifecycle::Resumed, 400);
    report(Lifecycle::Paused);
    report(Lifecycle::Resumed, 400);
    QCOMPARE(nav.depth(), 2);
}

void TestApp::restoredSessionOpensBehindThePin_data() {
    QTest::addColumn<bool>("pinSet");
    QTest::newRow("PIN set") << true;
    QTest::newRow("no PIN") << false;
}

void TestApp::restoredSessionOpensBehindThePin() {
    QFETCH(bool, pinSet);
    saveServerUrl();
    m_env->prefs().setBool(QStringLiteral("onboarding_done"), true);
    storeSession(QStringLiteral("Locked Shop"));
    if (pinSet)
        m_env->secure().values.insert(QStringLiteral("app_passcode"), QStringLiteral("4321"));

    VeltronaErpApp app(true);
    app.show();
    QVERIFY(test::waitUntil([&] { return app.home() == Home::HomeRouter; }));
    QTest::qWait(50);
    QCOMPARE(app.navigator()->depth(), pinSet ? 2 : 1);
    QCOMPARE(top(app)->inherits("PasscodeScreen"), pinSet);
    // The home router goes on behind the lock.
    auto* router = qobject_cast<HomeRouter*>(app.navigator()->stack()->widget(0));
    QVERIFY(router);
    QVERIFY(test::waitUntil({router}, [&] { return router->isReady(); }));
    QCOMPARE(router->page(), HomeRouter::Page::Dashboard);
}

void TestApp::newServerAddressSignsOut() {
    saveServerUrl();
    storeSession(QStringLiteral("Moving Shop"));
    VeltronaErpApp app(true);
    AuthService& auth = app.appStores().get<AuthService>();
    QVERIFY(test::waitUntil([&] { return app.home() == Home::HomeRouter; }));

    // The same address again changes nothing.
    test::run(ServerAddress::applyBaseUrl(m_server->baseUrl()));
    QVERIFY(auth.isAuthenticated());

    // Another address: signed out first, then the new one is in use.
    const QString other = QStringLiteral("http://localhost:%1/erp/api").arg(m_server->port());
    test::run(ServerAddress::applyBaseUrl(other));
    QVERIFY(!auth.isAuthenticated());
    QCOMPARE(app.home(), Home::Login);
    QVERIFY(!m_env->secure().values.contains(QStringLiteral("auth_token_secure")));
    QCOMPARE(Preferences::instance().getString(QStringLiteral("api_base_url")), other);
}

// A returning user's dashboard does not wait for the server's list of
// businesses; when that list then says the business is gone, business setup
// takes its place.
void TestApp::restoredBusinessShowsBeforeTheServerAnswers() {
    saveServerUrl();
    m_env->prefs().setBool(QStringLiteral("onboarding_done"), true);
    storeSession(QStringLiteral("Returning Shop"));
    std::atomic<bool> hold = true;
    test::FakeHttpServer server;
    server.setHandler([&hold](const httplib::Request& req, httplib::Response& res) {
        if (req.target.find("list_companies") != std::string::npos) {
            while (hold) std::this_thread::sleep_for(std::chrono::milliseconds(5));
            res.set_content(R"({"success":true,"data":[]})", "application/json");
            return;
        }
        res.set_content(R"({"success":true,"data":{}})", "application/json");
    });
    const auto release = qScopeGuard([&hold] { hold = false; });
    m_env->prefs().setString(QStringLiteral("api_base_url"), server.baseUrl());
    ApiService::instance().updateBaseUrl(server.baseUrl());

    VeltronaErpApp app(true);
    app.show();
    QVERIFY(test::waitUntil([&] { return routed(app) != nullptr; }, 30000));
    QVERIFY2(isScreen(routed(app), QStringLiteral("DashboardScreen")),
             qPrintable(routed(app)->objectName()));
    hold = false;
    QVERIFY(test::waitUntil(
        [&] { return isScreen(routed(app), QStringLiteral("BusinessSetupScreen")); }, 30000));
}

QTEST_MAIN(TestApp)

}  // namespace test_app

#include "test_app.moc"
