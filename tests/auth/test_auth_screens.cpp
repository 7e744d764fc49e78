// The sign-in, registration and password-reset pages as a person uses them:
// typing, pressing the main button, reading the texts under the inputs and
// the message bar, against a real veltrona-server (and a scripted one where
// the test needs a slow or counted reply).

#include "app/routes/app_routes.h"
#include "core/services/auth_service.h"
#include "core/transport/api_service.h"
#include "features/auth/auth_widgets.h"
#include "features/auth/forgot_password_screen.h"
#include "features/auth/login_screen.h"
#include "features/auth/register_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <chrono>
#include <memory>
#include <thread>

namespace test_auth_screens {

namespace {

// Drives the sign-in, registration and password-reset pages through real widget events and checks
// what they show and what they send. Each test builds a Shell, puts a page on its navigator, types
// into fields found by object name, clicks, then waits for the page to stop being busy before
// reading the results. Requests go through the one ApiService instance, whose base URL init()
// points at the real server; tests that count or delay requests point it at the fake server
// instead. The real server lives for the whole run, so accounts pile up in it and each test that
// needs one takes a fresh address.
const QString kInvalidLogin = QStringLiteral("Invalid email or password");

// A window with the navigation stack and the stores, as the root view has them.
struct Shell {
    // The order of these members matters: they are destroyed from last to first, so the navigator
    // goes while its stack still exists, the window then deletes the stack as its child, and the
    // stores outlive the pages that may use them.
    AppStores stores;
    QWidget window;
    // Owned by the window through the parent pointer, so nothing here deletes it.
    QStackedWidget* stack = new QStackedWidget(&window);
    Navigator nav{stack, AppRoutes::routes()};

    Shell() {
        // auth() reads the service back from the stores, so it has to be added before a test asks
        // for it or puts up a page that needs it.
        stores.add(new AuthService);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        window.resize(900, 900);
        window.show();
    }
    AuthService& auth() { return stores.get<AuthService>(); }
    // The lookups below all start from this page, so after a navigation the same object name finds
    // the widget of the new page and no longer the one underneath.
    QWidget* top() const { return nav.currentPage(); }
    template <class Screen>
    Screen* screen() const {
        // Gives null when another kind of page is on top, which is how the tests check where a
        // click has led.
        return qobject_cast<Screen*>(nav.currentPage());
    }
    // The name must belong to a field on the current page: type() and error() use the result
    // without a null check.
    FormField* field(const char* name) const {
        return top()->findChild<FormField*>(QString::fromLatin1(name));
    }
    // Sends real key events after emptying the input, so that limits on typing apply as they do
    // for a person; setText() would not go through the key handling. Earlier text is replaced, not
    // added to.
    void type(const char* name, const QString& text) const {
        QLineEdit* edit = field(name)->edit();
        edit->clear();
        QTest::keyClicks(edit, text);
    }
    QString error(const char* name) const { return field(name)->error(); }
    // Separate from link() because the main buttons have a busy state and a spinner, which the
    // tests inspect, while the links are plain push buttons.
    BusyButton* button(const char* name) const {
        return top()->findChild<BusyButton*>(QString::fromLatin1(name));
    }
    QPushButton* link(const char* name) const {
        return top()->findChild<QPushButton*>(QString::fromLatin1(name));
    }
    // The message bar is looked up by window, so each Shell reads only the messages shown in its
    // own window.
    QString bar() { return MessageBar::currentText(&window); }
    QColor barColour() { return MessageBar::currentColour(&window); }
};

}  // namespace

// Qt Test calls initTestCase() once and then init() and cleanup() around each test, and around
// each row of a data-driven one, so every row starts with a new environment and an empty request
// log.
class TestAuthScreens : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Started once and kept for all tests; only the environment is renewed between them.
    std::unique_ptr<test::TestServer> m_server;
    test::FakeHttpServer m_fake;
    int m_accounts = 0;

