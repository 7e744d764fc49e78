// The purchase order list and its order form against a scripted server:
// what the filters send and how they clear, the empty texts, a row without a
// status, lookups that fail without failing the list, the one-time form of
// "open_create_form", what the form shows and sends (new, Save & New,
// edit), and which replies count as a save.

#include "core/utils/currency_utils.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_orders_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/save_and_new.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_purchase_orders_list {

namespace {

// Runs the list and its form against a fake server that answers from the fixture's own members and
// records what it is asked. A test sets the rows, the vendors' failure or the save reply, opens
// the screen, acts on its widgets and then reads the recorded requests to see what was sent. The
// requests of earlier tests are cut off by a mark that init sets, so counts begin at zero in each
// test. Waits compare against a count taken before the action, which is the order the helpers
// expect.
constexpr int kWaitMs = 30000;

// Wraps rows in the reply form the lists read. The total equals the number of rows, so the reply
// describes a single full page.
std::string page(const QJsonArray& rows) {
    return QJsonDocument(QJsonObject{{"success", true},
                                     {"data", rows},
                                     {"total", rows.size()},
                                     {"page", 1},
                                     {"limit", 50}})
        .toJson(QJsonDocument::Compact)
        .toStdString();
}

// The sheet the order form stands in.
QDialog* sheetOf(PurchaseOrderForm* form) {
    // window() climbs to the top-level widget around the form. The cast gives null if that is not
    // a dialog.
    return qobject_cast<QDialog*>(form->window());
}

}  // namespace

class PurchaseOrdersListTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    // Read by the handler at each request, so a change made during a test shows from the next read
    // on.
    QJsonArray m_orders;
    // Makes just the vendor lookup answer with an error. Orders and products still succeed.
    bool m_vendorsFail = false;
    std::string m_saveReply;  // the reply to an order's create or update
    size_t m_seen = 0;        // requests of earlier tests

    // Works on a copy of the record and drops what earlier tests sent: with 12 recorded and m_seen
    // at 9, the last 3 remain. The min keeps the erase inside the vector.
    std::vector<test::RecordedRequest> requests() const {
        std::vector<test::RecordedRequest> all = m_fake->requests();
        all.erase(all.begin(), all.begin() + std::min(m_seen, all.size()));
        return all;
    }

    // Shows the screen above a plain home page. The old navigator is dropped before the stack it
    // points into is replaced. The route table is empty, so the page is pushed as an object and
    // not by its name.
    PurchaseOrdersScreen* open(const QVariant& argument = {}) {
        m_nav.reset();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), RouteTable{});
        m_nav->setRootPage(new QLabel("home"), {QStringLiteral("/dashboard"), {}});
        auto* screen = new PurchaseOrdersScreen(argument);
        // The task is not awaited, as the page has to stay open for the test to work on it.
        const QCoro::Task<QVariant> pushed =
            m_nav->pushPage(screen, {QStringLiteral("/purchase-orders"), argument});
        return screen;
    }

    // The list reads, oldest first, so last() is the newest. The saves do not match: their action
    // begins with create_ or update_.
    QStringList orderReads() const {
        QStringList out;
        for (const auto& r : requests())
            if (r.targetText().contains("action=purchase_orders"))
                out << r.targetText();
        return out;
    }

    QList<test::RecordedRequest> writes() const {
        QList<test::RecordedRequest> out;
        for (const auto& r : requests())
            if (r.method == "POST")
                out << r;
        return out;
    }

    // Waits for the next page-1 read after `before` reads and for its rows.
    bool settled(PurchaseOrdersScreen* screen, int before) {
        // Both conditions are needed. The request is recorded before its reply is shown, so the
        // count alone comes too early, and the view alone may still be the one from before the
        // action. Take `before` ahead of the action, or the read may already be counted.
        return test::waitUntil(
            {screen},
            [&] {
                return orderReads().size() > before &&
                       screen->view() != PurchaseOrdersScreen::View::Loading;
            },
            kWaitMs);
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        // Answers by looking for parts of the address. "_purchase_order" matches the create and
        // update actions but not the list's action, which has no underscore in front of it.
        // Whatever matches nothing gets an empty page that still counts as a success.
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString target = QString::fromStdString(req.target);
            std::string body = page({});
            if (target.contains("action=purchase_orders"))
                body = page(m_orders);
            else if (target.contains("parties.php")) {
                // Returns at once, because the lines after the branches would set the status to
                // 200.
                if (m_vendorsFail) {
                    res.status = 500;
                    res.set_content(R"({"success":false,"message":"Vendors are down"})",
                                    "application/json");
                    return;
                }
                // The ids 4 and 9 differ from the positions 0 and 1, so a form that sent the index
                // in place of the id would be caught.
                body = page({QJsonObject{{"id", 4}, {"name", "Asha Traders"}},
                             QJsonObject{{"id", 9}, {"name", "Ravi Supplies"}}});
            } else if (target.contains("inventory.php"))
                body = page({QJsonObject{{"id", 7},
                                         {"name", "Desk"},
                                         {"purchase_price", "250"},
                                         {"gst_rate", "12"},
                                         {"stock", "3"},
                                         {"unit", "Pcs"}}});
            else if (target.contains("_purchase_order"))
                body = m_saveReply;
            // A save that is refused also comes with status 200, so the form has to judge it by
            // the body.
            res.status = 200;
            res.set_content(body, "application/json");
        });
        m_env->connectClient(m_fake->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
    }

    // Puts the scripted answers back before every test and data row, then marks the requests so
    // far as seen. Without the mark, settled(screen, 0) would be met by an earlier test's reads.
    void init() {
        m_orders = {};
        m_vendorsFail = false;
        m_saveReply = R"({"success":true,"order":{"id":12,"order_number":"PO-12"}})";
        m_seen = m_fake->requests().size();
    }

    void filtersAreSentAndClearTogether() {
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        // isHidden reads the button's own flag, so the result does not depend on whether the
        // windows around it are shown.
        QVERIFY(screen->clearButton()->isHidden());
        QCOMPARE(screen->rangeButton()->text(), QStringLiteral("Date Range"));
        QCOMPARE(screen->view(), PurchaseOrdersScreen::View::Empty);
        QCOMPARE(screen->emptyState()->titleLabel()->text(),
                 QStringLiteral("No purchase orders yet"));

        int reads = orderReads().size();
        QComboBox* status = screen->statusBox();
        // Looked up by text, so the test does not depend on the order of the statuses.
        const int partial = status->findText(QStringLiteral("PARTIAL"));
        status->setCurrentIndex(partial);
        // Qt emits activated for a choice made by the user, not for setCurrentIndex, so the test
        // emits it to stand for the user's pick.
        emit status->activated(partial);
        QVERIFY(settled(screen, reads));
        QString sent = orderReads().last();
        QVERIFY2(sent.contains("status=PARTIAL"), qPrintable(sent));
        // A filter that is not set is left out of the request altogether, not sent blank.
        for (const char* key : {"query=", "from=", "to="})
            QVERIFY2(!sent.contains(QLatin1String(key)), qPrintable(sent));
        QVERIFY(!screen->clearButton()->isHidden());
        // With a filter on, an empty list says that nothing matches, instead of that there are no
        // orders yet.
        QCOMPARE(screen->emptyState()->titleLabel()->text(),
                 QStringLiteral("No purchase orders match these filters"));

        reads = orderReads().size();
        // The same dates take two forms: 2026-03-01 in the request and 01/03/2026 on the button.
        screen->setDateRange(QDate(2026, 3, 1), QDate(2026, 3, 15));
        QVERIFY(settled(screen, reads));
        sent = orderReads().last();
        QVERIFY2(sent.contains("from=2026-03-01") && sent.contains("to=2026-03-15"),
                 qPrintable(sent));
        QCOMPARE(screen->rangeButton()->text(), QStringLiteral("01/03/2026 - 15/03/2026"));

        // Quick typing sends one search, after the pause.
        reads = orderReads().size();
        // Four keys come faster than the search pause, so they must end in one read. The exact
        // count below would catch a read for each letter.
        QTest::keyClicks(screen->searchField(), QStringLiteral("acme"));
        QVERIFY(settled(screen, reads));
        QCOMPARE(orderReads().size(), reads + 1);
        QVERIFY(orderReads().last().contains("query=acme"));

        reads = orderReads().size();
        // One click resets the text, the status and the dates. All that must cost a single read,
        // so the reset may not send one request per filter.
        screen->clearButton()->click();
        QVERIFY(settled(screen, reads));
        sent = orderReads().last();
        for (const char* key : {"query=", "status=", "from=", "to="})
            QVERIFY2(!sent.contains(QLatin1String(key)), qPrintable(sent));
        QCOMPARE(screen->searchField()->text(), QString());
        QCOMPARE(screen->statusBox()->currentText(), QStringLiteral("All Statuses"));
        QCOMPARE(screen->rangeButton()->text(), QStringLiteral("Date Range"));
        QVERIFY(screen->clearButton()->isHidden());
        // Emptying the search field could leave a delayed search behind. A running timer would
        // send a second read after the checks were done.
        QVERIFY(!screen->searchTimer()->isActive());
        QCOMPARE(orderReads().size(), reads + 1);

        // The search text alone shows the clear button.
        screen->searchField()->setText(QStringLiteral("x"));
        // Checked straight after the text is set, so the button follows the field itself and does
        // not wait for the search to be sent.
        QVERIFY(!screen->clearButton()->isHidden());
    }

    void rowsShowTheirStatusAndFigures() {
        // The first row has no status and no ordered quantity, and its delivery date is blank. The
        // second has a total that is not a number.
        m_orders = {QJsonObject{{"id", 1},
                                {"vendor_name", "Asha Traders"},
                                {"order_number", "PO-1"},
                                {"date", "2026-03-01"},
                                {"delivery_date", ""},
                                {"received_quantity", 2},
                                {"total", "1180.40"}},
                    QJsonObject{{"id", 2}, {"status", "RECEIVED"}, {"total", "oops"}}};
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        QCOMPARE(screen->view(), PurchaseOrdersScreen::View::List);
        const QModelIndex first = screen->model()->index(0);
        QCOMPARE(first.data(PurchaseOrdersScreen::StatusRole).toString(),
                 QStringLiteral("PENDING"));
        // The blank delivery date leaves no gap or label in the text, and the missing ordered
        // quantity counts as 0.
        QCOMPARE(first.data(PurchaseOrdersScreen::SubtitleRole).toString(),
                 QStringLiteral("PO-1 • 2026-03-01\nOrdered: 0 • Received: 2"));
        // The list shows whole rupees, so 1180.40, sent as text, becomes ₹1,180.
        QCOMPARE(first.data(PurchaseOrdersScreen::TotalRole).toString(), QStringLiteral("₹1,180"));
        const QModelIndex second = screen->model()->index(1);
        QCOMPARE(second.data(PurchaseOrdersScreen::StatusRole).toString(),
                 QStringLiteral("RECEIVED"));
        // A total that cannot be read shows as ₹0 and does not spoil the row.
        QCOMPARE(second.data(PurchaseOrdersScreen::TotalRole).toString(), QStringLiteral("₹0"));
    }

    void failedLookupsLeaveTheListAndStopTheForm() {
        m_orders = {QJsonObject{{"id", 1}, {"vendor_name", "Asha Traders"}}};
        m_vendorsFail = true;
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        QCOMPARE(screen->view(), PurchaseOrdersScreen::View::List);
        // The failed lookup leaves the vendors empty while the orders stay listed.
        QVERIFY(screen->vendors().isEmpty());

        // The task can be run to its end here because no form opens to wait for. It gives false,
        // and the reason goes to the screen's message bar.
        QVERIFY(!test::run(screen->showOrderForm()));
        QVERIFY(!screen->openForm());
        // Just the fixed start is compared, as the cause of the failure follows it.
        QVERIFY2(MessageBar::currentText(screen).startsWith("Unable to load vendors/products: "),
                 qPrintable(MessageBar::currentText(screen)));

        // Once the vendors answer, the form opens.
        m_vendorsFail = false;
        // Opening the form asks for the vendors again, so the earlier failure does not last.
        auto opening = screen->showOrderForm();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm(); }, kWaitMs));
        QCOMPARE(screen->openForm()->vendorBox()->count(), 2);
        sheetOf(screen->openForm())->reject();
        // A form closed without saving gives false, the same result as one that could not open.
        QVERIFY(!test::run(std::move(opening)));
    }

    void newOrderFiguresBodyAndSaveAndNew() {
        // The argument opens the form by itself. The test makes no call for it and just waits.
        PurchaseOrdersScreen* screen = open(QStringLiteral("open_create_form"));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm(); }, kWaitMs));
        QCOMPARE(orderReads().size(), 1);  // once, after the first load
        PurchaseOrderForm* form = screen->openForm();
        QCOMPARE(sheetOf(form)->windowTitle(), QStringLiteral("New Purchase Order"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Save PO"));
        QVERIFY(!form->saveAndNewButton()->isHidden());
        // An order needs a line, so a single line has no button to remove it. A second line is
        // added at the end of this test.
        QVERIFY(form->grid()->removeButton(0) == nullptr);

        form->vendorBox()->setCurrentIndex(0);
        auto* qty = form->grid()->findChild<QLineEdit*>(QStringLiteral("line_qty"));
        auto* price = form->grid()->findChild<QLineEdit*>(QStringLiteral("line_price"));
        auto* gst = form->grid()->findChild<QComboBox*>(QStringLiteral("line_gst"));
        QVERIFY(qty && price && gst);
        // The field already holds a quantity. Selecting it first makes the typed 2 replace that
        // text and not add to it.
        qty->selectAll();
        QTest::keyClicks(qty, QStringLiteral("2"));
        QTest::keyClicks(price, QStringLiteral("100"));
        const int rate = gst->findText(QStringLiteral("18%"));
        QVERIFY(rate >= 0);
        gst->setCurrentIndex(rate);
        // The rate box takes the user's pick from the same signal as the status box, so it is
        // emitted here as well.
        emit gst->activated(rate);
        // 2 at 100 make 200, and 18 % adds 36, which gives 236.
        QCOMPARE(form->totalLabel()->text(), QStringLiteral("₹236.00"));
        QVERIFY(form->grid()->isTable());
        QCOMPARE(form->grid()->amountLabel(0)->text(), QStringLiteral("₹236.00"));
        // Narrowing the sheet to 600 turns the table into cards. A card's total is in whole
        // rupees, ₹236, where the table's amount has its decimals.
        sheetOf(form)->resize(600, sheetOf(form)->height());
        QVERIFY(test::waitUntil(
            {form}, [&] { return !form->grid()->isTable(); }, kWaitMs));
        QVERIFY(form->cardTotal(0));
        QCOMPARE(form->cardTotal(0)->text(), QStringLiteral("₹236"));

        // Zero, blank and plain text are all refused with the same message. The check that follows
        // shows that none of them reached the server.
        for (const QString& bad : {QStringLiteral("0"), QString(), QStringLiteral("abc")}) {
            form->lines()[0].qtyText = bad;
            test::run(form->save());
            QCOMPARE(MessageBar::currentText(form),
                     QStringLiteral("Enter valid quantities for all line items."));
        }
        QVERIFY(writes().isEmpty());
        form->lines()[0].qtyText = QStringLiteral("2");

        form->saveAndNewButton()->click();
        // The next form is known by its different address. The first may be gone by now, so from
        // here on the test works with `next`.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm() && screen->openForm() != form; }, kWaitMs));
        QCOMPARE(writes().size(), 1);
        QVERIFY(writes().first().targetText().endsWith("action=create_purchase_order"));
        const QJsonObject body = writes().first().json();
        // The first vendor in the box has id 4. In a new order's body the ids and numbers go out
        // as text, and the figures keep a decimal, as in "2.0".
        QCOMPARE(body.value("vendor_id").toString(), QStringLiteral("4"));
        const QJsonObject item = body.value("items").toArray().first().toObject();
        QCOMPARE(item.value("quantity").toString(), QStringLiteral("2.0"));
        QCOMPARE(item.value("price").toString(), QStringLiteral("100.0"));
        QCOMPARE(item.value("gst_rate").toString(), QStringLiteral("18.0"));
        // The line was typed in and not picked from the products, so it goes out with the id 0.
        QCOMPARE(item.value("product_id").toString(), QStringLiteral("0"));
        PurchaseOrderForm* next = screen->openForm();
        // The next form keeps the vendor just used and starts again with one fresh line.
        QCOMPARE(next->vendorId(), std::optional<int>(4));
        QCOMPARE(next->lines().size(), 1);
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Purchase order saved — ready for the next one"));

        // A product picked for a line fills it; the quantity stays.
        next->pickProduct(0, screen->products().first());
        // The price comes from the product's purchase price, the 250 that the handler sends.
        QCOMPARE(next->lines()[0].descriptionText, QStringLiteral("Desk"));
        QCOMPARE(next->lines()[0].priceText, QStringLiteral("250"));
        next->addItem();
        // With two lines the first can be removed. The button is looked for in the table layout,
        // so cards pass this check as they are.
        QVERIFY(next->grid()->removeButton(0) || !next->grid()->isTable());
        sheetOf(next)->reject();
    }

    void editPostsAnUpdateWithoutSaveAndNew() {
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        // The order is put together here and handed to the form, so the fake server needs no
        // answer for a single order's detail.
        PurchaseOrderDetail edit;
        edit.order = PurchaseOrder::fromJson(
            {{"id", 12}, {"vendor_id", 9}, {"date", "2026-03-02"}, {"notes", "Rush"}});
        edit.items << PurchaseOrderLine::fromJson(
            {{"product_name", "Glue"}, {"quantity", 3}, {"price", 40}, {"gst_rate", 7.5}});
        auto editing = screen->showOrderForm(edit);
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm(); }, kWaitMs));
        PurchaseOrderForm* form = screen->openForm();
        QCOMPARE(sheetOf(form)->windowTitle(), QStringLiteral("Edit Purchase Order"));
        QCOMPARE(form->saveButton()->text(), QStringLiteral("Update PO"));
        QVERIFY(form->saveAndNewButton()->isHidden());
        // Vendor 9 stands second in the box, so the form must have chosen it by id and not kept
        // the first entry.
        QCOMPARE(form->vendorId(), std::optional<int>(9));
        auto* gst = form->grid()->findChild<QComboBox*>(QStringLiteral("line_gst"));
        // The line's own rate has to show unchanged, or saving the form would alter the order's
        // tax.
        QCOMPARE(gst->currentText(), QStringLiteral("7.5%"));
        form->saveButton()->click();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->openForm(); }, kWaitMs));
        // True comes from an update just as from a new order, and it is read once the form has
        // closed.
        QVERIFY(test::run(std::move(editing)));
        QCOMPARE(writes().size(), 1);
        QVERIFY(writes().first().targetText().endsWith("action=update_purchase_order"));
        const QJsonObject body = writes().first().json();
        // Reading a text with toInt would give 0, so this also checks that the order's id goes out
        // as a JSON number.
        QCOMPARE(body.value("id").toInt(), 12);
        QCOMPARE(body.value("date").toString(), QStringLiteral("2026-03-02"));
        // Passes for a blank delivery date as well as for one left out of the body.
        QCOMPARE(body.value("delivery_date").toString(), QString());
        // The line came in with a product_name and goes out under `description`.
        QCOMPARE(body.value("items").toArray().first().toObject().value("description").toString(),
                 QStringLiteral("Glue"));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Purchase order updated."));
    }

    // Only a reply with `success` true is a save; any other keeps the sheet
    // open with what was entered and says the reply's message, else
    // "Save failed.".
    void onlyASuccessReplyIsASave_data() {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<QString>("shown");  // empty: saved
        QTest::newRow("success") << QByteArray(R"({"success":true,"order":{"id":12}})") << "";
        QTest::newRow("refused, message")
            << QByteArray(R"({"success":false,"message":"Vendor is inactive"})")
            << "Vendor is inactive";
        QTest::newRow("refused, no message")
            << QByteArray(R"({"success":false})") << "Save failed.";
        // A message of spaces counts as none, so the bar does not come up blank.
        QTest::newRow("refused, blank message")
            << QByteArray(R"({"success":false,"message":" "})") << "Save failed.";
        QTest::newRow("no success, message")
            << QByteArray(R"({"message":"Order noted"})") << "Order noted";
        QTest::newRow("no success") << QByteArray(R"({"order":{"id":12}})") << "Save failed.";
        // A value that merely looks true, the text "true" or the number 1, is not enough.
        QTest::newRow("success as text") << QByteArray(R"({"success":"true"})") << "Save failed.";
        QTest::newRow("success as 1") << QByteArray(R"({"success":1})") << "Save failed.";
    }
    void onlyASuccessReplyIsASave() {
        QFETCH(QByteArray, reply);
        QFETCH(QString, shown);
        // Replaces the reply that init sets. init runs again for the next row, so no reply carries
        // over.
        m_saveReply = reply.toStdString();
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        auto creating = screen->showOrderForm();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm(); }, kWaitMs));
        PurchaseOrderForm* form = screen->openForm();
        form->vendorBox()->setCurrentIndex(0);
        // Awaited directly, so the reply has been handled when the checks begin. The line keeps
        // the quantity the form started with, which is enough for it to be sent.
        test::run(form->save());
        // Every row gets as far as the server, so the difference between saved and refused lies in
        // the reply alone.
        QCOMPARE(writes().size(), 1);
        if (shown.isEmpty()) {
            QVERIFY(test::run(std::move(creating)));
            QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Purchase order created."));
            return;
        }
        QCOMPARE(MessageBar::currentText(form), shown);
        // A refusal keeps the same form on screen with its vendor still chosen, so the user can
        // try again.
        QCOMPARE(screen->openForm(), form);
        QCOMPARE(form->vendorId(), std::optional<int>(4));
        sheetOf(form)->reject();
        // The sheet is closed by hand here and the task gives false, as nothing was saved.
        QVERIFY(!test::run(std::move(creating)));
    }

    // A sheet closed while its save runs: the save still lands and the list
    // still reloads.
    void saveOfAClosedSheetStillReloadsTheList() {
        PurchaseOrdersScreen* screen = open();
        QVERIFY(settled(screen, 0));
        auto creating = screen->showOrderForm();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openForm(); }, kWaitMs));
        PurchaseOrderForm* form = screen->openForm();
        form->vendorBox()->setCurrentIndex(1);
        // Taken before the click, so the reload after the save is told apart from the first load.
        const int reads = orderReads().size();
        form->saveButton()->click();
        // No events have run since the click, so the reply cannot have been handled yet and the
        // sheet is closed in the middle of the save.
        QVERIFY(form->documentController().isSaving());
        sheetOf(form)->reject();
        // The task follows the sheet, which was dismissed, and gives false although the save goes
        // on.
        QVERIFY(!test::run(std::move(creating)));
        QVERIFY(settled(screen, reads));
        QCOMPARE(writes().size(), 1);
        // With the form gone, the outcome is told on the screen's own message bar. The single
        // write above shows that closing the sheet neither dropped the save nor repeated it.
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Purchase order created."));
    }
};

QTEST_MAIN(PurchaseOrdersListTest)
}  // namespace test_purchase_orders_list
#include "test_purchase_orders_list.moc"
