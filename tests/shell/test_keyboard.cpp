// Keyboard-first use in a 1366 × 768 window: where the focus is when a page
// opens, where Tab goes through the dashboard's frame, what Enter and Escape
// do on sign-in, business setup and the dashboard, the quick-create sheet's
// arrow keys and the focus ring. Keys go to the window, as the platform
// sends them, so the shortcut service sees them as it does in the app.

#include "app/routes/app_routes.h"
#include "app/shell/app_shell.h"
#include "app/shell/quick_create_sheet.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/feature_flags_provider.h"
#include "core/services/auth_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "features/auth/login_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/setup/business_setup_screen.h"
#include "features/setup/server_setup_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/focus_ring.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/info_card.h"
#include "ui_base/widgets/page_focus.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtTest>
#include <memory>

namespace test_keyboard {

namespace {

const QSize kLaptop(1366, 768);

std::string json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

QJsonObject summary() {
    QJsonArray invoices;
    for (int i = 0; i < 2; ++i)
        invoices.append(QJsonObject{{"id", 10 + i},
                                    {"party_name", QStringLiteral("Party %1").arg(i)},
                                    {"invoice_number", QStringLiteral("INV-%1").arg(i)},
                                    {"date", "2026-12-13"},
                                    {"total", 500},
                                    {"payment_status", "paid"}});
    return QJsonObject{{"period_sales", 1000},
                       {"period_profit", -200},
                       {"receivable", 300},
                       {"recent_invoices", invoices}};
}

// What a widget is, for messages: its object name or class, and its route.
QString nameOf(const QWidget* w) {
    if (!w)
        return QStringLiteral("(none)");
    QString name = w->objectName().isEmpty() ? QString::fromLatin1(w->metaObject()->className())
                                             : w->objectName();
    const QString route = w->property("route").toString();
    return route.isEmpty() ? name : name + QLatin1Char(' ') + route;
}

}  // namespace

class KeyboardTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QWidget> m_window;
    QStackedWidget* m_stack = nullptr;
    std::unique_ptr<Navigator> m_nav;

    // A key as the platform delivers it: to the window in front (or the open
    // sheet), whence it reaches the focused widget.
    static void press(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
        QWindow* window = nullptr;
        if (QWidget* popup = QApplication::activePopupWidget())
            window = popup->windowHandle();
        if (!window)
            window = QGuiApplication::focusWindow();
        QVERIFY(window);
        QTest::keyClick(window, key, mods);
        QCoreApplication::processEvents();
    }
    static QWidget* focused() { return QApplication::focusWidget(); }

    template <class W = QWidget>
    W* find(const QString& name) const {
        return m_window->findChild<W*>(name);
    }

    DashboardScreen* showDashboard() {
        m_nav->setRootRoute(QStringLiteral("/dashboard"));
        auto* screen = qobject_cast<DashboardScreen*>(m_nav->currentPage());
        [&] {
            QVERIFY(screen);
            QVERIFY(test::waitUntil({screen}, [&] { return !screen->isLoading(); }));
            QVERIFY(screen->errorText().isEmpty());
        }();
        QCoreApplication::processEvents();
        return screen;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([](const httplib::Request& req, httplib::Response& res) {
            QJsonObject body{{"success", true}};
            if (req.path.find("/dashboard.php") != std::string::npos)
                body.insert("data", summary());
            else if (req.path.find("/auth.php") != std::string::npos) {
                res.status = 401;
                body = {{"success", false}, {"message", "Invalid email or password"}};
            } else if (req.path.find("/settings.php") != std::string::npos) {
                res.status = 422;
                body = {{"success", false}, {"message", "Business name taken"}};
            }
            res.set_content(json(body), "application/json");
        });
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_fake->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(2000, 5000);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        installAppShell();
        KeyboardShortcutService::init();
        FormKeys::install();
        FocusRing::install();
    }

    void cleanupTestCase() { KeyboardShortcutService::dispose(); }

