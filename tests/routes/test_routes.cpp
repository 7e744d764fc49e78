/*
 * Checks the app's route table and the Navigator that turns a route name and an argument into a
 * page on a QStackedWidget. A push builds the page and yields a task that finishes when the page
 * is popped, replaced or dropped, so a test keeps the task, causes the ending and then runs the
 * task to see the result. The argument tests push real screens and read back what each made of its
 * argument. The last two tests cover LeaveGuard, which asks before unsaved work is left, and
 * answer its question by clicking its buttons.
 */
#include "app/routes/app_routes.h"
#include "core/models/customer.h"
#include "core/models/invoice.h"
#include "core/models/product.h"
#include "core/models/vendor.h"
#include "features/accounting/ledger/ledger_screen.h"
#include "features/accounting/soa/party_soa_screen.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "features/challans/note_list_screen.h"
#include "features/gst_tools/gst_tools_screen.h"
#include "features/inventory/add_product_screen.h"
#include "features/invoices/invoice_detail_screen.h"
#include "features/quotations/add_quotation_screen.h"
#include "features/quotations/quotations_screen.h"
#include "features/setup/business_setup_screen.h"
#include "l10n/ui_text.h"
#include "support/coro.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QDialog>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTimer>
#include <QtTest>
#include <memory>

