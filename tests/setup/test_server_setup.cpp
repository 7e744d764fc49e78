/*
 * Tests the page that asks for the server's address, and the URL rules behind it. An address typed
 * through ScreenDriver is validated and normalized, then tried with one request; if that passes
 * and the address differs from the old one, the server change hook runs, and only then is it saved
 * and put to use in ApiService. A failure at any of these steps has to leave the stored address as
 * it was. A TestServer plays the working server, and a FakeHttpServer gives chosen replies and
 * records what was asked. Each test and each data row starts in a new TestEnv with nothing saved,
 * and cleanup() drops the hook again.
 */
#include "app/routes/app_routes.h"
#include "core/config/app_config.h"
#include "core/platform/preferences.h"
#include "core/transport/api_service.h"
#include "core/transport/server_address.h"
#include "core/utils/app_error.h"
#include "core/utils/server_url_utils.h"
#include "features/setup/server_setup_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QtTest>
#include <memory>

namespace test_server_setup {

namespace {

// These texts are compared whole, by the validation table and by the page tests, so a change of
// wording in the program has to be made here too.
const QString kEmpty = QStringLiteral("Please enter a server URL");
const QString kInvalid = QStringLiteral("Enter a valid server URL");
const QString kScheme = QStringLiteral("URL must start with http:// or https://");
const QString kUseHttps = QStringLiteral(
    "Use https:// for public servers. http:// is allowed only for localhost or private LAN "
    "servers.");
// Shown when no reply comes at all. A server that answers with an error gets one of the texts in
// repliesThatDoNotPass_data().
const QString kCannotReach =
    QStringLiteral("Cannot reach server. Check the IP address and ensure XAMPP/Apache is running.");
const QString kConnected = QStringLiteral("Connected! Server is reachable.");

QString savedBaseUrl() {
    // A missing entry and an empty one both read as an empty string. Tests that must know that
    // nothing was saved ask contains() instead.
    return Preferences::instance().getString(QStringLiteral("api_base_url")).value_or(QString());
}

// The screen as a person uses it: type into the field, press the button.
struct ScreenDriver {
    // The driver owns the page and shows it without a Navigator, so the tests that leave the page
    // build a stack of their own.
    std::unique_ptr<ServerSetupScreen> screen;
    explicit ScreenDriver(bool fromSettings = false)
        : screen(std::make_unique<ServerSetupScreen>(fromSettings)) {
        screen->resize(600, 900);
        screen->show();
        QCoreApplication::processEvents();  // the saved address arrives in the field
    }
    // Found by object name, as the other controls are; renaming one in the page makes the lookup
    // give null.
    QLineEdit* field() const { return screen->findChild<QLineEdit*>(QStringLiteral("urlField")); }
    QPushButton* button(const char* name) const {
        return screen->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // A message box is made when it first has something to show.
    QString shownError() const {
        // The label may not exist yet, so null counts as no message. isVisibleTo() asks whether it
        // would show within the page, whatever the state of the window.
        auto* label = screen->findChild<QLabel*>(QStringLiteral("errorText"));
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }
    QString shownSuccess() const {
        auto* label = screen->findChild<QLabel*>(QStringLiteral("successText"));
        return label && label->isVisibleTo(screen.get()) ? label->text() : QString();
    }
    // "Continue to Login" is made when it first shows.
    bool continueShown() const {
        QPushButton* b = button("continueButton");
        return b && b->isVisibleTo(screen.get());
    }
    // The icon beside a message.
    bool iconDrawn(const char* name) const {
        // To be called only once the message is on show, since the icon is looked up without a
        // null check.
        return !screen->findChild<QLabel*>(QString::fromLatin1(name))->pixmap().isNull();
    }
    void type(const QString& text) const {
        // With everything selected, the one Delete empties the field.
        field()->selectAll();
        QTest::keyClick(field(), Qt::Key_Delete);
        field()->setText(text);  // setText is no user edit; the keystroke above was
    }
    // True means that the test has ended, not that it succeeded; the caller checks the message.
    // False means that it was still running after 15 seconds.
    bool connectAndWait() const {
        QTest::mouseClick(button("connectButton"), Qt::LeftButton);
        return test::waitUntil([this] { return !screen->isTesting(); }, 15000);
    }
};

}  // namespace

// The slots named _data supply the rows for the test of the same name.
class TestServerSetup : public QObject {
    Q_OBJECT

private slots:
    void validate_data();
    void validate();
    void normalize_data();
    void normalize();

