// The payment lists, the payment form and the reminders against a running
// veltrona-server, reached through a recording proxy (what was asked, and a
// server that can go away): paging while a page brings 50 rows, a search of
// spaces, the form's allocation saved with Save & New and the list reloaded
// once, a payment kept offline and replayed once, the server's refusal of a
// staff member, and the reminder's link or its fallback dialog.

#include "app/routes/app_routes.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/platform/url_launcher.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/payments/add_payment_screen.h"
#include "features/accounting/payments/payment_list_screen.h"
#include "features/accounting/payments/payment_reminders_screen.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/outline_card.h"
#include "ui_base/widgets/save_and_new.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

namespace test_payment_screens {

namespace {

// Compact output puts the object on one line of text, the form in which signIn stores the user and
// the business in the preferences.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

}  // namespace

// The environment, server and proxy are made once in initTestCase and shared by the whole run.
// What keeps the tests apart is signIn, which each test calls first: it registers a new shop, and
// counts in the database go by that shop's id. The app's client talks to the proxy, while the
// helpers that prepare data talk to the server or its database directly, so the proxy's record
// holds only what the screens asked.
class PaymentScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    // Declared after the stack because it is given a raw pointer to it: members are destroyed in
    // reverse order, so the navigator goes first. signIn and cleanupTestCase reset them in that
    // order too.
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Goes up with each signIn and is never reset, so the tags run pays1, pays2 and so on, and no
    // email or business name is used twice on the shared server.
    int m_shops = 0;
    qint64 m_customer = 0;
    // Ids in the order seedInvoices creates them: index 0 is the invoice of 600, index 1 that of
    // 700 and index 2 that of 1,000.
    QList<qint64> m_invoices;