namespace test_routes {

namespace {

Invoice invoiceWithId(int id) {
    Invoice invoice;
    invoice.id = id;
    return invoice;
}

// Wraps a record with only its id set. Record needs an id member and must be a type QVariant can
// hold.
template <typename Record>
QVariant recordWithId(int id) {
    Record r;
    r.id = id;
    return QVariant::fromValue(r);
}

}  // namespace

class TestRoutes : public QObject {
    Q_OBJECT

private slots:
    void everyRouteOpensItsScreen();
    void argumentRules_data();
    void argumentRules();
    void pushYieldsThePoppedResult();
    void replacementAndRoot();
    void unknownRouteShowsAPage();
    void endingNavigatorReleasesWaiters();
    void leavingUnsavedWorkAsks();
    void dialogWithTypedFieldsAsks();
};

void TestRoutes::everyRouteOpensItsScreen() {
    const QList<AppRoutes::Route> table = AppRoutes::table();
    // The table is a list and routes() is looked up by name, so a repeated name would make the
    // second number smaller. Adding or removing a route means changing both numbers.
    QCOMPARE(table.size(), 84);
    QCOMPARE(AppRoutes::routes().size(), 84);  // no name twice

    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    // A page at the bottom, because pop() refuses to take the last one; without it the pop in the
    // loop would fail.
    nav.push(QStringLiteral("/dashboard"));
    for (const AppRoutes::Route& route : table) {
        nav.push(route.name);
        QWidget* page = nav.currentPage();
        QVERIFY2(page, qPrintable(route.name));
        QCOMPARE(stack.currentWidget(), page);
        QCOMPARE(page->objectName(), route.screen);
        // The name is read back from the page itself, not from the navigator.
        QCOMPARE(Navigator::routeOf(page).name, route.name);
        QVERIFY(nav.pop());
    }
    // Every push was matched by its pop, so only the dashboard is left.
    QCOMPARE(nav.depth(), 1);

    // A few names the program and its naming rule fix.
    QHash<QString, QString> screens;
    for (const AppRoutes::Route& r : table) screens.insert(r.name, r.screen);
    QCOMPARE(screens.value("/stock-summary"), QStringLiteral("StockSummaryScreen"));
    QCOMPARE(screens.value("/customers/add"), QStringLiteral("AddCustomerScreen"));
    QCOMPARE(screens.value("/sales-orders/detail"), QStringLiteral("OrderDetailScreen"));
    QCOMPARE(screens.value("/delivery-challans"), QStringLiteral("DeliveryScreen"));
    QCOMPARE(screens.value("/proforma-invoices/add"), QStringLiteral("AddQuotationScreen"));
    QCOMPARE(screens.value("/settings/users"), QStringLiteral("ManageUsersScreen"));
    QCOMPARE(screens.value("/payment-out/add"), QStringLiteral("AddPaymentScreen"));
}

// Each row pushes one argument to one route. Expected entries must be found in the screen's
// reading; other entries are ignored, so a key that must be missing is named in the last column,
// where empty text means no such check.
void TestRoutes::argumentRules_data() {
    QTest::addColumn<QString>("route");
    QTest::addColumn<QVariant>("argument");
    QTest::addColumn<QVariantMap>("expected");  // entries the screen's reading must hold
    QTest::addColumn<QString>("absent");        // a key the reading must not have

    const auto map = [](std::initializer_list<std::pair<QString, QVariant>> l) {
        QVariantMap m;
        for (const auto& [k, v] : l) m.insert(k, v);
        return m;
    };
    // An invalid QVariant, the same as pushing with no argument.
    const QVariant none;

    QTest::newRow("business-setup new_business")
        << "/business-setup" << QVariant("new_business") << map({{"is_new_business", true}}) << "";
    QTest::newRow("business-setup none")
        << "/business-setup" << none << map({{"is_new_business", false}}) << "";
    // The text must match exactly: capitals are not accepted.
    QTest::newRow("business-setup other text")
        << "/business-setup" << QVariant("NEW_BUSINESS") << map({{"is_new_business", false}}) << "";

    QTest::newRow("gst-tools 3") << "/gst-tools" << QVariant(3) << map({{"tab", 3}}) << "";
    QTest::newRow("gst-tools none") << "/gst-tools" << none << map({{"tab", 0}}) << "";
    // Only a whole number that names an existing tab is taken. 5, -1 and the text "3" all fall
    // back to the first tab.
    QTest::newRow("gst-tools 5 out of range")
        << "/gst-tools" << QVariant(5) << map({{"tab", 0}}) << "";
    QTest::newRow("gst-tools -1") << "/gst-tools" << QVariant(-1) << map({{"tab", 0}}) << "";
    QTest::newRow("gst-tools text 3") << "/gst-tools" << QVariant("3") << map({{"tab", 0}}) << "";

    QTest::newRow("invoice detail id")
        << "/invoices/detail" << QVariant(42) << map({{"invoice_id", 42}}) << "";
    // An id is taken from a number, an Invoice, or a JSON or variant map with an "id" entry.
    QTest::newRow("invoice detail Invoice")
        << "/invoices/detail" << QVariant::fromValue(invoiceWithId(42)) << map({{"invoice_id", 42}})
        << "";
    // Inside a map the text "42" is read as a number, while "INV-7" gives no id. Bare text is
    // refused even when it holds digits, as the "invoice detail text" row shows.
    QTest::newRow("invoice detail map id text")
        << "/invoices/detail" << QVariant(QJsonObject{{"id", "42"}}) << map({{"invoice_id", 42}})
        << "";
    QTest::newRow("invoice detail variant map")
        << "/invoices/detail" << QVariant(QVariantMap{{"id", 42}}) << map({{"invoice_id", 42}})
        << "";
    QTest::newRow("invoice detail map bad id")
        << "/invoices/detail" << QVariant(QJsonObject{{"id", "INV-7"}}) << map({}) << "invoice_id";
    QTest::newRow("invoice detail text")
        << "/invoices/detail" << QVariant("42") << map({}) << "invoice_id";
    // The id matches but the type does not: a record of another kind must not open an invoice.
    QTest::newRow("invoice detail Product")
        << "/invoices/detail" << recordWithId<Product>(42) << map({}) << "invoice_id";

    QTest::newRow("quotations") << "/quotations" << none << map({{"is_proforma", false}}) << "";
    QTest::newRow("proforma") << "/proforma-invoices" << none << map({{"is_proforma", true}}) << "";
    // The flag arrives as the text "1" and counts as true. The number 9 is expected as the text
    // "9", since this form holds its edit id as text.
    QTest::newRow("proforma add edits map")
        << "/proforma-invoices/add" << QVariant(QJsonObject{{"id", 9}, {"is_proforma", "1"}})
        << map({{"is_proforma", true}, {"mode", "edit"}, {"id", "9"}}) << "";

    // An edited record's own flag decides its kind, whichever form opens it.
    QTest::newRow("proforma add edits a quotation")
        << "/proforma-invoices/add" << QVariant(QJsonObject{{"id", 9}})
        << map({{"is_proforma", false}, {"mode", "edit"}, {"id", "9"}}) << "";
    // A new entry has no id, so the key must be missing rather than empty.
    QTest::newRow("quotation add new")
        << "/quotations/add" << none << map({{"is_proforma", false}, {"mode", "new"}}) << "id";
    QTest::newRow("proforma add new") << "/proforma-invoices/add" << none
                                      << map({{"is_proforma", true}, {"mode", "new"}}) << "id";

    QTest::newRow("product add map") << "/products/add" << QVariant(QJsonObject{{"id", 11}})
                                     << map({{"mode", "edit"}, {"id", 11}}) << "";

    QTest::newRow("serial numbers product")
        << "/serial-numbers" << QVariant(8) << map({{"product_id", 8}}) << "";
    // Text is not taken as a product id, so the screen opens without a product filter.
    QTest::newRow("serial numbers all")
        << "/serial-numbers" << QVariant("8") << map({}) << "product_id";
    QTest::newRow("challans open form") << "/delivery-challans" << QVariant("open_create_form")
                                        << map({{"open_create_form", true}}) << "";
    // Only the exact text "open_create_form" opens the form; "open" is ignored. Both this route
    // and the delivery challans show a NoteListScreen.
    QTest::newRow("debit notes other text")
        << "/debit-notes" << QVariant("open") << map({{"open_create_form", false}}) << "";

    // Without a party the ledger opens as its hub and must report no party id.
    QTest::newRow("ledger hub") << "/ledger" << none << map({{"hub", true}}) << "party_id";
    // With no "party_id" entry the id is taken from "id", and with no "type" the party counts as a
    // customer.
    QTest::newRow("ledger party")
        << "/ledger" << QVariant(QJsonObject{{"id", 4}, {"party_name", "Asha"}})
        << map({{"party_id", 4}, {"party_name", "Asha"}, {"type", "customer"}}) << "hub";
    // When both are given, "party_id" wins over "id": 6, not 1. The missing name becomes "Party".
    QTest::newRow("soa defaults")
        << "/party-soa" << QVariant(QJsonObject{{"party_id", 6}, {"id", 1}, {"type", "vendor"}})
        << map({{"party_id", 6}, {"party_name", "Party"}, {"type", "vendor"}}) << "";
}

// Pushes the route and gathers what the opened screen understood into a map with the keys used by
// the rows. A row for a screen without a branch here ends in QFAIL, so a new kind of screen needs
// a branch of its own.
void TestRoutes::argumentRules() {
    QFETCH(QString, route);
    QFETCH(QVariant, argument);
    QFETCH(QVariantMap, expected);
    QFETCH(QString, absent);

    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    nav.push(route, argument);
    QVariantMap reading;
    if (auto* setup = qobject_cast<BusinessSetupScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("is_new_business"), setup->isNewBusiness());
    } else if (auto* form = qobject_cast<AddProductScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("mode"),
                       form->isEditing() ? QStringLiteral("edit") : QStringLiteral("new"));
        // The id is entered only when editing, so that a row can require its absence for a new
        // entry.
        if (form->isEditing())
            reading.insert(QStringLiteral("id"), form->productId());
    } else if (auto* list = qobject_cast<QuotationsScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("is_proforma"), list->isProforma());
    } else if (auto* entry = qobject_cast<AddQuotationScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("is_proforma"), entry->entry().isProforma());
        reading.insert(QStringLiteral("mode"),
                       entry->entry().isEdit() ? QStringLiteral("edit") : QStringLiteral("new"));
        if (entry->entry().isEdit())
            reading.insert(QStringLiteral("id"), entry->entry().editId());
    } else if (auto* serials = qobject_cast<SerialNumbersScreen*>(nav.currentPage())) {
        // The key is left out when there is no id, which is what the "absent" column tests.
        if (const auto id = serials->filter().productId)
            reading.insert(QStringLiteral("product_id"), *id);
    } else if (auto* notes = qobject_cast<NoteListScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("open_create_form"), notes->opensCreateForm());
    } else if (auto* tools = qobject_cast<GstToolsScreen*>(nav.currentPage())) {
        reading.insert(QStringLiteral("tab"), tools->tabs()->currentIndex());
    } else if (auto* detail = qobject_cast<InvoiceDetailScreen*>(nav.currentPage())) {
        if (const auto id = detail->invoiceId())
            reading.insert(QStringLiteral("invoice_id"), *id);
    } else if (auto* ledger = qobject_cast<LedgerScreen*>(nav.currentPage())) {
        // The hub reports itself and nothing else. Otherwise a missing party id is entered as 0,
        // which fails against the expected number.
        if (ledger->isHub())
            reading.insert(QStringLiteral("hub"), true);
        else
            reading.insert({{QStringLiteral("party_id"), ledger->partyId().value_or(0)},
                            {QStringLiteral("party_name"), ledger->partyName()},
                            {QStringLiteral("type"), ledger->partyType()}});
    } else if (auto* soa = qobject_cast<PartySoaScreen*>(nav.currentPage())) {
        reading.insert({{QStringLiteral("party_id"), soa->partyId().value_or(0)},
                        {QStringLiteral("party_name"), soa->partyName()},
                        {QStringLiteral("type"), soa->partyType()}});
    } else {
        QFAIL(qPrintable(QStringLiteral("no reading for ") + nav.currentPage()->objectName()));
    }
    for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
        QVERIFY2(reading.contains(it.key()), qPrintable(it.key()));
        // Compared as text, so the number 9 equals "9" and a boolean compares as "true" or
        // "false".
        QCOMPARE(reading.value(it.key()).toString(), it.value().toString());
    }
    if (!absent.isEmpty())
        QVERIFY2(!reading.contains(absent), qPrintable(absent));
}