    QString newEmail() { return QStringLiteral("screen%1@example.in").arg(++m_accounts); }

private slots:
    // The environment is in place before the server starts and ApiService is initialised. The
    // timeouts set here stay for the whole run, as init() does not touch them.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(3000, 10000);
    }
    void init() {
        // Destroys the old environment before the next is built. Assigning the new one directly
        // would construct it first, and for a moment two environments would exist side by side.
        m_env.reset();
        m_env = std::make_unique<test::TestEnv>();
        // A previous test may have left the service pointing at the fake server, so the address is
        // put back every time.
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
        // Drops the handler and the log of the previous test; without this its requests would be
        // added to the counts checked in the next one.
        m_fake.setHandler({});
        m_fake.clearRequests();
    }
    void cleanup() { m_env.reset(); }

    void signInValidation_data();
    void signInValidation();
    void registerValidation_data();
    void registerValidation();
    void registerMovesWithEnterAndSubmitsFromTheLast();
    void signInBusyIgnoresPressesAndShowsRejection();
    void linksMoveBetweenPages();
    void passwordToggleShowsBothFields();
    void resetCodeNeedsAnAddress_data();
    void resetCodeNeedsAnAddress();
    void twoStageReset();
    void failedResetKeepsStageTwo();
};

void TestAuthScreens::signInValidation_data() {
    QTest::addColumn<QString>("email");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("emailError");
    QTest::addColumn<QString>("passwordError");

    // Sign-in has its own wording: an empty address reads "Required" here but "Email is required"
    // on the registration page.
    const QString required = QStringLiteral("Required");
    const QString invalid = QStringLiteral("Enter a valid email");
    const QString shortPw = QStringLiteral("Password must be at least 6 characters");
    QTest::newRow("both empty") << ""
                                << "" << required << required;
    // An address of blanks counts as empty, so the message is "Required" and not the one for an
    // invalid address.
    QTest::newRow("blank email") << "   "
                                 << "secret1" << required << "";
    QTest::newRow("no at sign") << "asha.example.in"
                                << "secret1" << invalid << "";
    // The check asks for little more than an "@": this row has nothing on either side of it and
    // still goes to the server.
    QTest::newRow("any text with @ passes") << "@"
                                            << "secret1"
                                            << ""
                                            << "";
    // Together with the next row this fixes the limit: five characters are refused, six are sent.
    QTest::newRow("five characters") << "a@b"
                                     << "12345"
                                     << "" << shortPw;
    QTest::newRow("six characters") << "a@b"
                                    << "123456"
                                    << ""
                                    << "";
    // Passwords are not trimmed, unlike the address: six blanks count as six characters.
    QTest::newRow("six blanks pass") << "a@b"
                                     << "      "
                                     << ""
                                     << "";
}

// Runs one row: types both values, presses the button once and compares the two messages, then
// uses the request log to see whether the page let the attempt through.
void TestAuthScreens::signInValidation() {
    QFETCH(QString, email);
    QFETCH(QString, password);
    QFETCH(QString, emailError);
    QFETCH(QString, passwordError);

    Shell shell;
    // A scripted server that counts: a failed check sends nothing.
    ApiService::instance().updateBaseUrl(m_fake.baseUrl());
    // No status is set, so the reply goes out as 200 and the refusal stands only in the body. Rows
    // that pass the checks therefore end in a rejected sign-in and the page stays where it is.
    m_fake.setHandler([](const httplib::Request&, httplib::Response& res) {
        res.set_content(R"({"success":false,"message":"Invalid email or password"})",
                        "application/json");
    });
    shell.nav.setRootPage(new LoginScreen);
    shell.type("email", email);
    shell.type("password", password);
    // Nothing is checked while typing.
    QCOMPARE(shell.error("email"), QString());
    // The messages are read right after this click with no waiting, so the checks have to finish
    // within the click itself.
    QTest::mouseClick(shell.button("signInButton"), Qt::LeftButton);

    QCOMPARE(shell.error("email"), emailError);
    QCOMPARE(shell.error("password"), passwordError);
    // Derived from the expected texts, not from the page: a row with no expected error must
    // produce exactly one request, any other row none.
    const bool valid = emailError.isEmpty() && passwordError.isEmpty();
    if (valid)
        QVERIFY(test::waitUntil([&] { return !shell.screen<LoginScreen>()->isBusy(); }));
    // For a valid row the wait above makes sure the reply has come, so the request is in the log
    // by now. The casts give both sides the same type, as QCOMPARE requires.
    QCOMPARE(m_fake.requests().size(), valid ? size_t(1) : size_t(0));
    // The message sits under its input, visible only while there is one.
    auto* under = shell.field("email")->findChild<QLabel*>(QStringLiteral("emailError"));
    // isVisibleTo() asks whether the label would show if the window did, so the result does not
    // depend on the window system having put the window on screen yet.
    QCOMPARE(under->isVisibleTo(&shell.window), !emailError.isEmpty());
}

