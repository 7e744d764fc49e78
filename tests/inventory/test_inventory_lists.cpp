// The product list, categories, stock, stock summary and bulk update screens
// offscreen against a running veltrona-server: what a person clicks and
// types, what they then see, and what the server holds afterwards.

#include "core/models/bulk_edit_model.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/transport/connectivity_service.h"
#include "features/inventory/bulk_update_products_screen.h"
#include "features/inventory/categories_screen.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/products_screen.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_summary_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QTableView>
#include <QtTest>

namespace test_inventory_lists {

namespace {

// Shared by every account the tests create; signIn registers and logs in with the same text.
const QString kPassword = QStringLiteral("secret pass 1");
constexpr int kWaitMs = 30000;  // a loaded machine answers slowly, never wrongly

// Dialogs are windows of their own, so they are looked up among the application's top-level
// widgets and not under the screen. Hidden ones are passed over, because an earlier dialog of the
// same name may still exist. The result is null after kWaitMs, or when the dialog is not a T, so
// callers check it before use.
template <typename T = QDialog>
T* openDialog(const QString& objectName) {
    T* found = nullptr;
    test::waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->objectName() == objectName && w->isVisible())
                    found = qobject_cast<T*>(w);
            return found != nullptr;
        },
        kWaitMs);
    return found;
}

// A click on a disabled button does nothing, so that is checked first and the button's name is
// reported. QVERIFY2 returns from this helper alone: the test is marked failed, but the caller
// carries on with its next line.
void clickIn(QWidget* root, const char* name) {
    auto* button = root->findChild<QAbstractButton*>(QLatin1String(name));
    QVERIFY2(button && button->isEnabled(), name);
    button->click();
}

// Keeps the order of the rows, so comparing with a list of names checks the sorting as well as the
// filtering.
QStringList namesOf(const QList<Product>& rows) {
    QStringList out;
    for (const Product& p : rows) out << p.name;
    return out;
}

}  // namespace

