// The customer and vendor screens offscreen against a running veltrona-server:
// balances in the lists, search without a match, delete refused for a party
// with documents and offered only to roles that manage parties, the entry
// forms (GSTIN to state, checks, editing a balance, Tally hand-off) and the
// vendor's bill payment and advance changing its balance on the server.

#include "app/routes/app_routes.h"
#include "core/config/preference_keys.h"
#include "core/models/party_list_model.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/auth_service.h"
#include "core/services/tally_service.h"
#include "core/utils/currency_utils.h"
#include "features/parties/add_customer_screen.h"
#include "features/parties/add_vendor_screen.h"
#include "features/parties/customers_screen.h"
#include "features/parties/vendor_advance_dialog.h"
#include "features/parties/vendor_payment_dialog.h"
#include "features/parties/vendors_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace test_party_screens {

namespace {

// The signed-in user and business are kept in the preferences as JSON text; this gives the compact
// form for them.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// One server and one client environment serve the whole run, and signIn gives each test a business
// of its own, so rows from one test do not show up in the next. Tests put parties straight into
// the server's database, drive the real screens, and read the result from the database or the API
// instead of trusting what the screen says. A row action that opens a dialog is started, its
// dialog is answered, and then the held task is run to its end.
class PartyScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order of declaration, so the pages go first, then the
    // stores, then the server, and the environment last. Keep that order when adding one.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    // Works on a bare pointer to m_stack, so it must be gone before the stack is.
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Counts up over the whole run and is not reset, which keeps names and emails unique on the
    // shared server.
    int m_shops = 0;

