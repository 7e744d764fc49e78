// The quotation, proforma and order screens offscreen against a running
// veltrona-server: a typed quotation is saved and opens its detail with the
// saved record, the order form's texts, a queued create closes the form, the
// grid's remove controls; the lists page to the end and stop, keep to one
// kind and show their empty states.

#include "core/database/sqlite_db.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/utils/currency_utils.h"
#include "features/quotations/add_order_screen.h"
#include "features/quotations/add_quotation_screen.h"
#include "features/quotations/orders_screen.h"
#include "features/quotations/quotations_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QtTest>

namespace test_quotation_screens {

namespace {

// Same state code, 27, as the customer added in initTestCase. The typed quotation therefore has to
// show CGST and SGST and no IGST.
const QJsonObject kBusinessMap{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Waits for a visible top-level window of type T, since a click may open the dialog only on a
// later turn of the event loop. Gives null when none appears in time, so callers check the result
// before using it.
template <typename T>
T* openDialog() {
    T* found = nullptr;
    test::waitUntil([&] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                found = d;
        return found != nullptr;
    });
    return found;
}

// Selecting everything first makes the keys replace the old text; otherwise "2" typed into a field
// holding "1" would be added to it. The keys go through the field's own input handling, as a
// user's would. A failed QVERIFY leaves just this helper, not the test that called it.
void typeInto(QWidget* widget, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

}  // namespace

// One server, one sign-in and one pair of providers serve all the tests. A test that needs exact
// counts makes a shop of its own and signs back in to m_shop at its end, because the tests after
// it look for the customer and product of that shop.
class QuotationScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Members are destroyed from last to first, so the stores go before the server and the
    // environment they were used with.
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    std::unique_ptr<AppStores> m_stores;
    // Plain pointers to the providers handed to m_stores. They are set at the end of initTestCase
    // and must not be used once the stores are gone.
    CustomersProvider* m_customers = nullptr;
    ProductsProvider* m_products = nullptr;
    // What the detail page was last opened with, written by the routes made in navigator() and
    // cleared by init() before each test.
    QVariant m_detailArgument;
    QString m_detailRoute;

    // Every form gets the same two providers, and its entries are saved through the repository, so
    // a save in these tests really travels to the test server. The business is a function, asked
    // when the form needs it, and always gives the fixed map.
    QuotationEntryController::Deps deps() {
        QuotationEntryController::Deps d;
        d.customers = m_customers;
        d.products = m_products;
        d.source = QuotationEntrySource::fromRepository();
        d.business = [] {
            return std::optional<QJsonObject>(kBusinessMap);
        };
        return d;
    }

    // A navigator whose root is a plain page, with the entry forms and a
    // stand-in detail that records what it was opened with.
    struct Shown {
        // The order of the two members matters: the navigator works on the stack through a plain
        // pointer, so it is declared second and destroyed first.
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
    };
    // The width picks the layout of the item grid: the tests see a table at 1200 and cards at 700.
    Shown navigator(int width) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        for (const char* detail : {"/quotations/detail", "/sales-orders/detail"}) {
            const QString name = QString::fromLatin1(detail);
            // The name is captured by value because it ends with each turn of the loop, while the
            // route is called much later. The route records its name and argument and returns an
            // empty page, so no real detail screen has to load.
            routes.insert(name, [this, name](const RouteSettings& settings) -> QWidget* {
                m_detailRoute = name;
                m_detailArgument = settings.arguments;
                return new QWidget;
            });
        }
        routes.insert("/quotations/add", [this](const RouteSettings& settings) -> QWidget* {
            return new AddQuotationScreen(SalesDocKind::Quotation, settings.arguments, deps());
        });
        routes.insert("/proforma-invoices/add", [this](const RouteSettings& settings) -> QWidget* {
            return new AddQuotationScreen(SalesDocKind::Proforma, settings.arguments, deps());
        });
        routes.insert("/sales-orders/add", [this](const RouteSettings& settings) -> QWidget* {
            return new AddOrderScreen(settings.arguments, deps());
        });
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        // The plain root page counts as depth 1, an open form as depth 2. The tests read from the
        // depth whether a form was closed or replaced.
        s.nav->setRootPage(new QWidget, {QStringLiteral("/root"), {}});
        s.stack->resize(width, 760);
        s.stack->show();
        return s;
    }