    void connectsToTheRealServerAndSaves();
    void closedPortFailsWithTheReachText();
    void validationTextsSendNothing_data();
    void validationTextsSendNothing();
    void repliesThatDoNotPass_data();
    void repliesThatDoNotPass();
    void busyWhileTesting();
    void editingAfterSuccessHidesContinue();
    void changingServerRunsTheHookFirst();
    void failingHookKeepsTheOldServer();
    void continueAtFirstRunOpensSignIn();
    void fromSettingsClosesWithItsResult();
    void tabOrderFollowsThePage_data();
    void tabOrderFollowsThePage();

private:
    std::unique_ptr<test::TestEnv> m_env;

private slots:
    // The new environment has to be there before the page is made, because the page reads the
    // saved address from the preferences.
    void init() { m_env = std::make_unique<test::TestEnv>(); }
    void cleanup() {
        // The hook is static and outlives the test. One test's hook refers to a local list, so it
        // must not be left for the next test to call.
        ServerAddress::setServerChangeHook({});
        m_env.reset();
    }
};

// Plain http is accepted for the local machine and private networks and refused elsewhere, so many
// rows sit just inside or just outside a range.
void TestServerSetup::validate_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");  // empty: accepted

    QTest::newRow("blank") << "   " << kEmpty;
    QTest::newRow("lan trailing slash, blanks")
        << "  http://192.168.1.20/veltrona_erp/backend/api/  " << QString();
    QTest::newRow("10.x") << "http://10.0.0.5/api" << QString();
    QTest::newRow("127.0.0.2") << "http://127.0.0.2" << QString();
    QTest::newRow("127.0.0.1 with port") << "http://127.0.0.1:8080/erp/api" << QString();
    // This private range runs from 172.16 to 172.31. The two rows here are its ends, and 172.15
    // and 172.32 further down are the nearest neighbours outside.
    QTest::newRow("172.16") << "http://172.16.0.1" << QString();
    QTest::newRow("172.31 top") << "http://172.31.255.255" << QString();
    QTest::newRow("192.168") << "http://192.168.0.1" << QString();
    // Link-local addresses are those beginning 169.254; the row with 169.253 falls just outside.
    QTest::newRow("link-local") << "http://169.254.3.4" << QString();
    QTest::newRow("localhost") << "http://localhost/api" << QString();
    // Host names compare without regard to case.
    QTest::newRow("LOCALHOST") << "http://LOCALHOST/api" << QString();
    QTest::newRow(".local") << "http://shop-pc.local/api" << QString();
    // The brackets and the port are not part of the address that is compared with the loopback.
    QTest::newRow("ipv6 loopback") << "http://[::1]:8080/api" << QString();
    QTest::newRow("HTTP capitals") << "HTTP://192.168.1.5/api" << QString();
    QTest::newRow("172.15") << "http://172.15.0.1" << kUseHttps;
    QTest::newRow("172.32") << "http://172.32.0.1" << kUseHttps;
    QTest::newRow("192.169") << "http://192.169.1.1" << kUseHttps;
    QTest::newRow("169.253") << "http://169.253.0.1" << kUseHttps;
    QTest::newRow("public ip") << "http://8.8.8.8/api" << kUseHttps;
    QTest::newRow("public name") << "http://erp.example.com/api" << kUseHttps;
    QTest::newRow("ipv6 other") << "http://[2001:db8::1]/api" << kUseHttps;
    // Octets above 255 make no address, so not a private one.
    QTest::newRow("octet 256") << "http://192.168.1.256/api" << kUseHttps;
    QTest::newRow("octet 300 in 10.x") << "http://10.300.0.1/api" << kUseHttps;
    // It begins like a private address, but five parts make no IPv4 address, so it is treated as a
    // public host.
    QTest::newRow("five parts") << "http://10.0.0.1.5/api" << kUseHttps;
    // With https the kind of host does not matter, so the public hosts refused above pass here.
    QTest::newRow("https public ip") << "https://8.8.8.8/api" << QString();
    QTest::newRow("https public name") << "https://erp.example.com/erp/api" << QString();
    QTest::newRow("https ipv6") << "https://[2001:db8::1]/api" << QString();
    // There is a host here, so it is the scheme that gets reported.
    QTest::newRow("ftp") << "ftp://10.0.0.5/api" << kScheme;
    QTest::newRow("scheme only") << "http://" << kInvalid;
    // Without "//" there is no host: "localhost" reads as the scheme. A missing host is reported
    // ahead of a wrong scheme, hence this text and not the one about http.
    QTest::newRow("no scheme, port and path") << "localhost:8080/api" << kInvalid;
    QTest::newRow("bare address with path") << "192.168.1.5/api" << kInvalid;
    QTest::newRow("space in host") << "http://exa mple.com/api" << kInvalid;
}

void TestServerSetup::validate() {
    QFETCH(QString, url);
    QFETCH(QString, message);
    // No value means that the address was accepted, which becomes the empty message of the table.
    QCOMPARE(ServerUrlUtils::validate(url).value_or(QString()), message);
}

void TestServerSetup::normalize_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("normalized");
    // The blanks have to go first, or the slash would not be the last character.
    QTest::newRow("trim and one slash") << "  http://a.local/api/ \n"
                                        << "http://a.local/api";
    // Only one slash is taken off, so "api//" becomes "api/".
    QTest::newRow("double slash loses one") << "https://x.in/api//"
                                            << "https://x.in/api/";
    QTest::newRow("untouched") << "https://x.in/api"
                               << "https://x.in/api";
}