    // A new business whose user has `role`, signed in on the client with a
    // fresh set of stores and an empty navigator.
    void signIn(const QString& role) {
        // Taken down in the reverse of the order they are built in below: the navigator uses the
        // stack, and the pages in it use the stores.
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        // The first call gives party1, the second party2, and so on; the email and business name
        // are built on it.
        const QString tag = QStringLiteral("party%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business, role);
        // Opens the server's own database file. The business id is found by name alone, which
        // works because the counter makes each name unique.
        SqliteDb db;
        db.open(m_server->dbPath());
        m_shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        // The client's stored user and business are written before checkAuthState runs, so that
        // the sign-in is picked up with this role and this business.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", tag}, {"email", m_shop.email}, {"role", role}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", business}}));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        m_stores->add(new CustomersProvider);
        m_stores->add(new VendorsProvider);
        // Runs the coroutine to its end, so no page is opened while the sign-in is still being
        // read.
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        // The stack has to be shown for the focus and visible-dialog checks to mean anything.
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        // A page beneath, for the forms to close back to.
        m_nav->push(QStringLiteral("/day-book"));
    }

    // Adds a party behind the client's back: a list that is already loaded shows it after its next
    // fetch. The balance is in paise, so 150000 is ₹1,500, and the opening balance is set to the
    // same figure because no document accounts for it.
    qint64 seed(const QString& type, const QString& name, qint64 balancePaise) {
        SqliteDb db;
        db.open(m_server->dbPath());
        db.execute(
            "INSERT INTO parties (business_id, type, name, phone, opening_balance_paise, "
            "balance_paise) VALUES (?, ?, ?, '9876543210', ?, ?)",
            {m_shop.businessId, type, name, balancePaise, balancePaise});
        // The last row id belongs to the connection, so it is read from the one that did the
        // insert.
        return db.lastInsertRowId();
    }

    // Answers in rupees. Dividing by 100.0 keeps the paise: 175050 gives 1750.5. A new connection
    // is opened for each call, so the figure is the one stored at that moment.
    double balanceOf(qint64 id) {
        SqliteDb db;
        db.open(m_server->dbPath());
        return db.scalar("SELECT balance_paise FROM parties WHERE id = ?", {id}).toLongLong() /
               100.0;
    }

    // Answers null when the page on top is not of the type asked for, for example when the route
    // led elsewhere.
    template <class Screen>
    Screen* open(const QString& route, QVariant argument = {}) {
        m_nav->push(route, argument);
        auto* screen = qobject_cast<Screen*>(m_nav->currentPage());
        return screen;
    }

    // Waits for the list view and the exact number of rows together, since either can be true
    // before the other. False means the time ran out.
    static bool loaded(PartyListScreen* screen, int rows) {
        return test::waitUntil({screen}, [&] {
            return screen->view() == PartyListScreen::View::List &&
                   screen->model()->rowCount() == rows;
        });
    }

    // Polls, because a dialog appears some time after the action that asks for it. Hidden ones are
    // skipped: a closed dialog may still hang below the stack. Answers null when none shows up in
    // time, so callers check it.
    QDialog* dialogNamed(const QString& name) {
        QDialog* found = nullptr;
        test::waitUntil([&] {
            for (QDialog* d : m_stack->findChildren<QDialog*>(name))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // A bill of one line at `price` (no tax) for the vendor; answers its id.
    qint64 bill(qint64 vendor, const QString& price) {
        const test::HttpResult product = m_server->post(
            QStringLiteral("/inventory.php?action=add"),
            {{QStringLiteral("name"), QStringLiteral("Item %1").arg(price)}}, m_shop.token);
        // Takes the first product in the list, which on a second call need not be the one just
        // added. Either will do, because the price on the bill line sets the total.
        const qint64 productId =
            m_server->get(QStringLiteral("/inventory.php?action=products"), m_shop.token)
                .json.value(QStringLiteral("data"))
                .toArray()
                .first()
                .toObject()
                .value(QStringLiteral("id"))
                .toInteger();
        Q_UNUSED(product);
        // On credit the bill stays open, which is what puts its total on the vendor's balance and
        // offers it for payment later.
        const test::HttpResult created = m_server->post(
            QStringLiteral("/purchase.php?action=create_invoice"),
            {{"vendor_id", QString::number(vendor)},
             {"payment_mode", "Credit"},
             {"items", QJsonArray{QJsonObject{{"product_id", QString::number(productId)},
                                              {"quantity", "1"},
                                              {"price", price},
                                              {"gst_rate", "0"}}}}},
            m_shop.token);
        // A reply without an invoice gives 0 here, so callers test for an id above zero.
        return created.json.value("invoice").toObject().value("id").toInteger();
    }

private slots:
    // Runs once before the tests; the client must know the server's address before the first
    // signIn.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        // The currency format is fixed here so that texts such as ₹1,500 do not depend on the
        // machine's locale.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Closes the pages and then the stores while the server and the environment are still there.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    // Owner and manager may delete a party; staff see the same list without that entry.
    void customerListShowsBalancesAndDeleteByRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("mayDelete");
        QTest::newRow("owner") << "owner" << true;
        QTest::newRow("manager") << "manager" << true;
        QTest::newRow("staff") << "staff" << false;
    }
    void customerListShowsBalancesAndDeleteByRole() {
        QFETCH(QString, role);
        QFETCH(bool, mayDelete);
        signIn(role);
        // Paise again: 150000, 0 and -250000 become ₹1,500, ₹0 and ₹2,500. The names are in
        // alphabetical order as well as in order of insertion, and the row checks below count on
        // that order.
        seed("customer", "Asha", 150000);
        seed("customer", "Bina", 0);
        seed("customer", "Chetan", -250000);
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        QVERIFY(screen);
        QVERIFY(loaded(screen, 3));
        const PartyListModel* model = screen->model();
        QStringList amounts, labels;
        for (int row = 0; row < 3; ++row) {
            amounts << model->index(row).data(PartyListModel::AmountRole).toString();
            labels << model->index(row).data(PartyListModel::BalanceLabelRole).toString();
        }
        QCOMPARE(amounts, QStringList({"₹1,500", "₹0", "₹2,500"}));
        QCOMPARE(labels, QStringList({"To Receive", "Settled", "To Pay"}));
        QStringList values;
        for (const auto& entry : screen->menuEntries()) values << entry.value;
        QCOMPARE(values.contains(QStringLiteral("delete")), mayDelete);
        // The ledger and the statement entry lead the menu for all three roles, staff included.
        QCOMPARE(values.mid(0, 2), QStringList({"ledger", "soa"}));
    }

    void searchWithoutMatchShowsNoResults() {
        signIn(QStringLiteral("owner"));
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        // The business is new and has no parties, so the list settles on its empty view by itself.
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->view() == PartyListScreen::View::Empty; }));
        auto* empty = screen->bodyWidget()->findChild<EmptyState*>();
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No customers yet"));
        // With nothing entered yet, the empty view offers a button.
        QVERIFY(empty->actionButton());

        // Added after the first load, so the screen does not know it yet. The search below then
        // fails to match although a customer exists.
        seed("customer", "Asha", 0);
        QTest::keyClicks(screen->searchField(), QStringLiteral("zzz"));
        // Typing starts a timer and the search waits for it. This must be checked straight after
        // the keys, before the event loop runs on.
        QVERIFY(screen->searchTimer()->isActive());
        // The view is already Empty from before, so waiting for that alone would pass at once; the
        // title tells the two cases apart. The widget is looked up afresh on each try because it
        // may have been replaced.
        QVERIFY(test::waitUntil({screen}, [&] {
            auto* e = screen->bodyWidget()->findChild<EmptyState*>();
            return screen->view() == PartyListScreen::View::Empty && e &&
                   e->titleLabel()->text() == QLatin1String("No results found");
        }));
        // A search without a match offers no button, unlike the empty list above.
        QVERIFY(!screen->bodyWidget()->findChild<EmptyState*>()->actionButton());
        // Clearing the field brings back the unfiltered list, which now holds the customer added
        // above.
        screen->searchField()->clear();
        QVERIFY(loaded(screen, 1));
    }

