// Keyboard shortcuts, save controls and the quick-create sheet, driven by key
// presses sent to the window as the platform sends them.

#include "app/routes/app_routes.h"
#include "app/shell/app_shell.h"
#include "app/shell/keyboard_shortcuts_dialog.h"
#include "app/shell/quick_create_sheet.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/feature_flags_provider.h"
#include "core/services/auth_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/api_service.h"
#include "features/auth/passcode_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/focus_keeper.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

namespace test_shortcuts {

namespace {

// Runs the real shell routes, navigator and shortcut service against a test environment and a fake
// HTTP server, and checks what each key does. The environment, server and installed service last
// for the whole run, while init() and cleanup() build and remove the stores, window and navigator
// around each test. A test starts signed in as owner with "/invoices" as the only page, so depth 1
// means that nothing was opened. Keys travel either through a window with press() or straight to
// the service with handled(), whose answer tells whether the key was taken. Time for the
// repeated-save guard comes from m_now, so tests move it by hand.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A small entry form in the way the real ones use the save controls: a
// "name" field, Save, and Save & New that carries the city over.
class TestForm : public QWidget {
public:
    // Static because Save & New puts a new form in place of the old one, and the counts have to
    // outlive it. init() sets both back to zero.
    static inline int saves = 0;
    static inline int savesAndNew = 0;

    explicit TestForm(const QVariant& argument) {
        auto* column = new QVBoxLayout(this);
        auto* content = new QWidget;
        auto* inner = new QVBoxLayout(content);
        name = new QLineEdit;
        name->setObjectName(QStringLiteral("name"));
        city = new QLineEdit;
        city->setObjectName(QStringLiteral("city"));
        // from() gives nothing when the argument is not a carry-over, as on a plain push, and the
        // city then stays empty. A carry-over without a "city" text also ends as an empty string.
        if (const auto carry = CarryOver::from(argument))
            city->setText(carry->get<QString>(QStringLiteral("city")).value_or(QString()));
        inner->addWidget(name);
        inner->addWidget(city);
        // The true asks for the expanded kind, which keeps its text even when the window is
        // narrow.
        button = new SaveAndNewButton([this] { saveAndNew(); }, true);
        inner->addWidget(button);
        // Wraps the content so that the save keys find this form's actions: the first callback is
        // Save, the second Save & New. The wrapper, not the content, goes into the form's layout.
        shortcuts = new SaveShortcuts(
            content, [] { ++saves; }, [this] { saveAndNew(); });
        column->addWidget(shortcuts);
    }

    // Counts the call, then passes on the trimmed city and the name for the message. "  Pune " is
    // carried over as "Pune", while the name goes only into the message and not into the next
    // form. The call to completeSaveAndNew() puts a new page in place of this one, so it comes
    // last.
    void saveAndNew() {
        ++savesAndNew;
        CarryOver carry;
        carry.values.insert(QStringLiteral("city"), city->text().trimmed());
        completeSaveAndNew(this, QStringLiteral("Customer ") + name->text().trimmed(), carry);
    }

    // The widgets are children of the form through its layouts and go with it. They are public so
    // that tests can type into them and swap the save actions.
    QLineEdit* name;
    QLineEdit* city;
    SaveAndNewButton* button;
    SaveShortcuts* shortcuts;
};

}  // namespace

class ShortcutsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Answers requests with a plain success, so pages that load data during a test get a reply
    // without a real server.
    std::unique_ptr<test::FakeHttpServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    // Points at the service handed to m_stores; init() sets it anew for each test.
    AuthService* m_auth = nullptr;
    std::unique_ptr<QStackedWidget> m_window;
    std::unique_ptr<Navigator> m_nav;
    // The fake monotonic time in milliseconds. It is not reset between tests and only moves
    // forward.
    qint64 m_now = 1'000'000;