void TestRoutes::pushYieldsThePoppedResult() {
    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    nav.push(QStringLiteral("/dashboard"));
    // The task stands for the page's result; the pushes whose result is not wanted simply drop it.
    auto picked = nav.push(QStringLiteral("/customers/add"));
    QCOMPARE(nav.depth(), 2);
    // The pop is put off to the event loop, so it happens while test::run is already waiting for
    // the result.
    QTimer::singleShot(0, [&nav] { nav.pop(QStringLiteral("saved")); });
    QCOMPARE(test::run(std::move(picked)), QVariant(QStringLiteral("saved")));
    QCOMPARE(nav.currentRoute().name, QStringLiteral("/dashboard"));
    QCOMPARE(stack.currentWidget(), nav.currentPage());
    // A refused pop returns false and leaves both the page and the depth as they were.
    QVERIFY(!nav.pop());  // the last page stays
    QCOMPARE(nav.depth(), 1);
}

void TestRoutes::replacementAndRoot() {
    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    nav.push(QStringLiteral("/dashboard"));
    auto form = nav.push(QStringLiteral("/expenses/add"));
    // Kept to tell the new form from the old one, as both have the same route, and to see the old
    // one deleted.
    QPointer<QWidget> first = nav.currentPage();
    // Save & New: the form replaces itself; its pusher hears the result.
    auto next = nav.pushReplacement(QStringLiteral("/expenses/add"), {}, QStringLiteral("done"));
    QCOMPARE(test::run(std::move(form)), QVariant(QStringLiteral("done")));
    QCOMPARE(nav.depth(), 2);
    QVERIFY(nav.currentPage() != first.data());
    // The replaced page is not necessarily gone when the call returns, so its deletion is waited
    // for.
    QVERIFY(test::waitUntil([&] { return first.isNull(); }));

    // A new root drops every page above and below. The form's waiter must still be released, with
    // an invalid QVariant since nobody gave a result.
    nav.setRootPage(new QLabel(QStringLiteral("home")), {QStringLiteral("home"), {}});
    QCOMPARE(test::run(std::move(next)), QVariant());
    QCOMPARE(nav.depth(), 1);
    // The dropped pages have left the stacked widget too, not just the navigator's own list.
    QCOMPARE(stack.count(), 1);
}