    // The keyboard alone: Ctrl+F from the rows reaches the search, Down goes
    // from it into the rows, Enter opens the party on the current row.
    void keyboardReachesSearchRowsAndOpens() {
        signIn(QStringLiteral("owner"));
        seed("customer", "Asha", 0);
        seed("customer", "Bina", 0);
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        QVERIFY(loaded(screen, 2));
        m_stack->activateWindow();
        // Widgets report focus in an active window alone, so the checks below would fail without
        // this wait.
        QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
        screen->listView()->setFocus();
        QTest::keyClick(screen->listView(), Qt::Key_F, Qt::ControlModifier);
        QVERIFY(screen->searchField()->hasFocus());
        QTest::keyClick(screen->searchField(), Qt::Key_Down);
        QVERIFY(screen->listView()->hasFocus());
        // The first Down lands on row 0 and does not skip past it; the next Down then moves to row
        // 1.
        QCOMPARE(screen->listView()->currentIndex().row(), 0);
        QTest::keyClick(screen->listView(), Qt::Key_Down);
        // The name is read from the model before Return is pressed, so the test compares with what
        // that row really showed.
        const QString second = screen->model()->rows().at(1).name;
        QTest::keyClick(screen->listView(), Qt::Key_Return);
        QVERIFY(test::waitUntil(
            [&] { return m_nav->currentRoute().name == QLatin1String("/ledger"); }));
        // The opened page gets the party through the route's argument, and the name proves it was
        // the current row and not the first.
        QCOMPARE(m_nav->currentRoute().arguments.toMap().value("party_name").toString(), second);
    }

    // Of two customers one has a quotation. The same action is tried on both: the first is
    // refused, the second goes.
    void deleteAsksAndIsRefusedForAPartyWithDocuments() {
        signIn(QStringLiteral("owner"));
        const qint64 busy = seed("customer", "Busy", 0);
        seed("customer", "Gone", 0);
        {
            // The inner block ends this connection before the screen starts sending requests to
            // the server.
            SqliteDb db;
            db.open(m_server->dbPath());
            db.execute(
                "INSERT INTO quotations (business_id, quotation_number, customer_id, date) "
                "VALUES (?, 'Q-1', ?, '2026-04-01')",
                {m_shop.businessId, busy});
        }
        auto* screen = open<CustomersScreen>(QStringLiteral("/customers"));
        QVERIFY(loaded(screen, 2));

        // Busy comes first in the list, and its refusal leaves both rows in place, so index 1
        // still means Gone in the second round.
        for (int row : {0, 1}) {
            // The task is held, not awaited, because it cannot finish until the confirmation is
            // answered. The click comes first and test::run completes it afterwards; the other way
            // round it would wait for an answer nobody gives.
            auto task = screen->runRowAction(row, QStringLiteral("delete"));
            QDialog* confirm = dialogNamed(QStringLiteral("confirmDialog"));
            QVERIFY(confirm);
            const QString name = screen->model()->rows().at(row).name;
            QCOMPARE(confirm->findChild<QLabel*>("confirmText")->text(),
                     QStringLiteral("Delete Customer \"%1\"? This cannot be undone.").arg(name));
            confirm->findChild<QPushButton*>("confirmButton")->click();
            test::run(std::move(task));
            if (row == 0) {
                QCOMPARE(MessageBar::currentText(screen),
                         QStringLiteral("Busy has documents and cannot be deleted."));
                // The refused row must stay on the screen as well as on the server.
                QCOMPARE(screen->model()->rowCount(), 2);
            }
        }
        QVERIFY(loaded(screen, 1));
        QCOMPARE(screen->model()->rows().at(0).name, QStringLiteral("Busy"));
    }