// Both lists follow the same order of four fields, and an empty string in the second means that
// the field shows no message.
void TestAuthScreens::registerValidation_data() {
    QTest::addColumn<QStringList>("input");  // name, email, password, confirmation
    QTest::addColumn<QStringList>("errors");

    // The confirmation gets no message of its own when empty: it equals the empty password, and
    // only a difference is reported.
    QTest::newRow("all empty") << QStringList{"", "", "", ""}
                               << QStringList{"Name is required", "Email is required",
                                              "Password is required", ""};
    // Name and address are trimmed before the check, the password is not, so its six blanks
    // satisfy the minimum length.
    QTest::newRow("blanks") << QStringList{"  ", "  ", "      ", "      "}
                            << QStringList{"Name is required", "Email is required", "", ""};
    QTest::newRow("no at sign") << QStringList{"Asha", "asha", "secret1", "secret1"}
                                << QStringList{"", "Enter a valid email", "", ""};
    QTest::newRow("short password") << QStringList{"Asha", "a@b", "12345", "12345"}
                                    << QStringList{"", "", "Minimum 6 characters", ""};
    // The comparison is exact: the trailing blank makes "secret1 " a different text from
    // "secret1".
    QTest::newRow("confirmation differs by a blank")
        << QStringList{"Asha", "a@b", "secret1", "secret1 "}
        << QStringList{"", "", "", "Passwords do not match"};
}

// Each row has at least one error, so no account may be created and the page must be idle straight
// after the click. That is why no fake server is needed and nothing is waited for.
void TestAuthScreens::registerValidation() {
    QFETCH(QStringList, input);
    QFETCH(QStringList, errors);

    Shell shell;
    shell.nav.setRootPage(new RegisterScreen);
    // In the order of the columns in the data rows, since names, inputs and errors are matched by
    // index.
    const char* names[] = {"fullName", "email", "password", "confirmPassword"};
    for (int i = 0; i < 4; ++i) shell.type(names[i], input[i]);
    QTest::mouseClick(shell.button("createAccountButton"), Qt::LeftButton);
    for (int i = 0; i < 4; ++i) QCOMPARE(shell.error(names[i]), errors[i]);
    QVERIFY(!shell.screen<RegisterScreen>()->isBusy());
    QVERIFY(!shell.auth().isAuthenticated());
}

// Enter moves from field to field; only in the last does it create the account.
void TestAuthScreens::registerMovesWithEnterAndSubmitsFromTheLast() {
    Shell shell;
    shell.nav.setRootPage(new RegisterScreen);
    const char* names[] = {"fullName", "email", "password", "confirmPassword"};
    // Stops before the last field, because each step also looks at the field after it, names[i +
    // 1].
    for (int i = 0; i < 3; ++i) {
        QLineEdit* edit = shell.field(names[i])->edit();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Return);
        // Asks the window which child has its focus, not the application: the application's focus
        // widget exists only while the window is active, which a test run cannot count on.
        QCOMPARE(edit->window()->focusWidget(), shell.field(names[i + 1])->edit());
        // The name is left empty on purpose: had Enter submitted the form, this field would now
        // show an error.
        QCOMPARE(shell.error(names[0]), QString());  // nothing was submitted
    }
    QTest::keyClick(shell.field(names[3])->edit(), Qt::Key_Return);
    QVERIFY(!shell.error(names[0]).isEmpty());  // submitted: the empty name is refused
}