    void init() {
        m_env->prefs().setString(QStringLiteral("install_date"), QStringLiteral("2020-01-01"));
        m_env->prefs().setString(
            QStringLiteral("user_data"),
            QString::fromStdString(json({{"name", "Asha"}, {"role", "owner"}})));
        m_env->prefs().setString(
            QStringLiteral("business_data"),
            QString::fromStdString(json({{"id", 1}, {"name", "Patil Traders"}})));
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t-1"));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        m_stores->add(new FeatureFlagsProvider);
        test::run(auth->checkAuthState());

        m_window = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(m_window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        m_stack = new QStackedWidget(m_window.get());
        layout->addWidget(m_stack);
        m_nav = std::make_unique<Navigator>(m_stack, AppRoutes::routes());
        AppRoutes::setNavigator(m_nav.get());
        m_window->resize(kLaptop);
        m_window->show();
        m_window->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
        // The restored session reads the business's settings after it is
        // restored; that read is not one of the test's.
        QVERIFY(test::waitUntil([&] {
            for (const auto& r : m_fake->requests())
                if (r.targetText().contains(QStringLiteral("get_general_settings")))
                    return true;
            return false;
        }));
        m_fake->clearRequests();
    }

    void cleanup() {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w != m_window.get() && w->isVisible())
                w->close();
        AppRoutes::setNavigator(nullptr);
        m_nav.reset();
        m_window.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stores.reset();
    }

    // A form opens at its first field; any other page at its first control
    // that is not a text field, so the navigation shortcuts work at once.
    void pagesOpenWithTheFocusWhereTheirKindSays() {
        m_nav->setRootPage(new LoginScreen);
        QCOMPARE(nameOf(focused()), QStringLiteral("emailInput"));
        m_nav->setRootPage(new ServerSetupScreen(false));
        QCOMPARE(nameOf(focused()), QStringLiteral("urlField"));
        m_nav->push(QStringLiteral("/business-setup"));
        QCOMPARE(nameOf(focused()), QStringLiteral("nameField"));
        // Back on the page beneath, the focus is where the user left it.
        QVERIFY(m_nav->pop());
        QCOMPARE(nameOf(focused()), QStringLiteral("urlField"));

        showDashboard();
        QWidget* first = focused();
        QVERIFY(first);
        QVERIFY2(!PageFocus::isTextInput(first), qPrintable(nameOf(first)));
        QCOMPARE(nameOf(first), QStringLiteral("saleButton"));
        // The shortcuts answer at once: Ctrl+2 opens the customers.
        press(Qt::Key_2, Qt::ControlModifier);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/customers"));
    }

