// The PIN page as a person uses it: keypad presses, a wrong PIN, the growing
// hold after wrong PINs, unlocking, and signing out instead.

#include "ui_base/app_stores.h"
#include "app/routes/app_routes.h"
#include "ui_base/routes/navigator.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "features/auth/passcode_screen.h"
#include "support/coro.h"
#include "support/test_env.h"

#include <qcoro/qcorotimer.h>
#include <QAbstractButton>
#include <QLabel>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QVBoxLayout>
#include <QtTest>
#include <chrono>
#include <memory>

using namespace std::chrono_literals;

namespace test_passcode_screen {

namespace {

// Plays the PIN page through its keypad, with the stored PIN, the count of failures and the length
// of the hold under the test's control. init() stores the PIN 1256, clears the failure count and
// installs a waiter that notes each hold without waiting. A test then presses keys in a Shell and
// waits until checking has ended or the page below is uncovered. Failures are counted in the
// PasscodeLock instance, not in the page, so they carry over from one page to the next until the
// right PIN or init() clears them.
const QString kPin = QStringLiteral("app_passcode");
const QString kWrong = QStringLiteral("Incorrect PIN. Try again.");

// A secure store that answers reads only after a while, so a check can be
// watched while it runs.
class SlowSecureStore : public MemorySecureStore {
public:
    // The key is taken by value so that the coroutine owns it across the pause; a reference could
    // be gone by the time it resumes. The event loop keeps running meanwhile, and the value is
    // looked up only after the pause.
    QCoro::Task<std::optional<QString>> read(QString key) override {
        co_await QCoro::sleepFor(50ms);
        // Looks for the key itself, so that a stored empty text and a missing entry stay different
        // results.
        co_return values.contains(key) ? std::optional<QString>(values.value(key)) : std::nullopt;
    }
};

// A window whose navigation stack holds a page with the PIN page over it.
struct Shell {
    AppStores stores;
    QWidget window;
    QStackedWidget* stack = new QStackedWidget(&window);
    Navigator nav{stack, AppRoutes::routes()};
    // A QPointer turns null when its widget is deleted, so tests can check whether a page is still
    // there without touching freed memory.
    QPointer<QWidget> below = new QLabel(QStringLiteral("Invoice in progress"));
    QPointer<PasscodeScreen> screen = new PasscodeScreen;