    // Opens the form and waits until a user could work with it. The task from push() is not
    // awaited, as it would finish only with the page; the new page is already the current one.
    // Gives null if the route led to another kind of page.
    AddQuotationScreen* openForm(Shown& s, const QString& route) {
        const QCoro::Task<QVariant> pushed = s.nav->push(route);
        auto* screen = qobject_cast<AddQuotationScreen*>(s.nav->currentPage());
        if (screen)
            test::waitUntil({m_customers, m_products, screen}, [&] {
                // The form state alone is not enough: a quotation shows its form as soon as one of
                // the lists has rows. The pickers need both, so both are waited for.
                return screen->bodyState() == AddQuotationScreen::BodyState::Form &&
                       !m_customers->customers().isEmpty() && !m_products->products().isEmpty();
            });
        return screen;
    }

    // Goes the way of a user: click the field, type, press Enter. The entry is then waited for,
    // because the choice reaches it after the dialog has closed. The tests search for "asha" and
    // find "Asha Traders", so upper and lower case do not matter.
    void pickCustomer(AddQuotationScreen* screen, const QString& search) {
        QTest::mouseClick(screen->customerField(), Qt::LeftButton);
        auto* picker = openDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen}, [&] { return screen->entry().customer.has_value(); }));
    }

    void pickProduct(AddQuotationScreen* screen, int line, const QString& search) {
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(line, "item")),
                          Qt::LeftButton);
        auto* picker = openDialog<ProductPickerDialog>();
        QVERIFY(picker);
        // The picker opened from these forms must not offer scanning.
        QVERIFY(!picker->scanButton()->isVisible());
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->entry().items[line].product.has_value(); }));
    }

    // Writes the rows straight into the server's database, which is far quicker than 120 requests.
    // The amounts are in paise, so 11800 is a total of 118 rupees. Numbers run from QUO-1 or
    // PRO-1, and the prefix lets a test tell the kinds apart.
    void insertQuotations(qint64 business, qint64 customer, int count, bool proforma) {
        SqliteDb db;
        db.open(m_server->dbPath());
        for (int i = 1; i <= count; ++i)
            db.execute(
                "INSERT INTO quotations (business_id, quotation_number, is_proforma, "
                "customer_id, party_name, date, total_paise) VALUES (?, ?, ?, ?, ?, "
                "'2026-01-01', 11800)",
                {business, QStringLiteral("%1-%2").arg(proforma ? "PRO" : "QUO").arg(i),
                 int(proforma), customer, QStringLiteral("Party %1").arg(i)});
    }