void TestServerSetup::normalize() {
    QFETCH(QString, text);
    QFETCH(QString, normalized);
    QCOMPARE(ServerUrlUtils::normalize(text), normalized);
}

void TestServerSetup::connectsToTheRealServerAndSaves() {
    test::TestServer server;
    ScreenDriver ui;
    QCOMPARE(ui.field()->text(), AppConfig::defaultBaseUrl());  // nothing saved yet

    // The blanks and the slash are there to be removed: the checks at the end expect the bare
    // address.
    ui.type(QStringLiteral("  ") + server.baseUrl() + QStringLiteral("/  "));
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownError(), QString());
    QCOMPARE(ui.shownSuccess(), kConnected);
    QVERIFY(ui.iconDrawn("successIcon"));
    QVERIFY(ui.continueShown());
    QVERIFY(!ui.button("continueButton")->icon().isNull());
    // Tab goes from the address to "Save & Connect" to "Continue to Login",
    // before the quick-fill links.
    const auto nextStop = [](QWidget* from) {
        // Follows the focus chain past widgets that are hidden or don't take Tab. Coming back to
        // the start ends the walk, so a lone control gives itself.
        QWidget* w = from->nextInFocusChain();
        while (w && w != from && (!(w->focusPolicy() & Qt::TabFocus) || !w->isVisible()))
            w = w->nextInFocusChain();
        return w;
    };
    // QCOMPARE needs the same type on both sides, hence the cast to QWidget.
    QCOMPARE(nextStop(ui.field()), static_cast<QWidget*>(ui.button("connectButton")));
    QCOMPARE(nextStop(ui.button("connectButton")),
             static_cast<QWidget*>(ui.button("continueButton")));
    QCOMPARE(savedBaseUrl(), server.baseUrl());
    // The new address is in use at once as well as saved, so no restart is needed.
    QCOMPARE(ApiService::instance().baseUrl(), server.baseUrl());
}

void TestServerSetup::closedPortFailsWithTheReachText() {
    // An older address is stored first, so that the test can show a failed attempt leaves it
    // alone.
    Preferences::instance().setString(QStringLiteral("api_base_url"),
                                      QStringLiteral("https://old.example.in/erp/api"));
    // Starting a server and stopping it gives a well-formed local address that passes validation
    // but has nothing listening.
    auto server = std::make_unique<test::TestServer>();
    const QString url = server->baseUrl();
    server.reset();  // the port is closed now

    ScreenDriver ui;
    QCOMPARE(ui.field()->text(), QStringLiteral("https://old.example.in/erp/api"));
    ui.type(url);
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownError(), kCannotReach);
    QVERIFY(ui.iconDrawn("errorIcon"));
    QCOMPARE(ui.shownSuccess(), QString());
    QVERIFY(!ui.continueShown());
    QCOMPARE(savedBaseUrl(), QStringLiteral("https://old.example.in/erp/api"));
    // The button has to come back after a failure, or the user could not try again.
    QVERIFY(ui.button("connectButton")->isEnabled());
}

// A few of the rules again, this time through the page: the message has to reach the error label
// and the attempt has to stop there.
void TestServerSetup::validationTextsSendNothing_data() {
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("message");
    QTest::newRow("empty") << "" << kEmpty;
    QTest::newRow("no host") << "localhost:8080/api" << kInvalid;
    QTest::newRow("ftp") << "ftp://10.0.0.5" << kScheme;
    QTest::newRow("http public") << "http://8.8.8.8/api" << kUseHttps;
}

