// A purchase order worked through from start to end on the screen, against a
// running veltrona-server: created, paid an advance, received (the bill it
// makes opens, the advance applied), refused for more than is pending,
// returned against a debit note, its bill paid; a receipt kept offline; the
// reports sheet's period and a refusal for staff.

#include "app/routes/app_routes.h"
#include "core/config/preference_keys.h"
#include "core/database/sqlite_db.h"
#include "core/models/table_model.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/parties/vendor_advance_dialog.h"
#include "features/purchase/purchase_order_detail.h"
#include "features/purchase/purchase_order_form.h"
#include "features/purchase/purchase_order_payment_dialog.h"
#include "features/purchase/purchase_order_receipt_dialog.h"
#include "features/purchase/purchase_order_reports.h"
#include "features/purchase/purchase_order_return_dialog.h"
#include "features/purchase/purchase_orders_screen.h"
#include "l10n/app_localizations.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/message_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>

namespace test_purchase_order_flow {

namespace {

// Works the purchase screens through their own widgets and dialogs, then checks the result where
// it shows: in the sheet's texts, in the navigator's route, in the server's database or through
// its API. signIn starts each test with a fresh shop and rebuilds the stores, the widget stack and
// the navigator. openScreen, createOrder and openDetail build on that in this order, each needing
// what the one before it left on screen. Sheets and dialogs answer asynchronously, so an action is
// followed by a bounded wait for a visible effect. The server is shared by the tests, and init
// starts it again after a test that stopped it.
constexpr int kWaitMs = 30000;

// Preferences are written as strings here, so the user and business maps go in as compact JSON
// text.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// Polls the descendants of `over` until a dialog of the wanted type is visible. The visibility
// check matters because one test opens the same kind of dialog twice under one sheet, and a closed
// one may still be a child. Gives null when the wait runs out, so callers check the pointer first.
template <class Dialog>
Dialog* openDialog(QWidget* over) {
    Dialog* found = nullptr;
    test::waitUntil(
        {over},
        [&] {
            for (Dialog* d : over->findChildren<Dialog*>())
                if (d->isVisible())
                    found = d;
            return found != nullptr;
        },
        kWaitMs);
    return found;
}

}  // namespace

class PurchaseOrderFlowTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Members are destroyed in reverse order of declaration, so the navigator goes before the
    // stack it points into, and both go before the stores, the server and the environment.
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Row ids of the current shop's vendor and product, replaced by signIn.
    qint64 m_vendor = 0;
    qint64 m_product = 0;
    // Counts up through the whole run and is not reset, so the tags po1, po2 and so on keep
    // e-mails and business names apart in the shared database.
    int m_shops = 0;