void TestRoutes::unknownRouteShowsAPage() {
    QStackedWidget stack;
    Navigator nav(&stack, AppRoutes::routes());
    // An unknown name is no error: a page is still pushed, and it shows the name that was asked
    // for.
    nav.push(QStringLiteral("/no-such-page"));
    QWidget* page = nav.currentPage();
    QVERIFY(page);
    QStringList texts;
    for (auto* label : page->findChildren<QLabel*>()) texts << label->text();
    QVERIFY(texts.contains(QStringLiteral("Page not found")));
    QVERIFY(texts.contains(QStringLiteral("/no-such-page")));
}

void TestRoutes::endingNavigatorReleasesWaiters() {
    // Declared before the navigator, so the widget that holds the pages is still there when the
    // navigator goes.
    QStackedWidget stack;
    auto nav = std::make_unique<Navigator>(&stack, AppRoutes::routes());
    nav->push(QStringLiteral("/dashboard"));
    auto waiting = nav->push(QStringLiteral("/settings"));
    // The navigator can be found from a page, which is how a screen reaches it without being
    // handed a pointer.
    QCOMPARE(Navigator::of(nav->currentPage()), nav.get());
    nav.reset();
    // Without a release when the navigator ends, this task would never finish. It ends like a page
    // closed without a result.
    QCOMPARE(test::run(std::move(waiting)), QVariant());
}