    // Starts a test with a new shop and freshly built stores, stack and navigator. The role goes
    // both to the server's registration and to the stored user data, so the app and the server
    // agree on who is signed in.
    void signIn(const QString& role = QStringLiteral("owner")) {
        // The old pages are torn down from the top: the navigator points into the stack, so it has
        // to go before it, and the stores are dropped only when both are gone.
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        const QString tag = QStringLiteral("pays%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business, role);
        // The login hands back only the token, so the id is read from the database by business
        // name. The tag in the name makes that a single row.
        withDb([&](SqliteDb& db) {
            m_shop.businessId =
                db.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
        });
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", tag}, {"email", m_shop.email}, {"role", role}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", business}}));
        // The stores are built and the sign-in check is run to its end before the navigator
        // exists, so the first page pushed already finds a signed-in user.
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        // A child widget counts as visible in Qt only when its ancestors are shown, so the
        // isVisible checks need this show(). The fixed size makes a list of about 50 cards
        // overflow and scroll.
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        m_nav->push(QStringLiteral("/day-book"));  // a page beneath to close back to
        // Forgets the requests made up to here, so a test's counts start with its own navigation.
        m_proxy->clear();
    }

    // Runs the callback on a connection of its own to the server's database file. The connection
    // is a local that ends with the call, so a callback copies its results out through its
    // captures and keeps no reference to db.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Uses the current shop's token, so signIn must have run. It goes to the server and not
    // through the proxy: it is absent from requests() and does not depend on the proxy running.
    // The status is not checked here; after a refusal the reply lacks its expected fields, and the
    // ids read from it come out as 0.
    QJsonObject post(const QString& path, const QJsonObject& body) {
        return m_server->post(path, body, m_shop.token).json;
    }

    // A customer with invoices of 600, 700 and 1,000 on credit.
    void seedInvoices() {
        m_customer = post("/parties.php?action=add",
                          {{"type", "customer"}, {"name", "Asha Traders"}, {"phone", "98765"}})
                         .value("party")
                         .toObject()
                         .value("id")
                         .toInteger();
        // This reply is not used for the id. The product is read back from the list as its first
        // row, which is the right one because a new shop has no other product.
        post("/inventory.php?action=add",
             {{"name", "Bolt"}, {"sale_price", "100"}, {"opening_stock", "100"}});
        const qint64 product =
            m_server->get("/inventory.php?action=products&page=1&limit=50", m_shop.token)
                .json.value("data")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // Emptied first so that the indexes match the amounts below. With quantity 1 and a GST
        // rate of 0 the price is the whole invoice, so 600 stays 600 when payments are set against
        // it.
        m_invoices.clear();
        for (int amount : {600, 700, 1000})
            m_invoices << post("/sales.php?action=create_invoice",
                               {{"customer_id", QString::number(m_customer)},
                                {"payment_mode", "Credit"},
                                {"items",
                                 QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                        {"quantity", "1"},
                                                        {"price", QString::number(amount)},
                                                        {"gst_rate", "0"}}}}})
                              .value("invoice")
                              .toObject()
                              .value("id")
                              .toInteger();
    }

    // `count` payments received by name, straight in the database.
    void seedPayments(int count) {
        // One transaction covers the inserts, so they are committed together and not row by row.
        // Each payment is 10000 paise, that is 100.00, which makes the total 5,000 for 50 rows and
        // 4,900 for 49.
        withDb([&](SqliteDb& db) {
            db.exec("BEGIN");
            for (int i = 1; i <= count; ++i)
                db.execute(
                    "INSERT INTO payments (business_id, direction, party_name, date, "
                    "amount_paise, mode) VALUES (?, 'receipt', ?, '2025-04-05', 10000, "
                    "'Cash')",
                    {m_shop.businessId, QStringLiteral("Party %1").arg(i)});
            db.exec("COMMIT");
        });
    }

    // Counts only the current shop's payments, read from the database, so it also works while the
    // proxy is stopped. The start value of -1 cannot be mistaken for a count of none.
    qint64 storedPayments() {
        qint64 n = -1;
        withDb([&](SqliteDb& db) {
            n = db.scalar("SELECT COUNT(*) FROM payments WHERE business_id = ?",
                          {m_shop.businessId})
                    .toLongLong();
        });
        return n;
    }

    // Picks the recorded requests that contain the given text and returns what follows the first
    // question mark. The match is a plain substring: "action=payments" does not pick up
    // "action=add_payment", so the list's loads and the form's saves can be counted apart.
    QStringList requests(const char* action) const {
        QStringList out;
        for (const QString& r : m_proxy->requests())
            if (r.contains(QLatin1String(action)))
                out << r.section(QLatin1Char('?'), 1);
        return out;
    }

    // Returns null when the route leads to another kind of page, which callers check. Being idle
    // is not enough to count as ready: loads() must be non-zero as well. A wait that runs out is
    // not reported here; the caller's own checks then fail.
    PaymentListScreen* openList(const QString& route = QStringLiteral("/payment-in")) {
        m_nav->push(route);
        auto* screen = qobject_cast<PaymentListScreen*>(m_nav->currentPage());
        if (screen)
            test::waitUntil([&] { return !screen->isLoading() && screen->loads(); });
        return screen;
    }

    // The bar has no range until the cards are laid out, and setting it before that would move
    // nothing. If the cards all fit, the maximum stays 0 and the call has no effect once the wait
    // ends.
    static void scrollToEnd(PaymentListScreen* screen) {
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        test::waitUntil([&] { return bar->maximum() > 0; }, 2000);
        bar->setValue(bar->maximum());
    }

    // The cast is repeated inside the wait because the form may become the current page only after
    // a while. Null is returned if it never does.
    AddPaymentScreen* currentForm() {
        AddPaymentScreen* form = nullptr;
        test::waitUntil(
            [&] { return (form = qobject_cast<AddPaymentScreen*>(m_nav->currentPage())); });
        return form;
    }