void TestAuthScreens::signInBusyIgnoresPressesAndShowsRejection() {
    Shell shell;
    ApiService::instance().updateBaseUrl(m_fake.baseUrl());
    // The 300 ms delay keeps the request open long enough for the busy state to be inspected and
    // for the extra presses below to fall inside it.
    m_fake.setHandler([](const httplib::Request&, httplib::Response& res) {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        res.status = 401;
        res.set_content(R"({"success":false,"message":"Invalid email or password"})",
                        "application/json");
    });
    shell.nav.setRootPage(new LoginScreen);
    // Kept for the whole test, which works because a rejected sign-in leaves the same page in
    // place.
    auto* screen = shell.screen<LoginScreen>();
    shell.type("email", QStringLiteral("asha@example.in"));
    shell.type("password", QStringLiteral("wrong-pass"));
    BusyButton* button = shell.button("signInButton");
    QTest::mouseClick(button, Qt::LeftButton);

    // Read straight after the click: the page has to be busy before control returns to the event
    // loop, or a fast second click could start another request.
    QVERIFY(screen->isBusy());
    QVERIFY(!button->isEnabled());
    QVERIFY(button->text().isEmpty());  // the ring stands in for the label
    QVERIFY(button->findChild<SpinnerRing*>()->isSpinning());
    QTest::mouseClick(button, Qt::LeftButton);
    // Enter in the password field is a second way to submit and must be blocked as well; disabling
    // the button alone would not stop it.
    QTest::keyClick(shell.field("password")->edit(), Qt::Key_Return);

    QVERIFY(test::waitUntil({screen}, [&] { return !screen->isBusy(); }));
    // Two clicks and one Enter were sent, and a single request went out. It is counted after the
    // reply, so a late second one would have had time to appear.
    QCOMPARE(m_fake.requests().size(), size_t(1));
    QVERIFY(button->isEnabled());
    QCOMPARE(button->text(), QStringLiteral("Sign In"));
    QCOMPARE(shell.bar(), kInvalidLogin);
    // The number is read as alpha, red, green, blue: FF makes it opaque, EF4444 is the red of an
    // error. fromRgba() keeps the alpha, which fromRgb() would ignore.
    QCOMPARE(shell.barColour(), QColor::fromRgba(0xFFEF4444));
    // What was typed stays.
    QCOMPARE(shell.field("email")->edit()->text(), QStringLiteral("asha@example.in"));
    QCOMPARE(shell.field("password")->edit()->text(), QStringLiteral("wrong-pass"));
    QVERIFY(!shell.auth().isAuthenticated());
}

// Depth tells the two kinds of move apart: a page laid over another raises it to 2, while a
// replaced page leaves it at 1 and leaves nothing to go back to.
void TestAuthScreens::linksMoveBetweenPages() {
    Shell shell;
    shell.nav.setRootPage(new LoginScreen);

    // "Forgot Password?" goes over the sign-in page; its back link returns.
    QTest::mouseClick(shell.link("forgotPasswordLink"), Qt::LeftButton);
    QVERIFY(shell.screen<ForgotPasswordScreen>());
    QCOMPARE(shell.nav.depth(), 2);
    QTest::mouseClick(shell.link("backToLoginLink"), Qt::LeftButton);
    QVERIFY(shell.screen<LoginScreen>());
    QCOMPARE(shell.nav.depth(), 1);

    // "Register" and "Sign In" replace one another.
    QTest::mouseClick(shell.link("registerLink"), Qt::LeftButton);
    QVERIFY(shell.screen<RegisterScreen>());
    QCOMPARE(shell.nav.depth(), 1);
    QTest::mouseClick(shell.link("signInLink"), Qt::LeftButton);
    QVERIFY(shell.screen<LoginScreen>());
    QCOMPARE(shell.nav.depth(), 1);
}

// A single action, placed in the password input, switches the echo mode of both inputs, so the two
// can never be shown differently through it.
void TestAuthScreens::passwordToggleShowsBothFields() {
    Shell shell;
    shell.nav.setRootPage(new RegisterScreen);
    QLineEdit* password = shell.field("password")->edit();
    QLineEdit* confirm = shell.field("confirmPassword")->edit();
    QCOMPARE(password->echoMode(), QLineEdit::Password);
    QCOMPARE(confirm->echoMode(), QLineEdit::Password);
    auto* eye = password->findChild<QAction*>(QStringLiteral("togglePasswordVisibility"));
    // Stops the test here when the action is missing, before the pointer is used.
    QVERIFY(eye);
    eye->trigger();
    QCOMPARE(password->echoMode(), QLineEdit::Normal);
    QCOMPARE(confirm->echoMode(), QLineEdit::Normal);
    eye->trigger();
    QCOMPARE(confirm->echoMode(), QLineEdit::Password);
}