void TestServerSetup::validationTextsSendNothing() {
    QFETCH(QString, url);
    QFETCH(QString, message);
    test::FakeHttpServer fake;
    fake.reply(200, R"({"success":true})");
    ScreenDriver ui;
    ui.type(url);
    QTest::mouseClick(ui.button("connectButton"), Qt::LeftButton);
    // Checked straight after the click, with no waiting: validation ends the attempt before a test
    // begins.
    QVERIFY(!ui.screen->isTesting());
    QCOMPARE(ui.shownError(), message);
    QCoreApplication::processEvents();
    QVERIFY(fake.requests().empty());
    // The environment is new for each row, so an entry here could come only from this attempt.
    QVERIFY(!Preferences::instance().contains(QStringLiteral("api_base_url")));

    // Any edit by the user clears the message.
    QTest::keyClick(ui.field(), Qt::Key_A);
    QCOMPARE(ui.shownError(), QString());
}

// A reply passes only with status 200, a JSON content type and success as the boolean true. The
// rows break these one at a time or together.
void TestServerSetup::repliesThatDoNotPass_data() {
    QTest::addColumn<int>("status");
    QTest::addColumn<QString>("contentType");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("shown");

    const QString json = QStringLiteral("application/json");
    QTest::newRow("success as text") << 200 << json << R"({"success":"true"})"
                                     << "Error: Server did not pass the connection test.";
    QTest::newRow("success as 1") << 200 << json << R"({"success":1})"
                                  << "Error: Server did not pass the connection test.";
    // The body alone would pass; the content type is what fails it.
    QTest::newRow("not json type") << 200 << QStringLiteral("text/html") << R"({"success":true})"
                                   << "Error: Server did not pass the connection test.";
    QTest::newRow("html page") << 200 << QStringLiteral("text/html") << "<html>It works!</html>"
                               << "Error: Server did not pass the connection test.";
    // A message sent with status 200 is shown after "Error: ", while one sent with an error
    // status, as in the next row, is shown as it is.
    QTest::newRow("failure with message")
        << 200 << json << R"({"success":false,"message":"Database offline"})"
        << "Error: Database offline";
    QTest::newRow("500 with message") << 500 << json << R"({"success":false,"message":"DB down"})"
                                      << "DB down";
    QTest::newRow("404 plain") << 404 << QStringLiteral("text/plain") << "Not Found"
                               << "Server responded with 404.";
    // A null message counts as none, so the text with the status number is used.
    QTest::newRow("500 message null") << 500 << json << R"({"message":null})"
                                      << "Server responded with 500.";
}

void TestServerSetup::repliesThatDoNotPass() {
    QFETCH(int, status);
    QFETCH(QString, contentType);
    QFETCH(QString, body);
    QFETCH(QString, shown);
    test::FakeHttpServer fake;
    // A handler is used in place of reply() because the rows also vary the content type.
    fake.setHandler([=](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_content(body.toStdString(), contentType.toStdString());
    });
    ScreenDriver ui;
    // The added slash has to be normalized away, or the path checked below would have two slashes
    // before auth.php.
    ui.type(fake.baseUrl() + QStringLiteral("/"));
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownError(), shown);
    QVERIFY(!Preferences::instance().contains(QStringLiteral("api_base_url")));
    // The test went to the normalized address's auth.php, nowhere else.
    QCOMPARE(fake.requests().size(), size_t(1));
    QCOMPARE(QString::fromStdString(fake.requests()[0].target),
             QStringLiteral("/erp/api/auth.php?action=test"));
    QVERIFY(!fake.requests()[0].hasHeader("Authorization"));
}

void TestServerSetup::busyWhileTesting() {
    test::FakeHttpServer fake;
    // The reply comes late, so the test is still running during the second click and the Enter
    // key.
    fake.reply(200, R"({"success":true})", 600);
    ScreenDriver ui;
    ui.type(fake.baseUrl());
    QPushButton* connect = ui.button("connectButton");
    QTest::mouseClick(connect, Qt::LeftButton);
    QVERIFY(ui.screen->isTesting());
    QVERIFY(!connect->isEnabled());
    QCOMPARE(connect->text(), QStringLiteral("Connecting..."));  // no "&" to escape
    QTest::mouseClick(connect, Qt::LeftButton);
    // Enter does not go through the disabled button, so it has to be held off separately.
    QTest::keyClick(ui.field(), Qt::Key_Return);  // Enter does not start a second test either

    QVERIFY(test::waitUntil([&] { return !ui.screen->isTesting(); }, 15000));
    QVERIFY(connect->isEnabled());
    QCOMPARE(connect->text(), QStringLiteral("Save && Connect"));  // shows one "&"
    QCOMPARE(ui.shownSuccess(), kConnected);
    // Two clicks and an Enter led to a single request.
    QCOMPARE(fake.requests().size(), size_t(1));
}