    // Goes through one form from empty to saved, with a failed save in between that must leave
    // nothing on the server.
    void customerFormChecksAndStateFromGstin() {
        signIn(QStringLiteral("owner"));
        auto* form = open<AddCustomerScreen>(QStringLiteral("/customers/add"));
        QVERIFY(form);
        QVERIFY(!LeaveGuard::hasUnsavedChanges(form));
        auto* gstin = form->findChild<QLineEdit*>("gstinField");
        auto* state = form->findChild<QComboBox*>("stateField");
        auto* hint = form->findChild<QLabel*>("gstinHelp");
        // Typed key by key as a user would; the state is filled in as soon as the last character
        // completes the number, with no wait in between.
        QTest::keyClicks(gstin, QStringLiteral("27AAPFU0939F1ZV"));
        QCOMPARE(state->currentText(), QStringLiteral("Maharashtra"));
        QVERIFY(LeaveGuard::hasUnsavedChanges(form));
        QCOMPARE(hint->text(), QStringLiteral("State: Maharashtra (from GSTIN)"));
        // isHidden asks about the label itself, whatever the state of the widgets around it.
        QVERIFY(!hint->isHidden());
        QCOMPARE(AppTheme::textColour(hint), AppTheme::tone(AppTheme::Tone::Success));
        // Wrong again: the helper's message, the state stays.
        gstin->setText(QStringLiteral("27AAPFU0939F1ZA"));
        QCOMPARE(hint->text(),
                 QStringLiteral("GSTIN check digit is wrong — please re-check the number"));
        QCOMPARE(state->currentText(), QStringLiteral("Maharashtra"));
        gstin->setText(QStringLiteral("27AAPFU0939F1ZV"));

        form->findChild<QLineEdit*>("nameField")->setText(QStringLiteral("Mehta Stores"));
        form->findChild<QLineEdit*>("phoneField")->setText(QStringLiteral("987654321"));
        form->findChild<QLineEdit*>("creditLimitField")->setText(QStringLiteral("25000"));
        // Nine digits are one too few, so this save must stop at the phone field. The total of 0
        // below shows that no request created the party.
        test::run(form->save());
        QCOMPARE(form->fieldError("phoneField"),
                 QStringLiteral("Enter a valid phone number (min 10 digits)"));
        const QString list = QStringLiteral("/parties.php?type=customer");
        QCOMPARE(m_server->get(list, m_shop.token).json.value("total").toInt(), 0);

        form->findChild<QLineEdit*>("phoneField")->setText(QStringLiteral("+91 98765 43210"));
        // A successful save closes the form, which may delete it during the wait. The guarded
        // pointer then turns null, where a plain one would dangle.
        QPointer<AddCustomerScreen> alive(form);
        test::run(form->save());
        // Either outcome counts as closed: the form is gone, or another page is on top.
        QVERIFY(test::waitUntil([&] { return !alive || m_nav->currentPage() != alive; }));
        const QJsonObject saved =
            m_server->get(list, m_shop.token).json.value("data").toArray().first().toObject();
        QCOMPARE(saved.value("name").toString(), QStringLiteral("Mehta Stores"));
        QCOMPARE(saved.value("state").toString(), QStringLiteral("Maharashtra"));
        // The limit typed as text comes back from the server as a number.
        QCOMPARE(saved.value("credit_limit"), QJsonValue(25000.0));
    }