// The side menu and the shortcuts open pages through the navigator: over an
// untouched form at once; over one holding changes only after Discard, which
// takes the form away. The whole stack (closing the window, a page that
// becomes the only one) asks for any page beneath as well.
void TestRoutes::leavingUnsavedWorkAsks() {
    // The guard reads this by reference each time it is asked, so the test can make a form
    // "changed" after it was built. It is declared first so as to outlive the pages that refer to
    // it.
    bool changed = false;
    RouteTable routes{
        {QStringLiteral("/home"),
         [](const RouteSettings&) {
             return new QWidget;
         }},
        {QStringLiteral("/other"),
         [](const RouteSettings&) {
             return new QWidget;
         }},
        {QStringLiteral("/form"),
         [&changed](const RouteSettings&) {
             auto* form = new QWidget;
             LeaveGuard::install(form, [&changed] { return changed; });
             return form;
         }},
    };
    QStackedWidget stack;
    Navigator nav(&stack, routes);
    // Finds the question by object name among the top-level windows. It must also be visible,
    // since a closed one may still wait for deletion. The cast gives both returns the same type,
    // as a lambda needs.
    const auto question = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    // Expects the question to be up already, then waits until it has gone, so that the next
    // question() cannot find the old one.
    const auto answer = [&](const char* button) {
        QWidget* ask = question();
        QVERIFY(ask);
        ask->findChild<QPushButton*>(QLatin1String(button))->click();
        QVERIFY(test::waitUntil([&] { return !question(); }));
    };
    const auto route = [&] {
        return nav.currentRoute().name;
    };
    // Makes the named route the only page. Used again below to start from a known depth while
    // nothing is changed.
    nav.setRootRoute(QStringLiteral("/home"));

    nav.push(QStringLiteral("/form"));
    auto untouched = nav.open(QStringLiteral("/other"));
    QVERIFY(!question());
    // True means the page was opened, false that the user chose to stay.
    QCOMPARE(test::run(std::move(untouched)), true);
    // Home, form and other. An unchanged form is covered, not closed.
    QCOMPARE(nav.depth(), 3);  // the form stays beneath

    nav.setRootRoute(QStringLiteral("/home"));
    nav.push(QStringLiteral("/form"));
    QPointer<QWidget> form = nav.currentPage();
    changed = true;
    auto kept = nav.open(QStringLiteral("/other"));
    answer("cancelButton");  // Keep editing
    QCOMPARE(test::run(std::move(kept)), false);
    QCOMPARE(nav.currentPage(), form.data());
    // Going back passes the same guard as opening a page, and a refusal leaves the same form in
    // front.
    auto back = nav.back();
    answer("cancelButton");
    QCOMPARE(test::run(std::move(back)), false);
    QCOMPARE(nav.currentPage(), form.data());
    auto discarded = nav.open(QStringLiteral("/other"));
    answer("confirmButton");  // Discard
    QCOMPARE(test::run(std::move(discarded)), true);
    QCOMPARE(route(), QStringLiteral("/other"));
    // Home and other: the discarded form was taken away instead of being left beneath, where the
    // depth would be 3.
    QCOMPARE(nav.depth(), 2);
    QVERIFY(test::waitUntil([&] { return form.isNull(); }));

    // A changed form beneath the page in front.
    nav.push(QStringLiteral("/form"));
    // push() itself does not ask, even though the form it covers holds changes; only open(),
    // back() and mayLeaveAll() do here. The stack is now home, other, form, other.
    nav.push(QStringLiteral("/other"));
    // The page in front has no guard, so the question can only come from the form beneath it.
    auto closing = nav.mayLeaveAll();
    answer("cancelButton");
    QCOMPARE(test::run(std::move(closing)), false);
    // With true the page becomes the only one, so every page beneath has to be left as well. One
    // changed form means one question, and after Discard just home remains.
    auto only = nav.open(QStringLiteral("/home"), true);
    answer("confirmButton");
    QCOMPARE(test::run(std::move(only)), true);
    QCOMPARE(nav.depth(), 1);
    QCOMPARE(route(), QStringLiteral("/home"));
    changed = false;
}