    // Tab reaches every control of the dashboard's frame exactly once, in the
    // frame's order (app bar, side menu, page, floating button), brings each
    // into view, and Shift+Tab walks the same ring backwards.
    void tabWalksTheWholeDashboardFrame() {
        DashboardScreen* screen = showDashboard();
        auto* frame = screen->findChild<AppScaffold*>();
        QVERIFY(frame && frame->isWide());
        const QList<QWidget*> stops = frame->tabStops();

        QList<QWidget*> walked{focused()};
        for (int i = 0; i < 400; ++i) {
            press(Qt::Key_Tab);
            if (focused() == walked.first())
                break;
            walked.append(focused());
            const QRect shown(focused()->mapTo(m_window.get(), QPoint(0, 0)), focused()->size());
            QVERIFY2(m_window->rect().intersects(shown), qPrintable(nameOf(focused())));
            QVERIFY2(!focused()->visibleRegion().isEmpty(), qPrintable(nameOf(focused())));
        }
        QStringList names;
        for (QWidget* w : walked) names << nameOf(w);
        QStringList expected;
        for (QWidget* w : stops) expected << nameOf(w);
        QCOMPARE(names, expected);
        QVERIFY(walked == stops);
        const auto at = [&](const QString& name) {
            return names.indexOf(name);
        };
        for (const QString& wanted :
             {QStringLiteral("saleButton"), QStringLiteral("purchaseButton"),
              QStringLiteral("refreshButton"), QStringLiteral("quickCreateButton"),
              QStringLiteral("drawerItem /dashboard"), QStringLiteral("drawerItem /invoices"),
              QStringLiteral("drawerItem /settings"), QStringLiteral("logoutItem"),
              QStringLiteral("action /invoices/add"), QStringLiteral("action /vendors/add"),
              QStringLiteral("invoicesViewAll"), QStringLiteral("recentInvoice"),
              QStringLiteral("newButton")})
            QVERIFY2(at(wanted) >= 0, qPrintable(wanted + QStringLiteral(" not reached")));
        for (InfoCard* card : screen->findChildren<InfoCard*>())
            QVERIFY2(walked.contains(card), qPrintable(card->title()));
        QVERIFY(at(QStringLiteral("quickCreateButton")) <
                at(QStringLiteral("drawerItem /dashboard")));
        QVERIFY(at(QStringLiteral("logoutItem")) < at(QStringLiteral("action /invoices/add")));
        QCOMPARE(names.last(), QStringLiteral("newButton"));

        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), walked.last());
        press(Qt::Key_Backtab, Qt::ShiftModifier);
        QCOMPARE(focused(), walked.at(walked.size() - 2));
    }

    // Enter opens what the focused control opens, whatever kind it is;
    // Escape comes back, to the same control.
    void enterOpensTheFocusedControlAndEscapeComesBack_data() {
        QTest::addColumn<QString>("control");
        QTest::addColumn<QString>("route");
        QTest::newRow("quick action button") << "action /products/add"
                                             << "/products/add";
        QTest::newRow("figure card") << "Cash in Hand"
                                     << "/cash-book";
        QTest::newRow("invoice row card") << "recentInvoice"
                                          << "/invoices/detail";
        QTest::newRow("side menu entry") << "drawerItem /customers"
                                         << "/customers";
        QTest::newRow("app bar button") << "purchaseButton"
                                        << "/purchase-invoices/add";
    }
    void enterOpensTheFocusedControlAndEscapeComesBack() {
        QFETCH(QString, control);
        QFETCH(QString, route);
        DashboardScreen* screen = showDashboard();
        QWidget* target = nullptr;
        for (QWidget* w : screen->findChildren<QWidget*>()) {
            auto* card = qobject_cast<InfoCard*>(w);
            if (nameOf(w) == control || (card && card->title() == control)) {
                target = w;
                break;
            }
        }
        QVERIFY(target);
        // Reached with Tab, as a person would.
        for (int i = 0; i < 200 && focused() != target; ++i) press(Qt::Key_Tab);
        QCOMPARE(focused(), target);
        press(Qt::Key_Return);
        QCOMPARE(m_nav->currentRoute().name, route);
        QCOMPARE(m_nav->depth(), 2);
        press(Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 1);
        QCOMPARE(focused(), target);
    }

    // Sign-in: Enter in the e-mail moves on without sending; in the password
    // it signs in. Escape on the first page leaves it where it is.
    void enterWalksTheSignInForm() {
        m_nav->setRootPage(new LoginScreen);
        QTest::keyClicks(focused(), QStringLiteral("asha@example.in"));
        press(Qt::Key_Return);
        QCOMPARE(nameOf(focused()), QStringLiteral("passwordInput"));
        QCOMPARE(m_fake->requests().size(), size_t(0));
        QTest::keyClicks(focused(), QStringLiteral("secret-pass"));
        press(Qt::Key_Enter, Qt::KeypadModifier);
        QVERIFY(test::waitUntil([&] { return m_fake->requests().size() == 1; }));
        QVERIFY(m_fake->requests()[0].targetText().contains(QStringLiteral("auth.php")));
        press(Qt::Key_Escape);
        QCOMPARE(m_nav->depth(), 1);
    }

    // Business setup: Enter goes field by field, drop-downs included; the
    // address takes it as a new line; the last field saves. Escape goes back.
    void enterWalksBusinessSetupAndEscapeGoesBack() {
        showDashboard();
        m_nav->push(QStringLiteral("/business-setup"));
        auto* screen = qobject_cast<BusinessSetupScreen*>(m_nav->currentPage());
        QVERIFY(screen);
        m_fake->clearRequests();  // the dashboard's reads
        QTest::keyClicks(focused(), QStringLiteral("Patil Traders"));
        const QStringList order{QStringLiteral("typeField"),  QStringLiteral("categoryField"),
                                QStringLiteral("gstinField"), QStringLiteral("phoneField"),
                                QStringLiteral("emailField"), QStringLiteral("addressField")};
        for (const QString& next : order) {
            press(Qt::Key_Return);
            QCOMPARE(nameOf(focused()), next);
        }
        QTest::keyClicks(focused(), QStringLiteral("Shop 4"));
        press(Qt::Key_Return);
        QTest::keyClicks(focused(), QStringLiteral("Main Road"));
        QCOMPARE(screen->findChild<QPlainTextEdit*>(QStringLiteral("addressField"))->toPlainText(),
                 QStringLiteral("Shop 4\nMain Road"));
        press(Qt::Key_Tab);
        for (const QString& next : {QStringLiteral("pincodeField"), QStringLiteral("stateField")}) {
            press(Qt::Key_Return);
            QCOMPARE(nameOf(focused()), next);
        }
        QCOMPARE(m_fake->requests().size(), size_t(0));
        press(Qt::Key_Return);  // the last field saves
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->isSaving() && m_fake->requests().size() == 1; }));
        QVERIFY(m_fake->requests()[0].targetText().contains(QStringLiteral("settings.php")));
        QCOMPARE(m_nav->currentPage(), screen);  // refused: the form stays

        press(Qt::Key_Escape);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/dashboard"));
    }

    void arrowKeysMoveBetweenTiles_data() {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("count");
        QTest::addColumn<int>("columns");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("to");
        QTest::newRow("right") << 0 << 15 << 5 << int(Qt::Key_Right) << 1;
        QTest::newRow("right at a row's end goes on to the next row")
            << 4 << 15 << 5 << int(Qt::Key_Right) << 5;
        QTest::newRow("right from the last rounds to the first")
            << 14 << 15 << 5 << int(Qt::Key_Right) << 0;
        QTest::newRow("left from the first rounds to the last")
            << 0 << 15 << 5 << int(Qt::Key_Left) << 14;
        QTest::newRow("down") << 2 << 15 << 5 << int(Qt::Key_Down) << 7;
        QTest::newRow("down from the bottom rounds to the top")
            << 12 << 15 << 5 << int(Qt::Key_Down) << 2;
        QTest::newRow("up from the top rounds to the bottom")
            << 1 << 15 << 5 << int(Qt::Key_Up) << 11;
        QTest::newRow("up from the top over a short last row")
            << 3 << 13 << 5 << int(Qt::Key_Up) << 8;
        QTest::newRow("down into a short last row's gap rounds up")
            << 8 << 13 << 5 << int(Qt::Key_Down) << 3;
        QTest::newRow("another key") << 3 << 15 << 5 << int(Qt::Key_A) << -1;
    }
    void arrowKeysMoveBetweenTiles() {
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(int, columns);
        QFETCH(int, key);
        QFETCH(int, to);
        QCOMPARE(QuickCreateSheet::neighbour(from, count, columns, key), to);
    }

    // The sheet opens at its first tile; arrows choose, Enter opens it.
    void quickCreateSheetIsWorkedByKeys() {
        showDashboard();
        press(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QuickCreateSheet* sheet = nullptr;
        QVERIFY(test::waitUntil([&] {
            return (sheet = qobject_cast<QuickCreateSheet*>(QApplication::activePopupWidget()));
        }));
        QCOMPARE(sheet->columns(), 5);
        // On a wide, short screen every tile still lies inside the sheet,
        // and the sheet inside the window.
        QVERIFY(sheet->height() <= m_window->height());
        for (QWidget* tile : sheet->tiles())
            QVERIFY(sheet->rect().contains(QRect(tile->mapTo(sheet, QPoint(0, 0)), tile->size())));
        QCOMPARE(focused(), sheet->tiles().at(0));
        press(Qt::Key_Right);
        press(Qt::Key_Down);
        QCOMPARE(focused(), sheet->tiles().at(6));
        QCOMPARE(focused()->property("label").toString(), QStringLiteral("Payment In"));
        press(Qt::Key_Left);
        press(Qt::Key_Return);  // "Purchase Order"
        QVERIFY(test::waitUntil([] { return QApplication::activePopupWidget() == nullptr; }));
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/purchase-orders"));
    }

    // The ring marks the control Tab reached, follows it, and goes when a
    // click moves the focus.
    void focusRingMarksKeyboardFocus() {
        showDashboard();
        InfoCard* card = nullptr;
        for (int i = 0; i < 200 && !(card = qobject_cast<InfoCard*>(focused())); ++i)
            press(Qt::Key_Tab);
        QVERIFY(card);
        FocusRing* ring = FocusRing::instance();
        QVERIFY(ring);
        QCOMPARE(ring->target(), card);
        QVERIFY(ring->isVisible());
        QCOMPARE(ring->parentWidget(), card->parentWidget());
        // Around the card, within the card's parent.
        QCOMPARE(ring->geometry(), card->geometry().adjusted(-FocusRing::kWidth, -FocusRing::kWidth,
                                                             FocusRing::kWidth, FocusRing::kWidth) &
                                       card->parentWidget()->rect());
        // Text fields and drop-downs show focus by their own border instead.
        QWidget holder;
        QLineEdit field(&holder);
        QComboBox box(&holder);
        QPushButton button(&holder);
        QVERIFY(!FocusRing::marks(&field));
        QVERIFY(!FocusRing::marks(&box));
        QVERIFY(FocusRing::marks(&button));

        // A control flush with its parent's edge: the ring stays within the
        // parent, so none of it is cut.
        holder.resize(200, 100);
        button.setGeometry(0, 10, 80, 30);
        holder.show();
        ring->followFocus(&button, true);
        QCOMPARE(ring->geometry(), QRect(0, 6, 84, 38));

        // A click gives the focus with the mouse: no ring.
        find<QPushButton>(QStringLiteral("refreshButton"))->setFocus(Qt::MouseFocusReason);
        QCoreApplication::processEvents();
        QCOMPARE(ring->target(), nullptr);
    }
};

QTEST_MAIN(KeyboardTest)

}  // namespace test_keyboard

#include "test_keyboard.moc"
