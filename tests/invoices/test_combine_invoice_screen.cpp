// The combine-into-one-invoice screen offscreen against a running
// veltrona-server: the party field and its counts, the selection rules
// (choosing a party again starts afresh, "Select all" / "Clear"), the invoice
// source it opens the invoice form with, and the reload after the form
// closes in which billed documents are gone; the empty and error views.

#include "core/models/combined_invoice_source.h"
#include "core/utils/currency_utils.h"
#include "ui_base/widgets/empty_state.h"
#include "features/invoices/combine_invoice_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace test_combine_invoice_screen {

namespace {

// The limit in milliseconds that this class passes to its waits, so a condition that is never met
// fails the test after twenty seconds.
constexpr int kWaitMs = 20000;

}  // namespace

// One environment and one server serve the whole class, while each test builds its own shop,
// window and navigator through newShop(), so documents of one test cannot appear in another's
// counts. The stack is declared before the navigator that holds a raw pointer to it, so on
// destruction the navigator goes first.
class CombineInvoiceScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    // Raised before use, so the shops are named combine1, combine2 and so on, and no two tests
    // share a name.
    int m_shops = 0;
    // Row id of the current shop's product; order() puts it on its lines, so newShop() has to run
    // first.
    qint64 m_pen = 0;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    QVariant m_formArgument;
    int m_formsOpened = 0;

    // Has to be the first call of a test: it drops the previous window, signs in to a fresh shop,
    // and only then makes the navigator, so any screen opened later loads as the new shop. The old
    // navigator is released before the stack it points to.
    void newShop() {
        m_nav.reset();
        m_stack.reset();
        m_shop = test::newShop(*m_server, QStringLiteral("combine%1").arg(++m_shops));
        test::signInTo(*m_env, m_shop);
        SqliteDb db;
        db.open(m_server->dbPath());
        // The product goes straight into the server's database file, tied to the shop by its
        // business id.
        db.execute(
            "INSERT INTO products (business_id, name, sale_price_paise, stock_micro) "
            "VALUES (?, 'Pen', 1000, 1000000000)",
            {m_shop.businessId});
        // SQLite keeps the last row id per connection, so it is read from the object that did the
        // insert.
        m_pen = db.lastInsertRowId();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        RouteTable routes;
        routes.insert("/invoices/combine",
                      [](const RouteSettings&) -> QWidget* { return new CombineInvoiceScreen; });
        // A stand-in form that records what it was opened with.
        routes.insert("/invoices/add", [this](const RouteSettings& settings) -> QWidget* {
            // The route captures this, so the argument outlives the form page and can be checked
            // after the form is built.
            m_formArgument = settings.arguments;
            ++m_formsOpened;
            return new QWidget;
        });
        m_nav = std::make_unique<Navigator>(m_stack.get(), routes);
        // A plain page lies at the bottom, the combine screen goes above it and the form above
        // that, so one pop from the form lands on the combine screen.
        m_nav->setRootPage(new QWidget, {QStringLiteral("/root"), {}});
        // Clears what an earlier test recorded; a leftover count would make the wait for exactly
        // one opened form wrong.
        m_formArgument = QVariant();
        m_formsOpened = 0;
    }

    // Answers the new customer's id. A missing key anywhere in the reply falls through Qt's empty
    // JSON defaults to 0 rather than stopping the test here.
    qint64 customer(const QString& name) {
        return m_server
            ->post("/parties.php?action=add", {{"type", "customer"}, {"name", name}}, m_shop.token)
            .json.value("customer")
            .toObject()
            .value("id")
            .toInteger();
    }

    // Answers the new order's id and number.
    QPair<qint64, QString> order(qint64 customer, const QString& date, const QString& qty,
                                 const QString& interState) {
        // The line is the shop's product at price 10 and 18 % GST; only customer, date, quantity
        // and the inter-state flag ("0" or "1") vary. A refused request gives id 0 and an empty
        // number.
        const QJsonObject o =
            m_server
                ->post("/sales.php?action=create_order",
                       {{"customer_id", QString::number(customer)},
                        {"date", date},
                        {"is_inter_state", interState},
                        {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_pen)},
                                                         {"quantity", qty},
                                                         {"price", "10"},
                                                         {"gst_rate", "18"}}}}},
                       m_shop.token)
                .json.value("order")
                .toObject();
        return {o.value("id").toInteger(), o.value("order_number").toString()};
    }

    // Sends a customer and a date but no items, so a challan made here counts as a document yet
    // brings no line to a combined invoice.
    QPair<qint64, QString> challan(qint64 customer, const QString& date) {
        const QJsonObject c =
            m_server
                ->post("/sales.php?action=create_delivery_challan",
                       {{"customer_id", QString::number(customer)}, {"date", date}}, m_shop.token)
                .json.value("challan")
                .toObject();
        return {c.value("id").toInteger(), c.value("challan_number").toString()};
    }

    // Answers null both when the page on top is not the combine screen and when it does not reach
    // the wanted view in time, so callers check the pointer before going on.
    CombineInvoiceScreen* openScreen(CombineInvoiceScreen::View view) {
        m_nav->push(QStringLiteral("/invoices/combine"));
        auto* screen = qobject_cast<CombineInvoiceScreen*>(m_nav->currentPage());
        if (!screen)
            return nullptr;
        return test::waitUntil(
                   {screen}, [&] { return screen->view() == view; }, kWaitMs)
                   ? screen
                   : nullptr;
    }

    // Keeps the field's own order, so comparing the result checks the sorting as well as the
    // labels.
    static QStringList partyEntries(CombineInvoiceScreen* screen) {
        QStringList out;
        for (int i = 0; i < screen->partyField()->count(); ++i)
            out << screen->partyField()->itemText(i);
        return out;
    }

    // Emits the signal a user's choice sends instead of setting the index. QComboBox sends
    // activated even when the same entry is picked again, whereas setting an unchanged index would
    // report nothing, and the start-afresh rule could not be tried.
    static void choose(CombineInvoiceScreen* screen, int entry) {
        emit screen->partyField()->activated(entry);
    }