void TestAuthScreens::resetCodeNeedsAnAddress_data() {
    QTest::addColumn<QString>("email");
    QTest::newRow("blanks") << "    ";
    QTest::newRow("no at sign") << "asha.example.in";
}

// Both rows expect the same text, and it appears in the message bar, not under the input as on the
// other two pages.
void TestAuthScreens::resetCodeNeedsAnAddress() {
    QFETCH(QString, email);
    Shell shell;
    // No handler is set, since the request must never be made; the fake server is there only to
    // count.
    ApiService::instance().updateBaseUrl(m_fake.baseUrl());
    shell.nav.setRootPage(new ForgotPasswordScreen);
    shell.type("email", email);
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    // Lets anything the click has queued run first, so that the checks below do not pass merely
    // because it had not happened yet.
    QCoreApplication::processEvents();
    QCOMPARE(shell.bar(), QStringLiteral("Enter a valid email"));
    QCOMPARE(shell.barColour(), QColor::fromRgba(0xFFEF4444));
    QVERIFY(!shell.screen<ForgotPasswordScreen>()->codeSent());
    QCOMPARE(m_fake.requests().size(), size_t(0));
}

// Goes through the whole reset against the real server: ask for a code, fail every check once,
// then set the new password and land on the sign-in page. The Shell's own AuthService stays signed
// out until the last line.
void TestAuthScreens::twoStageReset() {
    const QString email = newEmail();
    m_server->registerAndLogin(QStringLiteral("Asha"), email, QStringLiteral("old-pass-1"));

    Shell shell;
    shell.nav.setRootPage(new LoginScreen);
    QTest::mouseClick(shell.link("forgotPasswordLink"), Qt::LeftButton);
    auto* screen = shell.screen<ForgotPasswordScreen>();
    QVERIFY(screen);
    // One label serves both stages, so the pointer stays good after the code is sent and only its
    // text changes.
    auto* stage = screen->findChild<QLabel*>(QStringLiteral("stageText"));
    QCOMPARE(stage->text(),
             QStringLiteral("Enter your account email and we'll send you a verification code."));
    // isHidden() reports whether the field itself was hidden, whatever the state of the window
    // around it.
    QVERIFY(shell.field("code")->isHidden());
    QCOMPARE(shell.button("mainButton")->text(), QStringLiteral("Send Reset Code"));

    // The blanks around the address must not matter: the code is later looked up under the address
    // without them.
    shell.type("email", QStringLiteral("  ") + email + QStringLiteral(" "));
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    QVERIFY(screen->isBusy());
    QVERIFY(test::waitUntil({screen}, [&] { return !screen->isBusy(); }));
    QVERIFY(screen->codeSent());
    // Worded with "if", so the message does not tell whether the address has an account.
    QCOMPARE(shell.bar(),
             QStringLiteral("If an account exists for this email, a reset code has been sent."));
    QCOMPARE(stage->text(), QStringLiteral("Enter the 6-digit code sent to your email and choose "
                                           "a new password."));
    QCOMPARE(shell.button("mainButton")->text(), QStringLiteral("Reset Password"));
    QVERIFY(!shell.field("code")->isHidden());
    QVERIFY(!shell.link("resendCodeLink")->isHidden());
    // The address can no longer be changed.
    QVERIFY(!shell.field("email")->edit()->isEnabled());

    // Taken from the test server directly, in place of the message a person would receive.
    const QString code = m_server->lastResetCode(email);
    QCOMPARE(code.size(), 6);

    // Every rule is checked when "Reset Password" is pressed.
    shell.type("code", code.left(5));
    shell.type("newPassword", QStringLiteral("12345"));
    shell.type("confirmNewPassword", QStringLiteral("12346"));
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    QCOMPARE(shell.error("code"), QStringLiteral("Enter the 6-digit code"));
    QCOMPARE(shell.error("newPassword"), QStringLiteral("Password must be at least 6 characters"));
    QCOMPARE(shell.error("confirmNewPassword"), QStringLiteral("Passwords do not match"));
    QCOMPARE(shell.error("email"), QString());
    QVERIFY(!screen->isBusy());

    // The code field takes six characters at most.
    shell.type("code", code + QStringLiteral("9"));
    QCOMPARE(shell.field("code")->edit()->text(), code);
    shell.type("newPassword", QStringLiteral("new-pass-1"));
    shell.type("confirmNewPassword", QStringLiteral("new-pass-1"));
    QPointer<ForgotPasswordScreen> watched(screen);
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    // Waits for the next page and not for the old one to become idle: on success the reset page is
    // taken away, so its pointer must not be used from here on.
    QVERIFY(test::waitUntil([&] { return shell.screen<LoginScreen>() != nullptr; }));
    // The reset page lay over the sign-in page at depth 2; one page is left afterwards.
    QCOMPARE(shell.nav.depth(), 1);
    QCOMPARE(shell.bar(), QStringLiteral("Password reset successfully. Please sign in."));
    // The reset signs nobody in; the new password does.
    QVERIFY(!shell.auth().isAuthenticated());
    // login() gives the error text on refusal and an empty optional on success. The old password
    // is tried first, while nobody is signed in.
    QCOMPARE(test::run(shell.auth().login(email, QStringLiteral("old-pass-1"))),
             std::optional<QString>(kInvalidLogin));
    QCOMPARE(test::run(shell.auth().login(email, QStringLiteral("new-pass-1"))),
             std::optional<QString>());
}