// A guarded dialog closes on Escape at once while its fields are as shown;
// once typed in, Escape asks first.
void TestRoutes::dialogWithTypedFieldsAsks() {
    QDialog dialog;
    auto* field = new QLineEdit(QStringLiteral("Main godown"), &dialog);
    // Installed after the field has been made with its text. "Main godown" therefore counts as
    // unchanged, although it is not empty.
    LeaveGuard::guardDialog(&dialog);
    const auto question = [] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == QLatin1String("confirmDialog") && w->isVisible())
                return w;
        return static_cast<QWidget*>(nullptr);
    };
    // Unlike the helper in the test above, this one waits for the question, which may come up only
    // after the key press has been handled. The predicate stores the window it finds in ask.
    const auto answer = [&](const char* button) {
        QWidget* ask = nullptr;
        QVERIFY(test::waitUntil([&] { return (ask = question()) != nullptr; }));
        ask->findChild<QPushButton*>(QLatin1String(button))->click();
        QVERIFY(test::waitUntil([&] { return !question(); }));
    };

    dialog.show();
    // The key goes to the field, which does not use Escape, so it passes up to the dialog.
    QTest::keyClick(field, Qt::Key_Escape);
    QVERIFY(!dialog.isVisible());
    // Closing without a question still counts as a plain rejection.
    QCOMPARE(dialog.result(), int(QDialog::Rejected));

    dialog.show();
    // The cursor stands at the end of the initial text, so the typed " 2" gives "Main godown 2".
    QTest::keyClicks(field, QStringLiteral(" 2"));
    QTest::keyClick(field, Qt::Key_Escape);
    answer("cancelButton");  // Keep editing
    QVERIFY(dialog.isVisible());
    // Keep editing must leave the typed text alone as well as the dialog open.
    QCOMPARE(field->text(), QStringLiteral("Main godown 2"));
    // The guard is still in force after one refusal, so a second Escape asks again.
    QTest::keyClick(field, Qt::Key_Escape);
    answer("confirmButton");  // Discard
    // The dialog closes some time after the click on Discard, hence the wait instead of a direct
    // check.
    QVERIFY(test::waitUntil([&] { return !dialog.isVisible(); }));
}

QTEST_MAIN(TestRoutes)

}  // namespace test_routes

#include "test_routes.moc"