// One server, one set of stores and one navigator serve the whole run. Each test signs in a new
// user with a business of its own, and the SQL helpers filter by that business, so rows left by
// earlier tests do not disturb the counts. Screens are driven through their own methods and
// widgets, and results are read back from the server's database file.
class InventoryListsTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed in reverse order, so the navigator goes before the stack it works on,
    // then the stores, the server and last the environment. Keep new members in line with that.
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // The pointer AppStores::add handed back; it is not deleted here.
    AuthService* m_auth = nullptr;
    // For requests the test sends to the server itself, such as those in sell(). The app's client
    // signs in separately through m_auth.
    QString m_token;
    // Set by signIn, which must run before any seed or query that uses it.
    qint64 m_businessId = 0;

    // Signs a new user in, owner of a new business or a staff member of one.
    void signIn(const QString& tag, const QString& role = QStringLiteral("owner")) {
        const QString email = tag + QStringLiteral("@lists.example.in");
        const QString business = tag + QStringLiteral(" Traders");
        // Creates the account on the server and gets a token for the test's own requests; the app
        // knows nothing of it yet.
        m_token = m_server->registerAndLogin(tag, email, kPassword, business, role);
        // The tag makes the name particular to one test, and the newest id wins should the name
        // occur twice.
        m_businessId = column(QStringLiteral("SELECT id FROM businesses WHERE name = ? ORDER BY "
                                             "id DESC LIMIT 1"),
                              {business})
                           .toLongLong();
        // Now the app signs in. login gives the reason for a refusal, or nothing on success;
        // AuthService then announces the change, to which ProductsProvider is connected.
        const std::optional<QString> refused = test::run(m_auth->login(email, kPassword));
        QVERIFY2(!refused, qPrintable(refused.value_or(QString())));
    }

    // A sale of one unit of the product, through the server.
    void sell(qint64 productId) {
        // An invoice needs a customer, and a new business has none.
        const test::HttpResult customer =
            m_server->post(QStringLiteral("/parties.php?action=add"),
                           {{"type", "customer"}, {"name", "Buyer"}}, m_token);
        const qint64 customerId =
            customer.json.value("customer").toObject().value("id").toInteger();
        // Goes through the server and not by SQL, so the server itself writes the history its
        // delete check looks at.
        const test::HttpResult sale = m_server->post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{"customer_id", QString::number(customerId)},
             {"date", "2026-04-01"},
             {"payment_mode", "Cash"},
             {"items", QJsonArray{QJsonObject{{"product_id", QString::number(productId)},
                                              {"quantity", "1"},
                                              {"price", "10"},
                                              {"gst_rate", "0"}}}}},
            m_token);
        QCOMPARE(sale.status, 200);
    }

    // Products straight into the signed-in business (staff may not add any).
    void seed(const QString& name, double stock, double alert, qint64 categoryId = 0,
              double purchase = 10) {
        // Opens the server's database file directly and for this call alone. That gets round the
        // role check, so a staff test can have products too.
        SqliteDb db;
        db.open(m_server->dbPath());
        // Quantities are stored in millionths and prices in paise: a stock of 2.5 becomes 2500000
        // and a purchase price of 10 becomes 1000. The sale price is fixed at 2000 paise, that is
        // 20.00. A categoryId of 0 is written as NULL. The opening move below takes
        // lastInsertRowId before its own insert runs, so it still means this product. Its cost is
        // the whole value: 3 pieces at 100 give 30000 paise.
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, category_id, "
                                  "stock_micro, low_stock_alert_micro, purchase_price_paise, "
                                  "sale_price_paise) VALUES (?, ?, ?, ?, ?, ?, 2000)"),
                   {m_businessId, name, categoryId ? QVariant(categoryId) : QVariant(),
                    qint64(stock * 1e6), qint64(alert * 1e6), qint64(purchase * 100)});
        // Opening stock comes in at its purchase price.
        if (stock != 0)
            db.execute(QStringLiteral("INSERT INTO stock_moves (business_id, product_id, date, "
                                      "kind, quantity_micro, cost_paise) VALUES (?, ?, "
                                      "'2026-04-01', 'opening', ?, ?)"),
                       {m_businessId, db.lastInsertRowId(), qint64(stock * 1e6),
                        qRound64(stock * purchase * 100)});
    }

    // Returns the new id, to be passed to seed() as categoryId.
    qint64 seedCategory(const QString& name) {
        SqliteDb db;
        db.open(m_server->dbPath());
        db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
                   {m_businessId, name});
        return db.lastInsertRowId();
    }

    // First column of the first row, over a fresh connection, so it sees what the server has
    // committed and not what a screen believes.
    QVariant column(const QString& sql, const QVariantList& params) const {
        SqliteDb db;
        db.open(m_server->dbPath());
        return db.scalar(sql, params);
    }

    // Turns the stored millionths back to units: 12500000 reads as 12.5.
    double stockOf(const QString& name) const {
        return column(QStringLiteral("SELECT stock_micro FROM products WHERE business_id = ? AND "
                                     "name = ?"),
                      {m_businessId, name})
                   .toLongLong() /
               1e6;
    }

    // T must be the type the route table builds for this route, otherwise the cast gives null. The
    // page has just begun to load, so callers wait before they look at its rows.
    template <typename T>
    T* push(const char* route) {
        m_nav->push(QLatin1String(route));
        return qobject_cast<T*>(m_nav->currentPage());
    }

