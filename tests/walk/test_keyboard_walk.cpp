// A shop owner's day at the keyboard, on the whole application against a
// real veltrona-server, with no mouse at all: every key goes to the window
// in front as the platform delivers it, and any mouse press fails the walk.
// It signs in, opens the full side menu, saves the business profile with
// Ctrl+S, enters a purchase bill, a purchase order with its goods receipt
// and return, a receipt allocated across two invoices with TDS, a journal
// entry of three lines and a cheque, opens every report of the hub by the
// arrows, turns the GST returns' tabs, exports the GSTR-1 file, imports a
// Tally file, closes the books up to today, adds a staff member and signs in
// as them; after each step it checks the figures a person reads on screen,
// where the keyboard is when a page or form opens, and that no text on
// screen is cut at 1366 × 768.
//
// ctest runs it offscreen; scripts/keyboard-walk.sh runs it under Xvfb with
// a window manager (the same program, real X11 windows and focus).

#include "app/app.h"
#include "core/config/preference_keys.h"
#include "core/models/invoice_list_model.h"
#include "core/platform/app_folders.h"
#include "core/platform/file_dialogs.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/services/auth_storage.h"
#include "core/services/business_settings_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/api_service.h"
#include "core/utils/currency_utils.h"
#include "features/tally/tally_xml_import_tab.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_export_sample.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "support/text_fit.h"
#include "ui_base/app_stores.h"
#include "ui_base/platform/qt_file_dialogs.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "walk/walk_keys.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMouseEvent>
#include <QScreen>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QWindow>
#include <QtTest>
#include <functional>
#include <memory>
#include <utility>

namespace test_keyboard_walk {

namespace {

const QString kPassword = QStringLiteral("counter pass 1");

}  // namespace

class KeyboardWalk : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<VeltronaErpApp> m_app;
    NoMouse m_mouse;
    test::Shop m_shop;
    QString m_shots;
    // Texts cut on the screens the walk passed, by step.
    mutable QStringList m_cut;
    // After which step the keyboard was out of sight or a message bar lay
    // over a button, and what.
    QStringList m_unseen;
    mutable QString m_lastStep = QStringLiteral("the start");

    bool waitFor(const std::function<bool()>& done, const char* what, int ms = kWaitMs) {
        if (test::waitUntil(done, ms))
            return true;
        shot(QString::fromLatin1(what).replace(QLatin1Char(' '), QLatin1Char('_')));
        qWarning().noquote() << "waited for" << what << "— focus on" << describe(focus())
                             << "— page" << describe(page());
        return false;
    }

    // --- what a person sees ---

    QWidget* page() const {
        Navigator* nav = Navigator::main();
        QWidget* top = nav ? nav->currentPage() : nullptr;
        if (auto* router = qobject_cast<HomeRouter*>(top))
            return router->currentPage();
        return top;
    }
    QString route() const {
        Navigator* nav = Navigator::main();
        return nav ? nav->currentRoute().name : QString();
    }
    QString barText() const { return MessageBar::currentText(m_app.get()); }
    // Whether the page in front shows a failure (an error view) instead of its data.
    bool errorShown() const {
        QWidget* p = page();
        if (!p)
            return false;
        for (QWidget* w : p->findChildren<QWidget*>())
            if (w->inherits("ErrorView") && w->isVisible())
                return true;
        return false;
    }

    // The rows of the list on the page in front.
    int rows() const {
        QWidget* p = page();
        for (QAbstractItemView* view :
             p ? p->findChildren<QAbstractItemView*>() : QList<QAbstractItemView*>())
            if (view->isVisible() && view->model() &&
                !qobject_cast<QComboBox*>(view->parentWidget()))
                return view->model()->rowCount();
        return -1;
    }

    // Every text shown on the page in front.
    QStringList texts() const {
        QStringList out;
        if (QWidget* p = page())
            for (QLabel* l : p->findChildren<QLabel*>())
                if (l->isVisible())
                    out << l->text();
        return out;
    }

    // A step's picture: saved when asked for, and always read for texts cut
    // off, on the window and on the dialog in front.
    void shot(const QString& name) const {
        if (!m_app)
            return;
        m_lastStep = name;
        // A text just set is measured once its layout has taken it in.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QTest::qWait(50);
        QWidget* top = QApplication::activeModalWidget();
        // The platform's file dialog is Qt's own, not ours to lay out.
        QWidget* dialog = qobject_cast<QFileDialog*>(top) ? nullptr : top;
        for (QWidget* window : {static_cast<QWidget*>(m_app.get()), dialog})
            if (window)
                for (const QString& cut : test::cutTexts(window))
                    if (!m_cut.contains(name + QStringLiteral(": ") + cut))
                        m_cut << name + QStringLiteral(": ") + cut;
        if (!m_shots.isEmpty())
            (top ? top : m_app.get())->grab().save(m_shots + u'/' + name + QStringLiteral(".png"));
    }
    // The widget with the keyboard is `name`, once the page has settled. A
    // dialog that names no first field gets the keyboard only when the
    // window system makes it active, which on a loaded machine comes well
    // after the dialog shows: a person waits for the cursor, and so does the
    // walk.
    bool focusLandsOn(const char* name) {
        return waitFor([name] { return focus() && focus()->objectName() == QLatin1String(name); },
                       name);
    }

    // What is wrong with where the keyboard is, as a person sees it: the
    // focused field (a list's current row) not whole in view, or a message
    // bar over a button that stays put (scrolling pages scroll theirs
    // clear) or over the focused field. Empty when nothing is.
    QString keyboardFault() const {
        // An open drop-down's list has checks of its own (its entries whole).
        QWidget* f = QApplication::activePopupWidget() ? nullptr : focus();
        // What a person looks for: the field, a list's current row; a
        // page's scrolling body is the page itself.
        QRect area;
        if (f && f->isVisible() && !f->isWindow()) {
            area = f->rect();
            if (auto* view = qobject_cast<QAbstractItemView*>(f); view && view->model()) {
                const QRect row = view->visualRect(view->currentIndex());
                area = row.isValid()
                           ? QRect(view->viewport()->mapTo(view, row.topLeft()), row.size())
                           : QRect();
            } else if (qobject_cast<QAbstractScrollArea*>(f) && !PageFocus::isTextInput(f)) {
                area = QRect();
            }
            if (area.isValid() && !wholeInView(f, area))
                return QStringLiteral("the focused %1 is not whole in view").arg(describe(f));
        }
        for (QWidget* window :
             {static_cast<QWidget*>(m_app.get()), QApplication::activeModalWidget()}) {
            QWidget* bar = window ? MessageBar::current(window) : nullptr;
            if (!bar || !bar->isVisible())
                continue;
            const QRect over = bar->geometry();
            for (QAbstractButton* b : window->findChildren<QAbstractButton*>()) {
                if (!b->isVisible() || bar->isAncestorOf(b) || b->window() != window)
                    continue;
                bool scrolls = false;
                for (QWidget* p = b->parentWidget(); p && p != window; p = p->parentWidget())
                    scrolls = scrolls || qobject_cast<QAbstractScrollArea*>(p);
                if (!scrolls && QRect(b->mapTo(window, QPoint()), b->size()).intersects(over))
                    return QStringLiteral("the message bar \"%1\" lies over %2")
                        .arg(MessageBar::currentText(window), describe(b));
            }
            if (f && area.isValid() && f->window() == window &&
                QRect(f->mapTo(window, area.topLeft()), area.size()).intersects(over))
                return QStringLiteral("the message bar \"%1\" lies over the focused %2")
                    .arg(MessageBar::currentText(window), describe(f));
        }
        return {};
    }
    // After every key: a fault that lasts (a page still laying itself out
    // settles first) is kept, with the step it came after.
    void watchTheKeyboard() {
        const QString fault = keyboardFault();
        if (fault.isEmpty() || test::waitUntil([&] { return keyboardFault().isEmpty(); }, 2000))
            return;
        const QString seen = QStringLiteral("after %1: %2").arg(m_lastStep, fault);
        if (!m_unseen.contains(seen)) {
            m_unseen << seen;
            shot(QStringLiteral("unseen_%1").arg(m_unseen.size()));
        }
    }

