// The recurring templates list and entry form against a running
// veltrona-server, reached through a recording proxy (what was asked, and a
// server that can go away): paging to the total, one debounced search, the
// card actions and their messages, the form's defaults and its create.

#include "app/routes/app_routes.h"
#include "app/veltrona_server.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/recurring/add_recurring_invoice_screen.h"
#include "features/recurring/recurring_invoices_screen.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_recurring_screens {

namespace {

// Preferences keeps these entries as strings, so the objects are written out as compact JSON text
// first.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Stores answering with these rows, without a server.
struct FakeStores {
    // The form is handed plain pointers to these two, so the struct has to outlive any form built
    // on it.
    std::unique_ptr<CustomersProvider> customers;
    std::unique_ptr<ProductsProvider> products;
};
// The rows are copied into the lambdas, so the answers stay valid after this function has
// returned. Categories are answered too, with an empty list, because loading the products may ask
// for them.
FakeStores fakeStores(QList<Customer> customerRows, QList<Product> productRows) {
    PartyListSource<Customer> customers;
    customers.all = [customerRows]() -> QCoro::Task<QList<Customer>> {
        co_return customerRows;
    };
    ProductsSource products;
    products.all = [productRows]() -> QCoro::Task<QList<Product>> {
        co_return productRows;
    };
    products.categories = []() -> QCoro::Task<QList<Category>> {
        co_return {};
    };
    return {std::make_unique<CustomersProvider>(customers),
            std::make_unique<ProductsProvider>(products)};
}

}  // namespace