    // Signs in without a login request: it stores a token and a user with the given role, then
    // lets checkAuthState() pick them up. Calling it again in the middle of a test changes the
    // role while window and pages stay.
    void signIn(const QString& role) {
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t-1"));
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 json({{QStringLiteral("role"), role}}));
        test::run(m_auth->checkAuthState());
    }

    // A key press as the platform delivers it: to the window in front.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow* window = QGuiApplication::focusWindow();
        // A modal dialog blocks input to the windows behind it, so its window is preferred over
        // whichever one has the focus. The main window is the last choice, when nothing has the
        // focus.
        if (QWidget* modal = QApplication::activeModalWidget())
            window = modal->windowHandle();
        if (!window)
            window = m_window->windowHandle();
        QTest::keyClick(window, key, mods);
        // Lets work queued by the key run before the caller looks at the result. Slower effects
        // still need waitUntil().
        QCoreApplication::processEvents();
    }

    // Hands the event straight to the service, past windows and focused widgets, and returns its
    // answer. Useful where the question is whether the service claims a key, which a delivered
    // press does not tell.
    bool handled(Qt::Key key, Qt::KeyboardModifiers mods) {
        QKeyEvent event(QEvent::KeyPress, key, mods);
        return KeyboardShortcutService::instance().handle(&event);
    }

    // Moves the fake clock only; nothing waits, and Qt's own timers still run on real time.
    void advance(qint64 ms) { m_now += ms; }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_server->reply(200, R"({"success":true})");
        // The server's address has to be in the preferences before ApiService::init() runs, so
        // that its requests go to the fake server.
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        KeyboardShortcutService::init();
        KeyboardShortcutService::init();  // a second call changes nothing
        QVERIFY(KeyboardShortcutService::instance().isInstalled());
    }

    void cleanupTestCase() {
        KeyboardShortcutService::dispose();
        QVERIFY(!KeyboardShortcutService::instance().isInstalled());
    }

    void init() {
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
        m_stores->add(new FeatureFlagsProvider);
        signIn(QStringLiteral("owner"));
        // The save guard measures on this clock, so a test can stand at exactly 899 or 900 ms
        // without sleeping.
        Clock::setMonotonicForTesting([this] { return m_now; });
        SaveShortcuts::forgetLastTrigger();
        // Together with forgetting the last trigger, this puts each test well past the 900 ms
        // guard of the one before.
        advance(5000);
        TestForm::saves = TestForm::savesAndNew = 0;

        m_window = std::make_unique<QStackedWidget>();
        RouteTable routes = AppRoutes::routes();
        // Takes the place of the application's own form under this route, so saving only counts
        // and sends nothing. It has to be in the table before the navigator is built from it.
        routes.insert(QStringLiteral("/customers/add"),
                      [](const RouteSettings& s) -> QWidget* { return new TestForm(s.arguments); });
        m_nav = std::make_unique<Navigator>(m_window.get(), routes);
        AppRoutes::setNavigator(m_nav.get());
        // The bottom page of every test. The depths checked below count it, so one opened page
        // gives 2.
        m_nav->push(QStringLiteral("/invoices"));
        m_window->resize(800, 600);
        m_window->show();
        m_window->activateWindow();
        // Keys go to the focused window, so a test may not start before this one is active.
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    }

    void cleanup() {
        // Closes dialogs and sheets that a failed test left open; otherwise the next test's keys
        // would go to them.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window.get())
                w->close();
        // Carries out deletions that closing has only scheduled, while the navigator, window and
        // stores they may still use exist.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Taken back before the navigator is destroyed, so that AppRoutes never holds a pointer to
        // a dead one. The navigator then goes before the window it was built on, and the stores go
        // last.
        AppRoutes::setNavigator(nullptr);
        m_nav.reset();
        m_window.reset();
        m_stores.reset();
        // The clock function captures this test object and is dropped with the rest of the
        // fixture.
        Clock::setMonotonicForTesting({});
        SaveShortcuts::forgetLastTrigger();
    }

    // The focused control goes (a list rebuilt under its refresh button, a
    // row deleted): the page in front takes the keyboard back, so its own
    // keys and the application's work on without a click.
    void keysKeepWorkingWhenTheFocusedControlGoes() {
        FocusKeeper::install();
        auto* gone = new QPushButton(QStringLiteral("Refresh"), m_nav->currentPage());
        gone->show();
        gone->setFocus();
        QVERIFY(test::waitUntil([&] { return QApplication::focusWidget() == gone; }));
        // Deleting the focused widget leaves no click or Tab to choose a successor, which is the
        // situation the keeper has to repair.
        delete gone;
        QVERIFY(test::waitUntil([&] {
            return QApplication::focusWidget() &&
                   m_nav->currentPage()->isAncestorOf(QApplication::focusWidget());
        }));
        // A key of the page comes first and a key of the application second, as both have to work
        // after the focus has returned.
        press(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(test::waitUntil(
            [] { return qobject_cast<QLineEdit*>(QApplication::focusWidget()) != nullptr; }));
        press(Qt::Key_2, Qt::ControlModifier);
        QVERIFY(test::waitUntil(
            [&] { return m_nav->currentRoute().name == QStringLiteral("/customers"); }));
    }

    // Presses fall at 0, 450, 899 and 900 ms. The guard counts from the press that saved, not from
    // the latest one: had the swallowed press at 450 started it anew, the one at 900 would still
    // be blocked and the second save would not come.
    void repeatedSaveWithin900msSavesOnce() {
        m_nav->push(QStringLiteral("/customers/add"));
        press(Qt::Key_S, Qt::ControlModifier);
        advance(450);
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::waitUntil([] { return TestForm::saves > 0; }));
        // The last press within the guard is swallowed, yet counts as handled.
        advance(449);
        QVERIFY(handled(Qt::Key_S, Qt::ControlModifier));
        // A save may run from the event loop after the key was handled, so a wrong second one gets
        // time to appear before the count is checked.
        QTest::qWait(20);
        QCOMPARE(TestForm::saves, 1);
        advance(1);  // 900 ms after the first
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::waitUntil([] { return TestForm::saves == 2; }));
    }

    // The page in front is a list without save controls, so the first press finds nothing to do
    // and is reported as not handled. It is remembered all the same: 300 ms later the next one
    // falls inside the 900 ms guard, is swallowed and counts as handled.
    void saveWithoutFormIsNotHandledButStartsTheGuard() {
        QVERIFY(!handled(Qt::Key_S, Qt::ControlModifier));
        advance(300);
        QVERIFY(handled(Qt::Key_S, Qt::ControlModifier));
    }

    void saveReachesFormInFrontOnly() {
        m_nav->push(QStringLiteral("/customers/add"));
        // The cast holds because init() put TestForm under this route.
        auto* page = static_cast<TestForm*>(m_nav->currentPage());

        // Ctrl+Shift+S on a form without Save & New runs a plain save.
        page->shortcuts->setActions([] { ++TestForm::saves; });
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(test::waitUntil([] { return TestForm::saves == 1; }));

        // A form in a dialog over the page gets it; the page does not.
        int dialogSaves = 0;
        QDialog dialog(m_window.get());
        auto* layout = new QVBoxLayout(&dialog);
        layout->addWidget(new SaveShortcuts(new QLineEdit, [&dialogSaves] { ++dialogSaves; }));
        dialog.open();
        QVERIFY(QTest::qWaitForWindowActive(&dialog));
        // The guard is shared by all forms, so the save on the page would otherwise swallow the
        // first one in the dialog.
        advance(1000);
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::waitUntil([&] { return dialogSaves == 1; }));
        QCOMPARE(TestForm::saves, 1);
        dialog.close();

        // A page under another page gets nothing.
        m_nav->push(QStringLiteral("/products"));
        // Needed for the check below to mean anything: inside the guard the press would be
        // swallowed and reported as handled, although no form in front took it.
        advance(1000);
        QVERIFY(!handled(Qt::Key_S, Qt::ControlModifier));
        QTest::qWait(20);
        QCOMPARE(TestForm::saves, 1);
    }

    // Inside a text box the box keeps the keys it needs; the application's
    // own keys still act.
    void shortcutsActWhileTypingExceptTheBoxsOwnKeys() {
        m_nav->push(QStringLiteral("/customers/add"));
        auto* page = static_cast<TestForm*>(m_nav->currentPage());
        page->name->setFocus();
        page->name->setText(QStringLiteral("Asha"));
        // The keys left to the box depend on where the focus is, so the test waits until the field
        // really has it.
        QVERIFY(test::waitUntil({page}, [&] { return page->name->hasFocus(); }));
        // Select all, undo and typing stay with the box.
        for (const auto& [key, mods] :
             {std::pair{Qt::Key_A, Qt::ControlModifier}, std::pair{Qt::Key_Z, Qt::ControlModifier},
              std::pair{Qt::Key_N, Qt::NoModifier}})
            QVERIFY2(!handled(key, mods), qPrintable(QKeySequence(key | mods).toString()));
        press(Qt::Key_S, Qt::ControlModifier);
        QVERIFY(test::waitUntil([] { return TestForm::saves == 1; }));
        press(Qt::Key_N, Qt::ControlModifier);
        // The three pages are "/invoices", "/customers/add" and the new invoice on top.
        QCOMPARE(m_nav->depth(), 3);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/invoices/add"));
    }

    void navigationKeys_data() {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("mods");
        QTest::addColumn<QString>("route");  // empty: nothing happens
        const int ctrl = Qt::ControlModifier;
        const int shift = Qt::ShiftModifier;
        const int alt = Qt::AltModifier;
        // The target equals the page already in front, yet it is pushed as a second page, so the
        // depth still goes from 1 to 2.
        QTest::newRow("Ctrl+1") << int(Qt::Key_1) << ctrl << "/invoices";
        QTest::newRow("Ctrl+N") << int(Qt::Key_N) << ctrl << "/invoices/add";
        QTest::newRow("Ctrl+B") << int(Qt::Key_B) << ctrl << "/purchase-invoices/add";
        QTest::newRow("Ctrl+,") << int(Qt::Key_Comma) << ctrl << "/settings";
        QTest::newRow("Ctrl+Shift+F")
            << int(Qt::Key_F) << (ctrl | shift) << "/proforma-invoices/add";
        QTest::newRow("Ctrl+Shift+E") << int(Qt::Key_E) << (ctrl | shift) << "/expenses/add";
        // Alt held together with Ctrl does not change the meaning of a digit key.
        QTest::newRow("Ctrl+Alt+6 as Ctrl+6") << int(Qt::Key_6) << (ctrl | alt) << "/payment-out";
        // Extra Shift is not ignored: a combination that is not in the list does nothing and does
        // not fall back to the key without Shift.
        QTest::newRow("Ctrl+Shift+D") << int(Qt::Key_D) << (ctrl | shift) << "";
        QTest::newRow("Ctrl+Shift+1") << int(Qt::Key_1) << (ctrl | shift) << "";
        QTest::newRow("Shift+N") << int(Qt::Key_N) << shift << "";
        QTest::newRow("N") << int(Qt::Key_N) << 0 << "";
    }

    void navigationKeys() {
        QFETCH(int, key);
        QFETCH(int, mods);
        QFETCH(QString, route);
        // The table holds key and modifiers as plain ints, so they are turned back into Qt's types
        // here.
        press(Qt::Key(key), Qt::KeyboardModifiers(mods));
        if (route.isEmpty()) {
            QCOMPARE(m_nav->depth(), 1);
        } else {
            QCOMPARE(m_nav->depth(), 2);
            QCOMPARE(m_nav->currentRoute().name, route);
            QVERIFY(!m_nav->currentRoute().arguments.isValid());  // forms open empty
        }
    }

    // On a list, wherever the keyboard is on its page (here the app bar of
    // the cheques, whose lists stand on tabs): Ctrl+F reaches the search,
    // Ctrl+Tab turns the tabs, Ctrl+N adds. A list whose kind has a create
    // key of its own keeps Ctrl+N for the new invoice.
    void listKeysReachTheListFromAnywhereOnItsPage() {
        m_nav->push(QStringLiteral("/cheques"));
        QWidget* page = m_nav->currentPage();
        // Looks the widget up by name on each try, because a list may build its search only once
        // its data has arrived. Being visible is part of the condition, as a widget on a hidden
        // tab exists too.
        const auto shown = [page](const char* name) {
            return test::waitUntil({page}, [page, name] {
                auto* w = page->findChild<QWidget*>(QLatin1String(name));
                return w && w->isVisible();
            });
        };
        QVERIFY(shown("chequeSearch"));
        auto* title = page->findChild<QWidget*>(QStringLiteral("exportButton"));
        QVERIFY(title);
        // Puts the keyboard on the app bar, outside both lists, so the keys below have to find the
        // list through the page and not through the focused widget.
        title->setFocus();
        QVERIFY(test::waitUntil({title}, [&] { return title->hasFocus(); }));
        press(Qt::Key_F, Qt::ControlModifier);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("chequeSearch"));
        auto* tabs = page->findChild<QTabWidget*>(QStringLiteral("chequeTabs"));
        press(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        press(Qt::Key_Tab, Qt::ControlModifier);  // round to the first
        QCOMPARE(tabs->currentIndex(), 0);
        // With two tabs, going back from the first wraps round to the second, just as going
        // forward from the second led to the first.
        press(Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        // Turning the tab hides the widget that had the keyboard; the focus must have moved to
        // something on screen or the next key would be lost.
        QVERIFY(QApplication::focusWidget()->isVisible());
        auto* issued = qobject_cast<QWidget*>(tabs->currentWidget());
        // Ctrl+N adds only where the tab offers it, so the press waits for this tab's own add
        // button.
        QVERIFY(test::waitUntil({issued}, [issued] {
            auto* add = issued->findChild<QWidget*>(QStringLiteral("addChequeButton"));
            return add && add->isVisible();
        }));
        press(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(test::waitUntil([&] { return m_nav->currentPage()->inherits("AddChequeScreen"); }));
        QCOMPARE(m_nav->depth(), 3);

        m_nav->open(QStringLiteral("/customers"));
        press(Qt::Key_N, Qt::ControlModifier);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/invoices/add"));
    }

    // F1's list, row by row: each key that opens a screen opens the one its
    // row names.
    void everyListedScreenKeyOpensItsScreen() {
        // Counts the rows that were really tried, so that an empty or wrongly filtered list cannot
        // let the test pass.
        int walked = 0;
        for (const KeyboardShortcutService::Shortcut& s : KeyboardShortcutService::shortcuts()) {
            // Only rows that open a screen carry a route to compare with; the others are covered
            // by tests of their own.
            if (s.action != KeyboardShortcutService::Action::Push &&
                s.action != KeyboardShortcutService::Action::Go)
                continue;
            while (m_nav->depth() > 1) m_nav->pop();
            // Each key starts from the bottom page, so the route in front comes from this press
            // and not from the row before.
            press(s.combination.key(), s.combination.keyboardModifiers());
            QVERIFY2(m_nav->currentRoute().name == s.route, qPrintable(s.keys));
            ++walked;
        }
        QVERIFY(walked > 20);
    }

    // While a modal dialog is up, no key of F1's list opens a page beneath
    // it or anything over it (a second "Discard changes?" would take the
    // keyboard to a window the first one blocks): the dialog stays in front.
    void noListedKeyOpensAnythingOverADialog() {
        m_nav->push(QStringLiteral("/customers"));
        QDialog dialog(m_window.get());
        dialog.setModal(true);
        dialog.show();
        QVERIFY(test::waitUntil([&] { return QApplication::activeModalWidget() == &dialog; }));
        // Taken once the dialog is up. A window in this list may stay; one that appears later may
        // exist but must not be visible.
        const QList<QWidget*> before = QApplication::topLevelWidgets();
        for (const KeyboardShortcutService::Shortcut& s : KeyboardShortcutService::shortcuts()) {
            // Rows without a single key combination cannot be pressed, and the save keys open
            // nothing.
            if (s.combination == QKeyCombination() ||
                s.action == KeyboardShortcutService::Action::Save ||
                s.action == KeyboardShortcutService::Action::SaveAndNew)
                continue;
            press(s.combination.key(), s.combination.keyboardModifiers());
            // Depth and name are checked together: a page swapped for another would keep the depth
            // at 2, and a second "/customers" would keep the name.
            QVERIFY2(m_nav->depth() == 2 && m_nav->currentRoute().name == "/customers",
                     qPrintable(s.keys));
            QVERIFY2(QApplication::activeModalWidget() == &dialog, qPrintable(s.keys));
            QVERIFY2(!QApplication::activePopupWidget(), qPrintable(s.keys));
            for (QWidget* w : QApplication::topLevelWidgets())
                QVERIFY2(before.contains(w) || !w->isVisible(), qPrintable(s.keys));
        }
        // Once the dialog is gone the same keys have to act again, which shows that they were held
        // back by the dialog and not switched off.
        dialog.reject();
        press(Qt::Key_1, Qt::ControlModifier);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/invoices"));
    }

    void dashboardKeyClearsTheStack() {
        m_nav->push(QStringLiteral("/customers"));
        m_nav->push(QStringLiteral("/products"));
        press(Qt::Key_D, Qt::ControlModifier | Qt::AltModifier);
        // The stack was three deep. A push would have made it four, so depth 1 shows that the
        // dashboard took the place of everything.
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/dashboard"));
    }

    // The payments column also stands for the reports and GST reports, which open for the same
    // roles. An accountant has those but not the settings, so the two columns cannot be merged.
    void rolesGateScreens_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("payments");
        QTest::addColumn<bool>("settings");
        QTest::newRow("staff") << "staff" << false << false;
        QTest::newRow("accountant") << "accountant" << true << false;
        QTest::newRow("manager") << "manager" << true << true;
        QTest::newRow("owner") << "owner" << true << true;
    }

    void rolesGateScreens() {
        QFETCH(QString, role);
        QFETCH(bool, payments);
        QFETCH(bool, settings);
        // init() has already signed in as owner; this changes the role with the window in place,
        // so the keys have to ask for the role at the time of the press.
        signIn(role);
        // Presses a key with Ctrl, notes whether a page came on top and pops back to the first
        // one, so each question starts from the same stack.
        const auto opens = [&](Qt::Key key) {
            press(key, Qt::ControlModifier);
            const bool opened = m_nav->depth() > 1;
            while (m_nav->depth() > 1) m_nav->pop();
            return opened;
        };
        // For staff the refusal has to be on screen right after the press. For the other roles the
        // same comparison checks that no such message is shown.
        QCOMPARE(opens(Qt::Key_5), payments);
        // A key the role may not use says so, in words.
        QCOMPARE(MessageBar::currentText(m_window.get())
                     .startsWith(QStringLiteral("Your role (Staff) cannot open Payment In.")),
                 !payments);
        // Takes the message away so that it does not stand in the window during the remaining
        // presses.
        MessageBar::dismiss(m_window.get());
        QCOMPARE(opens(Qt::Key_6), payments);
        QCOMPARE(opens(Qt::Key_7), payments);  // the reports
        QCOMPARE(opens(Qt::Key_9), payments);  // GST reports
        QCOMPARE(opens(Qt::Key_Comma), settings);
        QVERIFY(opens(Qt::Key_2));  // customers: every role

        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QuickCreateSheet* sheet = nullptr;
        QVERIFY(test::waitUntil([&] {
            // The sheet is a popup and not a modal dialog, so it is looked for as the active
            // popup. The cast gives null for any other popup, and the wait goes on.
            return (sheet = qobject_cast<QuickCreateSheet*>(QApplication::activePopupWidget()));
        }));
        QStringList labels;
        for (QWidget* tile : sheet->tiles()) labels << tile->property("label").toString();
        QCOMPARE(labels.contains(QStringLiteral("Payment In")), payments);
        QCOMPARE(labels.contains(QStringLiteral("Payment Out")), payments);
        // The two payment tiles make the whole difference: 15 with them, 13 without.
        QCOMPARE(labels.size(), payments ? 15 : 13);
        sheet->close();
    }

    void escapeGoesBack() {
        m_nav->push(QStringLiteral("/customers"));
        // Asked through handled(), because the answer matters as well as the result: true when a
        // page was closed, false on the last page, where Escape has nothing left to close.
        QVERIFY(handled(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(m_nav->depth(), 1);
        QVERIFY(!handled(Qt::Key_Escape, Qt::NoModifier));  // the first page stays
        QCOMPARE(m_nav->depth(), 1);

        // An open sheet takes Escape for itself; the page beneath stays.
        m_nav->push(QStringLiteral("/customers"));
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        // Passed straight to the service, so the sheet does not see this key and stays open. The
        // false means that the service leaves Escape to the popup.
        QVERIFY(!handled(Qt::Key_Escape, Qt::NoModifier));
        QCOMPARE(m_nav->depth(), 2);
        QApplication::activePopupWidget()->close();
        QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));

        // Escape on an open drop-down closes it, and only it: the page stays.
        auto* box = new QComboBox(m_nav->currentPage());
        box->addItems({QStringLiteral("No TDS"), QStringLiteral("194C")});
        box->show();
        box->setFocus();
        box->showPopup();
        QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() != nullptr; }));
        // This one goes through the window, as the drop-down itself has to receive it and close.
        press(Qt::Key_Escape);
        QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        // Gives a late step back time to show, in case the same key press also reached the page.
        QTest::qWait(20);
        QCOMPARE(m_nav->depth(), 2);
    }

    // The navigator asks the route, so no way around the menu opens a
    // screen the role may not see.
    void navigatorRefusesRoutesTheRoleMayNotOpen() {
        signIn(QStringLiteral("staff"));
        // The guard belongs to this navigator, which is new for each test, so it is set here and
        // needs no removal.
        guardRoutes(*m_nav, m_auth);
        m_nav->push(QStringLiteral("/reports"));
        m_nav->push(QStringLiteral("/settings"));
        // Both pushes were refused, so only the first page is left. The message checked below is
        // that of the second refusal, which has taken the place of the first.
        QCOMPARE(m_nav->depth(), 1);
        // Refused in words, never a tile or key that does nothing.
        QVERIFY2(MessageBar::currentText(m_window.get())
                     .startsWith(QStringLiteral("Your role (Staff) cannot open Settings.")),
                 qPrintable(MessageBar::currentText(m_window.get())));
        m_nav->push(QStringLiteral("/customers"));
        QCOMPARE(m_nav->depth(), 2);
        // The guard is not set again: it asks the service for the role at each push, so the new
        // role counts at once.
        signIn(QStringLiteral("owner"));
        m_nav->push(QStringLiteral("/reports"));
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/reports"));
    }

    void signedOutKeysOpenNothing() {
        // The page stays where it was, which shows that the keys are blocked by the missing
        // sign-in and not by an empty stack.
        test::run(m_auth->logout());
        press(Qt::Key_N, Qt::ControlModifier);
        press(Qt::Key_D, Qt::ControlModifier);
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/invoices"));
    }

    void pinPageBlocksEveryShortcut() {
        // A form that can save lies directly under the PIN page, so a save key that looked past
        // the page in front would be noticed in the count.
        m_nav->push(QStringLiteral("/customers/add"));
        m_nav->pushPage(new PasscodeScreen, {});
        QVERIFY(!handled(Qt::Key_D, Qt::ControlModifier));
        QVERIFY(!handled(Qt::Key_S, Qt::ControlModifier));
        QVERIFY(!handled(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier));
        QVERIFY(!handled(Qt::Key_F1, Qt::NoModifier));
        // The same key once more through the window, as handled() only covers the service. The
        // stack must keep its three pages: list, form and PIN page.
        press(Qt::Key_D, Qt::ControlModifier);
        QTest::qWait(20);
        QCOMPARE(m_nav->depth(), 3);
        QCOMPARE(TestForm::saves, 0);
        QVERIFY(!QApplication::activePopupWidget());
        QVERIFY(!QApplication::activeModalWidget());
    }

    void f1OpensHelpOnce() {
        // Pressed with Ctrl held, and the help still opens.
        press(Qt::Key_F1, Qt::ControlModifier);
        KeyboardShortcutsDialog* help = nullptr;
        QVERIFY(test::waitUntil([&] {
            return (help =
                        qobject_cast<KeyboardShortcutsDialog*>(QApplication::activeModalWidget()));
        }));
        QCOMPARE(help->width(), 480);
        QStringList labels;
        for (QLabel* l : help->findChildren<QLabel*>(QStringLiteral("shortcutLabel")))
            labels << l->text();
        // The application's 38 (the books and the lists' keys among them),
        // the 8 keys of a document page's actions, the settings page's 6
        // sections.
        QCOMPARE(labels.size(), 38 + 8 + 6);
        // The order of the rows is fixed as well: the application's keys fill 0 to 37, the
        // document actions 38 to 45 and the settings sections 46 to 51. The positions 32 and 38 +
        // 7 below rest on this, so a row added to a group means changing them along with the
        // total.
        QCOMPARE(labels.first(), QStringLiteral("Dashboard"));
        for (const char* books : {"Reports (every report, by arrows)", "Ledger", "GST Reports",
                                  "Cash & Bank Book", "Journal Entries", "Cheques", "GST Tools"})
            QVERIFY2(labels.contains(QString::fromUtf8(books)), books);
        for (const char* list : {"Search the list on screen (without a search: its rows)",
                                 "Add to the list on screen, empty or not (where it has no key "
                                 "of its own)",
                                 "Move through a list's rows (Home / End: first / last)",
                                 "Next tab (Ctrl + Shift + Tab: previous)"})
            QVERIFY2(labels.contains(QString::fromUtf8(list)), list);
        QCOMPARE(labels.at(32), QStringLiteral("Back / Close dialog"));
        QCOMPARE(labels.at(38 + 7), QStringLiteral("Share on WhatsApp"));
        QCOMPARE(labels.last(), QStringLiteral("App"));
        // Asking again while the help is open returns the dialog that is already there instead of
        // stacking a second one.
        QCOMPARE(KeyboardShortcutsDialog::showFor(m_window.get()), help);
    }

    void quickCreateTileOpensForm() {
        QuickCreateSheet* sheet = showQuickCreateSheet(m_window->currentWidget());
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QWidget* debit = nullptr;
        QWidget* order = nullptr;
        QWidget* item = nullptr;
        // Tiles are found by their label property, so the test does not depend on their order in
        // the sheet.
        for (QWidget* tile : sheet->tiles()) {
            const QString label = tile->property("label").toString();
            if (label == QLatin1String("Debit Note"))
                debit = tile;
            if (label == QLatin1String("Purchase Order"))
                order = tile;
            if (label == QLatin1String("Item"))
                item = tile;
        }
        // A tile without a shortcut has an empty tooltip; one with a shortcut names it there.
        QCOMPARE(order->toolTip(), QString());
        QCOMPARE(item->toolTip(), QStringLiteral("Ctrl+Shift+P"));
        QTest::mouseClick(debit, Qt::LeftButton, {}, debit->rect().center());
        QVERIFY(test::waitUntil([&] { return m_nav->depth() == 2; }));
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/debit-notes"));
        // This tile opens the list of debit notes, and the argument is what asks for the create
        // form there.
        QCOMPARE(m_nav->currentRoute().arguments, QVariant(QStringLiteral("open_create_form")));
        QVERIFY(!QApplication::activePopupWidget());
    }

    // The widths lie on both sides of each limit: 700 still has four columns and 701 five, 420
    // still has three and 421 four.
    void quickCreateColumns_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        QTest::newRow("701") << 701 << 5;
        QTest::newRow("700") << 700 << 4;
        QTest::newRow("421") << 421 << 4;
        QTest::newRow("420") << 420 << 3;
    }

    void quickCreateColumns() {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(QuickCreateSheet::columnsFor(width), columns);
    }

    void saveAndNewReopensEmptyFormWithCarryOver() {
        m_nav->push(QStringLiteral("/customers/add"));
        auto* form = static_cast<TestForm*>(m_nav->currentPage());
        QVERIFY(form->button->showsText());
        form->name->setText(QStringLiteral("Ravi Traders"));
        form->city->setText(QStringLiteral("  Pune "));
        press(Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);

        // The old form may be gone from here on, so its pointer is only compared and no longer
        // used.
        QVERIFY(test::waitUntil([&] { return m_nav->currentPage() != form; }));
        // The new form has taken the old one's place. If it had been pushed on top, the depth
        // would be 3 and Escape would lead back to the saved entry.
        QCOMPARE(m_nav->depth(), 2);
        auto* next = static_cast<TestForm*>(m_nav->currentPage());
        QCOMPARE(next->name->text(), QString());
        QCOMPARE(next->city->text(), QStringLiteral("Pune"));
        QCOMPARE(MessageBar::currentText(m_window.get()),
                 QStringLiteral("Customer Ravi Traders saved — ready for the next one"));
        QCOMPARE(MessageBar::currentColour(m_window.get()).rgba(), MessageBar::kGreen);
        // The message has to go away by itself within the time allowed, without a click.
        QVERIFY(
            test::waitUntil([&] { return MessageBar::current(m_window.get()) == nullptr; }, 3000));
    }

    // A value comes back only when asked for in the type it was stored as. QVariant could turn 42
    // into "42" or 42.0, but get() does not convert, so a form never takes over a value of another
    // kind. A missing key and a wrong type both give an empty optional.
    void carryOverKindsAreExact() {
        CarryOver carry;
        carry.values = {{QStringLiteral("customer_id"), qint64(42)},
                        {QStringLiteral("gst_rate"), 18.0},
                        {QStringLiteral("date"), QStringLiteral("2025-03-05")},
                        {QStringLiteral("lite_mode"), true}};
        QCOMPARE(carry.get<qint64>(QStringLiteral("customer_id")), std::optional<qint64>(42));
        QVERIFY(!carry.get<QString>(QStringLiteral("customer_id")));
        QVERIFY(!carry.get<double>(QStringLiteral("customer_id")));
        QVERIFY(!carry.get<qint64>(QStringLiteral("gst_rate")));
        QCOMPARE(carry.get<double>(QStringLiteral("gst_rate")), std::optional<double>(18.0));
        QCOMPARE(carry.get<bool>(QStringLiteral("lite_mode")), std::optional<bool>(true));
        QVERIFY(!carry.get<bool>(QStringLiteral("date")));
        QVERIFY(!carry.get<QString>(QStringLiteral("missing")));
        // Packed into a QVariant the way a route argument travels, then unpacked again. An
        // argument of another kind, such as the plain text below, gives no carry-over.
        const QVariant argument = QVariant::fromValue(carry);
        QCOMPARE(CarryOver::from(argument)->get<QString>(QStringLiteral("date")),
                 std::optional<QString>(QStringLiteral("2025-03-05")));
        QVERIFY(!CarryOver::from(QVariant(QStringLiteral("open_create_form"))));
    }

    void saveAndNewButtonNarrowShowsIconOnly() {
        // One pixel below the limit of 480, which is measured on the main window.
        m_window->resize(479, 600);
        QDialog dialog(m_window.get());
        auto* layout = new QVBoxLayout(&dialog);
        auto* compact = new SaveAndNewButton([] {});
        auto* expanded = new SaveAndNewButton([] {}, true);
        // Without a callback there is nothing to run, so the button comes out disabled.
        auto* disabled = new SaveAndNewButton();
        layout->addWidget(compact);
        layout->addWidget(expanded);
        layout->addWidget(disabled);
        dialog.resize(600, 300);  // the dialog's own width does not count
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QVERIFY(!compact->showsText());
        QCOMPARE(compact->text(), QString());
        QVERIFY(expanded->showsText());
        // A single & in a button's text marks the access key, so it is doubled to show one.
        QCOMPARE(expanded->text(), QStringLiteral("Save && New"));
        QVERIFY(!disabled->isEnabled());
        QCOMPARE(compact->toolTip(), QStringLiteral("Save and start another (Ctrl+Shift+S)"));
        // The same button gets its text back while it is on screen, so it has to follow the main
        // window's size and not only read it once when built.
        m_window->resize(480, 600);
        QVERIFY(compact->showsText());
        QCOMPARE(compact->text(), QStringLiteral("Save && New"));
    }
};

QTEST_MAIN(ShortcutsTest)

}  // namespace test_shortcuts

#include "test_shortcuts.moc"