    // The invoice list on the page in front, as a person reads it: each
    // number with its status and what it still shows due.
    QMap<QString, QString> listedInvoices() const {
        QMap<QString, QString> out;
        QWidget* p = page();
        auto* list = p ? p->findChild<QAbstractItemView*>(QStringLiteral("invoiceList")) : nullptr;
        if (!list || !list->model())
            return out;
        for (int r = 0; r < list->model()->rowCount(); ++r) {
            const QModelIndex at = list->model()->index(r, 0);
            const QString number = at.data(InvoiceListModel::SubtitleRole)
                                       .toString()
                                       .section(QStringLiteral(" • "), 0, 0);
            out.insert(number, at.data(InvoiceListModel::StatusRole).toString() + u' ' +
                                   at.data(InvoiceListModel::DueTextRole).toString());
        }
        return out;
    }
    // The same as the server holds it now.
    QMap<QString, QString> serverInvoices() const {
        QMap<QString, QString> out;
        const QJsonArray rows =
            m_server
                ->get(QStringLiteral("/sales.php?action=invoices&page=1&limit=200"), m_shop.token)
                .json.value(QStringLiteral("data"))
                .toArray();
        for (const QJsonValue& v : rows) {
            const QJsonObject row = v.toObject();
            const double due = row.value(QStringLiteral("due_amount")).toVariant().toDouble();
            out.insert(
                row.value(QStringLiteral("invoice_number")).toString(),
                row.value(QStringLiteral("payment_status")).toString() + u' ' +
                    (due > 0.005 ? QStringLiteral("Due: ") + CurrencyUtils::formatNoDecimal(due)
                                 : QString()));
        }
        return out;
    }
    // The list in front reads what the server holds, without a refresh key.
    bool invoicesAgreeWithTheServer() {
        const bool agree = waitFor([&] { return listedInvoices() == serverInvoices(); },
                                   "the invoice list as the server holds it");
        if (!agree)
            qWarning() << "listed" << listedInvoices() << "server" << serverInvoices();
        return agree;
    }

private slots:
    void initTestCase() {
        AuthStorage::setLeftoverClearDelayForTesting(std::chrono::hours(1));
        m_shots = qEnvironmentVariable("VELTRONA_WALK_SHOTS");
        if (!m_shots.isEmpty())
            QDir().mkpath(m_shots);
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_env->prefs().setString(QString(PreferenceKeys::apiBaseUrl), m_server->baseUrl());
        m_env->prefs().setBool(QString(PreferenceKeys::onboardingDone), true);
        m_shop = test::newShop(*m_server, QStringLiteral("walk"));
        FileDialogs::install(std::make_unique<QtFileDialogs>());
        qApp->installEventFilter(&m_mouse);
        afterEachKey() = [this] {
            watchTheKeyboard();
        };

        // The shop's parties and goods, as a server that has been in use holds them.
        const qint64 asha = m_server->addParty(m_shop.token, QStringLiteral("customer"),
                                               QStringLiteral("Asha Traders"));
        m_server->addParty(m_shop.token, QStringLiteral("vendor"),
                           QStringLiteral("Mehta Suppliers"));
        const qint64 lamp = m_server->addProduct(m_shop.token, {{"name", "Lamp"},
                                                                {"unit", "Pcs"},
                                                                {"sale_price", "500"},
                                                                {"purchase_price", "400"},
                                                                {"gst_rate", "18"},
                                                                {"opening_stock", "50"}});
        QVERIFY(lamp > 0);
        // The rest of the shop's goods, none of them in stock yet.
        for (const char* name : {"Bulb", "Fan", "Switch", "Wire", "Socket"})
            QVERIFY(m_server->addProduct(m_shop.token, {{"name", name},
                                                        {"unit", "Pcs"},
                                                        {"sale_price", "100"},
                                                        {"purchase_price", "80"},
                                                        {"gst_rate", "18"}}) > 0);
        // Two invoices on credit: INV-0001 for two lamps (1,180) and
        // INV-0002 for one (590).
        for (const char* quantity : {"2", "1"}) {
            const QJsonObject line{{"product_id", QString::number(lamp)},
                                   {"quantity", quantity},
                                   {"price", "500"},
                                   {"discount", "0"},
                                   {"gst_rate", "18"}};
            QCOMPARE(m_server
                         ->post(QStringLiteral("/sales.php?action=create_invoice"),
                                {{"customer_id", QString::number(asha)},
                                 {"date", QDate::currentDate().toString(Qt::ISODate)},
                                 {"invoice_type", "TAX_INVOICE"},
                                 {"payment_mode", "Credit"},
                                 {"is_inter_state", "0"},
                                 {"round_off", "0"},
                                 {"flat_discount", "0"},
                                 {"tcs_rate", "0"},
                                 {"items", QJsonArray{line}}},
                                m_shop.token)
                         .status,
                     200);
        }

        // INV-0003, one lamp, deleted: it waits in Deleted Transactions.
        {
            const QJsonObject line{{"product_id", QString::number(lamp)},
                                   {"quantity", "1"},
                                   {"price", "500"},
                                   {"discount", "0"},
                                   {"gst_rate", "18"}};
            const test::HttpResult made =
                m_server->post(QStringLiteral("/sales.php?action=create_invoice"),
                               {{"customer_id", QString::number(asha)},
                                {"date", QDate::currentDate().toString(Qt::ISODate)},
                                {"invoice_type", "TAX_INVOICE"},
                                {"payment_mode", "Credit"},
                                {"is_inter_state", "0"},
                                {"round_off", "0"},
                                {"flat_discount", "0"},
                                {"tcs_rate", "0"},
                                {"items", QJsonArray{line}}},
                               m_shop.token);
            QCOMPARE(made.status, 200);
            const qint64 id = made.json.value("invoice").toObject().value("id").toInteger();
            QCOMPARE(m_server
                         ->request(QStringLiteral("DELETE"),
                                   QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id),
                                   {}, m_shop.token)
                         .status,
                     200);
        }