private slots:
    void initTestCase() {
        // The order matters: the server must be up before the client can be given its address, and
        // the stores must exist before a screen is built.
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
        ProductsProvider* products = m_stores->add(new ProductsProvider);
        // Tells the product store when the session changes, since the tests switch users within
        // one run.
        connect(m_auth, &AuthService::changed, products, &ProductsProvider::sessionChanged);
        m_stack = std::make_unique<QStackedWidget>();
        // Offscreen there is no window manager to give a size. The summary test needs a list
        // shorter than its 50 rows, so that it can scroll.
        m_stack->resize(1366, 768);
        // Wraps a maker without arguments as a route builder. The stated return type lets lambdas
        // that return different screen classes all yield QWidget*.
        auto screen = [](auto make) {
            return [make](const RouteSettings&) -> QWidget* {
                return make();
            };
        };
        // Plain widgets do for pages whose content is not tested; /home is the one init() leaves
        // at the bottom.
        RouteTable routes{
            {QStringLiteral("/home"), screen([] { return new QWidget; })},
            {QStringLiteral("/products/add"), screen([] { return new QWidget; })},
            {QStringLiteral("/products"), screen([] { return new ProductsScreen; })},
            {QStringLiteral("/categories"), screen([] { return new CategoriesScreen; })},
            {QStringLiteral("/stock"), screen([] { return new StockScreen; })},
            {QStringLiteral("/stock-summary"), screen([] { return new StockSummaryScreen; })},
            {QStringLiteral("/products/bulk-update"),
             screen([] { return new BulkUpdateProductsScreen; })},
        };
        m_nav = std::make_unique<Navigator>(m_stack.get(), routes);
        m_stack->show();
    }

    // Runs before each test. The old message is dismissed so that a text check cannot pass on a
    // leftover, and the former user's screens are popped before anyone else signs in. The depth is
    // 0 before the first test alone, when /home is put in place.
    void init() {
        MessageBar::dismiss(m_stack.get());
        while (m_nav->depth() > 1) m_nav->pop();
        if (m_nav->depth() == 0)
            m_nav->push(QStringLiteral("/home"));
    }

    void staffReadsProductsButChangesNothing() {
        signIn(QStringLiteral("prod-staff"), QStringLiteral("staff"));
        // The new business has no products yet, so this first visit shows the empty page.
        auto* empty = push<ProductsScreen>("/products");
        QVERIFY(test::waitUntil(
            {empty}, [&] { return empty->pane()->view() == InventoryListPane::View::Empty; },
            kWaitMs));
        QVERIFY(!empty->findChild<EmptyState*>()->actionButton());  // adding is a write
        m_nav->pop();

        // Added between the two visits, so the second screen finds it on its first load.
        seed(QStringLiteral("Pencil"), 5, 5);
        auto* screen = push<ProductsScreen>("/products");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->shownProducts().size() == 1; }, kWaitMs));
        QVERIFY(screen->addButton()->isHidden());
        test::run(screen->openRow(0));
        QCOMPARE(m_nav->currentPage(), static_cast<QWidget*>(screen));  // the tap did nothing
        // Both entries are refused with the same words, so the bar is cleared each time round;
        // otherwise the second check could pass on the first message.
        for (const char* entry : {"edit", "delete"}) {
            MessageBar::dismiss(screen);
            test::run(screen->runMenuEntry(0, QLatin1String(entry)));
            QCOMPARE(MessageBar::currentText(screen),
                     QStringLiteral("You do not have permission to manage inventory."));
            QCOMPARE(m_nav->currentPage(), static_cast<QWidget*>(screen));
        }
        // The row is still in the database, so the refusal was more than a message.
        QCOMPARE(column(QStringLiteral("SELECT COUNT(*) FROM products WHERE business_id = ?"),
                        {m_businessId})
                     .toInt(),
                 1);

        // The stock screen offers the list, not the adjustment.
        m_nav->pop();
        auto* stock = push<StockScreen>("/stock");
        QVERIFY(test::waitUntil(
            {stock}, [&] { return !stock->isLoading(); }, kWaitMs));
        // Runs straight to its end: for staff the refusal comes in place of the adjustment dialog,
        // which would wait for a click.
        test::run(stock->adjustRow(StockScreen::All, 0));
        QCOMPARE(MessageBar::currentText(stock),
                 QStringLiteral("You do not have permission to manage inventory."));
    }

    void ownerSearchesFiltersAndSeesTheServersRefusal() {
        signIn(QStringLiteral("prod-owner"));
        // The id ties two products to "Pens"; "A4 ream" stays without a category, so choosing one
        // must drop it.
        const qint64 pens = seedCategory(QStringLiteral("Pens"));
        seedCategory(QStringLiteral("Paper"));
        seed(QStringLiteral("Blue pen"), 10, 0, pens);
        seed(QStringLiteral("Red pen"), 10, 0, pens);
        seed(QStringLiteral("A4 ream"), 3, 0);
        auto* screen = push<ProductsScreen>("/products");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->shownProducts().size() == 3; }, kWaitMs));
        QVERIFY(!screen->addButton()->isHidden());
        // "All Categories" and the two seeded ones. "Paper" is listed although no product uses it.
        QCOMPARE(screen->categoryBox()->count(), 3);
        QCOMPARE(screen->categoryBox()->itemText(0), QStringLiteral("All Categories"));

        // Real key events, so the field's own signals start the search.
        QTest::keyClicks(screen->searchField(), QStringLiteral("red"));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return namesOf(screen->shownProducts()) == QStringList{"Red pen"}; },
            kWaitMs));
        // The search must be emptied first, or "red" would still hide "Blue pen" under the
        // category filter.
        screen->searchField()->clear();
        // Looked up by text, so the test does not depend on the order of the categories.
        screen->chooseCategory(screen->categoryBox()->findText(QStringLiteral("Pens")));
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                return namesOf(screen->shownProducts()) == QStringList{"Blue pen", "Red pen"};
            },
            kWaitMs));

        // A product that was sold cannot be deleted: the server says why.
        sell(screen->shownProducts().first().id);
        // The removal is kept in a variable because it stops at the confirmation. The test answers
        // the dialog first and then runs the rest to its end; waiting for it here would leave
        // nobody to click.
        auto removal = screen->runMenuEntry(0, QStringLiteral("delete"));
        QDialog* ask = openDialog(QStringLiteral("confirmDialog"));
        QVERIFY(ask);
        clickIn(ask, "confirmButton");
        test::run(std::move(removal));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Blue pen has sales or purchase history and cannot be deleted."));
        // The list is unchanged after the refusal.
        QCOMPARE(namesOf(screen->shownProducts()), (QStringList{"Blue pen", "Red pen"}));
    }

    void categoriesShowCountsAndDeleteOnlyWhenEmpty() {
        signIn(QStringLiteral("cat-owner"));
        const qint64 used = seedCategory(QStringLiteral("Tools"));
        seedCategory(QStringLiteral("Spare"));
        seed(QStringLiteral("Hammer"), 1, 0, used);
        auto* screen = push<CategoriesScreen>("/categories");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->categories().size() == 2; }, kWaitMs));
        // The list is sorted by name, not by creation: "Spare" is 0 and "Tools" is 1, with the
        // hammer as its one product.
        QCOMPARE(screen->categories().at(1).itemCount, 1);

        // A category in use gets a notice with the count and no confirmation, so nothing can be
        // deleted from there.
        auto inUse = screen->runMenuEntry(1, QStringLiteral("delete"));
        QDialog* notice = openDialog(QStringLiteral("categoryInUseDialog"));
        QVERIFY(notice);
        QCOMPARE(notice->findChild<QLabel*>(QStringLiteral("noticeText"))->text(),
                 QStringLiteral("\"Tools\" still has 1 active product. Move or delete those "
                                "products first."));
        clickIn(notice, "noticeButton");
        test::run(std::move(inUse));

        // "Spare" is empty, so this time the confirmation opens and the deletion goes through.
        auto removal = screen->runMenuEntry(0, QStringLiteral("delete"));
        QDialog* ask = openDialog(QStringLiteral("confirmDialog"));
        QVERIFY(ask);
        clickIn(ask, "confirmButton");
        test::run(std::move(removal));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->categories().size() == 1; }, kWaitMs));
        QCOMPARE(screen->categories().first().name, QStringLiteral("Tools"));

        // A blank name keeps the dialog open; a name is added trimmed.
        auto adding = screen->showAddDialog();
        // Asked for by its own type to reach field(), which a plain QDialog does not have.
        auto* dialog = openDialog<TextPromptDialog>(QStringLiteral("categoryDialog"));
        QVERIFY(dialog);
        dialog->field()->setText(QStringLiteral("   "));
        clickIn(dialog, "acceptButton");
        QVERIFY(dialog->isVisible());
        dialog->field()->setText(QStringLiteral("  Paint "));
        clickIn(dialog, "acceptButton");
        test::run(std::move(adding));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->categories().size() == 2; }, kWaitMs));
        // "Paint" sorts before "Tools", and the match is exact, so the surrounding blanks are
        // gone.
        QCOMPARE(screen->categories().first().name, QStringLiteral("Paint"));
    }

    void reduceSendsTheQuantityAndBothTabsReload() {
        signIn(QStringLiteral("stock-owner"));
        // The bolt starts just above its alert level, 10 against 8, so taking 3 away is enough to
        // bring it into the low list.
        seed(QStringLiteral("Bolt"), 10, 8);
        seed(QStringLiteral("Nut"), 50, 5);
        auto* screen = push<StockScreen>("/stock");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->isLoading(); }, kWaitMs));
        QCOMPARE(screen->tabBar()->tabText(0), QStringLiteral("All Stock (2)"));
        QCOMPARE(screen->tabBar()->tabText(1), QStringLiteral("Low Stock (0)"));
        QCOMPARE(namesOf(screen->rows(StockScreen::Low)), QStringList());

        // Remembered because isLoading() is false both before and after a reload; the higher count
        // shows that a reload took place.
        const int loads = screen->loadCount();
        auto adjusting = screen->adjustRow(StockScreen::All, 0);  // Bolt
        auto* dialog = openDialog<StockAdjustDialog>(QStringLiteral("stockAdjustDialog"));
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLabel*>(QStringLiteral("currentStock"))->text(),
                 QStringLiteral("Current Stock: 10.0 Pcs"));
        // The quantity is typed without a sign; this switch makes the 3 a removal.
        dialog->setReduce(true);
        dialog->quantityField()->setText(QStringLiteral("abc"));
        clickIn(dialog, "acceptButton");
        QVERIFY(dialog->isVisible());  // unreadable: kept open with a message
        QCOMPARE(dialog->messageLabel()->text(),
                 QString::fromLatin1(StockAdjustDialog::kBadQuantity));
        // The same dialog goes on after the refused text, so the user can correct the entry
        // without starting over.
        dialog->quantityField()->setText(QStringLiteral("3"));
        dialog->reasonField()->setText(QStringLiteral(" Damaged "));
        clickIn(dialog, "acceptButton");
        test::run(std::move(adjusting));
        QVERIFY(screen->loadCount() > loads);
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->isLoading(); }, kWaitMs));

        // 10 - 3 = 7, read from the server's database.
        QCOMPARE(stockOf(QStringLiteral("Bolt")), 7.0);
        // 7 is now below the alert of 8, so the bolt joins the low tab; the nut, 50 against 5,
        // stays out.
        QCOMPARE(namesOf(screen->rows(StockScreen::Low)), QStringList{"Bolt"});
        QCOMPARE(screen->tabBar()->tabText(1), QStringLiteral("Low Stock (1)"));
        // The newest move is the reduction, and its reason was stored without the blanks typed
        // around it.
        QCOMPARE(column(QStringLiteral("SELECT reason FROM stock_moves WHERE business_id = ? "
                                       "ORDER BY id DESC LIMIT 1"),
                        {m_businessId})
                     .toString(),
                 QStringLiteral("Damaged"));
        // The moves must add up to the stock held on the product: 10000000 from the opening move
        // that seed() wrote, less 3000000, gives 7000000.
        QCOMPARE(column(QStringLiteral("SELECT SUM(quantity_micro) FROM stock_moves m JOIN "
                                       "products p ON p.id = m.product_id WHERE p.name = 'Bolt' "
                                       "AND p.business_id = ?"),
                        {m_businessId})
                     .toLongLong(),
                 qint64(7'000'000));
    }

    void summaryTilesComeFromTheServerAndPagesFollowTheScroll() {
        signIn(QStringLiteral("summary-owner"));
        // Two digits in the name keep the items in number order when sorted as text: 02 comes
        // before 10.
        for (int i = 0; i < 60; ++i)
            seed(QStringLiteral("Item %1").arg(i, 2, 10, QLatin1Char('0')), 2, 0, 0, 5);
        seed(QStringLiteral("Zero stock"), 0, 4);
        seed(QStringLiteral("Zz low"), 3, 4, 0, 100);
        auto* screen = push<StockSummaryScreen>("/stock-summary");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->isLoading(); }, kWaitMs));
        // One page of 50 out of 62 products, while the tiles already count them all.
        QCOMPARE(screen->rows().size(), 50);
        QCOMPARE(screen->tileText(0), QStringLiteral("62"));
        // "Zero stock" and "Zz low" are both under their alert of 4, yet these two tiles read 1
        // each, so neither counts the two together.
        QCOMPARE(screen->tileText(2), QStringLiteral("1"));
        QCOMPARE(screen->tileText(3), QStringLiteral("1"));
        // The value covers all products: 50 loaded items at 2 × 5 would come to just 500.
        QCOMPARE(screen->summary().totalValue, Money(900));  // 60 × 2 × 5 + 3 × 100
        QVERIFY(screen->tileText(1).contains(QStringLiteral("900")));

        QListView* list = screen->pane()->listView();
        // Until the list is laid out its scroll range is 0, and a jump to the maximum would move
        // nothing.
        QVERIFY(test::waitUntil(
            {list}, [&] { return list->verticalScrollBar()->maximum() > 0; }, kWaitMs));
        // Reaching the end asks for the next page: 50 + 12 = 62 rows.
        list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum());
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->rows().size() == 62; }, kWaitMs));

        screen->chooseFilter(2);  // out of stock
        QVERIFY(test::waitUntil(
            {screen}, [&] { return namesOf(screen->rows()) == QStringList{"Zero stock"}; },
            kWaitMs));
        // load() is run directly so that the test can wait for that very search to finish. The
        // out-of-stock filter is still on.
        screen->searchField()->setText(QStringLiteral("nothing like it"));
        test::run(screen->load());
        QCOMPARE(screen->pane()->view(), InventoryListPane::View::Empty);
        QCOMPARE(screen->findChild<EmptyState*>()->titleLabel()->text(),
                 QStringLiteral("No products found"));
        QCOMPARE(screen->tileText(0), QStringLiteral("62"));  // the whole stock still
    }

    // Read from this computer's copy while the server is down, the product
    // list says so over its rows; once the queued writes have gone out it
    // loads again from the server and the note goes.
    void productListSaysItsOfflineCopyAndReloadsAfterAReplay() {
        signIn(QStringLiteral("prod-offline"));
        seed(QStringLiteral("Stapler"), 4, 0);
        // This load has to reach the server: the business is new, so the copy shown later can only
        // come from here.
        auto* screen = push<ProductsScreen>("/products");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->shownProducts().size() == 1; }, kWaitMs));
        QLabel* note = screen->pane()->offlineNote();
        // isVisibleTo asks whether the note would show inside its screen, whatever the state of
        // the windows around it.
        QVERIFY(!note->isVisibleTo(screen));

        m_server->stop();
        // With the server down the reload still ends normally: the row stays, now from the local
        // copy, and the note appears.
        test::run(screen->reload());
        QCOMPARE(namesOf(screen->shownProducts()), QStringList{"Stapler"});
        QVERIFY(note->isVisibleTo(screen));

        // The server must be back before the signal below, or the reload would read the copy
        // again. The second product is put in while the screen knows nothing of it.
        m_server->start();
        seed(QStringLiteral("Stapler pins"), 10, 0);
        // Raised by hand in place of a real replay. The test does not call reload() again, so a
        // second row can appear only if the screen listens to this signal.
        emit ConnectivityService::instance().replayed(1);
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->shownProducts().size() == 2; }, kWaitMs));
        QVERIFY(!note->isVisibleTo(screen));
    }

    void bulkSendsEveryChangedRowAndRefusesTheOfflineCopy() {
        signIn(QStringLiteral("bulk-owner"));
        // Seeded in alphabetical order, so rows 0 to 3 below are Apple to Date.
        for (const char* name : {"Apple", "Banana", "Cherry", "Date"})
            seed(QLatin1String(name), 10, 0);
        auto* screen = push<BulkUpdateProductsScreen>("/products/bulk-update");
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->isLoading(); }, kWaitMs));
        BulkEditModel* model = screen->model();
        QCOMPARE(model->rowCount(), 4);
        // Without changes there is nothing to save, so the button is hidden.
        QVERIFY(screen->appBarSaveButton()->isHidden());
        // Three rows, each with a different column changed; Date is left alone to show that an
        // untouched row keeps its values.
        model->setCell(0, BulkEditModel::SalePrice, QStringLiteral("30"));
        model->setCell(1, BulkEditModel::Stock, QStringLiteral("12.5"));
        model->setCell(2, BulkEditModel::GstRate, QStringLiteral("5"));
        // The search hides two of the changed rows, but the button must still count 3, and saving
        // must send the hidden ones too.
        screen->searchField()->setText(QStringLiteral("ban"));
        QCOMPARE(screen->shownRowCount(), 1);
        QCOMPARE(screen->appBarSaveButton()->text(), QStringLiteral("Save (3)"));
        QCOMPARE(screen->bottomSaveButton()->text(), QStringLiteral("Save 3 Changes"));
        test::run(screen->saveAll());
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("3 items updated successfully"));
        // The button goes away again, as saved rows no longer count as changed.
        QVERIFY(screen->appBarSaveButton()->isHidden());
        // 30 is stored as 3000 paise; the seeded price was 2000.
        QCOMPARE(column(QStringLiteral("SELECT sale_price_paise FROM products WHERE name = "
                                       "'Apple' AND business_id = ?"),
                        {m_businessId})
                     .toLongLong(),
                 3000);
        QCOMPARE(stockOf(QStringLiteral("Banana")), 12.5);
        // The rate is stored in millionths as well: 5 becomes 5000000.
        QCOMPARE(column(QStringLiteral("SELECT gst_rate_micro FROM products WHERE name = "
                                       "'Cherry' AND business_id = ?"),
                        {m_businessId})
                     .toLongLong(),
                 qint64(5'000'000));
        QCOMPARE(stockOf(QStringLiteral("Date")), 10.0);

        // A cleared cell is refused on its row, never sent as 0.
        screen->searchField()->clear();
        // An emptied cell is not a number; taking it as 0 would wipe out the stock of 10.
        model->setCell(3, BulkEditModel::Stock, QString());
        test::run(screen->saveAll());
        QVERIFY(!model->rows().at(3).error.isEmpty());
        QCOMPARE(stockOf(QStringLiteral("Date")), 10.0);

        // Loaded from the offline copy: saving is refused.
        m_server->stop();
        // With the server down, the rows now come from the local copy, which may be out of date;
        // that is why saving is refused below.
        test::run(screen->load());
        QVERIFY(screen->isOfflineCopy());
        QVERIFY(screen->offlineNote()->isVisibleTo(screen));
        model->setCell(0, BulkEditModel::SalePrice, QStringLiteral("1"));
        test::run(screen->saveAll());
        QVERIFY(MessageBar::currentText(screen).contains(QStringLiteral("offline copy")));
        // The refused edit stays in the row as a pending change, so what the user typed is not
        // lost.
        QVERIFY(model->rows().at(0).changed());
        m_server->start();
        // Still the 3000 of the first save and not the 100 that a price of 1 would give, so the
        // refused edit did not reach the server.
        QCOMPARE(column(QStringLiteral("SELECT sale_price_paise FROM products WHERE name = "
                                       "'Apple' AND business_id = ?"),
                        {m_businessId})
                     .toLongLong(),
                 3000);
    }
};

// Screens and dialogs need a full QApplication.
QTEST_MAIN(InventoryListsTest)

}  // namespace test_inventory_lists

#include "test_inventory_lists.moc"