private slots:
    // The order counts: the client needs the server's address before a shop can sign in, and
    // customer and product belong to the shop made here. The providers come last, when there is a
    // signed-in shop to load from.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("qscreen"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        m_server->post(
            "/parties.php?action=add",
            {{"type", "customer"}, {"name", "Asha Traders"}, {"gstin", "27AAPFU0939F1ZV"}},
            m_shop.token);
        SqliteDb db;
        db.open(m_server->dbPath());
        // Money is stored in paise and the rate in millionths of a percent: 10000 is 100 rupees
        // and 18000000 is 18 %. One desk therefore comes to 118 with tax.
        db.execute(
            "INSERT INTO products (business_id, name, unit, sale_price_paise, "
            "gst_rate_micro) VALUES (?, 'Desk', 'Box', 10000, 18000000)",
            {m_shop.businessId});
        m_stores = std::make_unique<AppStores>();
        m_customers = m_stores->add(new CustomersProvider);
        m_products = m_stores->add(new ProductsProvider);
    }

    // Puts back what a test may leave behind. queuedCreateClosesTheFormWithItsMessage stops the
    // server, and a failed check there would return before the restart; the following tests would
    // then have no server.
    void init() {
        SaveShortcuts::forgetLastTrigger();
        if (!m_server->isRunning())
            m_server->start();
        m_detailArgument = QVariant();
        m_detailRoute.clear();
    }

    // Follows one quotation from the empty form to the saved record. At quantity 1 it shows 100 +
    // 9 + 9 = 118, at quantity 2 it shows 200 + 36 = 236, and the server must return that same
    // 236.
    void typedQuotationIsSavedAndOpensItsDetail() {
        Shown s = navigator(1200);
        AddQuotationScreen* screen = openForm(s, "/quotations/add");
        QVERIFY(screen);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("New Quotation"));
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("Quotation Total"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Save Quotation"));
        QVERIFY(screen->grid()->isTable());
        // The last heading is blank: it stands over the column of the remove controls.
        QCOMPARE(screen->grid()->headerTexts(),
                 (QStringList{"#", "ITEM", "QTY", "UNIT", "PRICE", "GST %", "AMOUNT", ""}));
        // A single line has no remove control, in keeping with the rule that a form keeps at least
        // one line.
        QVERIFY(!screen->grid()->removeButton(0));
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Desk");
        QCOMPARE(qobject_cast<QLineEdit*>(screen->lineEditor(0, "price"))->text(),
                 QStringLiteral("100.0"));
        QCOMPARE(qobject_cast<QLabel*>(screen->lineEditor(0, "unit"))->text(),
                 QStringLiteral("Box"));
        QCOMPARE(screen->totalsText("Subtotal (Taxable)"), CurrencyUtils::format(100));
        QCOMPARE(screen->totalsText("CGST"), CurrencyUtils::format(9));
        QCOMPARE(screen->totalsText("SGST"), CurrencyUtils::format(9));
        // An empty text here means that the totals have no IGST row, not that it shows zero.
        QCOMPARE(screen->totalsText("IGST"), QString());
        QCOMPARE(screen->totalValue()->text(), CurrencyUtils::format(118));
        typeInto(screen->lineEditor(0, "qty"), "2");
        // The figures follow on the next turn of the event loop.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->totalValue()->text() == CurrencyUtils::format(236); }));

        // A second line can be removed again; then neither has a control.
        QTest::mouseClick(screen->grid()->addButton(), Qt::LeftButton);
        QVERIFY(screen->grid()->removeButton(0) && screen->grid()->removeButton(1));
        QTest::mouseClick(screen->grid()->removeButton(1), Qt::LeftButton);
        QCOMPARE(screen->entry().items.size(), 1);
        QVERIFY(!screen->grid()->removeButton(0));

        // The spy has to exist before Enter is pressed, or a save set off by that key would go
        // unnoticed.
        QSignalSpy finished(screen, &AddQuotationScreen::saveFinished);
        // Enter moves to the next field, as on every document form, and never saves.
        QWidget* price = screen->lineEditor(0, "price");
        price->setFocus();
        QTest::keyClick(price, Qt::Key_Return);
        // Asks the stack for its focus widget, not the application, so the check does not depend
        // on the window being active.
        QCOMPARE(s.stack->focusWidget(), screen->lineEditor(0, "gst"));
        QCOMPARE(finished.count(), 0);
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QVERIFY(finished.wait(10000));
        const auto result = finished.first().first().value<QuotationSaveResult>();
        QCOMPARE(int(result.outcome), int(QuotationSaveResult::Outcome::Created));
        // The detail page opens after the signal, on a later turn of the event loop, so the route
        // is waited for.
        QVERIFY(test::waitUntil([&] { return !m_detailRoute.isEmpty(); }));
        QCOMPARE(m_detailRoute, QStringLiteral("/quotations/detail"));
        QVERIFY(m_detailArgument.canConvert<SalesDoc>());
        const SalesDoc saved = m_detailArgument.value<SalesDoc>();
        // An id above zero shows that the record came back from the server; the form itself had
        // none to give.
        QVERIFY(saved.id.value_or(0) > 0);
        QCOMPARE(saved.total, Money(236));
        QCOMPARE(saved.status, QStringLiteral("PENDING"));
        // Root and detail make two. Had the detail been opened on top of the form, the depth would
        // be 3, and going back would lead to a form already saved.
        QCOMPARE(s.nav->depth(), 2);  // the form was replaced
    }

    // The order form is used through the same class as the quotation form, so the object name is
    // what proves that the route opened the order screen. At 700 the lines are cards, and they
    // follow the same rule: a remove control appears only from the second line on.
    void orderFormTextsAndNarrowCards() {
        Shown s = navigator(700);
        AddQuotationScreen* screen = openForm(s, "/sales-orders/add");
        QVERIFY(screen);
        QCOMPARE(screen->objectName(), QStringLiteral("AddOrderScreen"));
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("New Sales Order"));
        QCOMPARE(screen->totalLabel()->text(), QStringLiteral("Order Total"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Save Order"));
        QVERIFY(screen->extraDateTile()->text().startsWith("Expected Delivery\nNot set"));
        QVERIFY(!screen->grid()->isTable());
        QVERIFY(!screen->lineEditor(0, "remove"));
        screen->addItem();
        QVERIFY(screen->lineEditor(0, "remove") && screen->lineEditor(1, "remove"));
        // Saving without a customer says so and sends nothing.
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil({screen}, [&] {
            return MessageBar::currentText(screen) == "Please select a customer";
        }));
    }

    // Tab from the customer walks the form top to bottom: the item rows of
    // the grid, also one added later, come before the save buttons.
    void tabReachesTheItemsBeforeSave_data() {
        QTest::addColumn<QString>("route");
        QTest::newRow("quotation") << "/quotations/add";
        QTest::newRow("order") << "/sales-orders/add";
    }
    void tabReachesTheItemsBeforeSave() {
        QFETCH(QString, route);
        // Wide enough for the table, where each line has several fields for Tab to pass through.
        Shown s = navigator(1366);
        AddQuotationScreen* screen = openForm(s, route);
        QVERIFY(screen);
        screen->addItem();
        // Tab moves the real keyboard focus, which the application hands out only in an active
        // window. Without this wait focusWidget() could be null.
        s.stack->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(s.stack.get()));
        screen->customerField()->setFocus(Qt::TabFocusReason);
        QList<QWidget*> walked;
        // The limit of 200 steps ends the walk if Tab runs in a circle that leaves out the save
        // button. The check after the loop then reports it.
        while (walked.size() < 200 && QApplication::focusWidget() != screen->saveButton()) {
            QWidget* focus = QApplication::focusWidget();
            QVERIFY(focus);
            QTest::keyClick(focus, Qt::Key_Tab);
            // The widget is noted after the key, so the list holds each stop in order and ends
            // with the save button when the walk succeeds.
            walked << QApplication::focusWidget();
        }
        QVERIFY2(walked.contains(screen->saveButton()), "Tab never reached Save");
        const auto at = [&](QWidget* w) {
            return walked.indexOf(w);
        };
        for (int line : {0, 1}) {
            // indexOf() gives -1 for a field that was not reached, and any reached field would
            // compare as later than that. So the item has to be found first, before the order
            // means anything.
            QVERIFY(at(screen->lineEditor(line, "item")) >= 0);
            QVERIFY(at(screen->lineEditor(line, "qty")) > at(screen->lineEditor(line, "item")));
        }
        QVERIFY(at(screen->lineEditor(1, "item")) > at(screen->lineEditor(0, "qty")));
        QVERIFY(at(screen->lineEditor(1, "qty")) < at(screen->saveButton()));
    }

    // With the server gone, the create is kept in a queue and the form treats it as done. There is
    // no saved record to show, so it closes to the page below in place of opening a detail.
    void queuedCreateClosesTheFormWithItsMessage() {
        Shown s = navigator(1200);
        AddQuotationScreen* screen = openForm(s, "/proforma-invoices/add");
        QVERIFY(screen);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("New Proforma Invoice"));
        pickCustomer(screen, "asha");
        pickProduct(screen, 0, "Desk");
        // Stopped only now, because the form and both pickers need the lists from the server
        // first.
        m_server->stop();
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QVERIFY(test::waitUntil([&] { return s.nav->depth() == 1; }));
        QVERIFY(m_detailRoute.isEmpty());
        // The form is gone by now, so the message has to appear on the page that was under it.
        QCOMPARE(MessageBar::currentText(s.nav->currentPage()),
                 QStringLiteral("Proforma Invoice created!"));
        m_server->start();
        // Exactly one request was waiting: the create was queued once, and the restarted server
        // takes it.
        QCOMPARE(test::replayQueue(), 1);
    }

    // Pages hold 50 rows, so 120 quotations arrive as 50, 50 and 20. The two proformas lie in the
    // same table and must not appear among them. A new shop keeps documents of other tests out of
    // the counts.
    void listsPageToTheEndAndKeepToOneKind() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("qlist"));
        test::signInTo(*m_env, shop);
        const auto added = m_server->post("/parties.php?action=add",
                                          {{"type", "customer"}, {"name", "Bulk"}}, shop.token);
        const qint64 customer = added.json.value("customer").toObject().value("id").toInteger();
        insertQuotations(shop.businessId, customer, 120, false);
        insertQuotations(shop.businessId, customer, 2, true);

        QList<int> pagesAsked;
        // Passes each request on to the real repository and notes its page number. The list of
        // pages is declared before the screen, so it outlives the function that refers to it.
        QuotationsScreen list(false, [&pagesAsked](int page, QString query) {
            pagesAsked << page;
            return SalesRepository::instance().getQuotationsPage(false, page, query);
        });
        list.resize(900, 700);
        list.show();
        QVERIFY(test::waitUntil([&] { return list.model()->rowCount() == 50; }));
        QCOMPARE(list.view(), SalesDocListScreen::View::List);
        QCOMPARE(list.model()->index(0).data(SalesDocListModel::TotalTextRole).toString(),
                 CurrencyUtils::formatNoDecimal(118));
        QScrollBar* bar = list.listView()->verticalScrollBar();
        for (int expected : {100, 120}) {
            bar->setValue(bar->maximum());
            QVERIFY(test::waitUntil([&] { return list.model()->rowCount() == expected; }));
            // The rows may be there before the loading flag is cleared. Waiting for the flag makes
            // sure that the next scroll meets a list ready to load.
            QVERIFY(test::waitUntil([&] { return !list.isLoadingMore(); }));
        }
        // Leaving the end and coming back would ask for another page if the list did not know it
        // was complete. The short wait gives such a request time to show up as a 4 in the pages.
        bar->setValue(0);
        bar->setValue(bar->maximum());
        QTest::qWait(50);
        QCOMPARE(pagesAsked, (QList<int>{1, 2, 3}));

        // The same shop seen from the other side: only the two proformas, told by their PRO-
        // numbers, and none of the 120 quotations.
        QuotationsScreen proformas(true);
        proformas.resize(900, 700);
        proformas.show();
        QVERIFY(test::waitUntil([&] { return proformas.model()->rowCount() == 2; }));
        QVERIFY(proformas.model()
                    ->index(0)
                    .data(SalesDocListModel::SubtitleRole)
                    .toString()
                    .startsWith("PRO-"));
        // The shared providers and the data from initTestCase belong to m_shop, so the following
        // tests need it signed in again.
        test::signInTo(*m_env, m_shop);
    }

    // A shop without documents shows an empty state with a button to create the first one. Once
    // something stands in the search field, the same empty list speaks of the search, and the
    // button is hidden.
    void emptyStatesOfEachList() {
        const test::Shop shop = test::newShop(*m_server, QStringLiteral("qempty"));
        test::signInTo(*m_env, shop);
        OrdersScreen orders;
        orders.resize(900, 700);
        orders.show();
        QVERIFY(test::waitUntil([&] { return orders.view() == SalesDocListScreen::View::Empty; }));
        QCOMPARE(orders.emptyState()->titleLabel()->text(), QStringLiteral("No sales orders yet"));
        // isVisible() is true only if the parents are shown as well, so this also needs the screen
        // itself to be on display.
        QVERIFY(orders.emptyState()->actionButton()->isVisible());
        QCOMPARE(orders.emptyState()->actionButton()->text(), QStringLiteral("New Order"));
        QCOMPARE(orders.searchField()->placeholderText(), QStringLiteral("Search orders..."));

        QuotationsScreen quotes(true);
        quotes.resize(900, 700);
        quotes.show();
        QVERIFY(test::waitUntil([&] { return quotes.view() == SalesDocListScreen::View::Empty; }));
        QCOMPARE(quotes.emptyState()->titleLabel()->text(),
                 QStringLiteral("No proforma invoices yet"));
        // Blanks search nothing, yet the empty list reads as a search.
        QTest::keyClicks(quotes.searchField(), "   ");
        QVERIFY(test::waitUntil([&] {
            return quotes.emptyState()->titleLabel()->text() == QStringLiteral("No results found");
        }));
        QCOMPARE(quotes.emptyState()->subtitleLabel()->text(),
                 QStringLiteral("Try a different search term."));
        QVERIFY(!quotes.emptyState()->actionButton()->isVisible());
        test::signInTo(*m_env, m_shop);
    }
};

QTEST_MAIN(QuotationScreensTest)

}  // namespace test_quotation_screens

#include "test_quotation_screens.moc"