        m_app = std::make_unique<VeltronaErpApp>(true);
        m_app->showMaximized();
        QVERIFY(QTest::qWaitForWindowActive(m_app.get()));
    }

    void cleanupTestCase() {
        afterEachKey() = {};
        qApp->removeEventFilter(&m_mouse);
        m_app.reset();
        FileDialogs::install(nullptr);
    }

    void signsIn() {
        QVERIFY(waitFor([&] { return page() && page()->inherits("LoginScreen"); }, "login page"));
        QVERIFY(waitFor([] { return qobject_cast<QLineEdit*>(focus()); }, "login field focus"));
        // Every Tab stop of the page is one a person sees: after "Register"
        // the keyboard comes round to the e-mail again.
        QVERIFY(tabToName(QStringLiteral("registerLink"), 12));
        key(Qt::Key_Tab);
        QVERIFY2(qobject_cast<QLineEdit*>(focus()), qPrintable(describe(focus())));
        type(m_shop.email);
        key(Qt::Key_Return);
        type(QStringLiteral("secret pass 1"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return page() && page()->inherits("DashboardScreen"); },
                        "dashboard after sign-in"));
        shot(QStringLiteral("01_dashboard"));
    }

    // The side menu starts in its simplified view: Ctrl+M puts the keyboard
    // on it and "Show all" is reached with the arrows.
    void opensTheFullSideMenu() {
        key(Qt::Key_M, Qt::ControlModifier);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "drawerItem"; },
                        "the side menu"));
        for (int i = 0; i < 10 && focusName() != QLatin1String("showAll"); ++i) key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("showAll"));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                for (QWidget* w : m_app->findChildren<QWidget*>(QStringLiteral("sectionHeader")))
                    if (w->isVisible() && w->property("section") == QStringLiteral("ACCOUNTING"))
                        return true;
                return false;
            },
            "the full menu"));
        // The keyboard stays in the menu, on its first section.
        QVERIFY(focusLandsOn("sectionHeader"));
        shot(QStringLiteral("02_full_menu"));
        // End: Logout at the bottom of the full menu; Home: the dashboard.
        key(Qt::Key_End);
        QVERIFY(focusLandsOn("logoutItem"));
        key(Qt::Key_Home);
        QVERIFY(waitFor(
            [] { return focus() && focus()->property("route") == QStringLiteral("/dashboard"); },
            "the menu's top"));
        key(Qt::Key_Escape);
    }

    // F1: the help opens with the keyboard in its list, every key shown
    // whole beside its label, and the last row reached by End.
    void readsEveryKeyInTheHelp() {
        key(Qt::Key_F1);
        QVERIFY(waitFor([] { return modal("KeyboardShortcutsDialog"); }, "the help"));
        QVERIFY(focusLandsOn("shortcutsBody"));
        QWidget* help = modal("KeyboardShortcutsDialog");
        const auto* body = help->findChild<QAbstractScrollArea*>(QStringLiteral("shortcutsBody"));
        QVERIFY(body);
        const QRect port(body->viewport()->mapTo(help, QPoint()), body->viewport()->size());
        const QList<QLabel*> keys = help->findChildren<QLabel*>(QStringLiteral("keyCap"));
        QVERIFY(keys.size() > 30);
        for (const QLabel* k : keys) {
            const QRect at(k->mapTo(help, QPoint()), k->size());
            QVERIFY2(at.left() >= port.left() && at.right() <= port.right(), qPrintable(k->text()));
        }
        shot(QStringLiteral("01b_help"));
        key(Qt::Key_End);
        QVERIFY(waitFor([&] { return wholeInView(keys.last()); }, "the help's last key"));
        shot(QStringLiteral("01c_help_end"));
        key(Qt::Key_Home);
        QVERIFY(waitFor([&] { return wholeInView(keys.first()); }, "the help's first key"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !QApplication::activeModalWidget(); }, "the help closed"));
    }

    // A new customer half typed, Ctrl+Shift+J asks "Discard changes?"; a
    // navigation key pressed on that question opens nothing over it (no
    // second question, no page beneath), the keyboard stays in it, and
    // Escape answers it: the form is still there with what was typed.
    void keepsOneDialogAtATime() {
        key(Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/customers/add"); },
                        "the customer form"));
        QVERIFY(waitFor([] { return qobject_cast<QLineEdit*>(focus()); }, "the customer's name"));
        type(QStringLiteral("Ravi Stores"));
        key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([] { return modal("confirmDialog"); }, "the discard question"));
        QWidget* question = modal("confirmDialog");
        for (const auto& [k, mods] :
             {std::pair{Qt::Key_N, Qt::KeyboardModifiers(Qt::ControlModifier)},
              std::pair{Qt::Key_1, Qt::KeyboardModifiers(Qt::ControlModifier)},
              std::pair{Qt::Key_F1, Qt::KeyboardModifiers()}}) {
            key(k, mods);
            QTest::qWait(200);
            QVERIFY2(QApplication::activeModalWidget() == question, qPrintable(describe(focus())));
            QVERIFY2(question->isAncestorOf(focus()), qPrintable(describe(focus())));
            QCOMPARE(route(), QStringLiteral("/customers/add"));
        }
        shot(QStringLiteral("01d_one_question"));
        key(Qt::Key_Escape);
        QVERIFY(
            waitFor([] { return !QApplication::activeModalWidget(); }, "the question answered"));
        QCOMPARE(route(), QStringLiteral("/customers/add"));
        QVERIFY(waitFor([] { return qobject_cast<QLineEdit*>(focus()); }, "the name again"));
        QCOMPARE(qobject_cast<QLineEdit*>(focus())->text(), QStringLiteral("Ravi Stores"));
        // Leaving it now: Escape, then Discard.
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return modal("confirmDialog"); }, "the discard question again"));
        QVERIFY(tabToName(QStringLiteral("confirmButton")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return page() && page()->inherits("DashboardScreen"); },
                        "back on the dashboard"));
    }

    // Settings, Alt+3, Enter on the business profile: the form opens on the
    // name, and Ctrl+S saves it as "Save & Continue" does.
    void savesTheBusinessProfileWithCtrlS() {
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
        key(Qt::Key_3, Qt::AltModifier);
        QVERIFY(focusLandsOn("row:businessProfile"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/business-setup"); },
                        "the business profile"));
        QVERIFY(focusLandsOn("nameField"));
        QVERIFY(waitFor([] { return !qobject_cast<QLineEdit*>(focus())->text().isEmpty(); },
                        "the profile filled in"));
        QVERIFY(tabToName(QStringLiteral("cityField")));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("Pune"));
        shot(QStringLiteral("02b_business_profile"));
        saveKey();
        QVERIFY(waitFor([&] { return page() && page()->inherits("DashboardScreen"); },
                        "the profile saved"));
        // The session holds the business as the server saved it.
        AuthService* auth = AppStores::current()->find<AuthService>();
        QVERIFY(auth && auth->businessProfile());
        QCOMPARE(auth->businessProfile()->city, QStringLiteral("Pune"));
    }

    // Ctrl+B, the vendor and a line picked and typed, Ctrl+S: the bill's
    // total is 10 × 400 with 18 % GST.
    void entersAPurchaseBill() {
        key(Qt::Key_B, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/purchase-invoices/add"); },
                        "the bill form"));
        // A new form starts on its party.
        QVERIFY(focusLandsOn("customerSelector"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return QApplication::activeModalWidget(); }, "the vendor picker"));
        // Under load the sheet may show before it has the keyboard: a person
        // sees the cursor in its search before typing.
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "pickerSearch"; },
                        "the keyboard in the vendor search"));
        type(QStringLiteral("Mehta"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return !QApplication::activeModalWidget(); }, "the vendor chosen"));
        // The keyboard stays where the vendor was picked.
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "customerSelector"; },
                        "the keyboard on the vendor"));
        QVERIFY(tabTo([](QWidget* w) {
            return w->property("line").isValid() && qobject_cast<QAbstractButton*>(w);
        }));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return QApplication::activeModalWidget(); }, "the item picker"));
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "pickerSearch"; },
                        "the keyboard in the item search"));
        type(QStringLiteral("Lamp"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "line_qty"; },
                        "the quantity after the item"));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("10"));
        QVERIFY(tabToName(QStringLiteral("line_price")));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("400"));
        shot(QStringLiteral("03_bill_form"));
        // The TDS drop-down, near the foot of the form, opens on the screen.
        QVERIFY(tabToName(QStringLiteral("tdsSection")));
        key(Qt::Key_Down, Qt::AltModifier);
        QVERIFY(waitFor([] { return QApplication::activePopupWidget(); }, "the TDS choices"));
        const QWidget* choices = QApplication::activePopupWidget();
        QVERIFY(choices->screen()->availableGeometry().contains(choices->frameGeometry()));
        // Every choice whole in the open list, the last one too.
        shot(QStringLiteral("03a_tds_choices"));
        // Escape closes the choices and leaves the form as it was.
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !QApplication::activePopupWidget(); }, "the choices closed"));
        QTest::qWait(100);
        QVERIFY(!QApplication::activeModalWidget());
        QCOMPARE(focusName(), QStringLiteral("tdsSection"));
        saveKey();
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/purchase-invoices/detail"); },
                        "the saved bill"));
        QVERIFY(waitFor(
            [&] {
                const QStringList totals = page()->property("totals").toStringList();
                return page()->findChildren<QLabel*>().size() > 0 &&
                       texts().contains(QStringLiteral("₹4,720.00"));
            },
            "the bill total of 4,720"));
        shot(QStringLiteral("04_bill_detail"));
    }

    // Debit Notes from the quick-create sheet: its new note opens once, and
    // Escape leaves it unsent over the still empty list. There Ctrl+F puts
    // the keyboard on the empty list's own button, and Ctrl+N opens a new
    // note again.
    void addsFromAnEmptyDebitNotesList() {
        key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "quickTile"; },
                        "the quick-create sheet"));
        for (int i = 0; i < 15 && focus()->property("label") != QStringLiteral("Debit Note"); ++i)
            key(Qt::Key_Right);
        QCOMPARE(focus()->property("label").toString(), QStringLiteral("Debit Note"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("noteCreateDialog"); }, "the first debit note"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !modal("noteCreateDialog"); }, "the note left unsent"));
        const auto emptyAction = [&] {
            QWidget* p = page();
            auto* button = p ? p->findChild<QWidget*>(QStringLiteral("emptyAction")) : nullptr;
            return button && button->isVisible() ? button : nullptr;
        };
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/debit-notes") && emptyAction(); },
                        "the empty debit notes"));
        shot(QStringLiteral("03b_debit_notes_empty"));
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(focusLandsOn("emptyAction"));
        key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitFor([] { return modal("noteCreateDialog"); }, "Ctrl+N's debit note"));
        QCOMPARE(modal("noteCreateDialog")->windowTitle(), QStringLiteral("New Debit Note"));
        shot(QStringLiteral("03c_debit_note_dialog"));
        // Sent empty, it says what is missing without hiding its buttons.
        saveKey();
        QVERIFY(
            waitFor([] { return !MessageBar::currentText(modal("noteCreateDialog")).isEmpty(); },
                    "what the note lacks"));
        shot(QStringLiteral("03d_debit_note_incomplete"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !modal("noteCreateDialog"); }, "the second note unsent"));
    }

    // A purchase order from the quick-create sheet, its goods received into a
    // bill and two of them sent back on a debit note, each dialog worked by
    // keys alone.
    void ordersReceivesAndReturnsGoods() {
        key(Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "quickTile"; },
                        "the quick-create sheet"));
        for (int i = 0; i < 15 && focus()->property("label") != QStringLiteral("Purchase Order");
             ++i)
            key(Qt::Key_Right);
        QCOMPARE(focus()->property("label").toString(), QStringLiteral("Purchase Order"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("purchaseOrderForm"); }, "the order form"));
        QVERIFY(focusLandsOn("vendorField"));
        type(QStringLiteral("Mehta"));
        QVERIFY(tabToName(QStringLiteral("docPickerCell")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("orderProductPicker"); }, "the order's item picker"));
        // Return before the list has the keyboard would press the sheet's
        // Close and leave the line without its item.
        QVERIFY(focusLandsOn("productList"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("purchaseOrderForm"); }, "the item chosen"));
        QVERIFY(tabToName(QStringLiteral("line_qty")));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("5"));
        QVERIFY(tabToName(QStringLiteral("line_price")));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("400"));
        QVERIFY(waitFor(
            [] {
                return labelIn(modal("purchaseOrderForm"), "orderTotal") ==
                       QStringLiteral("₹2,360.00");
            },
            "the order total of 2,360"));
        shot(QStringLiteral("05_order_form"));
        saveKey();
        QVERIFY(waitFor([] { return !modal("purchaseOrderForm"); }, "the order saved"));

        // The order opens from its list: Ctrl+F, Down into the rows, Enter.
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/purchase-orders"); },
                        "the orders list"));
        QVERIFY(waitFor([&] { return rows() == 1; }, "the order in its list"));
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(waitFor([] { return qobject_cast<QLineEdit*>(focus()); }, "the list's search"));
        key(Qt::Key_Down);
        QVERIFY(waitFor([] { return qobject_cast<QAbstractItemView*>(focus()); }, "the rows"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("purchaseOrderDetail"); }, "the order's detail"));
        QVERIFY(tabTo(buttonNamed(QStringLiteral("Receive Goods"))));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("goodsReceiptDialog"); }, "the goods receipt"));
        QVERIFY(focusLandsOn("receiveQuantity"));
        shot(QStringLiteral("06_goods_receipt"));
        saveKey();
        QVERIFY(waitFor([] { return !modal("goodsReceiptDialog"); }, "the goods received"));
        // The receipt's bill opens: five lamps at 400 with 18 % GST.
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/purchase-invoices/detail") &&
                       texts().contains(QStringLiteral("₹2,360.00"));
            },
            "the receipt's bill of 2,360"));
        shot(QStringLiteral("07_receipt_bill"));
        // Leaving the bill, the order's sheet comes back, refreshed.
        key(Qt::Key_Escape);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/purchase-orders") &&
                       modal("purchaseOrderDetail");
            },
            "the order again"));
        QVERIFY(waitFor([] { return tabTo(buttonNamed(QStringLiteral("Purchase Return")), 30); },
                        "the return offered"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("purchaseReturnDialog"); }, "the purchase return"));
        QVERIFY(focusLandsOn("returnQuantity"));
        key(Qt::Key_A, Qt::ControlModifier);
        type(QStringLiteral("2"));
        shot(QStringLiteral("08_purchase_return"));
        saveKey();
        QVERIFY(waitFor([] { return !modal("purchaseReturnDialog"); }, "the return saved"));
        // Five received and two sent back: the debit note is 2 × 400 + 18 %.
        const QJsonArray notes =
            m_server->get(QStringLiteral("/purchase.php?action=debit_notes"), m_shop.token)
                .json.value(QStringLiteral("data"))
                .toArray();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().toObject().value(QStringLiteral("amount")).toDouble(), 944.0);
        shot(QStringLiteral("09_order_after_return"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !modal("purchaseOrderDetail"); }, "the order closed"));
    }

    // INV-0002 is open, UNPAID; a receipt of 1,750 with 20 TDS deducted is
    // allocated across both invoices; back on INV-0002 it reads PAID.
    void receivesAPaymentAcrossTwoInvoicesWithTds() {
        key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/invoices") && rows() == 2; },
                        "the two invoices"));
        key(Qt::Key_F, Qt::ControlModifier);
        key(Qt::Key_Down);
        QVERIFY(waitFor([] { return qobject_cast<QAbstractItemView*>(focus()); }, "the rows"));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/invoices/detail") &&
                       texts().contains(QStringLiteral("UNPAID"));
            },
            "INV-0002 unpaid"));
        QVERIFY(texts().contains(QStringLiteral("Invoice #INV-0002")));
        shot(QStringLiteral("10_invoice_unpaid"));

        key(Qt::Key_5, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/payment-in"); }, "payments in"));
        QVERIFY(tabToName(QStringLiteral("addButton")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "amountField"; },
                        "the receipt form"));
        type(QStringLiteral("1750"));
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("tdsSection"));
        key(Qt::Key_Down);  // 194C
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("tdsAmountField"));
        type(QStringLiteral("20"));
        QVERIFY(tabToName(QStringLiteral("partyField")));
        type(QStringLiteral("Asha"));
        QVERIFY(waitFor([&] { return page()->findChild<QWidget*>("partyResults")->isVisible(); },
                        "the party found"));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("partyField"));
        QVERIFY(waitFor([&] { return page()->findChildren<QWidget*>("invoiceRow").size() == 2; },
                        "the open invoices"));
        // Both invoices picked by keys: Tab reaches the rows after the party.
        for (int picked = 0; picked < 2; ++picked) {
            QVERIFY(tabToName(QStringLiteral("invoiceCheck")));
            key(Qt::Key_Space);
            key(Qt::Key_Tab);
        }
        QVERIFY(waitFor(
            [&] {
                return labelIn(page(), "tdsSummary") ==
                           QStringLiteral(
                               "Received ₹1,750.00 + TDS ₹20.00 = ₹1,770.00 settled "
                               "against invoices") &&
                       texts().count(QStringLiteral("Full payment")) == 2;
            },
            "1,770 settled in full on both"));
        shot(QStringLiteral("11_receipt"));
        saveKey();
        QVERIFY(
            waitFor([&] { return route() == QStringLiteral("/payment-in"); }, "the receipt saved"));
        QVERIFY(waitFor([&] { return texts().contains(QStringLiteral("₹1,750.00")); },
                        "the receipt in the list"));

        // Back on the invoice: it reads what the server holds now.
        key(Qt::Key_Escape);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/invoices/detail") &&
                       texts().contains(QStringLiteral("PAID"));
            },
            "INV-0002 paid"));
        shot(QStringLiteral("12_invoice_paid"));
        // The help's key for a sales return works on the paid invoice's
        // page; Escape leaves the note unmade.
        key(Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
        QVERIFY(waitFor([] { return modal("creditNoteDialog"); }, "the credit note by its key"));
        shot(QStringLiteral("12a_credit_note_by_key"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([] { return !QApplication::activeModalWidget(); }, "no credit note"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/invoices"); }, "the invoices"));
        // The list read both invoices again after the receipt, with no key
        // pressed to refresh it: both PAID, as the server holds them.
        QVERIFY(waitFor(
            [&] {
                const QMap<QString, QString> listed = listedInvoices();
                return listed.size() == 2 &&
                       listed.value(QStringLiteral("INV-0001"))
                           .startsWith(QStringLiteral("PAID")) &&
                       listed.value(QStringLiteral("INV-0002")).startsWith(QStringLiteral("PAID"));
            },
            "both invoices PAID in the list"));
        QVERIFY(invoicesAgreeWithTheServer());
        shot(QStringLiteral("12b_invoices_paid"));
    }

    // December's rent, 1,500, by journal: Ctrl+Shift+J, the new-entry button,
    // then every line reached with Tab.
    void postsAJournalEntry() {
        key(Qt::Key_J, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(
            waitFor([&] { return route() == QStringLiteral("/journal-entries"); }, "the journal"));
        QVERIFY(tabToName(QStringLiteral("newJournalEntryButton")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("journalEntryDialog"); }, "the new entry"));
        QVERIFY(focusLandsOn("narrationField"));
        type(QStringLiteral("Rent for December"));
        // Three lines: the rent paid 1,000 in cash and 500 from the bank.
        const struct {
            const char* account;
            const char* type;
            const char* amount;
        } lines[] = {
            {"Rent", "Debit", "1500"}, {"Cash", "Credit", "1000"}, {"Bank", "Credit", "500"}};
        int at = 0;
        for (const auto& line : lines) {
            if (at++ < 2) {
                key(Qt::Key_Tab);
            } else {
                QVERIFY(tabToName(QStringLiteral("addLineButton")));
                key(Qt::Key_Return);
            }
            QVERIFY(focusLandsOn("lineAccountBox"));
            QVERIFY(chooseByTyping(QString::fromLatin1(line.account)));
            key(Qt::Key_Tab);
            QCOMPARE(focusName(), QStringLiteral("lineTypeBox"));
            auto* kind = qobject_cast<QComboBox*>(focus());
            if (kind->currentText() != QLatin1String(line.type))
                type(QString::fromLatin1(line.type).left(1));
            QCOMPARE(kind->currentText(), QString::fromLatin1(line.type));
            key(Qt::Key_Tab);
            QCOMPARE(focusName(), QStringLiteral("lineAmountField"));
            type(QString::fromLatin1(line.amount));
        }
        // The totals stay in sight below the lines.
        QWidget* totals = modal("journalEntryDialog")->findChild<QWidget*>("journalTotals");
        QVERIFY(totals->isVisible() && !totals->visibleRegion().isEmpty());
        QVERIFY(waitFor(
            [] {
                return labelIn(modal("journalEntryDialog"), "debitTotal") ==
                           QStringLiteral("Debit: ₹1,500.00") &&
                       labelIn(modal("journalEntryDialog"), "creditTotal") ==
                           QStringLiteral("Credit: ₹1,500.00");
            },
            "the entry balanced"));
        shot(QStringLiteral("13_journal_entry"));
        saveKey();
        QVERIFY(waitFor([] { return !modal("journalEntryDialog"); }, "the entry saved"));
        QVERIFY(waitFor(
            [&] {
                return barText().startsWith(QStringLiteral("Journal entry saved: ")) && rows() == 1;
            },
            "the entry in the journal"));
        shot(QStringLiteral("14_journal"));
    }

    // A cheque received from Asha Traders: Ctrl+Shift+K, the add button, the
    // form's fields, Ctrl+S.
    void recordsACheque() {
        key(Qt::Key_K, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/cheques"); }, "the cheques"));
        // From wherever the page opened: Ctrl+F to the search, Ctrl+N to add.
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(focusLandsOn("chequeSearch"));
        key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "amountField"; },
                        "the cheque form"));
        type(QStringLiteral("2500"));
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("partyField"));
        type(QStringLiteral("Asha"));
        QVERIFY(
            waitFor([&] { return page()->findChild<QWidget*>("partySuggestions")->isVisible(); },
                    "the cheque's party found"));
        key(Qt::Key_Down);
        key(Qt::Key_Return);
        QCOMPARE(focusName(), QStringLiteral("partyField"));
        QCOMPARE(qobject_cast<QLineEdit*>(focus())->text(), QStringLiteral("Asha Traders"));
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("chequeNoField"));
        type(QStringLiteral("123456"));
        key(Qt::Key_Tab);
        type(QStringLiteral("HDFC Bank"));
        shot(QStringLiteral("15_cheque_form"));
        saveKey();
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/cheques") &&
                       texts().contains(QStringLiteral("Total: ₹2,500")) &&
                       texts().contains(QStringLiteral("Asha Traders"));
            },
            "the cheque in its register"));
        shot(QStringLiteral("16_cheques"));
    }

    // Ctrl+7, then every tile of the reports hub by the arrows: each opens
    // its report, which loads without an error, and Escape comes back to the
    // tile it left; the sales summary and the profit and loss read what the
    // day's documents add up to by hand.
    void opensEveryReportOfTheHub() {
        key(Qt::Key_7, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/reports"); }, "the reports hub"));
        const auto tile = [](QWidget* w) {
            return w && w->objectName().startsWith(QStringLiteral("tile:")) &&
                   !w->property("route").toString().isEmpty();
        };
        // The hub opens on its first tile.
        QVERIFY(waitFor([&] { return tile(focus()); }, "the first tile"));
        const QHash<QString, QStringList> figures{
            {QStringLiteral("Sales Summary"),
             {QStringLiteral("₹1,770.00"), QStringLiteral("₹135.00"), QStringLiteral("₹0.00")}},
            // Sales 1,500 net of tax; the three lamps sold cost 400 each;
            // the rent of 1,500.
            {QStringLiteral("Profit & Loss"),
             {QStringLiteral("₹1,500.00"), QStringLiteral("₹1,200.00"), QStringLiteral("₹300.00"),
              QStringLiteral("-₹1,200.00")}},
        };
        QStringList opened;
        QWidget* at = focus();
        for (int i = 0; i < 40; ++i) {
            const QString title = at->objectName().mid(QStringLiteral("tile:").size());
            const QString target = at->property("route").toString();
            key(Qt::Key_Return);
            QVERIFY2(waitFor([&] { return route() == target; }, "a report"), qPrintable(title));
            QVERIFY2(waitFor([&] { return !errorShown(); }, "the report without an error"),
                     qPrintable(title));
            // The figures a person checks by hand: two invoices of 1,180 and
            // 590 (1,500 before 18 % GST), both paid.
            for (const QString& figure : figures.value(title))
                QVERIFY2(waitFor([&] { return texts().contains(figure); }, "a report's figure"),
                         qPrintable(title + QStringLiteral(": ") + figure));
            opened << title;
            shot(QStringLiteral("17_report_%1").arg(opened.size(), 2, 10, QLatin1Char('0')));
            // The body takes the keys whatever its height: End reaches its
            // foot (the Balance Sheet's last line, below the fold at 1366 ×
            // 768), Home its top.
            if (title == QLatin1String("Balance Sheet")) {
                const auto last = [&] {
                    return page()->findChild<QLabel*>(QStringLiteral("liabilitiesEquitySummary"));
                };
                const auto first = [&] {
                    return page()->findChild<QLabel*>(QStringLiteral("sectionTitle"));
                };
                QVERIFY(waitFor([&] { return last() && first(); }, "the balance sheet"));
                key(Qt::Key_Down);
                key(Qt::Key_PageDown);
                key(Qt::Key_End);
                QVERIFY(waitFor([&] { return wholeInView(last()); }, "its last line by End"));
                shot(QStringLiteral("17_balance_sheet_end"));
                key(Qt::Key_Home);
                QVERIFY(waitFor([&] { return wholeInView(first()); }, "its first line by Home"));
            }
            key(Qt::Key_Escape);
            QVERIFY2(waitFor([&] { return route() == QStringLiteral("/reports") && focus() == at; },
                             "back on the tile"),
                     qPrintable(title));
            // The next tile: Right, on along the row and round to the next one.
            key(Qt::Key_Right);
            if (focus() == at || !tile(focus()))
                break;  // past the last report
            at = focus();
        }
        QVERIFY2(opened.size() == 27, qPrintable(opened.join(QStringLiteral(", "))));
        QCOMPARE(opened.first(), QStringLiteral("Day Book"));
        QCOMPARE(opened.last(), QStringLiteral("Party-wise Item Rates"));
    }

    // Ctrl+9, the month's GSTR-1 file: in a profile without a Documents
    // folder the save dialog proposes an absolute path in a folder that is
    // there, and Enter saves the file.
    void exportsTheGstr1File() {
        QTemporaryDir profile;
        AppFolders::setRootForTesting(profile.path());
        const auto restore = qScopeGuard([this] { AppFolders::setRootForTesting(m_env->dir()); });
        key(Qt::Key_9, Qt::ControlModifier);
        QVERIFY(
            waitFor([&] { return route() == QStringLiteral("/gst-reports"); }, "the GST reports"));
        // Ctrl+Tab turns to GSTR-3B and round again to GSTR-1.
        auto* tabs = page()->findChild<QTabWidget*>(QStringLiteral("gstTabs"));
        QVERIFY(tabs);
        QVERIFY(waitFor([&] { return tabs->isVisible(); }, "the GST tabs"));
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "monthBox"; },
                        "the keyboard on the month"));
        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 1);
        shot(QStringLiteral("17b_gstr3b"));
        key(Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(tabs->currentIndex(), 0);
        QVERIFY(tabToName(QStringLiteral("gstr1JsonButton"), 6));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("gstr1WarningsDialog") || saveDialog(); },
                        "the export going"));
        if (modal("gstr1WarningsDialog"))
            key(Qt::Key_Return);  // "Export anyway", the dialog's default
        QVERIFY(waitFor([] { return saveDialog(); }, "the save dialog"));
        const QString proposed = saveDialog()->selectedFiles().value(0);
        QVERIFY2(QDir::isAbsolutePath(proposed), qPrintable(proposed));
        QVERIFY2(QFileInfo(proposed).absoluteDir().exists(), qPrintable(proposed));
        shot(QStringLiteral("18_gstr1_save"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return !saveDialog(); }, "the file saved"));
        QVERIFY(waitFor([&] { return barText().startsWith(QStringLiteral("Saved ")); },
                        "the saved message"));
        QFile file(barText().mid(QStringLiteral("Saved ").size()));
        QVERIFY2(file.open(QIODevice::ReadOnly), qPrintable(file.fileName()));
        const QJsonObject json = QJsonDocument::fromJson(file.readAll()).object();
        QVERIFY2(json.contains(QStringLiteral("fp")), qPrintable(file.fileName()));
        shot(QStringLiteral("19_gstr1_saved"));
    }

    // Settings, Deleted Transactions: INV-0003 restored by keys (Ctrl+F,
    // Down into the rows, Enter, the question's Restore), and the invoice
    // list holds it again without a refresh key.
    void restoresADeletedInvoice() {
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
        key(Qt::Key_3, Qt::AltModifier);
        QVERIFY(focusLandsOn("row:businessProfile"));
        for (int i = 0; i < 40 && focusName() != QLatin1String("row:deletedTransactions"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("row:deletedTransactions"));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/settings/deleted-transactions") &&
                       page()->findChild<QWidget*>(QStringLiteral("restoreButton"));
            },
            "the deleted invoice"));
        shot(QStringLiteral("19d_deleted_transactions"));
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(waitFor([] { return qobject_cast<QLineEdit*>(focus()); }, "the search"));
        key(Qt::Key_Down);
        QVERIFY(waitFor([] { return qobject_cast<QAbstractItemView*>(focus()); }, "the rows"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("confirmDialog"); }, "the restore question"));
        QVERIFY(tabToName(QStringLiteral("confirmButton")));
        key(Qt::Key_Return);
        QVERIFY(
            waitFor([&] { return barText() == QStringLiteral("Invoice restored successfully"); },
                    "the invoice restored"));
        key(Qt::Key_1, Qt::ControlModifier);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/invoices") &&
                       listedInvoices().contains(QStringLiteral("INV-0003"));
            },
            "INV-0003 back in the list"));
        QVERIFY(invoicesAgreeWithTheServer());
        shot(QStringLiteral("19e_invoice_restored"));
    }

    // Settings, Integrations, the Tally page: the file button has the
    // keyboard, the file is named in the dialog, and once it is read Enter
    // imports it.
    void importsATallyFile() {
        const QString file = m_env->dir() + QStringLiteral("/walk_tally.xml");
        {
            QFile out(file);
            QVERIFY(out.open(QIODevice::WriteOnly));
            out.write(test::tallyExportSample().toUtf8());
        }
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
        key(Qt::Key_3, Qt::AltModifier);
        QVERIFY(focusLandsOn("row:businessProfile"));
        for (int i = 0; i < 40 && focusName() != QLatin1String("row:integrations"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("row:integrations"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/tally"); }, "the Tally page"));
        QVERIFY(focusLandsOn("pickButton"));
        key(Qt::Key_Return);
        QVERIFY(
            waitFor([] { return qobject_cast<QFileDialog*>(QApplication::activeModalWidget()); },
                    "the file dialog"));
        type(file);
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return !QApplication::activeModalWidget(); }, "the file chosen"));
        QVERIFY(focusLandsOn("importButton"));
        shot(QStringLiteral("19b_tally_read"));
        auto* tab = page()->findChild<TallyXmlImportTab*>();
        QVERIFY(tab);
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return !tab->importing() && !tab->log().isEmpty() &&
                       tab->log().last().contains(QStringLiteral("Done. Imported:"));
            },
            "the import done"));
        // The keyboard is back on the import, the file ready to go again.
        QVERIFY(focusLandsOn("importButton"));
        shot(QStringLiteral("19c_tally_imported"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
    }

    // The audit log read by keys alone: Ctrl+F to its search, Down into the
    // rows and on to the 30th, which reads what the server logged 30th;
    // End and Home reach the last and the first.
    void readsTheAuditLogsThirtiethRowByKeys() {
        const QJsonArray logged =
            m_server
                ->get(QStringLiteral("/settings.php?action=audit_log&page=1&limit=200"),
                      m_shop.token)
                .json.value(QStringLiteral("data"))
                .toArray();
        QVERIFY2(logged.size() >= 30, qPrintable(QString::number(logged.size())));
        const auto said = [&](int row) {
            return logged.at(row).toObject().value(QStringLiteral("description")).toString();
        };
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
        key(Qt::Key_3, Qt::AltModifier);
        QVERIFY(focusLandsOn("row:businessProfile"));
        for (int i = 0; i < 40 && focusName() != QLatin1String("row:auditLog"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("row:auditLog"));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return route() == QStringLiteral("/settings/audit-log") &&
                       page()->findChildren<QWidget*>(QStringLiteral("auditCard")).size() >=
                           logged.size();
            },
            "the audit rows"));
        key(Qt::Key_F, Qt::ControlModifier);
        QVERIFY(focusLandsOn("searchField"));
        key(Qt::Key_Down);
        QVERIFY(focusLandsOn("auditCard"));
        QCOMPARE(labelIn(focus(), "eventTitle"), said(0));
        for (int i = 1; i < 30; ++i) key(Qt::Key_Down);
        QCOMPARE(labelIn(focus(), "eventTitle"), said(29));
        // In view, where a person reads it.
        QVERIFY(!focus()->visibleRegion().isEmpty());
        shot(QStringLiteral("19f_audit_row_30"));
        key(Qt::Key_End);
        QCOMPARE(labelIn(focus(), "eventTitle"), said(int(logged.size()) - 1));
        key(Qt::Key_PageUp);
        QVERIFY(labelIn(focus(), "eventTitle") != said(int(logged.size()) - 1));
        key(Qt::Key_Home);
        QCOMPARE(labelIn(focus(), "eventTitle"), said(0));
        // Typed words keep the rows that hold them.
        key(Qt::Key_F, Qt::ControlModifier);
        type(QStringLiteral("Journal entry"));
        QVERIFY(waitFor(
            [&] {
                int shown = 0;
                for (QWidget* card : page()->findChildren<QWidget*>(QStringLiteral("auditCard")))
                    shown += card->isVisible() ? 1 : 0;
                return shown == 1;
            },
            "the journal's row alone"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
    }

    // Settings by keys: Alt+3 to the business section, Down to "Close
    // Financial Year", another date, today typed, and the question that says
    // what it locks answered.
    void closesTheBooksUpToToday() {
        key(Qt::Key_Comma, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings"); }, "the settings"));
        key(Qt::Key_3, Qt::AltModifier);
        QVERIFY(waitFor([] { return focus() && focus()->objectName() == "row:businessProfile"; },
                        "the business section"));
        for (int i = 0; i < 10 && focusName() != QLatin1String("row:closeYear"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("row:closeYear"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("closeYearDialog"); }, "the close-year choice"));
        for (int i = 0; i < 5 && focusName() != QLatin1String("customDate"); ++i) key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("customDate"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("closeDatePicker"); }, "the date picker"));
        QVERIFY(focusLandsOn("dateText"));
        const QDate today = QDate::currentDate();
        // Tomorrow is refused where it is typed, the field keeping its width
        // beside the reason.
        key(Qt::Key_A, Qt::ControlModifier);
        type(today.addDays(1).toString(QStringLiteral("dd/MM/yyyy")));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [] {
                return labelIn(modal("closeDatePicker"), "dateError")
                    .startsWith(QStringLiteral("Out of range"));
            },
            "the day refused"));
        shot(QStringLiteral("20a_close_date_out_of_range"));
        key(Qt::Key_A, Qt::ControlModifier);
        type(today.toString(QStringLiteral("dd/MM/yyyy")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("confirmDialog"); }, "the question"));
        const QString shown = today.toString(QStringLiteral("dd-MM-yyyy"));
        QCOMPARE(labelIn(modal("confirmDialog"), "confirmTitle"),
                 QStringLiteral("Close the books up to %1?").arg(shown));
        QVERIFY(labelIn(modal("confirmDialog"), "confirmText")
                    .startsWith(QStringLiteral("Nothing dated on or before %1").arg(shown)));
        shot(QStringLiteral("20_close_books_question"));
        QVERIFY(tabToName(QStringLiteral("confirmButton")));
        key(Qt::Key_Return);
        QVERIFY(
            waitFor([&] { return texts().contains(QStringLiteral("Books closed up to ") + shown); },
                    "the books closed up to today"));
        shot(QStringLiteral("21_books_closed"));
    }

    // A staff member added by keys; signed in as them, the dashboard shows no
    // profit, cash or dues, and a key to the reports says why it does nothing.
    void addsAStaffMemberAndSignsInAsThem() {
        key(Qt::Key_U, Qt::ControlModifier | Qt::ShiftModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/settings/users"); }, "the users"));
        QVERIFY(tabToName(QStringLiteral("addButton")));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("addUserDialog"); }, "the new user"));
        QVERIFY(focusLandsOn("nameField"));
        type(QStringLiteral("Ravi"));
        key(Qt::Key_Tab);
        type(QStringLiteral("ravi@walk.in"));
        key(Qt::Key_Tab);
        type(kPassword);
        key(Qt::Key_Tab);
        QCOMPARE(focusName(), QStringLiteral("roleBox"));
        QVERIFY(chooseByTyping(QStringLiteral("Staff")));
        QCOMPARE(qobject_cast<QComboBox*>(focus())->currentData().toString(),
                 QStringLiteral("staff"));
        shot(QStringLiteral("22_add_user"));
        saveKey();
        QVERIFY(waitFor([] { return !modal("addUserDialog"); }, "the user added"));
        QVERIFY(waitFor([&] { return texts().contains(QStringLiteral("ravi@walk.in")); },
                        "the user listed"));

        // Signing out through the side menu: Ctrl+M, Down to Logout, Enter,
        // then the question's Logout.
        key(Qt::Key_M, Qt::ControlModifier);
        for (int i = 0; i < 80 && focusName() != QLatin1String("logoutItem"); ++i)
            key(Qt::Key_Down);
        QCOMPARE(focusName(), QStringLiteral("logoutItem"));
        key(Qt::Key_Return);
        QVERIFY(waitFor([] { return modal("confirmDialog"); }, "the logout question"));
        QVERIFY(tabToName(QStringLiteral("confirmButton")));
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return page() && page()->inherits("LoginScreen") &&
                       qobject_cast<QLineEdit*>(focus());
            },
            "signed out"));
        type(QStringLiteral("ravi@walk.in"));
        key(Qt::Key_Return);
        type(kPassword);
        key(Qt::Key_Return);
        QVERIFY(waitFor(
            [&] {
                return page() && page()->inherits("DashboardScreen") &&
                       texts().contains(QStringLiteral("Sales"));
            },
            "the staff dashboard"));
        const QStringList shown = texts();
        for (const char* books :
             {"Net Profit", "Cash in Hand", "Bank Balance", "To Receive", "To Pay", "Today Profit"})
            QVERIFY2(!shown.contains(QString::fromLatin1(books)), books);
        shot(QStringLiteral("23_staff_dashboard"));
        key(Qt::Key_7, Qt::ControlModifier);
        QVERIFY(waitFor(
            [&] {
                return barText().startsWith(
                    QStringLiteral("Your role (Staff) cannot open Reports."));
            },
            "the refusal in words"));
        QVERIFY(page()->inherits("DashboardScreen"));
        shot(QStringLiteral("24_staff_refused"));

        // A staff member's new invoice starts on the customer, as the owner's does.
        key(Qt::Key_N, Qt::ControlModifier);
        QVERIFY(waitFor([&] { return route() == QStringLiteral("/invoices/add"); },
                        "the staff's invoice form"));
        QVERIFY(focusLandsOn("customerSelector"));
        shot(QStringLiteral("25_staff_invoice"));
        key(Qt::Key_Escape);
        QVERIFY(waitFor([&] { return page() && page()->inherits("DashboardScreen"); },
                        "back on the dashboard"));
    }

    // Every screen the walk passed, at 1366 × 768: no label, date field or
    // drop-down shows its text cut off.
    void noTextWasCut() { QVERIFY2(m_cut.isEmpty(), qPrintable(m_cut.join(u'\n'))); }

    // After every key the walk pressed: the focused field whole in view,
    // and no message bar over a button or over that field.
    void theKeyboardWasAlwaysInView() {
        QVERIFY2(m_unseen.isEmpty(), qPrintable(m_unseen.join(u'\n')));
    }

    void noMouseWasUsed() { QCOMPARE(m_mouse.presses, 0); }
};

QTEST_MAIN(KeyboardWalk)

}  // namespace test_keyboard_walk

#include "test_keyboard_walk.moc"