private slots:
    // The order matters: the proxy needs the server's port, and the client is then pointed at the
    // proxy's address and not the server's. That is what lets the tests record the app's requests
    // and cut its connection with stop().
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
        // Fixes the currency and locale, since some expected texts are written out, such as
        // ₹1,000.00 on the save button.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        // Drops the launcher that the reminder test installs.
        UrlLauncher::install(nullptr);
    }

    // A page of 50 rows allows a further request; one of 49 ends paging.
    void pagesWhileAPageIsFull_data() {
        // With 50 rows page 1 is full, so scrolling asks for page 2, which comes back empty: two
        // requests and still 50 cards. With 49 rows page 1 is short and the scroll asks for
        // nothing.
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("asked");
        QTest::newRow("50 rows") << 50 << 2;
        QTest::newRow("49 rows") << 49 << 1;
    }
    void pagesWhileAPageIsFull() {
        QFETCH(int, rows);
        QFETCH(int, asked);
        signIn();
        seedPayments(rows);
        PaymentListScreen* screen = openList();
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == rows; }));
        QCOMPARE(screen->bannerTotal()->text(), CurrencyUtils::format(100.0 * rows));
        QVERIFY(screen->banner()->isVisible());
        scrollToEnd(screen);
        QVERIFY(test::waitUntil([&] { return !screen->isLoading() && !screen->isLoadingMore(); }));
        // The wait above can succeed before a further request has even begun, so the event loop
        // runs a little longer. A request too many would then be in the count.
        QTest::qWait(100);
        QCOMPARE(requests("action=payments").size(), asked);
        QCOMPARE(requests("action=payments").first(),
                 QStringLiteral("action=payments&type=receipt&page=1&limit=50"));
        QCOMPARE(screen->cards().size(), rows);
    }

    void searchOfSpacesSendsNoQuery() {
        signIn();
        PaymentListScreen* screen = openList();
        QVERIFY(screen);
        QCOMPARE(screen->view(), PaymentListScreen::View::Empty);
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No payments received yet"));
        QVERIFY(screen->emptyButton()->isVisible());
        // Leaves out the load that opened the list, so the request counted next is the one caused
        // by typing.
        m_proxy->clear();
        QTest::keyClicks(screen->searchField(), "   ");
        QVERIFY(test::waitUntil([&] { return requests("action=payments").size() == 1; }));
        QVERIFY(test::waitUntil([&] { return !screen->isLoading(); }));
        // The same query as a plain first page: the spaces add no search parameter to it.
        QCOMPARE(requests("action=payments").first(),
                 QStringLiteral("action=payments&type=receipt&page=1&limit=50"));
        // The field is not empty even though nothing was searched for, and the wording follows the
        // field: "No results" takes the place of the first-use text, and the button to add a
        // payment is hidden.
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No results"));
        QVERIFY(!screen->emptyButton()->isVisible());
    }

    // 1,000 over the 600 and 700 invoices (the 700 ticked first), with Save &
    // New: the next form keeps mode and date, the list reloads once, and the
    // server settles 600 and 400.
    void saveAndNewSettlesAndReloadsOnce() {
        signIn();
        seedInvoices();
        PaymentListScreen* list = openList();
        QVERIFY(list);
        list->findChild<QPushButton*>(QStringLiteral("emptyButton"))->click();
        AddPaymentScreen* form = currentForm();
        QVERIFY(form);
        // A reply to a text the user has typed past is dropped.
        form->partyField()->setText(QStringLiteral("Ash"));
        // Calls the search directly with "As" while the field reads "Ash", and runs it to its end,
        // so an empty result list means the reply was dropped and not that it is still on its way.
        test::run(form->searchParties(QStringLiteral("As")));
        QCOMPARE(form->partyResults()->count(), 0);
        // Key clicks add to the text that is there, so without this the field would read "AshAs"
        // below.
        form->partyField()->clear();

        QTest::keyClicks(form->amountField(), "1000");
        QTest::keyClicks(form->partyField(), "As");
        QVERIFY(test::waitUntil([&] { return form->partyResults()->count() == 1; }));
        form->pickParty(0);
        QVERIFY(test::waitUntil([&] { return form->invoiceRows().size() == 3; }));
        // The ticks are made in reverse on purpose. The amount is handed out in row order: the
        // first row takes 600 of the 1,000 and the second gets the 400 left. In the order of
        // ticking it would have been 700 and 300.
        form->invoiceRows()[1].check->click();
        form->invoiceRows()[0].check->click();
        QCOMPARE(form->invoiceRows()[0].paying->text(), QStringLiteral("600.00"));
        QCOMPARE(form->invoiceRows()[1].paying->text(), QStringLiteral("400.00"));
        QCOMPARE(form->selectionLabel()->text(), QStringLiteral("2 invoices selected"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Save Payment In  •  ₹1,000.00"));
        form->modeBox()->setCurrentText(QStringLiteral("UPI"));
        form->setDate(QDate(2025, 4, 5));
        // Drops the party search and the invoice load from the record, leaving the save and what
        // follows it to be counted.
        m_proxy->clear();
        form->saveAndNewButton()->click();

        AddPaymentScreen* next = nullptr;
        // Waits for a form other than the one saved. From here on the old form is only compared by
        // address and not used, as its page may already be gone.
        QVERIFY(test::waitUntil([&] {
            next = qobject_cast<AddPaymentScreen*>(m_nav->currentPage());
            return next && next != form;
        }));
        QCOMPARE(next->modeBox()->currentText(), QStringLiteral("UPI"));
        QCOMPARE(next->date(), QDate(2025, 4, 5));
        QVERIFY(next->amountField()->text().isEmpty());
        QVERIFY(next->partyField()->text().isEmpty());
        QVERIFY(test::waitUntil([&] { return requests("action=payments").size() == 1; }));
        // The wait above ends at the first reload, so this pause gives a second one time to appear
        // before the count is checked again.
        QTest::qWait(200);
        QCOMPARE(requests("action=payments").size(), 1);
        QCOMPARE(requests("action=add_payment").size(), 1);

        // Read from the server itself, so it shows what was stored and not what the form
        // displayed: 600 of 600 is paid on the first invoice, and 700 less 400 leaves 300 due on
        // the second.
        const QJsonObject first =
            m_server
                ->get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(m_invoices[0]),
                      m_shop.token)
                .json.value("invoice")
                .toObject();
        QCOMPARE(first.value("payment_status").toString(), QStringLiteral("PAID"));
        const QJsonObject second =
            m_server
                ->get(QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(m_invoices[1]),
                      m_shop.token)
                .json.value("invoice")
                .toObject();
        QCOMPARE(second.value("due_amount").toDouble(), 300.0);
    }

    // Without a connection the payment is kept and counts as saved; it
    // reaches the server once when the queue is replayed, where the name
    // typed finds its vendor.
    void offlinePaymentIsQueuedAndReplayedOnce() {
        signIn();
        // The name differs in case from what is typed below, and no party is picked in the form,
        // so finding the vendor is left to the name alone.
        post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Tea Stall"}});
        m_nav->push(QStringLiteral("/payment-out/add"));
        AddPaymentScreen* form = currentForm();
        QVERIFY(form);
        QTest::keyClicks(form->partyField(), "Tea stall");
        QTest::keyClicks(form->amountField(), "75");
        // The connection goes only after the form is filled in, so it is the save itself that
        // meets the failure.
        m_proxy->stop();
        form->saveButton()->click();
        // The longer limit leaves time for the attempt to fail before the form closes.
        QVERIFY(test::waitUntil([&] { return m_nav->currentPage() != form; }, 15000));
        QCOMPARE(storedPayments(), 0);
        m_proxy->start();
        // The first replay sends the one payment and the second finds nothing left. The row count
        // then shows that it was stored once.
        QCOMPARE(test::replayQueue(), 1);
        QCOMPARE(test::replayQueue(), 0);
        QCOMPARE(storedPayments(), 1);
    }

    // A payment out that settles the bills it is allocated to is good news:
    // its summary is framed in the success colour, not in the red that
    // marks money out; one that leaves money over is amber.
    void aCompleteAllocationIsNeverFramedInTheErrorColour() {
        signIn();
        const qint64 vendor =
            post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Mehta Suppliers"}})
                .value("party")
                .toObject()
                .value("id")
                .toInteger();
        post("/inventory.php?action=add",
             {{"name", "Bolt"}, {"purchase_price", "100"}, {"opening_stock", "0"}});
        const qint64 product =
            m_server->get("/inventory.php?action=products&page=1&limit=50", m_shop.token)
                .json.value("data")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // Quantity 1 at 500, with no GST and no rounding, makes a bill of exactly 500, on which
        // the amounts typed below depend.
        const QJsonObject bill =
            post("/purchase.php?action=create_invoice",
                 {{"vendor_id", QString::number(vendor)},
                  {"date", QDate::currentDate().toString(Qt::ISODate)},
                  {"payment_mode", "Credit"},
                  {"is_inter_state", "0"},
                  {"round_off", "0"},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                   {"quantity", "1"},
                                                   {"unit_used", "Pcs"},
                                                   {"price", "500"},
                                                   {"gst_rate", "0"}}}}});
        // Prints the server's reply on failure; otherwise a refused bill would show up only later,
        // as an invoice row that never comes.
        QVERIFY2(bill.value("success").toBool(), qPrintable(QJsonDocument(bill).toJson()));
        m_nav->push(QStringLiteral("/payment-out/add"));
        AddPaymentScreen* form = currentForm();
        QVERIFY(form);
        QTest::keyClicks(form->partyField(), "Mehta");
        QVERIFY(test::waitUntil([&] { return form->partyResults()->count() == 1; }));
        form->pickParty(0);
        QVERIFY(test::waitUntil([&] { return form->invoiceRows().size() == 1; }));
        QTest::keyClicks(form->amountField(), "600");
        form->invoiceRows()[0].check->click();
        auto* summary = form->findChild<QWidget*>(QStringLiteral("selectionSummary"));
        QVERIFY(summary && summary->isVisible());
        QCOMPARE(summary->property("tint").toString(), QStringLiteral("warning"));  // 100 over
        // Selects the old amount so that typing replaces it; without this the field would read
        // 600500. With 500 against a bill of 500 nothing is left over, and the summary has to
        // change without the bill being ticked again.
        form->amountField()->selectAll();
        QTest::keyClicks(form->amountField(), "500");
        // isHidden is true only for a widget hidden in its own right, whereas a false isVisible
        // could also come from a hidden parent.
        QVERIFY(form->unallocatedLabel()->isHidden());
        QCOMPARE(summary->property("tint").toString(), QStringLiteral("success"));
    }

    // The server's refusal is shown in its words and the form keeps what
    // was typed.
    void theServersRefusalIsShown_data() {
        // Each row is meant to fail for one reason. The staff row also uses a name nobody has, yet
        // expects the permission message, so the role is judged before the name. The Credit row
        // uses Asha, who is added beforehand, so only the mode is left to refuse.
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("party");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("message");
        QTest::newRow("staff") << "staff"
                               << "Walk-in"
                               << "Cash"
                               << "You do not have permission to do this.";
        QTest::newRow("a name nobody has")
            << "owner"
            << "Walk-in"
            << "Cash"
            << "No customer is named \"Walk-in\". Choose the customer from the list, or add "
               "them first.";
        QTest::newRow("on Credit") << "owner"
                                   << "Asha"
                                   << "Credit"
                                   << "A payment is money received or paid, so it cannot be on "
                                      "Credit. Choose Cash, UPI, Card, Bank Transfer or Cheque.";
    }
    void theServersRefusalIsShown() {
        QFETCH(QString, role);
        QFETCH(QString, party);
        QFETCH(QString, mode);
        signIn(role);
        post("/parties.php?action=add", {{"type", "customer"}, {"name", "Asha"}});
        m_nav->push(QStringLiteral("/payment-in/add"));
        AddPaymentScreen* form = currentForm();
        QVERIFY(form);
        QTest::keyClicks(form->partyField(), party);
        QTest::keyClicks(form->amountField(), "50");
        form->modeBox()->setCurrentText(mode);
        // A combo box that is not editable ignores setCurrentText for a text it does not list, so
        // this confirms that the mode was really chosen before the save.
        QCOMPARE(form->modeBox()->currentText(), mode);
        form->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !MessageBar::currentText(form).isEmpty(); }));
        // QTEST compares with the "message" column of the current data row.
        QTEST(MessageBar::currentText(form), "message");
        QCOMPARE(m_nav->currentPage(), form);
        // The form must be out of its saving state as well as still open, or the user could not
        // correct the entry and save again.
        QVERIFY(!form->isSaving());
        QCOMPARE(form->amountField()->text(), QStringLiteral("50"));
        QCOMPARE(storedPayments(), 0);
    }

    void reminderOpensTheLinkOrShowsTheText() {
        signIn();
        post("/parties.php?action=add",
             {{"type", "customer"}, {"name", "Late Payer"}, {"phone", "+91 98765-43210"}});
        seedInvoices();
        // Overdue by 40 days.
        withDb([&](SqliteDb& db) {
            // Moves only the invoice of 600 to Late Payer and back 40 days. The other two keep
            // their own dates, which is why a single card is expected.
            db.execute(
                "UPDATE sales_invoices SET customer_id = (SELECT id FROM parties WHERE "
                "name = 'Late Payer'), party_name = 'Late Payer', party_phone = "
                "'+91 98765-43210', date = date('now', '-40 days'), due_date = "
                "date('now', '-40 days') WHERE id = ?",
                {m_invoices[0]});
        });
        // Ownership passes to UrlLauncher on the next line; the raw pointer is kept to read the
        // opened links and to change the answer later. It is valid until another launcher is
        // installed.
        auto* launcher = new MemoryUrlLauncher(true);
        UrlLauncher::install(std::unique_ptr<UrlLauncher>(launcher));
        m_nav->push(QStringLiteral("/payment-reminders"));
        auto* screen = qobject_cast<PaymentRemindersScreen*>(m_nav->currentPage());
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->reminderCards().size() == 1; }));
        const PaymentRemindersScreen::Card& card = screen->reminderCards().first();
        QCOMPARE(card.days->text(), QStringLiteral("40"));
        QVERIFY(card.remind->isEnabled());
        card.remind->click();
        // Checked right after the click without waiting, so the link has to be opened within the
        // click itself.
        QCOMPARE(launcher->opened().size(), 1);
        // The number in the link is digits only: "+91 98765-43210" loses its plus sign, space and
        // hyphen.
        QCOMPARE(QUrlQuery(launcher->opened().first()).queryItemValue("phone"),
                 QStringLiteral("919876543210"));

        // From here the launcher says it cannot open links, so the same button has to fall back to
        // the dialog.
        launcher->setCanOpen(false);
        card.remind->click();
        QDialog* dialog = nullptr;
        QVERIFY(test::waitUntil([&] {
            return (dialog = screen->findChild<QDialog*>(QStringLiteral("reminderDialog")));
        }));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("reminderText"))
                    ->text()
                    .startsWith(QStringLiteral("Dear Late Payer,\n\nInvoice ")));
        // Closes the dialog so that it does not stay open after the test.
        dialog->reject();
    }
};

QTEST_MAIN(PaymentScreensTest)

}  // namespace test_payment_screens

#include "test_payment_screens.moc"