// One server and one recording proxy serve all the tests, while signIn() gives a test a new shop
// with fresh stores and pages, so rows left by one test do not show in the next. The client talks
// to the proxy, which passes requests on to the server. Test data goes straight into the database
// and leaves no trace in the recorded requests.
class RecurringScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Stopping the proxy makes the server unreachable for the client while the server and its data
    // stay as they are.
    std::unique_ptr<test::RecordingProxy> m_proxy;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    // Works on m_stack through a plain pointer, so it is declared after the stack and reset before
    // it.
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Counts up with each sign-in, so that each shop gets a name of its own: rec1, rec2 and so on.
    int m_shops = 0;
    // Row ids of the only customer and the only product of the current shop, set anew by signIn().
    // Tests use them to change or delete those rows behind the application's back.
    qint64 m_customer = 0;
    qint64 m_product = 0;

    // Starts a test from a clean state. It must come first in a test that uses the shared stack,
    // since it replaces the navigator, the stores and the seeded ids.
    void signIn() {
        // Taken down from the top: the navigator, then the stack with its pages, then the stores
        // those pages may still point to.
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        m_shop = test::newShop(*m_server, QStringLiteral("rec%1").arg(++m_shops));
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        // The saved user and business have to be in place before checkAuthState() runs below; a
        // test that changes them later has to call it again.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", "rec"}, {"email", m_shop.email}, {"role", "owner"}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", "Rec Traders"}}));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        m_stores->add(new CustomersProvider);
        m_stores->add(new ProductsProvider);
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        // Wide enough for the form to show its lines as a table, which it gives up at a width of
        // 700.
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        m_nav->push(QStringLiteral("/day-book"));  // a page beneath to close back to

        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO parties (business_id, type, name, phone) "
                "VALUES (?, 'customer', 'Asha Traders', '9876543210')",
                {m_shop.businessId});
            // Read at once, because the insert of the product below changes the last row id.
            m_customer = db.lastInsertRowId();
            // Money is stored in paise and rates and quantities in millionths: 25000 is a price of
            // 250, 12000000 a rate of 12% and 10000000 a stock of 10.
            db.execute(
                "INSERT INTO products (business_id, name, unit, sale_price_paise, "
                "gst_rate_micro, stock_micro, track_stock) "
                "VALUES (?, 'Router', 'Pcs', 25000, 12000000, 10000000, 1)",
                {m_shop.businessId});
            m_product = db.lastInsertRowId();
        });
        // Forgets the requests made while signing in, so a test sees only those it causes itself.
        m_proxy->clear();
    }

    // Opens a connection of its own to the server's database file. It lasts for this one call, so
    // the callback must not keep the reference; results such as row ids are copied out.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // `count` templates straight in the database, "T-1" the oldest.
    void seedTemplates(int count, const QString& nextDate = QStringLiteral("2099-01-01")) {
        withDb([&](SqliteDb& db) {
            // One transaction around all the inserts. Otherwise SQLite would commit each statement
            // by itself, which for 120 templates means 240 commits.
            db.exec("BEGIN");
            for (int i = 1; i <= count; ++i) {
                // The total agrees with the single item below: 250 plus 12% GST is 280, or 28000
                // paise. The default date in 2099 keeps a template from falling due during a test.
                db.execute(
                    "INSERT INTO recurring_templates (business_id, title, customer_id, "
                    "frequency, start_date, next_date, total_paise, item_count) "
                    "VALUES (?, ?, ?, 'monthly', ?, ?, 28000, 1)",
                    {m_shop.businessId, QStringLiteral("T-%1").arg(i), m_customer, nextDate,
                     nextDate});
                // Needed twice over: it links the item to its template, and it is lost as soon as
                // the item is inserted.
                const qint64 id = db.lastInsertRowId();
                db.execute(
                    "INSERT INTO recurring_template_items (template_id, business_id, "
                    "position, product_id, quantity_micro, price_micro, gst_rate_micro) "
                    "VALUES (?, ?, 0, ?, 1000000, 250000000, 12000000)",
                    {id, m_shop.businessId, m_product});
            }
            db.exec("COMMIT");
        });
    }

    // Waits for the first card only, so a caller that needs an exact number has to wait for it as
    // well. With rows at 0 it does not wait at all, since no card would ever come. Gives null when
    // the page shown is not the list.
    RecurringInvoicesScreen* openList(int rows) {
        m_nav->push(QStringLiteral("/recurring-invoices"));
        auto* screen = qobject_cast<RecurringInvoicesScreen*>(m_nav->currentPage());
        if (screen)
            test::waitUntil([&] { return !screen->cards().isEmpty() || rows == 0; });
        return screen;
    }

    // The form opened from the empty list (`opened` ends when it closes),
    // once it shows with the shop's customer and product; null when it does
    // not come up.
    AddRecurringInvoiceScreen* formOverEmptyList(QCoro::Task<>& opened,
                                                 RecurringInvoicesScreen** listShown = nullptr) {
        // The list must have settled on its empty view first; a shop with templates would time out
        // here and give null.
        RecurringInvoicesScreen* list = openList(0);
        if (!list ||
            !test::waitUntil([&] { return list->view() == RecurringInvoicesScreen::View::Empty; }))
            return nullptr;
        if (listShown)
            *listShown = list;
        // The task runs until it waits for the form to close, by which time the form is the
        // current page. Keeping it in the caller's variable lets the test finish it later with
        // test::run().
        opened = list->openForm();
        auto* form = qobject_cast<AddRecurringInvoiceScreen*>(m_nav->currentPage());
        // Both boxes must hold exactly one entry, as the shop has one customer and one product.
        // Product box 0 is tested for null first because the line may not have been built yet.
        const bool loaded = form && test::waitUntil([&] {
                                return form->view() == AddRecurringInvoiceScreen::View::Form &&
                                       form->customerBox()->count() == 1 && form->productBox(0) &&
                                       form->productBox(0)->count() == 1;
                            });
        return loaded ? form : nullptr;
    }

    static void scrollToEnd(RecurringInvoicesScreen* screen) {
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        // New cards lengthen the scroll range only once they are laid out, so wait for room to
        // scroll. At the true end there is none: the wait runs out after two seconds and the next
        // line changes nothing.
        test::waitUntil([&] { return bar->maximum() > bar->value(); }, 2000);
        bar->setValue(bar->maximum());
    }

    // Keeps just the list requests, in the order they came, and only the part after the question
    // mark, so the expected texts need neither method nor path.
    QStringList listRequests() const {
        QStringList out;
        for (const QString& r : m_proxy->requests())
            if (r.contains(QLatin1String("recurring.php?action=list")))
                out << r.section(QLatin1Char('?'), 1);
        return out;
    }

    QDialog* confirmDialog() {
        QDialog* found = nullptr;
        // The dialog appears while a task is still running, so it is waited for. Closed dialogs
        // can remain children of the stack for a while, hence the test for visibility.
        test::waitUntil([&] {
            for (QDialog* d : m_stack->findChildren<QDialog*>(QStringLiteral("confirmDialog")))
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        });
        return found;
    }

    // Asks the server itself and not the screen. A reply without a whole number as its total gives
    // -1, so a failed call cannot pass for a shop without invoices.
    int invoiceCount() {
        return int(
            m_server
                ->get(QStringLiteral("/sales.php?action=invoices&page=1&limit=50"), m_shop.token)
                .json.value(QStringLiteral("total"))
                .toInteger(-1));
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        // The one scheduled run these tests need is started by hand with runSchedule(); a run at
        // any other moment could change the cards and counts being checked.
        m_server = std::make_unique<test::TestServer>(
            [](srv::ServerConfig& c) { c.scheduleIntervalSeconds = 0; });
        // Needs the port of the running server, so the server is made first.
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
        // Expected amounts are built with CurrencyUtils::format(), so tests and screens share this
        // one setting.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Pages go before the stores, as in signIn(). The proxy, the server and the environment follow
    // when the object is destroyed, in reverse order of their declaration.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    void pagesToTheTotalAndSearchesOnce() {
        signIn();
        // With 50 rows a page, 120 templates make pages of 50, 50 and 20, so the list grows from
        // 50 to 100 and then to 120.
        seedTemplates(120);
        RecurringInvoicesScreen* screen = openList(50);
        QVERIFY(screen);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 50; }));
        QCOMPARE(screen->total(), 120);
        for (int expected : {100, 120}) {
            scrollToEnd(screen);
            // Waiting for the load to finish, and not just for the cards, makes the next scroll
            // start from an idle list.
            QVERIFY(test::waitUntil(
                [&] { return screen->cards().size() == expected && !screen->isLoadingMore(); }));
        }
        // Everything is loaded now, so one more scroll must ask for nothing. The short wait gives
        // a stray request time to arrive, and the exact comparison below would show it as a fourth
        // entry.
        scrollToEnd(screen);
        QTest::qWait(100);
        QCOMPARE(
            listRequests(),
            (QStringList{"action=list&page=1&limit=50&query=", "action=list&page=2&limit=50&query=",
                         "action=list&page=3&limit=50&query="}));
        // Newest first, as the server orders them.
        QCOMPARE(screen->cards().first()->titleLabel()->text(), QStringLiteral("T-120"));

        m_proxy->clear();
        // Three key presses, yet a single request is expected, for the finished text.
        QTest::keyClicks(screen->searchField(), "a b");
        QVERIFY(test::waitUntil(
            [&] { return screen->view() == RecurringInvoicesScreen::View::Empty; }));
        // Waits past the search delay, so a late second request would have been recorded before
        // the comparison.
        QTest::qWait(ListCore::kSearchDelayMs + 100);
        QCOMPARE(listRequests(), QStringList{"action=list&page=1&limit=50&query=a+b"});
        auto* empty = screen->findChild<EmptyState*>();
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("No matching recurring invoices"));
        // A search without a match must not offer the list's action; the button may be missing or
        // merely hidden.
        QVERIFY(!empty->actionButton() || empty->actionButton()->isHidden());

        // The close icon reloads page 1 without a query at once.
        QVERIFY(!screen->clearSearchButton()->isHidden());
        m_proxy->clear();
        screen->clearSearchButton()->click();
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 50; }));
        QCOMPARE(listRequests(), QStringList{"action=list&page=1&limit=50&query="});
    }

    // A further page that fails is asked again by the next scroll: none is skipped.
    void failedFurtherPageIsAskedAgain() {
        signIn();
        // Leaves a second page of ten, the one that is going to fail.
        seedTemplates(60);
        RecurringInvoicesScreen* screen = openList(50);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 50; }));
        m_proxy->stop();
        scrollToEnd(screen);
        QVERIFY(test::waitUntil(
            [&] {
                return MessageBar::currentText(screen).startsWith(
                    QStringLiteral("Failed to load more recurring invoices: "));
            },
            15000));
        // The page number moves on only after a page has arrived. Had it become 2 here, the next
        // scroll would ask for page 3 and ten templates would be missing.
        QCOMPARE(screen->page(), 1);
        QCOMPARE(screen->cards().size(), 50);
        m_proxy->start();
        // The bar already stands at its end, and setting the same value again sends no signal.
        // Going back to the top makes the next scroll a real change.
        screen->scrollArea()->verticalScrollBar()->setValue(0);
        scrollToEnd(screen);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 60; }, 15000));
        // The failed attempt never reached the stopped proxy, so the only record of page 2 is the
        // repeated request.
        QCOMPARE(listRequests().count("action=list&page=2&limit=50&query="), 1);
    }

    // One template goes through all the actions in turn, and each step builds on the state the
    // step before has left.
    void cardActionsReachTheServer() {
        signIn();
        seedTemplates(1);
        RecurringInvoicesScreen* screen = openList(1);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 1; }));
        // Use this pointer only up to the first action. A reload can replace the cards, which is
        // why the later checks fetch the first card again.
        RecurringCard* card = screen->cards().first();
        QCOMPARE(card->chip()->text(), QStringLiteral("Monthly"));
        QCOMPARE(card->itemsLabel()->text(), QStringLiteral("1 item"));
        QCOMPARE(card->amountLabel()->text(), CurrencyUtils::format(280));
        QCOMPARE(card->nextLabel()->text(), QStringLiteral("Next: 2099-01-01"));
        // A template that has not yet raised an invoice has no label for its last run at all, so
        // the pointer is null.
        QVERIFY(!card->lastLabel());
        QVERIFY(card->activeSwitch()->isChecked());

        // The switch: the reload shows the server's state.
        card->activeSwitch()->click();
        // The size is tested first because the list can be empty during the reload, when first()
        // would have nothing to return.
        QVERIFY(test::waitUntil([&] {
            return screen->cards().size() == 1 &&
                   !screen->cards().first()->activeSwitch()->isChecked();
        }));

        // Generate now, answered by the new invoice's number.
        auto generate = screen->generateNow(0);
        // The task now waits for an answer in the dialog. It has to be clicked before test::run(),
        // which otherwise would wait for a task that cannot end.
        QDialog* confirm = confirmDialog();
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel*>("confirmText")->text(),
                 QStringLiteral("Generate a sales invoice from \"T-1\" immediately?"));
        confirm->findChild<QPushButton*>("confirmButton")->click();
        test::run(std::move(generate));
        // The template was switched off above, and generating by hand still raises an invoice. The
        // number is the first one because the shop is new.
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Invoice INV-0001 generated!"));
        QCOMPARE(invoiceCount(), 1);
        QVERIFY(test::waitUntil(
            [&] { return screen->cards().size() == 1 && screen->cards().first()->lastLabel(); }));

        // A refusal shows the server's reason, never "generated!".
        withDb([&](SqliteDb& db) { db.execute("DELETE FROM products WHERE id = ?", {m_product}); });
        // The template's only product is gone by now, so the server has to refuse the same request
        // it has just accepted. The invoice count further down proves that nothing was half done.
        auto refused = screen->generateNow(0);
        confirm = confirmDialog();
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>("confirmButton")->click();
        test::run(std::move(refused));
        QVERIFY(MessageBar::currentText(screen).startsWith(QStringLiteral("Error: ")));
        QCOMPARE(invoiceCount(), 1);

        // Delete: the template goes, its invoice stays.
        auto removal = screen->remove(0);
        confirm = confirmDialog();
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel*>("confirmText")->text(),
                 QStringLiteral("Delete \"T-1\"? This won't affect already-generated invoices."));
        confirm->findChild<QPushButton*>("confirmButton")->click();
        test::run(std::move(removal));
        QVERIFY(test::waitUntil(
            [&] { return screen->view() == RecurringInvoicesScreen::View::Empty; }));
        // The title differs from the one for a search without a match, since here the shop really
        // has no templates.
        QCOMPARE(screen->findChild<EmptyState*>()->titleLabel()->text(),
                 QStringLiteral("No recurring invoices yet"));
        QCOMPARE(invoiceCount(), 1);
    }

    // A scheduled run the server refuses (its customer was deleted) shows on
    // the card with its date and reason, until a later run raises an invoice.
    void refusedRunShowsWhyOnTheCard() {
        signIn();
        // The day is taken from the server's own clock and turned into a local date, so the
        // template is due today by the reckoning of the run that follows.
        const QString today = QDateTime::fromSecsSinceEpoch(m_server->server().config().now())
                                  .toLocalTime()
                                  .date()
                                  .toString(Qt::ISODate);
        seedTemplates(1, today);
        withDb([&](SqliteDb& db) { db.execute("DELETE FROM parties WHERE id = ?", {m_customer}); });
        // The template is due but its customer is gone, so the run raises nothing and stores the
        // reason.
        QCOMPARE(m_server->server().runSchedule(), 0);

        RecurringInvoicesScreen* screen = openList(1);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 1; }));
        QLabel* failure = screen->cards().first()->failureLabel();
        QVERIFY(failure);
        QCOMPARE(failure->text(),
                 QStringLiteral("Last run failed on %1: Customer not found (id=%2)")
                     .arg(today)
                     .arg(m_customer));
        // The reason comes from the server and must be shown letter for letter, without a label
        // taking parts of it for markup.
        QCOMPARE(failure->textFormat(), Qt::PlainText);

        // The customer back (a new one), the next run succeeds and the card clears.
        withDb([&](SqliteDb& db) {
            db.execute(
                "INSERT INTO parties (business_id, type, name) VALUES (?, 'customer', 'New')",
                {m_shop.businessId});
            // The template still names the deleted customer, so it is pointed to the new one. The
            // row id is read on the same connection, straight after the insert.
            db.execute("UPDATE recurring_templates SET customer_id = ? WHERE business_id = ?",
                       {db.lastInsertRowId(), m_shop.businessId});
        });
        auto generate = screen->generateNow(0);
        QDialog* confirm = confirmDialog();
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>("confirmButton")->click();
        test::run(std::move(generate));
        // Both changes come with the reload: the label for the last run appears and the one for
        // the failure is gone.
        QVERIFY(test::waitUntil([&] {
            return screen->cards().size() == 1 && screen->cards().first()->lastLabel() &&
                   !screen->cards().first()->failureLabel();
        }));
    }

    // Runs a long catch-up skipped show on the card, in the warning tone,
    // with the span of their dates; a card without any shows no such line.
    void skippedRunsShowOnTheCard() {
        signIn();
        seedTemplates(2);
        withDb([&](SqliteDb& db) {
            // Only T-1 gets skipped runs, so T-2 shows how a card looks without them.
            db.execute(
                "UPDATE recurring_templates SET skipped_runs = 12, "
                "skipped_from = '2026-01-01', skipped_to = '2026-03-30' "
                "WHERE business_id = ? AND title = 'T-1'",
                {m_shop.businessId});
        });
        RecurringInvoicesScreen* screen = openList(2);
        QVERIFY(test::waitUntil([&] { return screen->cards().size() == 2; }));
        RecurringCard* skipped = nullptr;
        RecurringCard* plain = nullptr;
        // The conditional picks which of the two pointers is assigned, so the test does not depend
        // on the order of the cards.
        for (RecurringCard* card : screen->cards())
            (card->titleLabel()->text() == QLatin1String("T-1") ? skipped : plain) = card;
        QVERIFY(skipped && plain);
        QVERIFY(skipped->skippedLabel());
        QCOMPARE(skipped->skippedLabel()->text(),
                 QStringLiteral("12 runs skipped (01/01/2026 – 30/03/2026)"));
        QCOMPARE(AppTheme::textColour(skipped->skippedLabel()),
                 AppTheme::tone(AppTheme::Tone::Warning));
        QVERIFY(!plain->skippedLabel());
    }

    // The GST type follows the customer's state until it is set by hand;
    // "Use auto" goes back to the customer's.
    void gstTypeFollowsTheCustomerUntilSetByHand() {
        signIn();
        Preferences::instance().setString(
            QStringLiteral("business_data"),
            json({{"id", m_shop.businessId}, {"name", "Rec Traders"}, {"state", "Maharashtra"}}));
        // The state was added to the saved business after signing in, so the sign-in state is
        // checked again to bring it into the application.
        test::run(m_stores->find<AuthService>()->checkAuthState());
        // Has to happen before the form opens, as the customers are loaded for it from the server.
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE parties SET state = 'Karnataka' WHERE id = ?", {m_customer});
        });
        QCoro::Task<> opened;
        AddRecurringInvoiceScreen* form = formOverEmptyList(opened);
        QVERIFY(form);
        // Without a customer there is no state to compare, so the form starts with CGST + SGST and
        // marks no party as chosen.
        QVERIFY(!form->gstTile()->values().isInterState);
        QVERIFY(!form->gstTile()->values().partySelected);

        // Setting the index from code does not send activated(), which Qt sends only for a choice
        // made by the user. The test therefore sends it itself.
        form->customerBox()->setCurrentIndex(0);
        emit form->customerBox()->activated(0);
        GstTypeTile::Values gst = form->gstTile()->values();
        QVERIFY(gst.isInterState);
        QVERIFY(gst.partySelected && !gst.manual);
        QCOMPARE(gst.route.value_or(QString()), QStringLiteral("Maharashtra → Karnataka"));

        // Switching by hand turns IGST off although the two states differ, and marks the choice as
        // manual.
        form->gstTile()->toggle()->click();
        gst = form->gstTile()->values();
        QVERIFY(!gst.isInterState && gst.manual);
        QCOMPARE(form->draft().createBody().value("is_inter_state").toString(), "0");
        // Choosing the customer again would bring IGST back if the form still followed the state.
        // The manual choice has to hold.
        emit form->customerBox()->activated(0);
        QVERIFY(!form->gstTile()->values().isInterState);

        form->gstTile()->useAutoButton()->click();
        gst = form->gstTile()->values();
        QVERIFY(gst.isInterState && !gst.manual);
        QCOMPARE(form->draft().createBody().value("is_inter_state").toString(), "1");
        // Closing the page ends the task that openForm() started; running it to its end leaves
        // nothing pending when the next form opens.
        m_nav->pop();
        test::run(std::move(opened));

        // A customer of the business's own state, written "MH", is not
        // given IGST by hand: the form says why, in the server's words, and
        // stays at CGST + SGST.
        withDb([&](SqliteDb& db) {
            db.execute("UPDATE parties SET state = 'MH' WHERE id = ?", {m_customer});
        });
        // The provider still holds the customer with the old state, as the change was made
        // directly in the database.
        test::run(m_stores->find<CustomersProvider>()->loadAll());
        QCoro::Task<> reopened;
        form = formOverEmptyList(reopened);
        QVERIFY(form);
        form->customerBox()->setCurrentIndex(0);
        emit form->customerBox()->activated(0);
        QCOMPARE(form->gstTile()->values().route.value_or(QString()),
                 QStringLiteral("Maharashtra → Maharashtra"));
        // The click is refused, so the switch has to be back at its former position and the body
        // must still say "0".
        form->gstTile()->toggle()->click();
        QVERIFY(!form->gstTile()->values().isInterState);
        QVERIFY2(MessageBar::currentText(form).contains(QStringLiteral("as the business is")),
                 qPrintable(MessageBar::currentText(form)));
        QCOMPARE(form->draft().createBody().value("is_inter_state").toString(), "0");
        m_nav->pop();
        test::run(std::move(reopened));
    }

    void formStartsWithDefaultsAndCreates() {
        signIn();
        QCoro::Task<> opened;
        // Kept so that the test can check that closing the form leads back to this very page.
        RecurringInvoicesScreen* list = nullptr;
        AddRecurringInvoiceScreen* form = formOverEmptyList(opened, &list);
        QVERIFY(form);

        QCOMPARE(form->frequencyBox()->currentText(), QStringLiteral("Monthly"));
        QCOMPARE(form->paymentModeBox()->currentText(), QStringLiteral("Credit"));
        QCOMPARE(form->paymentModeBox()->count(), 5);
        QCOMPARE(form->endDateText()->text(), QStringLiteral("Not set"));
        QVERIFY(form->endDateClear()->isHidden());
        // 2592000 seconds are 30 days of 86400, so the first run is proposed 30 days from now
        // rather than on the same day of next month.
        QCOMPARE(form->nextDateText()->text(),
                 RecurringDisplay::dateTileText(Clock::now().addSecs(2592000).date()));
        QVERIFY(!form->gstTile()->values().isInterState);
        QCOMPARE(form->totalLabel()->text(), CurrencyUtils::format(0));
        QCOMPARE(form->qtyField(0)->text(), QStringLiteral("1"));
        QCOMPARE(form->gstBox(0)->currentText(), QStringLiteral("18%"));

        // Nothing is sent until the validators pass; Ctrl+S runs them as
        // Create does.
        m_proxy->clear();
        SaveShortcuts::forgetLastTrigger();
        QVERIFY(SaveShortcuts::trigger(false));
        // The message appears some time after the shortcut, so it is waited for. The button below
        // then has to lead to the same messages.
        QVERIFY(test::waitUntil([&] { return form->titleError()->isVisibleTo(form); }));
        form->createButton()->click();
        QVERIFY(form->titleError()->isVisibleTo(form));
        QCOMPARE(form->titleError()->text(), QStringLiteral("Title is required"));
        QCOMPARE(form->customerError()->text(), QStringLiteral("Please select a customer"));
        QVERIFY(form->productError(0)->isVisibleTo(form));

        // A product fills its sale price and GST rate.
        emit form->productBox(0)->activated(0);
        QVERIFY(test::waitUntil(
            [&] { return form->priceField(0) && form->priceField(0)->text() == "250.0"; }));
        QCOMPARE(form->gstBox(0)->currentText(), QStringLiteral("12%"));
        // Quantity 1 at 250 plus 12% GST: 250 + 30 = 280.
        QCOMPARE(form->totalLabel()->text(), CurrencyUtils::format(280));
        // Typed, as a person does; the figures follow on the next redraw.
        QLineEdit* qty = form->qtyField(0);
        // Selects the old "1" so that the typed digit replaces it; otherwise the field would read
        // "12" or "21".
        qty->selectAll();
        QTest::keyClicks(qty, QStringLiteral("2"));
        QVERIFY(test::waitUntil(
            [&] { return form->totalLabel()->text() == CurrencyUtils::format(560); }));

        form->titleField()->setText(QStringLiteral("  Cloud plan "));
        form->customerBox()->setCurrentIndex(0);
        emit form->customerBox()->activated(0);
        form->setEndDate(QDate(2099, 12, 31));
        QCOMPARE(form->endDateText()->text(), QStringLiteral("31/12/2099"));
        form->createButton()->click();
        // The form closes only after a successful create, so this also waits for the server's
        // answer. What was saved is then read from the reloaded list.
        test::run(std::move(opened));
        QCOMPARE(m_nav->currentPage(), list);
        QVERIFY(test::waitUntil([&] { return list->cards().size() == 1; }));
        RecurringCard* card = list->cards().first();
        QCOMPARE(card->titleLabel()->text(), QStringLiteral("Cloud plan"));
        QCOMPARE(card->customerLabel()->text(), QStringLiteral("Asha Traders"));
        QCOMPARE(card->amountLabel()->text(), CurrencyUtils::format(560));
        // The card shows the date as the server sends it, in ISO form, while the form above showed
        // the same day as day/month/year.
        QCOMPARE(
            card->nextLabel()->text(),
            QStringLiteral("Next: ") + Clock::now().addSecs(2592000).date().toString(Qt::ISODate));
        QCOMPARE(list->model().at(0).itemCount, 1);
        QVERIFY(test::waitUntil(
            [&] { return MessageBar::currentText(list) == "Recurring invoice created"; }));
    }

    // A reply of success false without a message: "Failed", the form stays.
    void refusalWithoutMessageShowsFailed() {
        // A stand-alone server that gives the same answer to each request: status 200, but success
        // false and no message.
        test::FakeHttpServer fake;
        fake.reply(200, QJsonObject{{"success", false}});
        m_env->connectClient(fake.baseUrl());
        Customer customer;
        customer.id = 5;
        customer.name = QStringLiteral("Asha Traders");
        Product product;
        product.id = 9;
        product.name = QStringLiteral("Router");
        product.salePrice = 100;
        // Declared before the form and so destroyed after it, which the form's plain pointers
        // need.
        const FakeStores stores = fakeStores({customer}, {product});
        AddRecurringInvoiceScreen form(stores.customers.get(), stores.products.get());
        form.resize(1366, 768);
        form.show();
        QVERIFY(test::waitUntil([&] {
            return form.view() == AddRecurringInvoiceScreen::View::Form &&
                   form.customerBox()->count() == 1 && form.productBox(0) &&
                   form.productBox(0)->count() == 1;
        }));
        form.titleField()->setText(QStringLiteral("Plan"));
        form.customerBox()->setCurrentIndex(0);
        // As with a real choice, activated() is what tells the form; the price to wait for is the
        // product's 100, written with one decimal.
        emit form.customerBox()->activated(0);
        emit form.productBox(0)->activated(0);
        QVERIFY(test::waitUntil([&] { return form.priceField(0)->text() == "100.0"; }));
        // Calls save() directly, so the test can wait for its end instead of watching for effects
        // of a click.
        test::run(form.save());
        QCOMPARE(MessageBar::currentText(&form), QStringLiteral("Failed"));
        // After a refusal the user must be able to try again: the button works and the typed title
        // is still there.
        QVERIFY(form.createButton()->isEnabled());
        QCOMPARE(form.titleField()->text(), QStringLiteral("Plan"));
        // Other requests can reach this server too, so only those for recurring templates are
        // counted.
        std::vector<test::RecordedRequest> sent;
        for (const test::RecordedRequest& r : fake.requests())
            if (r.targetText().contains(QLatin1String("recurring.php")))
                sent.push_back(r);
        // Exactly one: a refusal must not make the form send the create a second time.
        QCOMPARE(sent.size(), size_t(1));
        QVERIFY(sent.front().targetText().endsWith(QLatin1String("/recurring.php?action=create")));
        const QJsonObject body = sent.front().json();
        QCOMPARE(body.value("customer_id").toString(), QStringLiteral("5"));
        QCOMPARE(body.value("items").toArray().first().toObject().value("price").toString(),
                 QStringLiteral("100.0"));
        // The later tests reach the real server through the proxy, so the client is pointed back
        // to it.
        m_env->connectClient(m_proxy->baseUrl());
    }

    // A line offers exactly the five rates: a product's other rate is kept
    // for the figures and the request with no choice shown. Narrow, each
    // line is a card that sums up a priced line under it.
    void linesOfferFiveRatesAndCardsSumUp() {
        // A rate of 3% is not among the five choices, which is the case this test is about.
        Product cable;
        cable.id = 3;
        cable.name = QStringLiteral("Cable");
        cable.salePrice = 100;
        cable.gstRate = 3;
        const FakeStores stores = fakeStores({}, {cable});
        AddRecurringInvoiceScreen form(stores.customers.get(), stores.products.get());
        form.resize(1366, 768);
        form.show();
        QVERIFY(test::waitUntil([&] {
            return form.view() == AddRecurringInvoiceScreen::View::Form && form.productBox(0) &&
                   form.productBox(0)->count() == 1;
        }));
        QVERIFY(form.items()->isTable());
        emit form.productBox(0)->activated(0);
        QVERIFY(test::waitUntil([&] { return form.priceField(0)->text() == "100.0"; }));
        QComboBox* gst = form.gstBox(0);
        QStringList rates;
        for (int i = 0; i < gst->count(); ++i) rates << gst->itemText(i);
        QCOMPARE(rates, (QStringList{"0%", "5%", "12%", "18%", "28%"}));
        // An index of -1 means no choice is shown. Picking the nearest rate instead would silently
        // change the product's tax.
        QCOMPARE(gst->currentIndex(), -1);
        // The figures still use the hidden rate: 100 plus 3% is 103. With the default of 18% it
        // would be 118.
        QCOMPARE(form.totalLabel()->text(), CurrencyUtils::format(103));
        QCOMPARE(form.draft().createBody()["items"][0]["gst_rate"].toString(),
                 QStringLiteral("3.0"));

        // The second line stays without a product, so that a card without a price can be compared
        // with a priced one.
        form.items()->addButton()->click();
        // Narrow enough to turn the table into cards, one for each line.
        form.resize(700, 768);
        QVERIFY(test::waitUntil(
            [&] { return !form.items()->isTable() && form.items()->cards().size() == 2; }));
        const QList<QWidget*> cards = form.items()->cards();
        auto* priced = cards[0]->findChild<QLabel*>(QStringLiteral("lineSummary"));
        QVERIFY(priced && priced->isVisibleTo(&form));
        // The summary ends in the amount with GST, so 1.0 x 100 reads as 103 and not as 100.
        QCOMPARE(priced->text(), QStringLiteral("1.0 × ") + CurrencyUtils::format(100) +
                                     QStringLiteral(" = ") + CurrencyUtils::format(103));
        // The label exists in the second card as well but is hidden, because that line has no
        // price to sum up.
        QVERIFY(cards[1]->findChild<QLabel*>(QStringLiteral("lineSummary"))->isHidden());
        for (QWidget* card : cards)
            QVERIFY(card->findChild<QToolButton*>(QStringLiteral("removeLine")));
    }
};

// These tests create widgets and so need a full QApplication, which this macro sets up.
QTEST_MAIN(RecurringScreensTest)

}  // namespace test_recurring_screens

#include "test_recurring_screens.moc"