    // Registers a new shop with the given role and signs the client in to it. The old interface is
    // taken down first, navigator before stack, because the navigator was given a raw pointer to
    // the stack. Pointers to screens and sheets from before the call must not be used after it.
    void signIn(const QString& role) {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        const QString tag = QStringLiteral("po%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business, role);
        // The business id is read straight from the server's database file. Looking it up by name
        // works because the tag makes the name unique.
        SqliteDb db;
        db.open(m_server->dbPath());
        m_shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        // The role goes to the server at registration and into the stored user data here, so both
        // sides agree on it. This is written before AuthService is asked for its state.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", tag}, {"email", m_shop.email}, {"role", role}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", business}}));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        // Run to its end before the navigator is built, so pages open with the sign-in already
        // settled.
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        // Puts a page beneath the purchase orders screen that openScreen pushes later.
        m_nav->push(QStringLiteral("/day-book"));
        // A vendor and a product, put in place as any role finds them.
        db.execute(
            "INSERT INTO parties (business_id, type, name, phone, opening_balance_paise, "
            "balance_paise) VALUES (?, 'vendor', ?, '9876543210', 0, 0)",
            {m_shop.businessId, QStringLiteral("Supplier ") + tag});
        // Read right after its own insert and on the same connection, since the product's insert
        // below replaces the value.
        m_vendor = db.lastInsertRowId();
        // Money is stored in paise and the rate in millionths: 10000 is a purchase price of 100.00
        // and 18000000 is 18 %. The sale price is 200.00, twice the purchase price, so an order
        // that took the wrong one would show in its total.
        db.execute(
            "INSERT INTO products (business_id, name, unit, sale_price_paise, "
            "purchase_price_paise, gst_rate_micro) VALUES (?, 'Bolt', 'Pcs', 20000, 10000, "
            "18000000)",
            {m_shop.businessId});
        m_product = db.lastInsertRowId();
    }

    // Reads the product's stock from the database rather than from a screen, on a new connection
    // at each call. The column holds millionths, so 3000000 gives 3.0, and dividing by a double
    // keeps fractions.
    double stock() {
        SqliteDb db;
        db.open(m_server->dbPath());
        return db.scalar("SELECT stock_micro FROM products WHERE id = ?", {m_product})
                   .toLongLong() /
               1e6;
    }

    // Opens the list by its route and gives null if another page came up. It waits for the vendors
    // as well as for the list, because the two need not arrive together and the order form depends
    // on the vendors.
    PurchaseOrdersScreen* openScreen() {
        m_nav->push(QStringLiteral("/purchase-orders"));
        auto* screen = qobject_cast<PurchaseOrdersScreen*>(m_nav->currentPage());
        if (screen)
            test::waitUntil(
                {screen},
                [&] {
                    return screen->view() != PurchaseOrdersScreen::View::Loading &&
                           !screen->vendors().isEmpty();
                },
                kWaitMs);
        return screen;
    }

    // An order of `qty` Bolts at 100 and 18 %, made on the form.
    int createOrder(PurchaseOrdersScreen* screen, const QString& qty) {
        // The task ends when the form is done with, so it is held here while the form is filled in
        // and run to its end after the click on save. Awaiting it at once would block with nobody
        // to fill in the form.
        auto creating = screen->showOrderForm();
        if (!test::waitUntil(
                {screen}, [&] { return screen->openForm(); }, kWaitMs))
            return 0;
        PurchaseOrderForm* form = screen->openForm();
        // Chosen by the vendor's id in the item data, so the order of the names in the box does
        // not matter.
        form->vendorBox()->setCurrentIndex(form->vendorBox()->findData(int(m_vendor)));
        // Fills the line from the product that signIn stored, which gives the price of 100 and the
        // rate of 18 %. The quantity is set afterwards.
        form->pickProduct(0, screen->products().first());
        form->lines()[0].qtyText = qty;
        form->saveButton()->click();
        // A false result means that the form closed without a save. The 0 returned here and below
        // is no valid id, which is why callers check for id > 0.
        if (!test::run(std::move(creating)))
            return 0;
        // The saved order reaches the model with a reload of the list, so at(0) has to wait for a
        // row. The shop is new, so the first row is the order just made.
        if (!test::waitUntil(
                {screen},
                [&] {
                    return screen->view() == PurchaseOrdersScreen::View::List &&
                           screen->model()->rowCount() > 0;
                },
                kWaitMs))
            return 0;
        return screen->model()->at(0).id;
    }

    // Opens the first row, which is the right one because the tests make one order per shop. It
    // waits first for the sheet to exist and then for its detail to load, since the figures and
    // action buttons depend on the detail.
    PurchaseOrderDetailSheet* openDetail(PurchaseOrdersScreen* screen, int id) {
        screen->openRow(0);
        Q_UNUSED(id);
        if (!test::waitUntil(
                {screen}, [&] { return screen->openDetail(); }, kWaitMs))
            return nullptr;
        PurchaseOrderDetailSheet* sheet = screen->openDetail();
        test::waitUntil(
            {sheet}, [&] { return sheet->state() == PurchaseOrderDetailSheet::State::Loaded; },
            kWaitMs);
        return sheet;
    }

    // Waits for a load newer than `before`. The state alone would not do, as it still says Loaded
    // from the previous load until the new one begins. Take the count before the action that
    // causes the reload, or a quick reload may already be in it and the wait runs out.
    bool reloaded(PurchaseOrderDetailSheet* sheet, int before) {
        return test::waitUntil(
            {sheet},
            [&] {
                return sheet->loads() > before &&
                       sheet->state() == PurchaseOrderDetailSheet::State::Loaded;
            },
            kWaitMs);
    }

private slots:
    // The client is connected after the server is made, since the address comes from the server.
    // The currency is fixed because the tests compare whole texts such as "₹590.00".
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Runs before every test and every data row. The offline test leaves the server stopped, and
    // the sign-in that follows needs it to answer.
    void init() {
        if (!m_server->isRunning())
            m_server->start();
    }

    // Takes the interface down in the order signIn uses, while the server and the environment
    // still exist.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    // One order carried through its whole life, so each step relies on the amounts left by the one
    // before. 5 Bolts at 100 make 500, and 18 % adds 90, which gives the 590 checked first.
    void orderAdvanceReceiptReturnAndPayment() {
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        QVERIFY(screen);
        const int id = createOrder(screen, QStringLiteral("5"));
        QVERIFY(id > 0);
        QCOMPARE(screen->model()->index(0).data(PurchaseOrdersScreen::StatusRole).toString(),
                 QStringLiteral("PENDING"));
        QCOMPARE(screen->model()->at(0).total, Money(590));

        PurchaseOrderDetailSheet* sheet = openDetail(screen, id);
        QVERIFY(sheet);
        QCOMPARE(sheet->content()->findChild<QLabel*>("orderTotal")->text(),
                 QStringLiteral("₹590.00"));
        // With nothing received the order can still be changed or deleted, and there is nothing to
        // return. The receipt below turns this round.
        QVERIFY(sheet->button("Edit") && sheet->button("Delete"));
        QVERIFY(!sheet->button("Purchase Return"));

        // An advance of 300.
        int loads = sheet->loads();
        sheet->button("Pay Advance")->click();
        auto* advance = openDialog<VendorAdvanceDialog>(sheet);
        QVERIFY(advance);
        // A refused amount leaves the dialog open, so the same dialog is used again with 300.
        // save() is run directly here so that the message is there when it is checked.
        advance->amountField()->setText(QStringLiteral("0"));
        test::run(advance->save());
        QCOMPARE(MessageBar::currentText(advance), QStringLiteral("Enter a valid advance amount."));
        advance->amountField()->setText(QStringLiteral("300"));
        advance->saveButton()->click();
        QVERIFY(reloaded(sheet, loads));
        QCOMPARE(MessageBar::currentText(sheet),
                 QStringLiteral("Vendor advance saved. Available advance: ₹300.00"));
        QCOMPARE(sheet->content()->findChild<QLabel*>("availableAdvance")->text(),
                 QStringLiteral("₹300.00"));

        // 3 received: a bill of 354, 300 of it from the advance, opens.
        loads = sheet->loads();
        // 3 of 5 at 100 plus 18 % make a bill of 354. The advance covers 300 of it, which leaves
        // 54 due.
        sheet->button("Receive Goods")->click();
        auto* receipt = openDialog<GoodsReceiptDialog>(sheet);
        QVERIFY(receipt);
        QCOMPARE(receipt->quantityFields().size(), 1);
        QLineEdit* qty = receipt->quantityFields().first().second;
        // The field starts with the quantity still pending, 5 here and 2 after this receipt.
        QCOMPARE(qty->text(), QStringLiteral("5"));
        qty->setText(QStringLiteral("3"));
        receipt->saveButton()->click();
        QVERIFY(test::waitUntil(
            [&] { return m_nav->currentRoute().name == "/purchase-invoices/detail"; }, kWaitMs));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Goods received. Vendor advance applied: ₹300.00"));
        // The bill travels as the route's argument, so its figures can be checked without reading
        // the bill's page.
        const QJsonObject bill = m_nav->currentRoute().arguments.toJsonObject();
        QCOMPARE(bill.value("total").toDouble(), 354.0);
        QCOMPARE(bill.value("paid_amount").toDouble(), 300.0);
        QCOMPARE(bill.value("due_amount").toDouble(), 54.0);
        // Stock follows what was received, 3, and not the 5 ordered.
        QCOMPARE(stock(), 3.0);
        // The sheet is hidden while the bill is open but not closed, so the same pointer serves
        // again after the pop.
        QVERIFY(!sheet->isVisible());
        m_nav->pop();
        QVERIFY(test::waitUntil(
            {sheet}, [&] { return sheet->isVisible(); }, kWaitMs));
        // Asks for two loads beyond the count taken before the click, since reloaded wants more
        // than loads + 1. If the count was 2, it waits for 4.
        QVERIFY(reloaded(sheet, loads + 1));
        QCOMPARE(sheet->detail()->order.status, QStringLiteral("PARTIAL"));
        QCOMPARE(sheet->detail()->items.first().pendingQuantity, Money(2));
        // 5 ordered less 3 received leaves 2 pending. From the first receipt on, editing and
        // deleting are gone, while returning and paying the bill are offered.
        QVERIFY(!sheet->button("Edit") && !sheet->button("Delete"));
        QVERIFY(sheet->button("Purchase Return") && sheet->button("Record Payment"));
        // Just the end of the subtitle is compared, as other text stands before the amount due.
        QVERIFY(sheet->content()
                    ->findChild<QLabel*>("billSubtitle")
                    ->text()
                    .endsWith(QStringLiteral(" • Due ₹54.00")));

        // 2.5 more is more than is pending: refused, the input stays.
        sheet->button("Receive Goods")->click();
        receipt = openDialog<GoodsReceiptDialog>(sheet);
        QVERIFY(receipt);
        qty = receipt->quantityFields().first().second;
        QCOMPARE(qty->text(), QStringLiteral("2"));
        qty->setText(QStringLiteral("2.5"));
        // Run to its end rather than clicked, so the refusal is in before the checks. A click
        // would return at once, and an open dialog would then prove nothing.
        test::run(receipt->save());
        QVERIFY(receipt->isVisible());
        QCOMPARE(qty->text(), QStringLiteral("2.5"));
        // The wording of the refusal is left open here. What counts is that a message is shown, in
        // the error colour, and that 2.5 can still be corrected.
        QVERIFY(!MessageBar::currentText(receipt).isEmpty());
        QCOMPARE(MessageBar::currentColour(receipt), QColor::fromRgba(MessageBar::kRed));
        receipt->reject();

        // The bill's due paid from the sheet.
        loads = sheet->loads();
        sheet->button("Record Payment")->click();
        auto* pay = openDialog<LinkedBillPaymentDialog>(sheet);
        QVERIFY(pay);
        // The field starts with the whole amount due. As with the advance, zero is refused and the
        // dialog stays for a second try.
        QCOMPARE(pay->amountField()->text(), QStringLiteral("54.00"));
        pay->amountField()->setText(QStringLiteral("0.00"));
        test::run(pay->save());
        QCOMPARE(MessageBar::currentText(pay), QStringLiteral("Enter a valid payment amount."));
        pay->amountField()->setText(QStringLiteral("54"));
        pay->saveButton()->click();
        QVERIFY(reloaded(sheet, loads));
        QCOMPARE(MessageBar::currentText(sheet), QStringLiteral("Vendor payment recorded."));
        // 354 less 300 and 54 leaves nothing due, so the payment button goes.
        QVERIFY(!sheet->button("Record Payment"));

        // 1 returned: a debit note of 118, which comes off the bill it came
        // in on (paid, so the vendor owes it back).
        loads = sheet->loads();
        // Waits for the button as well as for the reload, so that the click below has something to
        // act on.
        QVERIFY(test::waitUntil(
            {sheet}, [&] { return sheet->button("Purchase Return") != nullptr; }, kWaitMs));
        sheet->button("Purchase Return")->click();
        auto* ret = openDialog<PurchaseReturnDialog>(sheet);
        QVERIFY(ret);
        // One line can be returned. One Bolt at 100 plus 18 % gives the 118 checked on the debit
        // note.
        QCOMPARE(ret->quantityFields().size(), 1);
        ret->quantityFields().first().second->setText(QStringLiteral("1"));
        ret->saveButton()->click();
        QVERIFY(reloaded(sheet, loads));
        QCOMPARE(MessageBar::currentText(sheet),
                 QStringLiteral("Purchase return created: DN-0001"));
        // The note is read back from the server with the shop's own token, so the check covers
        // what was stored and not just the message on screen.
        const QJsonArray notes =
            m_server->get("/purchase.php?action=debit_notes&page=1&limit=50", m_shop.token)
                .json.value("data")
                .toArray();
        QCOMPARE(notes.size(), 1);
        QCOMPARE(notes.first().toObject().value("amount").toVariant().toDouble(), 118.0);
        sheet->reject();
    }

    void receiptAndAdvanceKeptOffline() {
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        const int id = createOrder(screen, QStringLiteral("2"));
        QVERIFY(id > 0);
        PurchaseOrderDetailSheet* sheet = openDetail(screen, id);
        QVERIFY(sheet);
        sheet->button("Receive Goods")->click();
        auto* receipt = openDialog<GoodsReceiptDialog>(sheet);
        QVERIFY(receipt);
        // Stopped once the dialog is open, so the order and its lines were read online and just
        // the save meets a missing server.
        m_server->stop();
        receipt->saveButton()->click();
        QVERIFY(test::waitClosed(receipt, kWaitMs));
        QCOMPARE(MessageBar::currentText(sheet),
                 QStringLiteral("Saved offline. Will sync when connected."));
        // Keeping the receipt for later counts as a success: the dialog closes and the bar is
        // green, not red.
        QCOMPARE(MessageBar::currentColour(sheet), QColor::fromRgba(MessageBar::kGreen));
        // That no bill opens cannot be waited for as a condition. A short pause gives a queued
        // page change time to happen before the route is checked.
        QTest::qWait(50);
        QCOMPARE(m_nav->currentRoute().name, QStringLiteral("/purchase-orders"));

        // An advance kept offline has no figure yet: it says so, never 0.
        sheet->button("Pay Advance")->click();
        auto* advance = openDialog<VendorAdvanceDialog>(sheet);
        QVERIFY(advance);
        advance->amountField()->setText(QStringLiteral("100"));
        advance->saveButton()->click();
        QVERIFY(test::waitUntil(
            {sheet},
            [&] {
                return MessageBar::currentText(sheet) ==
                       QStringLiteral("Vendor advance saved offline. It will sync when connected.");
            },
            kWaitMs));
        sheet->reject();
    }

    // The order's sheet speaks the language chosen, where the texts have
    // their Hindi and Marathi forms.
    void detailSpeaksTheActiveLanguage_data() {
        // Each row looks the buttons up by the text they show, so a text left in English makes the
        // lookup fail.
        QTest::addColumn<QString>("lang");
        QTest::addColumn<QStringList>("buttons");  // Edit, Delete, Close
        QTest::newRow("hi") << "hi" << QStringList{"संपादित करें", "हटाएं", "बंद करें"};
        QTest::newRow("mr") << "mr" << QStringList{"संपादित करा", "हटवा", "बंद करा"};
    }
    void detailSpeaksTheActiveLanguage() {
        QFETCH(QString, lang);
        QFETCH(QStringList, buttons);
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        const int id = createOrder(screen, QStringLiteral("1"));
        QVERIFY(id > 0);
        // Set after the order is made and before the sheet is opened, so the sheet builds its
        // texts in the chosen language.
        AppLocalizations::setActive(lang);
        // Puts English back even when a check fails and leaves the test early. Other tests find
        // their buttons by English text and would fail otherwise.
        const auto english = qScopeGuard([] { AppLocalizations::setActive(QStringLiteral("en")); });
        PurchaseOrderDetailSheet* sheet = openDetail(screen, id);
        QVERIFY(sheet);
        for (const QString& text : buttons) QVERIFY2(sheet->button(text), qPrintable(text));
        QVERIFY(!sheet->button(QStringLiteral("Edit")));
        sheet->close();
    }

    // Asks twice on the same sheet: the first answer cancels and must leave the sheet usable, the
    // second confirms and deletes.
    void deleteAsksWithTheOrderNumber() {
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        const int id = createOrder(screen, QStringLiteral("1"));
        QVERIFY(id > 0);
        PurchaseOrderDetailSheet* sheet = openDetail(screen, id);
        QVERIFY(sheet);
        const QString number = sheet->detail()->order.orderNumber;
        // The sheet may be destroyed once the order is deleted. The guarded pointer then turns
        // null, and the wait at the end accepts that as closed.
        QPointer<PurchaseOrderDetailSheet> open(sheet);
        for (const char* answer : {"cancelButton", "confirmButton"}) {
            // The task pauses on the question, so it is held while the test answers and run to its
            // end before the next round.
            auto removing = sheet->remove();
            QDialog* ask = nullptr;
            QVERIFY(test::waitUntil(
                [&] {
                    // The question is a window of its own, so it is sought among the top-level
                    // widgets by object name. Hidden ones are passed over, which keeps the
                    // cancelled dialog from being taken for the second one.
                    for (QWidget* w : QApplication::topLevelWidgets())
                        if (w->isVisible() && w->objectName() == QLatin1String("confirmDialog"))
                            ask = qobject_cast<QDialog*>(w);
                    return ask != nullptr;
                },
                kWaitMs));
            bool asked = false;
            for (QLabel* l : ask->findChildren<QLabel*>())
                asked |= l->text() == "Delete " + number + "? This cannot be undone.";
            QVERIFY(asked);
            ask->findChild<QPushButton*>(QLatin1String(answer))->click();
            test::run(std::move(removing));
        }
        QVERIFY(test::waitUntil([&] { return !open || !open->isVisible(); }, kWaitMs));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Purchase order deleted."));
        // The shop had this one order, so the reloaded list has to be empty.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->model()->rowCount() == 0; }, kWaitMs));
    }

    // An order the server cannot give shows why, offers no action, and Retry
    // asks again.
    void detailThatFailsOffersRetry() {
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        QVERIFY(screen);
        // Built directly with an id that no order here has, since the list has no row to open for
        // it. It is a local object and goes at the end of the test, before its parent screen.
        PurchaseOrderDetailSheet sheet(987654, {}, screen);
        QVERIFY(test::waitUntil(
            [&] { return sheet.state() == PurchaseOrderDetailSheet::State::Failed; }, kWaitMs));
        auto* error = sheet.findChild<ErrorView*>();
        // isVisibleTo asks whether the view would show if the sheet did, so the check does not
        // depend on the sheet being on screen.
        QVERIFY(error && error->isVisibleTo(&sheet));
        QVERIFY(!error->messageLabel()->text().isEmpty());
        QVERIFY(!sheet.detail() && !sheet.button(QStringLiteral("Pay Advance")));
        QCOMPARE(sheet.loads(), 1);
        error->retryButton()->click();
        // The state is Failed before and after the retry, so it is the second load that proves the
        // server was asked again.
        QVERIFY(test::waitUntil(
            [&] {
                return sheet.loads() == 2 &&
                       sheet.state() == PurchaseOrderDetailSheet::State::Failed;
            },
            kWaitMs));
    }

    void reportsSheetPeriodAndRefusal() {
        signIn(QStringLiteral("owner"));
        PurchaseOrdersScreen* screen = openScreen();
        QVERIFY(screen);
        auto showing = screen->showReportsSheet();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openReports(); }, kWaitMs));
        PurchaseReportsSheet* sheet = screen->openReports();
        const QDate today = Clock::today();
        // With no range chosen on the list, the period runs from the first of the current month up
        // to today.
        QCOMPARE(sheet->period(), (std::pair{QDate(today.year(), today.month(), 1), today}));
        QVERIFY(test::waitUntil(
            {sheet}, [&] { return sheet->state() == PurchaseReportsSheet::State::Loaded; },
            kWaitMs));
        // A new shop has no purchases, so both parts of the report show their empty text.
        QVERIFY(sheet->vendorEmpty()->isVisibleTo(sheet));
        QVERIFY(sheet->productEmpty()->isVisibleTo(sheet));
        sheet->reject();
        // The first showing is finished before the next begins, so openReports() below gives the
        // new sheet.
        test::run(std::move(showing));

        // A range chosen on the list carries over to the sheet and replaces the default period.
        screen->setDateRange(QDate(2026, 1, 5), QDate(2026, 2, 7));
        showing = screen->showReportsSheet();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openReports(); }, kWaitMs));
        QCOMPARE(screen->openReports()->period(),
                 (std::pair{QDate(2026, 1, 5), QDate(2026, 2, 7)}));
        QCOMPARE(screen->openReports()->periodButton()->text(),
                 QStringLiteral("05/01/2026 - 07/02/2026"));
        screen->openReports()->reject();
        test::run(std::move(showing));

        // Signing in again rebuilds the stack, so the screen and sheet from before are fetched
        // anew.
        signIn(QStringLiteral("staff"));
        screen = openScreen();
        QVERIFY(screen);
        showing = screen->showReportsSheet();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->openReports(); }, kWaitMs));
        sheet = screen->openReports();
        // Staff can open the sheet. The refusal comes when the report is loaded, and it is shown
        // inside the sheet.
        QVERIFY(test::waitUntil(
            {sheet}, [&] { return sheet->state() == PurchaseReportsSheet::State::Failed; },
            kWaitMs));
        QVERIFY(!sheet->errorText().isEmpty());
        sheet->reject();
        test::run(std::move(showing));
    }
};

QTEST_MAIN(PurchaseOrderFlowTest)
}  // namespace test_purchase_order_flow
#include "test_purchase_order_flow.moc"