// A rejected code must cost the person nothing but the attempt: same page, same stage, all inputs
// kept, and a new code can be requested from there.
void TestAuthScreens::failedResetKeepsStageTwo() {
    const QString email = newEmail();
    m_server->registerAndLogin(QStringLiteral("Ravi"), email, QStringLiteral("old-pass-1"));

    Shell shell;
    shell.nav.setRootPage(new ForgotPasswordScreen);
    auto* screen = shell.screen<ForgotPasswordScreen>();
    shell.type("email", email);
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    // Waits for both conditions, since a page that is idle without having sent a code would still
    // be in the first stage.
    QVERIFY(test::waitUntil({screen}, [&] { return screen->codeSent() && !screen->isBusy(); }));

    const QString code = m_server->lastResetCode(email);
    // Picks a code that is certain to differ from the real one: 000000, or 111111 in the rare case
    // that the server has drawn 000000.
    const QString wrong =
        code == QStringLiteral("000000") ? QStringLiteral("111111") : QStringLiteral("000000");
    shell.type("code", wrong);
    shell.type("newPassword", QStringLiteral("new-pass-1"));
    shell.type("confirmNewPassword", QStringLiteral("new-pass-1"));
    QTest::mouseClick(shell.button("mainButton"), Qt::LeftButton);
    QVERIFY(test::waitUntil({screen}, [&] { return !screen->isBusy(); }));

    // Compares pointers, so a new page of the same type put in its place would fail as well.
    QCOMPARE(shell.screen<ForgotPasswordScreen>(), screen);
    QVERIFY(screen->codeSent());
    QVERIFY(!shell.bar().isEmpty());
    QCOMPARE(shell.barColour(), QColor::fromRgba(0xFFEF4444));
    QCOMPARE(shell.field("code")->edit()->text(), wrong);
    QCOMPARE(shell.field("newPassword")->edit()->text(), QStringLiteral("new-pass-1"));
    QCOMPARE(shell.field("email")->edit()->text(), email);

    // "Resend Code" asks again and stays in the second stage.
    QTest::mouseClick(shell.link("resendCodeLink"), Qt::LeftButton);
    // Disabled as soon as it is pressed, so a second press cannot ask for another code before the
    // reply has come.
    QVERIFY(!shell.link("resendCodeLink")->isEnabled());
    QVERIFY(test::waitUntil({screen}, [&] { return !screen->isBusy(); }));
    QVERIFY(screen->codeSent());
    QVERIFY(shell.link("resendCodeLink")->isEnabled());
}

QTEST_MAIN(TestAuthScreens)

}  // namespace test_auth_screens

#include "test_auth_screens.moc"