private slots:
    // The client can only be connected once the server exists and has a base URL, hence the order.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Runs before each test. One test stops the server on purpose, and if it failed before
    // starting it again, a following test would otherwise find no server.
    void init() {
        if (!m_server->isRunning())
            m_server->start();
    }

    void partiesAndSelectionRules() {
        newShop();
        // The party made first is expected second in the list, so the entries are not simply in
        // order of creation.
        const qint64 zeta = customer(QStringLiteral("zeta Mart"));
        const qint64 asha = customer(QStringLiteral("Asha Traders"));
        order(zeta, "2024-04-01", "2", "0");
        order(zeta, "2024-04-02", "1", "1");
        challan(zeta, "2024-04-03");
        challan(asha, "2024-04-04");
        CombineInvoiceScreen* screen = openScreen(CombineInvoiceScreen::View::List);
        QVERIFY(screen);
        QCOMPARE(partyEntries(screen), (QStringList{"Asha Traders  (0 orders, 1 challan)",
                                                    "zeta Mart  (2 orders, 1 challan)"}));
        // Nothing is chosen in advance: index -1 and no bottom bar. isVisibleTo() asks whether the
        // bar would show if the screen did, so the answer does not depend on the window's own
        // state.
        QCOMPARE(screen->partyField()->currentIndex(), -1);
        QVERIFY(!screen->bottomBar()->isVisibleTo(screen));

        // Entry 1 is zeta Mart, the second label above, with two orders and one challan.
        choose(screen, 1);
        QCOMPARE(screen->chosenParty(), std::optional<qint64>(zeta));
        QVERIFY(screen->bottomBar()->isVisibleTo(screen));
        QCOMPARE(screen->orderChecks().size(), 2);
        QCOMPARE(screen->challanChecks().size(), 1);
        QCOMPARE(screen->ordersToggle()->text(), QStringLiteral("Select all"));
        QCOMPARE(screen->createButton()->text(), QStringLiteral("Select orders / challans"));
        QVERIFY(!screen->createButton()->isEnabled());

        screen->orderChecks().first()->click();
        QCOMPARE(screen->createButton()->text(),
                 QStringLiteral("Create invoice from 1 document(s)"));
        QVERIFY(screen->createButton()->isEnabled());
        // The same party again starts afresh.
        choose(screen, 1);
        // Both the stored selection and the box on screen are checked, since resetting only one of
        // them would leave the two disagreeing.
        QVERIFY(screen->selectedOrders().isEmpty());
        QVERIFY(!screen->orderChecks().first()->isChecked());
        QVERIFY(!screen->createButton()->isEnabled());

        // One press ticks both orders and turns the label to "Clear"; with the single challan
        // added, the button counts 2 + 1 = 3 documents.
        screen->ordersToggle()->click();
        QCOMPARE(screen->selectedOrders().size(), 2);
        QCOMPARE(screen->ordersToggle()->text(), QStringLiteral("Clear"));
        QVERIFY(screen->orderChecks().at(1)->isChecked());
        screen->challansToggle()->click();
        QCOMPARE(screen->createButton()->text(),
                 QStringLiteral("Create invoice from 3 document(s)"));
        screen->ordersToggle()->click();
        QVERIFY(screen->selectedOrders().isEmpty());
        QCOMPARE(screen->ordersToggle()->text(), QStringLiteral("Select all"));

        // A party with challans only has no order section.
        choose(screen, 0);
        QVERIFY(screen->orderChecks().isEmpty());
        // The toggle is null when its section is absent, so callers have to test it before use.
        QVERIFY(!screen->ordersToggle());
        QCOMPARE(screen->challanChecks().size(), 1);
    }

    // Follows one combination from ticking to billing: the form receives the source, an invoice
    // naming the documents is posted in the form's place, and popping the form makes the screen
    // reload.
    void theFormOpensWithTheSourceAndBilledDocumentsLeave() {
        newShop();
        const qint64 asha = customer(QStringLiteral("Asha Traders"));
        // The two orders disagree on the inter-state flag, and the later one will be ticked first.
        // The source is still expected to carry false, the value of the order listed first.
        const auto first = order(asha, "2024-04-01", "2", "0");
        const auto second = order(asha, "2024-04-02", "0.5", "1");
        const auto note = challan(asha, "2024-04-03");
        CombineInvoiceScreen* screen = openScreen(CombineInvoiceScreen::View::List);
        QVERIFY(screen);
        choose(screen, 0);
        screen->orderChecks().at(1)->click();  // ticked out of order
        screen->orderChecks().at(0)->click();
        screen->challanChecks().at(0)->click();
        screen->createButton()->click();
        QVERIFY(test::waitUntil([&] { return m_formsOpened == 1; }, kWaitMs));

        // Checked before the value is taken, because converting a QVariant of another type would
        // quietly give a default-constructed source.
        QVERIFY(m_formArgument.canConvert<CombinedInvoiceSource>());
        const auto source = m_formArgument.value<CombinedInvoiceSource>();
        QCOMPARE(source.customerId, int(asha));
        // The ids follow the order of the list, not that of the ticks: the second order was
        // clicked before the first.
        QCOMPARE(source.orderIds, (QList<qint64>{first.first, second.first}));
        QCOMPARE(source.challanIds, (QList<qint64>{note.first}));
        QCOMPARE(source.isInterState, std::optional<bool>(false));
        QCOMPARE(source.notes, QStringLiteral("Orders: %1, %2 | Challans: %3")
                                   .arg(first.second, second.second, note.second));
        QCOMPARE(source.lines.size(), 2);
        QCOMPARE(source.lines.at(1).quantity, Money::fromString("0.5"));

        // The form saves an invoice naming the documents, then closes.
        QJsonArray orderIds;
        for (qint64 id : source.orderIds) orderIds << id;
        QJsonArray challanIds;
        for (qint64 id : source.challanIds) challanIds << id;
        // The quantity 2.5 is the orders' 2 and 0.5 together. Naming the source ids is what marks
        // the documents as billed, so without them the reload below would still list them.
        QCOMPARE(
            m_server
                ->post("/sales.php?action=create_invoice",
                       {{"customer_id", QString::number(asha)},
                        {"date", "2024-04-05"},
                        {"source_order_ids", orderIds},
                        {"source_challan_ids", challanIds},
                        {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_pen)},
                                                         {"quantity", "2.5"},
                                                         {"price", "10"},
                                                         {"gst_rate", "18"}}}}},
                       m_shop.token)
                .status,
            200);
        QVERIFY(m_nav->pop());
        // Waits for the empty view and the emptied party field together, so the checks below do
        // not look at a half-finished reload.
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                return screen->view() == CombineInvoiceScreen::View::Empty &&
                       screen->partyField()->count() == 0;
            },
            kWaitMs));
        QVERIFY(screen->selectedOrders().isEmpty());
        QVERIFY(screen->selectedChallans().isEmpty());
        QCOMPARE(screen->partyField()->currentIndex(), -1);
        QVERIFY(screen->orderChecks().isEmpty());
        // The party stays chosen: its bar remains, with nothing to bill.
        QVERIFY(screen->bottomBar()->isVisibleTo(screen));
        QVERIFY(!screen->createButton()->isEnabled());
        QCOMPARE(screen->createButton()->text(), QStringLiteral("Select orders / challans"));
    }

    // Goes through the three views in turn: empty for a new shop, error while the server is down,
    // and the list after a retry.
    void nothingPendingAndAFailedLoad() {
        newShop();
        CombineInvoiceScreen* screen = openScreen(CombineInvoiceScreen::View::Empty);
        QVERIFY(screen);
        auto* empty = screen->bodyWidget()->findChild<EmptyState*>();
        QVERIFY(empty);
        QCOMPARE(empty->titleLabel()->text(), QStringLiteral("Nothing pending"));

        m_server->stop();
        // Runs the load to its end before the view is read, so no wait is needed here.
        test::run(screen->load());
        QCOMPARE(screen->view(), CombineInvoiceScreen::View::Error);
        auto* retry = screen->bodyWidget()->findChild<QPushButton*>(QStringLiteral("retryButton"));
        QVERIFY(retry);
        m_server->start();
        // A challan is added before the retry, so success shows as a list and cannot be mistaken
        // for the empty view from the start.
        challan(customer(QStringLiteral("Late Buyer")), "2024-04-01");
        retry->click();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->view() == CombineInvoiceScreen::View::List; }, kWaitMs));
        QCOMPARE(partyEntries(screen), QStringList{"Late Buyer  (0 orders, 1 challan)"});
    }
};

QTEST_MAIN(CombineInvoiceScreenTest)

}  // namespace test_combine_invoice_screen

#include "test_combine_invoice_screen.moc"