void TestServerSetup::editingAfterSuccessHidesContinue() {
    test::TestServer server;
    ScreenDriver ui;
    ui.type(server.baseUrl());
    QVERIFY(ui.connectAndWait());
    QVERIFY(ui.screen->isConnected());

    // All the quick-fill rows share one object name. The count is checked before rows[1] is used.
    const QList<QPushButton*> rows =
        ui.screen->findChildren<QPushButton*>(QStringLiteral("quickFill"));
    QCOMPARE(rows.size(), 4);
    QTest::mouseClick(rows[1], Qt::LeftButton);
    QCOMPARE(ui.field()->text(), QStringLiteral("http://192.168.1.100/veltrona_erp/backend/api"));
    // Being connected holds for the address that was tested. A quick fill changes it without any
    // typing and must still end that state.
    QVERIFY(!ui.screen->isConnected());
    QVERIFY(!ui.continueShown());
    QCOMPARE(ui.shownSuccess(), QString());
    // A quick-fill tap tests nothing and saves nothing.
    QVERIFY(!ui.screen->isTesting());
    // The address that passed stays saved; changing the text in the field does not undo it.
    QCOMPARE(savedBaseUrl(), server.baseUrl());
}

void TestServerSetup::changingServerRunsTheHookFirst() {
    test::TestServer server;
    Preferences::instance().setString(QStringLiteral("api_base_url"),
                                      QStringLiteral("https://old.example.in/erp/api"));
    QStringList seen;  // the saved address each time the hook ran
    // The hook stores both addresses as they are when it runs: the one in the preferences, then
    // the one ApiService uses. The co_return makes the lambda a coroutine, which the Task return
    // type needs.
    ServerAddress::setServerChangeHook([&seen]() -> QCoro::Task<> {
        seen << savedBaseUrl() + QStringLiteral(" | ") + ApiService::instance().baseUrl();
        co_return;
    });
    // Writing the preference does not change a running ApiService, so both are set to the old
    // address by hand.
    ApiService::instance().updateBaseUrl(QStringLiteral("https://old.example.in/erp/api"));

    ScreenDriver ui;
    ui.type(server.baseUrl());
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownSuccess(), kConnected);
    // The user was signed out while the old address was still in use.
    QCOMPARE(seen, QStringList{QStringLiteral("https://old.example.in/erp/api | "
                                              "https://old.example.in/erp/api")});

    // Testing the same address again signs nobody out.
    ui.type(server.baseUrl() + QStringLiteral("/"));
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownSuccess(), kConnected);
    // The added slash makes no new server, since the address is compared after it has been
    // normalized. The hook has still run only once.
    QCOMPARE(seen.size(), 1);
}

void TestServerSetup::failingHookKeepsTheOldServer() {
    test::TestServer server;
    Preferences::instance().setString(QStringLiteral("api_base_url"),
                                      QStringLiteral("https://old.example.in/erp/api"));
    // The server itself answers well here, so the failure can come only from the hook.
    ServerAddress::setServerChangeHook([]() -> QCoro::Task<> {
        throw AppError(QStringLiteral("Could not sign out."));
        // Never reached, but without it the lambda would be no coroutine, and the error would
        // leave the call directly and not through the awaited task.
        co_return;
    });
    ScreenDriver ui;
    ui.type(server.baseUrl());
    QVERIFY(ui.connectAndWait());
    QCOMPARE(ui.shownError(), QStringLiteral("Error: Could not sign out."));
    QVERIFY(!ui.screen->isConnected());
    // The hook runs before anything is saved, so its failure leaves the old address in place.
    QCOMPARE(savedBaseUrl(), QStringLiteral("https://old.example.in/erp/api"));
}