    // The form shows the balance and its side; saving it unchanged leaves the
    // balance the documents made.
    void editingKeepsTheBalance() {
        signIn(QStringLiteral("owner"));
        // -250000 paise is ₹2,500 the business owes, which the form must split into the amount
        // 2500.0 and the side To Pay.
        const qint64 id = seed("customer", "Owed", -250000);
        // The record is loaded through the provider, so the form is given the customer as the
        // client holds it and not one built by hand.
        test::run(stores<CustomersProvider>().load());
        const Customer owed = stores<CustomersProvider>().customers().first();
        // Passing a customer as the route's argument puts the form in editing mode; without an
        // argument it enters a new one, as in the test above.
        auto* form =
            open<AddCustomerScreen>(QStringLiteral("/customers/add"), QVariant::fromValue(owed));
        QVERIFY(form->isEditing());
        QCOMPARE(form->findChild<QLineEdit*>("amountField")->text(), QStringLiteral("2500.0"));
        QCOMPARE(form->findChild<QComboBox*>("balanceTypeField")->currentText(),
                 QStringLiteral("To Pay"));
        // Save and new makes no sense for an existing record, so the button is not built at all.
        QVERIFY(!form->findChild<QPushButton*>("saveAndNewButton"));
        QVERIFY(!LeaveGuard::hasUnsavedChanges(form));  // as saved
        // Changes a field that has nothing to do with money, so the save has something to send
        // while amount and side stay as shown.
        form->findChild<QLineEdit*>("cityField")->setText(QStringLiteral("Pune"));
        QVERIFY(LeaveGuard::hasUnsavedChanges(form));
        test::run(form->save());
        // The amount went out without its sign; the side has to restore it, or this would read
        // +2500.
        QCOMPARE(balanceOf(id), -2500.0);
    }