    Shell() {
        stores.add(new AuthService);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(stack);
        window.resize(420, 760);
        nav.setRootPage(below, {QStringLiteral("/invoices/add"), {}});
        // Depth is 2 from here on; a depth of 1 with the lower page current is how the tests
        // recognise an unlock.
        nav.pushPage(screen);
        window.show();
    }
    // Turns each character into the object name of a key and clicks it: "12<" becomes key1, key2,
    // keyBackspace. A disabled key swallows its click, just as it would for a person.
    void press(const QString& keys) {
        for (QChar c : keys) {
            const QString name =
                c == QLatin1Char('<') ? QStringLiteral("keyBackspace") : QStringLiteral("key") + c;
            auto* key = screen->findChild<QAbstractButton*>(name);
            QVERIFY2(key, qPrintable(name));
            QTest::mouseClick(key, Qt::LeftButton);
        }
    }
    // Reads the label on the page, whereas errorText() gives the page's own value; one test
    // compares both to see that they agree.
    QString shownError() const {
        return screen->findChild<QLabel*>(QStringLiteral("errorText"))->text();
    }
};

}  // namespace

class PasscodeScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    QList<qint64> m_holds;  // milliseconds asked for, in order

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // Sign-out talks to a server that is not there; it ends the session anyway.
        m_env->prefs().setString(QStringLiteral("api_base_url"),
                                 QStringLiteral("http://127.0.0.1:9/erp/api"));
        test::run(ApiService::instance().init());
    }

    // The failure count and the waiter are shared by all PIN pages and outlive each Shell, so they
    // are set anew here. That also replaces a waiter of an earlier test that refers to that test's
    // local variables.
    void init() {
        m_env->secure().values.clear();
        m_env->secure().values.insert(kPin, QStringLiteral("1256"));
        PasscodeLock::instance().resetFailures();
        m_holds.clear();
        PasscodeScreen::setWaiterForTesting(
            [this](std::chrono::milliseconds hold) -> QCoro::Task<> {
                // Returning at once makes a hold last no time, while the list still shows how long
                // the page asked for.
                m_holds << qint64(hold.count());
                co_return;
            });
    }

    void backspaceKeepsTheOrderAndTheRightPinUnlocks() {
        Shell shell;
        QSignalSpy unlocked(&PasscodeLock::instance(), &PasscodeLock::unlocked);
        // The backspace removes the 3, leaving 12, and the 5 follows it. Three digits do not start
        // a check.
        shell.press(QStringLiteral("123<5"));
        QCOMPARE(shell.screen->enteredDigits(), QStringLiteral("125"));
        shell.press(QStringLiteral("6"));  // "1256": checked at once
        // The check runs as a coroutine, so the result is waited for and not read straight after
        // the fourth digit.
        QVERIFY(test::waitUntil([&] { return shell.nav.depth() == 1; }));
        QCOMPARE(unlocked.count(), 1);
        QCOMPARE(shell.nav.depth(), 1);
        QCOMPARE(shell.nav.currentPage(), shell.below.data());  // uncovered as it was
        // The right PIN asks for no hold at all, not even one of length 0.
        QVERIFY(m_holds.isEmpty());
    }

    void wrongPinEmptiesTheCirclesUntilTheNextDigit() {
        Shell shell;
        shell.press(QStringLiteral("9999"));
        // Checking lasts until the hold after a wrong PIN is over, so the page accepts digits
        // again from here.
        QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));
        QCOMPARE(shell.screen->enteredDigits(), QString());
        QCOMPARE(shell.screen->errorText(), kWrong);
        QCOMPARE(shell.shownError(), kWrong);
        QCOMPARE(shell.nav.currentPage(), shell.screen.data());

        shell.press(QStringLiteral("1"));
        QCOMPARE(shell.screen->errorText(), QString());
        shell.press(QStringLiteral("<"));  // backspace leaves the (cleared) message alone
        QCOMPARE(shell.screen->enteredDigits(), QString());
    }

    // A missing PIN must not count as a match for anything: the attempt is refused with the same
    // message as a wrong one.
    void noStoredPinUnlocksNothing() {
        m_env->secure().values.clear();
        Shell shell;
        shell.press(QStringLiteral("0000"));
        QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));
        QCOMPARE(shell.screen->errorText(), kWrong);
        QCOMPARE(shell.nav.currentPage(), shell.screen.data());
    }

    void digitsWaitWhileAPinIsChecked() {
        SecureStore::install(std::make_unique<SlowSecureStore>());
        // The store just installed is the slow one, which derives from MemorySecureStore, so the
        // cast holds and gives access to its values.
        auto* slow = static_cast<MemorySecureStore*>(&SecureStore::instance());
        slow->values.insert(kPin, QStringLiteral("1256"));
        {
            // Lives in a block of its own so that the page is gone before the store it reads from
            // is replaced below.
            Shell shell;
            shell.press(QStringLiteral("1234"));
            QVERIFY(shell.screen->isChecking());
            shell.press(QStringLiteral("5"));
            QCOMPARE(shell.screen->enteredDigits(), QStringLiteral("1234"));
            shell.screen->pressBackspace();  // not ignored
            QCOMPARE(shell.screen->enteredDigits(), QStringLiteral("123"));
            // The check that was under way still runs to its end: 1234 is not 1256, so the attempt
            // is refused even though a digit was removed meanwhile.
            QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));
            QCOMPARE(shell.screen->errorText(), kWrong);
        }
        // Back to the environment's store for the other tests.
        m_env.reset();
        m_env = std::make_unique<test::TestEnv>();
        // Set once more for the new environment, as in initTestCase(), because later tests sign
        // out through it.
        m_env->prefs().setString(QStringLiteral("api_base_url"),
                                 QStringLiteral("http://127.0.0.1:9/erp/api"));
    }

    void wrongPinsHoldTheKeypadLongerEachTime() {
        // The waiter looks at this flag every 5 ms, so the hold lasts exactly as long as the test
        // wants. Once true it stays true, and later holds end without a pause.
        bool release = false;
        PasscodeScreen::setWaiterForTesting([&](std::chrono::milliseconds hold) -> QCoro::Task<> {
            m_holds << qint64(hold.count());
            while (!release) co_await QCoro::sleepFor(5ms);
        });
        Shell shell;
        shell.press(QStringLiteral("0000"));
        // Nothing is waited for before this line: with the plain store the page must have asked
        // for its hold by the time the last click returns.
        QCOMPARE(m_holds, QList<qint64>{1000});
        // Held: digits do not count and the keys look inactive.
        QVERIFY(shell.screen->isChecking());
        // Even the right PIN is not taken during a hold, otherwise the delay would not slow down
        // guessing.
        shell.press(QStringLiteral("1256"));
        QCOMPARE(shell.screen->enteredDigits(), QString());
        QVERIFY(!shell.screen->findChild<QAbstractButton*>(QStringLiteral("key1"))->isEnabled());
        release = true;
        QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));

        shell.press(QStringLiteral("1111"));
        QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));
        shell.press(QStringLiteral("2222"));
        QVERIFY(test::waitUntil([&] { return !shell.screen->isChecking(); }));
        // The hold doubles with each failure: 1000, 2000, then 4000 ms.
        QCOMPARE(m_holds, (QList<qint64>{1000, 2000, 4000}));
        QCOMPARE(PasscodeLock::instance().failedAttempts(), 3);

        // A new PIN page goes on counting; the right PIN starts afresh.
        Shell again;
        // The fourth failure in a row, though the first on this page: 8000 ms shows that opening
        // another page does not shorten the hold.
        again.press(QStringLiteral("3333"));
        QVERIFY(test::waitUntil([&] { return !again.screen->isChecking(); }));
        QCOMPARE(m_holds.last(), qint64(8000));
        again.press(QStringLiteral("1256"));
        QVERIFY(test::waitUntil([&] { return again.nav.depth() == 1; }));
        QCOMPARE(PasscodeLock::instance().failedAttempts(), 0);
    }

    // For n failures the hold is 1000 ms doubled n - 1 times: the fifth gives 1000 x 16 = 16000,
    // the ninth 1000 x 256 = 256000. The tenth would give 512000 and is cut to 300000. The row for
    // 100 makes sure the cap also holds where plain doubling would overflow 64 bits.
    void wrongPinDelayGrowsToACap_data() {
        QTest::addColumn<int>("failures");
        QTest::addColumn<qint64>("ms");
        QTest::newRow("none") << 0 << qint64(0);
        QTest::newRow("first") << 1 << qint64(1000);
        QTest::newRow("second") << 2 << qint64(2000);
        QTest::newRow("fifth") << 5 << qint64(16000);
        QTest::newRow("ninth") << 9 << qint64(256000);
        QTest::newRow("tenth, capped") << 10 << qint64(300000);
        QTest::newRow("hundredth") << 100 << qint64(300000);
    }
    void wrongPinDelayGrowsToACap() {
        QFETCH(int, failures);
        QFETCH(qint64, ms);
        QCOMPARE(qint64(PasscodeScreen::wrongPinDelay(failures).count()), ms);
    }

    void logoutInsteadSignsOutAndKeepsThePin() {
        Shell shell;
        QSignalSpy unlocked(&PasscodeLock::instance(), &PasscodeLock::unlocked);
        // Stands for a session left from before, so that its removal can be seen at the end.
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t"));
        QTest::mouseClick(shell.screen->findChild<QAbstractButton*>(QStringLiteral("logoutButton")),
                          Qt::LeftButton);
        // Given more time than the other waits, since the sign-out first has to fail to reach its
        // server.
        QVERIFY(test::waitUntil([&] { return shell.nav.currentRoute().name == "/login"; }, 10000));
        // Signing out also ends the lock, so the signal comes here as well and not only after a
        // right PIN.
        QCOMPARE(unlocked.count(), 1);
        // The page below is gone too: after signing out nothing of the earlier session can be
        // reached by going back.
        QCOMPARE(shell.nav.depth(), 1);
        // The replaced page is deleted on a later turn of the event loop.
        QVERIFY(test::waitUntil([&] { return shell.screen.isNull(); }));
        QVERIFY(!shell.stores.get<AuthService>().isAuthenticated());
        QVERIFY(!m_env->secure().values.contains(QStringLiteral("auth_token_secure")));
        // Only the session is cleared; the same PIN still applies afterwards.
        QCOMPARE(m_env->secure().values.value(kPin), QStringLiteral("1256"));
    }
};

QTEST_MAIN(PasscodeScreenTest)

}  // namespace test_passcode_screen

#include "test_passcode_screen.moc"