// The first run: scripts/run-app.sh names the server it started, on
// whatever port; that address is in the field, the field has the keyboard,
// Enter connects to it and "Continue to Login" opens the sign-in.
void TestServerSetup::continueAtFirstRunOpensSignIn() {
    test::TestServer server;
    // Has to be set before the page is made, which takes its first address from it.
    qputenv(AppConfig::kDefaultBaseUrlVariable, server.baseUrl().toUtf8());
    // The variable belongs to the whole process; left set, it would change the default address for
    // the tests that follow.
    const auto unset = qScopeGuard([] { qunsetenv(AppConfig::kDefaultBaseUrlVariable); });
    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    auto* screen = new ServerSetupScreen(false);
    nav.setRootPage(screen);
    stack.resize(600, 900);
    stack.show();
    QVERIFY(QTest::qWaitForWindowActive(&stack));
    // At first run there is no page to go back to, so there is no close button.
    QVERIFY(screen->findChild<QPushButton*>(QStringLiteral("closeButton")) == nullptr);

    auto* field = screen->findChild<QLineEdit*>(QStringLiteral("urlField"));
    // The address arrives after the page is built, so the test waits for it and does not read it
    // at once.
    QVERIFY(test::waitUntil([&] { return field->text() == server.baseUrl(); }));
    QCOMPARE(ServerSetupScreen::quickFillUrls().first(), server.baseUrl());
    QVERIFY(test::waitUntil([&] { return field->hasFocus(); }));
    QTest::keyClick(field, Qt::Key_Return);
    QVERIFY(test::waitUntil([&] { return screen->isConnected(); }, 15000));
    QCOMPARE(savedBaseUrl(), server.baseUrl());
    QTest::mouseClick(screen->findChild<QPushButton*>(QStringLiteral("continueButton")),
                      Qt::LeftButton);
    // The sign-in replaces the setup page and is not put on top of it, so the depth stays 1.
    QCOMPARE(nav.depth(), 1);
    QCOMPARE(nav.currentRoute().name, QStringLiteral("/login"));
    QCOMPARE(nav.currentPage()->objectName(), QStringLiteral("LoginScreen"));
}

void TestServerSetup::fromSettingsClosesWithItsResult() {
    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    // A page has to lie beneath the setup page for closing to return to.
    nav.push(QStringLiteral("/settings"));
    auto* screen = new ServerSetupScreen(true);
    // The result is pending until the page closes, so it is kept here and awaited after the click.
    // Closing without a connection gives false.
    auto result = nav.pushPage(screen);
    QCOMPARE(nav.depth(), 2);
    auto* close = screen->findChild<QPushButton*>(QStringLiteral("closeButton"));
    QVERIFY(close);
    QTest::mouseClick(close, Qt::LeftButton);
    QCOMPARE(test::run(std::move(result)), QVariant(false));
    QCOMPARE(nav.currentRoute().name, QStringLiteral("/settings"));
}

void TestServerSetup::tabOrderFollowsThePage_data() {
    QTest::addColumn<bool>("fromSettings");
    QTest::newRow("first run") << false;
    QTest::newRow("from the settings") << true;
}

// Tab walks the page's controls top to bottom: (close,) address, connect,
// then the quick-fill rows (continue is hidden until connected).
void TestServerSetup::tabOrderFollowsThePage() {
    QFETCH(bool, fromSettings);
    ScreenDriver d(fromSettings);
    QWidgetList expected;
    if (fromSettings)
        expected << d.button("closeButton");
    expected << d.field() << d.button("connectButton");
    // Relies on findChildren() giving the rows in the order they have on the page.
    for (QPushButton* row : d.screen->findChildren<QPushButton*>(QStringLiteral("quickFill")))
        expected << row;
    // With the close button 3 + 4 = 7 controls, without it 2 + 4 = 6. This also stops the test
    // from passing with the quick-fill rows missing.
    QCOMPARE(expected.size(), (fromSettings ? 3 : 2) + 4);

    QWidgetList walked;
    // The focus chain is a ring, so starting from the page itself and stopping on return to it
    // covers each widget once.
    QWidget* w = d.screen.get();
    do {
        // Only buttons and line edits count, so labels and containers in the chain are passed
        // over.
        const bool control = qobject_cast<QAbstractButton*>(w) || qobject_cast<QLineEdit*>(w);
        if (control && w->isVisibleTo(d.screen.get()) && (w->focusPolicy() & Qt::TabFocus) &&
            d.screen->isAncestorOf(w))
            walked << w;
        w = w->nextInFocusChain();
    } while (w != d.screen.get() && walked.size() < 50);
    // Compares the order and the number together, so a further control that takes Tab would fail
    // here too.
    QCOMPARE(walked, expected);
}

QTEST_MAIN(TestServerSetup)

}  // namespace test_server_setup

#include "test_server_setup.moc"