    // Both settings are run, as a push that ignores the setting would pass the first row alone.
    void newPartyGoesToTallyOnlyWithAutoPush_data() {
        QTest::addColumn<bool>("autoPush");
        QTest::newRow("on") << true;
        QTest::newRow("off") << false;
    }
    void newPartyGoesToTallyOnlyWithAutoPush() {
        QFETCH(bool, autoPush);
        signIn(QStringLiteral("owner"));
        test::TallyStandIn tally;
        // The service is shared by the whole process, so it is reset before this test and again
        // after it to leave nothing behind for others.
        TallyService::instance().resetForTesting();
        Preferences& prefs = Preferences::instance();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, autoPush);
        auto* form = open<AddVendorScreen>(QStringLiteral("/vendors/add"));
        form->findChild<QLineEdit*>("nameField")->setText(QStringLiteral("Ganesh Mills"));
        test::run(form->save());
        if (autoPush) {
            // The save may return before the push has gone out, so the request is waited for, up
            // to ten seconds.
            QVERIFY(test::waitUntil([&] { return !tally.requests().isEmpty(); }, 10000));
            QVERIFY(tally.bodies().first().contains(QLatin1String("Ganesh Mills")));
        } else {
            // There is no event to wait for when nothing should happen. The condition never holds,
            // so this simply keeps the event loop running for 300 ms, giving an unwanted request
            // the time to arrive.
            test::waitUntil([] { return false; }, 300);
            QVERIFY(tally.requests().isEmpty());
        }
        prefs.setBool(PreferenceKeys::tallyAutoPush, false);
        TallyService::instance().resetForTesting();
    }

    void vendorWithoutOpenBillsGetsANotice() {
        signIn(QStringLiteral("owner"));
        // -50000 paise means the vendor owes ₹500. There is a balance but no bill, so a payment
        // has nothing to be set against.
        seed("vendor", "Mill", -50000);
        auto* screen = open<VendorsScreen>(QStringLiteral("/vendors"));
        QVERIFY(loaded(screen, 1));
        QCOMPARE(screen->model()->index(0).data(PartyListModel::BalanceLabelRole).toString(),
                 QStringLiteral("To Receive"));
        // Can be run straight to its end because no dialog opens that would need an answer.
        test::run(screen->runRowAction(0, QStringLiteral("payment")));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("No unpaid vendor bills found for Mill."));
        QCOMPARE(MessageBar::currentColour(screen), QColor::fromRgba(MessageBar::kAmber));
        QVERIFY(!m_stack->findChild<VendorPaymentDialog*>());
    }

    // Follows one vendor from two open bills through a payment to an advance, checking the stored
    // balance after each step.
    void billPaymentAndAdvanceMoveTheVendorBalance() {
        signIn(QStringLiteral("owner"));
        const qint64 vendor = seed("vendor", "Mill", 0);
        QVERIFY(bill(vendor, QStringLiteral("1500")) > 0);
        QVERIFY(bill(vendor, QStringLiteral("250.5")) > 0);
        // Each bill adds its total: 1500 + 250.5 = 1750.5.
        QCOMPARE(balanceOf(vendor), 1750.5);
        auto* screen = open<VendorsScreen>(QStringLiteral("/vendors"));
        QVERIFY(loaded(screen, 1));

        // Held until the dialog is answered, in the same way as the delete task.
        auto paying = screen->runRowAction(0, QStringLiteral("payment"));
        auto* pay = qobject_cast<VendorPaymentDialog*>(dialogNamed("vendorPaymentDialog"));
        QVERIFY(pay);
        QCOMPARE(pay->billField()->count(), 2);
        const QString first = pay->amountField()->text();
        pay->billField()->setCurrentIndex(1);
        const QString second = pay->amountField()->text();
        // The order of the bills is left open, so the two amounts are compared as a set. Choosing
        // a bill fills in its open amount with two decimals.
        QCOMPARE(QSet<QString>({first, second}), QSet<QString>({"1500.00", "250.50"}));
        pay->amountField()->setText(QStringLiteral("abc"));
        // The refused save leaves the dialog open, so the amount can be corrected and saved again.
        test::run(pay->save());
        QCOMPARE(MessageBar::currentText(pay), QStringLiteral("Enter a valid payment amount"));
        pay->amountField()->setText(second);
        // The button closes the dialog on success, which lets the held task finish in the next
        // line.
        pay->saveButton()->click();
        test::run(std::move(paying));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Vendor payment recorded"));
        // The stored balance falls by the bill that was chosen: paying 250.50 leaves 1500, paying
        // 1500.00 leaves 250.5.
        QCOMPARE(balanceOf(vendor), 1750.5 - second.toDouble());

        auto advancing = screen->runRowAction(0, QStringLiteral("advance"));
        auto* advance = qobject_cast<VendorAdvanceDialog*>(dialogNamed("vendorAdvanceDialog"));
        QVERIFY(advance);
        QCOMPARE(advance->modeField()->currentText(), QStringLiteral("Bank Transfer"));
        // Zero is a number but not a payment, so it is refused like a wrong entry.
        advance->amountField()->setText(QStringLiteral("0"));
        test::run(advance->save());
        QCOMPARE(MessageBar::currentText(advance),
                 QStringLiteral("Enter a valid vendor advance amount"));
        advance->amountField()->setText(QStringLiteral("5000"));
        advance->saveButton()->click();
        test::run(std::move(advancing));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Vendor advance saved. Available advance: ₹5,000.00"));
        // An advance may take the balance below zero: after paying the 250.50 bill, 1500 - 5000 is
        // -3500, money now on the vendor's side.
        QCOMPARE(balanceOf(vendor), 1750.5 - second.toDouble() - 5000);
        SqliteDb db;
        db.open(m_server->dbPath());
        // No note was typed, so the text is made from the vendor's name. The kind keeps the bill
        // payment made earlier out of the result.
        QCOMPARE(db.scalar("SELECT notes FROM vendor_payments WHERE kind = 'advance' AND "
                           "vendor_id = ?",
                           {vendor})
                     .toString(),
                 QStringLiteral("Advance payment to Mill"));
    }
};

// Widgets need a full application object, unlike the rules test, which does without one.
QTEST_MAIN(PartyScreensTest)

}  // namespace test_party_screens

#include "test_party_screens.moc"
