// The purchase bill entry form offscreen against a running veltrona-server:
// a bill typed through the form is stored with the figures it shows and
// moves stock; Save & New, the edit of a hand-set GST type, offline
// queueing, the Tally push, the checks and the save keys.

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"
#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/tally_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/currency_utils.h"
#include "features/purchase/add_purchase_invoice_screen.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/gst_type_tile.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/round_off_row.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/toggle_switch.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

namespace test_add_purchase_invoice_screen {

namespace {

// The GSTIN is the one Mehta Supplies gets in initTestCase, so a bill from Mehta starts within the
// state, with CGST and SGST, while a vendor without a GSTIN gives the form nothing to compare.
const QJsonObject kBusinessMap{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Polls the top-level widgets until a visible T turns up, for dialogs that a click has just
// opened. It returns null when the wait runs out, so callers check the pointer before typing into
// it.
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

// Goes through real key events, so the form reacts as it does to a user. Selecting all first makes
// the typed text replace the old value instead of being added to it.
void typeInto(QWidget* widget, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(widget);
    QVERIFY(edit);
    edit->setFocus();
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

// Puts a stored paise figure into the text form the labels use: 33999 becomes ₹339.99. It relies
// on the currency set up in initTestCase.
QString rupees(qint64 paise) {
    return CurrencyUtils::format(double(paise) / 100);
}

}  // namespace

// Drives the real form with clicks and keys, then compares what it shows with the rows in the
// server's database. One server, shop, product set and pair of stores serve the tests, which run
// in declaration order, so bills and stock pile up from one to the next. For that reason the tests
// compare against a count or stock read beforehand, or look at the newest bill. show() builds a
// form in a navigator, the pick helpers fill it and saveAndWait() saves it; init() puts back what
// a test may have left changed.
class AddPurchaseInvoiceScreenTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Declared before the stores, and so destroyed after them, since members go in reverse order.
    std::unique_ptr<test::TestServer> m_server;
    // Holds the business id used in the SQL below and the token used for direct server calls.
    test::Shop m_shop;
    qint64 m_mehta = 0;    // same state as the business
    qint64 m_ravi = 0;     // state unknown
    qint64 m_pen = 0;      // Pcs, Box of 12, bought at 10
    qint64 m_bolt = 0;     // Pcs, bought at 33.33
    qint64 m_charger = 0;  // Pcs, Box of 12, batches and serial numbers
    std::unique_ptr<AppStores> m_stores;
    // The form and waitForForm_() read this pointer and the next one when a form is shown.
    // nothingSavesWhileLoadingOrSaving points both at new, empty providers.
    VendorsProvider* m_vendors = nullptr;
    ProductsProvider* m_products = nullptr;
    // A stand-in source instead of the repository (null: the repository).
    std::optional<PurchaseBillSource> m_source;

    // The navigator works on the stack through a raw pointer. It is declared after the stack and
    // is therefore destroyed before it; keep that order. Both live on the heap, so returning a
    // Shown by value does not move them.
    struct Shown {
        std::unique_ptr<QStackedWidget> stack;
        std::unique_ptr<Navigator> nav;
        // The form that show() opened. After a save another page may be in front, which is what
        // top() returns.
        AddPurchaseInvoiceScreen* screen = nullptr;
        QWidget* top() const { return stack->currentWidget(); }
    };

    // Called for each form, including one the navigator opens for Save & New, so both get the
    // providers and source that are set at that moment.
    PurchaseBillEntryController::Deps deps() {
        PurchaseBillEntryController::Deps d;
        d.vendors = m_vendors;
        d.products = m_products;
        // A source set by a test replaces the repository as a whole, including the calls that the
        // test leaves empty.
        d.source = m_source ? *m_source : PurchaseBillSource::fromRepository();
        d.role = [] {
            return std::optional<QString>(QStringLiteral("owner"));
        };
        d.business = [] {
            return std::optional<QJsonObject>(kBusinessMap);
        };
        return d;
    }

    // An invalid argument opens a new bill, and a QJsonObject holding a saved bill opens the edit.
    // The width decides the layout: 700 gives cards, the default a grid. Pass false for
    // waitForForm to look at the form while it is still loading.
    Shown show(QVariant argument = {}, int width = 1366, bool waitForForm = true) {
        Shown s;
        s.stack = std::make_unique<QStackedWidget>();
        RouteTable routes;
        // A bare widget takes the place of the detail page; its object name is all a test needs to
        // see that the form has moved on.
        routes.insert(QStringLiteral("/purchase-invoices/detail"),
                      [](const RouteSettings&) -> QWidget* {
                          auto* detail = new QWidget;
                          detail->setObjectName(QStringLiteral("billDetail"));
                          return detail;
                      });
        // Save & New goes through this route, so the next bill opens in a real form with the
        // arguments the first one passed.
        routes.insert(QStringLiteral("/purchase-invoices/add"),
                      [this](const RouteSettings& settings) -> QWidget* {
                          return new AddPurchaseInvoiceScreen(settings.arguments, deps());
                      });
        s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
        s.screen = new AddPurchaseInvoiceScreen(argument, deps());
        // The root page carries the same route name and argument as a form opened through the
        // route table.
        s.nav->setRootPage(s.screen, {QStringLiteral("/purchase-invoices/add"), argument});
        s.stack->resize(width, 768);
        s.stack->show();
        if (waitForForm)
            waitForForm_(s.screen);
        return s;
    }

    // Kept apart from show() because QVERIFY returns without a value and so compiles only in a
    // void function. The form state alone is not enough: both providers must have stopped loading
    // and the vendor list must be filled before a picker can find anything.
    void waitForForm_(AddPurchaseInvoiceScreen* screen) {
        QVERIFY(test::waitUntil({m_products, m_vendors, screen}, [&] {
            return screen->bodyState() == AddPurchaseInvoiceScreen::BodyState::Form &&
                   !m_vendors->isLoading() && !m_products->isLoading() &&
                   !m_vendors->vendors().isEmpty();
        }));
    }

    // Vendors are chosen in the shared customer picker, which the title check tells apart. Return
    // takes a row without the test naming it, so the search text has to single out the vendor, as
    // "mehta" and "ravi" do.
    void pickVendor(AddPurchaseInvoiceScreen* screen, const QString& search) {
        QTest::mouseClick(screen->customerField(), Qt::LeftButton);
        auto* picker = openDialog<CustomerPickerDialog>();
        QVERIFY(picker);
        QCOMPARE(picker->windowTitle(), QStringLiteral("Select Vendor"));
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        // Waits for a vendor to be present, not for a particular one. On a form that already has a
        // vendor this passes at once.
        QVERIFY(test::waitUntil({screen}, [&] { return screen->entry().vendor().has_value(); }));
    }

    void pickProduct(AddPurchaseInvoiceScreen* screen, int line, const QString& search) {
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(line, "item")),
                          Qt::LeftButton);
        auto* picker = openDialog<ProductPickerDialog>();
        QVERIFY(picker);
        QTest::keyClicks(picker->searchField(), search);
        QTest::keyClick(picker->searchField(), Qt::Key_Return);
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->entry().items[line].product.has_value(); }));
    }

    // Vendor, one Bolt line: ready to save.
    void fillSimpleBill(AddPurchaseInvoiceScreen* screen, const QString& vendor = "mehta") {
        pickVendor(screen, vendor);
        pickProduct(screen, 0, "Bolt");
    }

    // Saves through the shortcut handler and returns the first result. When the trigger is refused
    // or nothing arrives in 15 seconds, a default result comes back. A second call within one test
    // needs SaveShortcuts::forgetLastTrigger() first, or the trigger counts as a repeat: it is
    // swallowed, and the wait runs its full length.
    DocumentSaveResult saveAndWait(AddPurchaseInvoiceScreen* screen, bool andNew = false) {
        QSignalSpy finished(screen, &AddPurchaseInvoiceScreen::saveFinished);
        if (!SaveShortcuts::trigger(andNew))
            return {};
        // A failed check can finish the save inside the trigger itself. The spy exists before that
        // and holds the signal already, and waiting for another would only time out.
        if (finished.isEmpty() && !finished.wait(15000))
            return {};
        return finished.first().first().value<DocumentSaveResult>();
    }

    // Opens the server's own database file for one call and lets the connection go at the end.
    // Checks made here see what was stored, not what a reply claims.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Inserts straight into the table with zero stock. The columns and values are pasted into the
    // SQL as they are, so each must start with a comma and both must list the same number of
    // entries; only the business id and name are bound.
    qint64 addProduct(const QString& name, const QString& columns, const QString& values) {
        qint64 id = 0;
        withDb([&](SqliteDb& db) {
            db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, "
                                      "stock_micro %1) VALUES (?, ?, 'Pcs', 0 %2)")
                           .arg(columns, values),
                       {m_shop.businessId, name});
            // Has to be read on the connection that did the insert, hence inside the lambda.
            id = db.lastInsertRowId();
        });
        return id;
    }

    // Goes through the server, unlike addProduct. A reply without a vendor gives id 0.
    qint64 addVendor(const QString& name, const QString& gstin) {
        const auto r =
            m_server->post("/parties.php?action=add",
                           {{"type", "vendor"}, {"name", name}, {"gstin", gstin}}, m_shop.token);
        return r.json.value("vendor").toObject().value("id").toInteger();
    }

    // Stock is stored in millionths of the base unit, so 24 Pcs are 24000000 in the column and
    // come back as Money(24).
    Money stock(qint64 product) {
        Money s;
        withDb([&](SqliteDb& db) {
            s = Money::fromUnits(
                db.scalar("SELECT stock_micro FROM products WHERE id = ?", {product}).toLongLong());
        });
        return s;
    }

    // Leaves out bills marked as deleted, and counts this shop's bills only.
    qint64 billCount() {
        qint64 n = 0;
        withDb([&](SqliteDb& db) {
            n = db.scalar(
                      "SELECT COUNT(*) FROM purchase_bills WHERE business_id = ? AND "
                      "deleted_at IS NULL",
                      {m_shop.businessId})
                    .toLongLong();
        });
        return n;
    }

    // The newest bill by id, whether deleted or not. An updated bill is found here only if no
    // other was created after it. With no bills the map is empty.
    QVariantMap lastBill() {
        QVariantMap row;
        withDb([&](SqliteDb& db) {
            row = db.query(
                        "SELECT * FROM purchase_bills WHERE business_id = ? "
                        "ORDER BY id DESC LIMIT 1",
                        {m_shop.businessId})
                      .value(0);
        });
        return row;
    }

    // A bill made on the server, as the detail hands it to the form: the
    // bill map with its lines under "items".
    QJsonObject savedBill(const QJsonObject& body) {
        const test::HttpResult created =
            m_server->post("/purchase.php?action=create_invoice", body, m_shop.token);
        // A refused create has no invoice in its reply, which makes the id 0.
        const qint64 id = created.json.value("invoice").toObject().value("id").toInteger();
        const test::HttpResult detail = m_server->get(
            QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(id), m_shop.token);
        QJsonObject bill = detail.json.value("invoice").toObject();
        // The server sends the lines beside the invoice, not within it, so they are moved into the
        // map here.
        bill.insert("items", detail.json.value("items"));
        return bill;
    }

    // An unpaid bill of one Bolt at 100 (a paid bill cannot be edited).
    QJsonObject boltBody(qint64 vendor, const QString& inter, const QString& manual) {
        return QJsonObject{{"vendor_id", QString::number(vendor)},
                           {"date", "2026-01-05"},
                           {"payment_mode", "Credit"},
                           {"is_inter_state", inter},
                           {"is_inter_state_manual", manual},
                           {"items", QJsonArray{QJsonObject{{"product_id", QString::number(m_bolt)},
                                                            {"quantity", "1.0"},
                                                            {"price", "100.0"},
                                                            {"gst_rate", "18.0"}}}}};
    }

private slots:
    // The order matters: the client needs the server's address, signing in needs the shop, and the
    // vendors and products are in place before the providers are created.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->connectClient(m_server->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("pbill"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        m_mehta = addVendor("Mehta Supplies", "27AAPFU0939F1ZV");
        m_ravi = addVendor("Ravi Hardware", "");
        // The raw figures mean 12 Pcs to a Box, ₹10.00 a Pcs and 18 % GST: quantities and rates
        // are in millionths, prices in paise.
        m_pen = addProduct("Pen",
                           ", alt_unit, alt_unit_conversion_micro, purchase_price_paise, "
                           "gst_rate_micro",
                           ", 'Box', 12000000, 1000, 18000000");
        // At ₹33.33 three Bolts come to ₹99.99, and their GST of 17.9982 does not fall on a whole
        // paisa, so rounding is put to use.
        m_bolt = addProduct("Bolt", ", purchase_price_paise, gst_rate_micro, barcode",
                            ", 3333, 18000000, '8901234'");
        // The two trailing 1s turn on batch and serial tracking, which gives the line its batch,
        // expiry and serial fields. The price is ₹250.00.
        m_charger = addProduct("Charger",
                               ", alt_unit, alt_unit_conversion_micro, purchase_price_paise, "
                               "track_batch, track_serial",
                               ", 'Box', 12000000, 25000, 1, 1");
        m_stores = std::make_unique<AppStores>();
        m_vendors = m_stores->add(new VendorsProvider);
        m_products = m_stores->add(new ProductsProvider);
    }

    // Runs before each test. The trigger is forgotten so that a save at the start is not taken for
    // a repeat of the previous test's. The server is started again in case an offline test ended
    // early, while it was down.
    void init() {
        SaveShortcuts::forgetLastTrigger();
        if (!m_server->isRunning())
            m_server->start();
        // A source set by a test may refer to that test's local variables, so it must not reach
        // the next form.
        m_source.reset();
    }

    // Buying into an empty stock is no warning: the purchase picker shows the
    // purchase price, HSN, GST and stock, never "OUT OF STOCK".
    void purchasePickerWarnsOfNoStock() {
        // As the first test it meets the products before any bill has brought in stock, so Pen,
        // Bolt and Charger all stand at 0.
        Shown s = show();
        QTest::mouseClick(qobject_cast<QPushButton*>(s.screen->lineEditor(0, "item")),
                          Qt::LeftButton);
        auto* picker = openDialog<ProductPickerDialog>();
        QVERIFY(picker);
        QVERIFY(picker->list()->count() >= 3);
        for (int i = 0; i < picker->list()->count(); ++i) {
            const QString row = picker->list()->item(i)->text();
            QVERIFY2(!row.contains(QLatin1String("OUT OF STOCK")), qPrintable(row));
            QVERIFY2(row.contains(QLatin1String("HSN: ")), qPrintable(row));
        }
        // Closes the picker so that a later openDialog() does not find this one.
        picker->reject();
    }

    // Two boxes at 120.00 and three Bolts at 33.33 make 240.00 + 99.99 = 339.99. GST at 18 % is
    // 61.20, half of it each to CGST and SGST, giving 401.19, which is rounded to 401.00. TDS of
    // 0.1 % on 339.99 is 0.34, so 400.66 is payable. The screen and the stored row must both agree
    // with this.
    void typedBillIsStoredWithTheFiguresShown() {
        Shown s = show();
        AddPurchaseInvoiceScreen* screen = s.screen;
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("New Purchase Invoice"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Save Invoice"));
        const Money penBefore = stock(m_pen);
        const Money boltBefore = stock(m_bolt);
        pickVendor(screen, "mehta");
        QVERIFY(!screen->entry().isInterState);  // same state as the business
        pickProduct(screen, 0, "Pen");
        QCOMPARE(qobject_cast<QLineEdit*>(screen->lineEditor(0, "price"))->text(),
                 QStringLiteral("10.00"));
        // Bought by the box of 12: the price follows the unit.
        auto* unit = qobject_cast<QPushButton*>(screen->lineEditor(0, "unit"));
        QVERIFY(unit);
        // One click moves the unit from Pcs to Box, and the price goes from 10.00 to 12 × 10.00 =
        // 120.00.
        QTest::mouseClick(unit, Qt::LeftButton);
        QCOMPARE(qobject_cast<QPushButton*>(screen->lineEditor(0, "unit"))->text(),
                 QStringLiteral("Box"));
        QCOMPARE(qobject_cast<QLineEdit*>(screen->lineEditor(0, "price"))->text(),
                 QStringLiteral("120.00"));
        typeInto(screen->lineEditor(0, "qty"), "2");
        QTest::mouseClick(screen->grid()->addButton(), Qt::LeftButton);
        pickProduct(screen, 1, "Bolt");
        typeInto(screen->lineEditor(1, "qty"), "3");
        const int q = screen->tdsBox()->findData(QStringLiteral("194Q"));
        screen->tdsBox()->setCurrentIndex(q);
        // QComboBox emits activated only when a user picks an entry, not on setCurrentIndex, so
        // the signal is sent by hand.
        emit screen->tdsBox()->activated(q);
        // The rate comes from the chosen section; nothing is typed into this field.
        QCOMPARE(screen->tdsRateField()->text(), QStringLiteral("0.1"));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !screen->totalsText("Payable to vendor").isEmpty(); }));

        QCOMPARE(screen->totalsText("Subtotal (Taxable)"), QStringLiteral("₹339.99"));
        QCOMPARE(screen->totalsText("CGST"), QStringLiteral("₹30.60"));
        // An empty text means the totals have no IGST row, as expected within one state.
        QCOMPARE(screen->totalsText("IGST"), QString());
        QCOMPARE(screen->totalsText("Grand Total"), QStringLiteral("₹401.00"));
        QCOMPARE(screen->totalsText("TDS deducted (on taxable)"), QStringLiteral("- ₹0.34"));
        QCOMPARE(screen->totalsText("Payable to vendor"), QStringLiteral("₹400.66"));
        QCOMPARE(screen->totalValue()->text(), QStringLiteral("₹401.00"));
        // The sign here is the typographic minus, while the TDS row above uses a plain hyphen and
        // a space.
        QCOMPARE(screen->roundOffRow()->amountLabel()->text(), QStringLiteral("−₹0.19"));

        // The click only starts the save. The result follows a round trip to the server, so a spy
        // set up after it still catches the signal.
        QTest::mouseClick(screen->saveButton(), Qt::LeftButton);
        QSignalSpy finished(screen, &AddPurchaseInvoiceScreen::saveFinished);
        QVERIFY(finished.wait(15000));
        const auto result = finished.first().first().value<DocumentSaveResult>();
        QCOMPARE(int(result.outcome), int(DocumentSaveResult::Outcome::Created));
        QVERIFY(
            test::waitUntil([&] { return s.top()->objectName() == QLatin1String("billDetail"); }));

        const QVariantMap bill = lastBill();
        QCOMPARE(rupees(bill.value("subtotal_paise").toLongLong()), QStringLiteral("₹339.99"));
        QCOMPARE(rupees(bill.value("cgst_paise").toLongLong()), QStringLiteral("₹30.60"));
        QCOMPARE(rupees(bill.value("sgst_paise").toLongLong()), QStringLiteral("₹30.60"));
        QCOMPARE(bill.value("igst_paise").toLongLong(), 0);
        QCOMPARE(bill.value("round_off_paise").toLongLong(), -19);
        QCOMPARE(rupees(bill.value("total_paise").toLongLong()), QStringLiteral("₹401.00"));
        QCOMPARE(rupees(bill.value("tds_amount_paise").toLongLong()), QStringLiteral("₹0.34"));
        QCOMPARE(bill.value("tds_section").toString(), QStringLiteral("194Q"));
        // Stock is kept in the base unit: 2 boxes of 12 add 24 Pcs, not 2.
        QCOMPARE(stock(m_pen), penBefore + Money(24));
        QCOMPARE(stock(m_bolt), boltBefore + Money(3));
    }

    // No vendor is picked, as these fields depend on the product alone. Two boxes of 12 make the
    // serial field ask for 24 numbers, so it follows the base quantity and not the typed one.
    void batchExpiryAndSerialFields() {
        Shown s = show();
        AddPurchaseInvoiceScreen* screen = s.screen;
        pickProduct(screen, 0, "Charger");
        QTest::mouseClick(qobject_cast<QPushButton*>(screen->lineEditor(0, "unit")),
                          Qt::LeftButton);
        typeInto(screen->lineEditor(0, "qty"), "2");
        auto* serials = qobject_cast<QPlainTextEdit*>(screen->lineExtra(0, "serials"));
        QVERIFY(serials);
        QVERIFY(test::waitUntil({serials}, [&] {
            return serials->placeholderText() ==
                   QLatin1String("Serial numbers received (24), comma-separated");
        }));
        auto* batch = qobject_cast<QLineEdit*>(screen->lineExtra(0, "batch"));
        QVERIFY(batch);
        QTest::keyClicks(batch, "ab-7");
        QCOMPARE(batch->text(), QStringLiteral("AB-7"));
        // The capitals must reach the entry as well as the field, since the entry is what gets
        // saved.
        QCOMPARE(screen->entry().items[0].batchText, QStringLiteral("AB-7"));
        auto* expiry = qobject_cast<QPushButton*>(screen->lineExtra(0, "expiry"));
        QCOMPARE(expiry->text(), QStringLiteral("Expiry date"));
        // Cards carry the same fields under a narrow window.
        s.stack->resize(700, 768);
        QVERIFY(test::waitUntil({screen}, [&] {
            // The card layout builds new editors, so the field is looked up again on each pass.
            // The old pointer is only compared, never used, because its widget may be gone.
            auto* field = qobject_cast<QPlainTextEdit*>(screen->lineExtra(0, "serials"));
            return field && field != serials &&
                   field->placeholderText().startsWith(
                       QLatin1String("Serial numbers received (24)\n"));
        }));
        // The new field has to be filled from the entry, which shows that changing the layout
        // loses no typed text.
        QCOMPARE(qobject_cast<QLineEdit*>(screen->lineExtra(0, "batch"))->text(),
                 QStringLiteral("AB-7"));
    }

    // The checks run in order, vendor first and products second, and each failure ends the save
    // with NotSent and its own message. The unchanged bill count proves that no request created
    // anything.
    void checksStopTheSaveAndNothingIsSent() {
        Shown s = show();
        AddPurchaseInvoiceScreen* screen = s.screen;
        const qint64 before = billCount();
        DocumentSaveResult r = saveAndWait(screen);
        QCOMPARE(int(r.outcome), int(DocumentSaveResult::Outcome::NotSent));
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("Please select a vendor"));
        pickVendor(screen, "mehta");
        // Without this the second save would be swallowed as a repeat of the first.
        SaveShortcuts::forgetLastTrigger();
        r = saveAndWait(screen);
        QCOMPARE(int(r.outcome), int(DocumentSaveResult::Outcome::NotSent));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("Please select products for all items"));
        QCOMPARE(billCount(), before);
    }

    void saveAndNewStartsTheNextBill() {
        // The next bill is PB-0007.
        while (billCount() < 6)
            m_server->post("/purchase.php?action=create_invoice", boltBody(m_ravi, "0", "0"),
                           m_shop.token);
        // The loop above fills up to six bills whatever earlier tests left, so the number also
        // holds when this test runs alone. The window is narrower than the default to show that
        // Save & New still has room.
        Shown s = show(QVariant(), 800);
        AddPurchaseInvoiceScreen* screen = s.screen;
        QVERIFY(screen->saveAndNewButton()->isVisible());
        fillSimpleBill(screen, "ravi");
        // Ravi's state is unknown: the GST type is set here, by hand.
        QTest::mouseClick(screen->gstTile()->toggle(), Qt::LeftButton);
        QVERIFY(screen->entry().isInterState);
        const int upi = screen->paymentModeBox()->findData(QStringLiteral("UPI"));
        screen->paymentModeBox()->setCurrentIndex(upi);
        emit screen->paymentModeBox()->activated(upi);
        // Sets the date in the entry directly, without the date picker; the next form has to take
        // it over.
        screen->controller().entry().date.setDate(QDate(2026, 3, 9));
        typeInto(screen->vendorInvoiceField(), "R-77");

        const DocumentSaveResult r = saveAndWait(screen, true);
        QCOMPARE(int(r.outcome), int(DocumentSaveResult::Outcome::Created));
        QCOMPARE(int(r.next), int(DocumentSaveResult::Next::NewForm));
        // Read from the stack, not the form, because the message must stay in view after the form
        // is replaced.
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("Bill PB-0007 saved — ready for the next one"));
        QVERIFY(test::waitUntil([&] { return s.top() != screen; }));
        auto* next = qobject_cast<AddPurchaseInvoiceScreen*>(s.top());
        QVERIFY(next);
        // The vendor may be filled in after the new page appears, so the other values are read
        // only once it is there.
        QVERIFY(test::waitUntil({next}, [&] { return next->entry().vendor().has_value(); }));
        // Vendor, date, payment mode and GST type carry over to the next bill; the lines and the
        // vendor's invoice number start empty.
        const PurchaseBillEntry& e = next->entry();
        QCOMPARE(e.vendor()->id, int(m_ravi));
        QCOMPARE(e.date.date(), QDate(2026, 3, 9));
        QCOMPARE(e.paymentMode, QStringLiteral("UPI"));
        QCOMPARE(next->paymentModeBox()->currentText(), QStringLiteral("UPI"));
        // Ravi has no known state from which to work this out, so the value can only have come
        // from the previous bill.
        QVERIFY(e.isInterState);
        QCOMPARE(e.items.size(), 1);
        QVERIFY(!e.items[0].product);
        QVERIFY(e.vendorInvoiceText.isEmpty());
        // Values carried over are the new form's starting point. If they counted as edits, leaving
        // the untouched form would look like losing work.
        QVERIFY(!next->controller().hasUnsavedChanges());
    }

    void editKeepsAHandSetGstTypeAndSavesOnce() {
        // The second "1" marks the GST type as set by hand. That mark is what keeps Mehta's own
        // state from turning the bill back to CGST and SGST.
        const QJsonObject bill = savedBill(boltBody(m_mehta, "1", "1"));
        Shown s = show(QVariant::fromValue(bill));
        AddPurchaseInvoiceScreen* screen = s.screen;
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Edit Purchase Invoice"));
        QCOMPARE(screen->saveButton()->text(), QStringLiteral("Update Invoice"));
        QVERIFY(screen->saveAndNewButton()->isHidden());
        // The saved line names its product by id, and the entry has the product itself only after
        // it has been matched.
        QVERIFY(test::waitUntil({screen},
                                [&] { return screen->entry().items[0].product.has_value(); }));
        // Mehta is in the business's own state, yet the bill stays IGST.
        QVERIFY(screen->entry().isInterState);
        QVERIFY(screen->entry().interStateManual);
        QCOMPARE(screen->totalsText("CGST"), QString());
        QVERIFY(!screen->totalsText("IGST").isEmpty());

        test::TallyStandIn tally;
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        // Reset after the preferences are written, so that the service does not go on with its
        // earlier state.
        TallyService::instance().resetForTesting();
        // The preferences outlive this test. The guard turns the push off again even when a failed
        // check returns early.
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });

        // Ctrl+Shift+S on an edit is the plain save, once.
        QSignalSpy finished(screen, &AddPurchaseInvoiceScreen::saveFinished);
        QVERIFY(SaveShortcuts::trigger(true));
        QVERIFY(SaveShortcuts::trigger(true));  // a repeat, swallowed
        QVERIFY(finished.wait(15000));
        // Leaves time for a second save to show itself; without the pause the count of 1 could be
        // read too soon.
        QTest::qWait(300);
        QCOMPARE(finished.size(), 1);
        const auto result = finished.first().first().value<DocumentSaveResult>();
        QCOMPARE(int(result.outcome), int(DocumentSaveResult::Outcome::Updated));
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("Purchase invoice updated!"));
        const QVariantMap row = lastBill();
        QCOMPARE(row.value("is_inter_state").toInt(), 1);
        // 18 % of ₹100.00 is 1800 paise, all of it in IGST.
        QCOMPARE(row.value("igst_paise").toLongLong(), 1800);
        // Auto push is on for this check, so zero requests means the update itself does not push.
        QCOMPARE(tally.requests().size(), 0);  // an update never pushes
    }

    void createdBillIsPushedToTally() {
        test::TallyStandIn tally;
        bool refuse = false;
        // The flag is read on each request, so flipping it later changes the answers. Only
        // requests carrying a voucher are refused; the ones sent ahead of it still succeed.
        tally.setHandler([&](const test::TallyStandIn::Request& r) {
            if (refuse && r.text().contains(QStringLiteral("<VOUCHER")))
                return test::TallyStandIn::Reply{500, "voucher refused"};
            return test::TallyStandIn::Reply{200, "<RESPONSE>ok</RESPONSE>"};
        });
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        TallyService::instance().resetForTesting();
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
            Navigator::setMain(nullptr);
        });

        {
            Shown s = show();
            fillSimpleBill(s.screen);
            // 3 × 33.33 is 99.99, with GST 117.99, and rounded off 118.00, the amount looked for
            // in the voucher.
            typeInto(s.screen->lineEditor(0, "qty"), "3");
            QCOMPARE(int(saveAndWait(s.screen).outcome), int(DocumentSaveResult::Outcome::Created));
            // A push takes three requests, and the voucher is the last of them, hence index 2
            // below.
            QVERIFY(test::waitUntil([&] { return tally.requests().size() == 3; }, 20000));
            const QString voucher = tally.bodies().at(2);
            QVERIFY(voucher.contains(QStringLiteral("VCHTYPE=\"Purchase\"")));
            QVERIFY(voucher.contains(QStringLiteral("Mehta Supplies")));
            // The server's total of 3 × 33.33 with 18 % GST, rounded off.
            QVERIFY2(voucher.contains(QStringLiteral("118.00")), qPrintable(voucher));
        }
        refuse = true;
        SaveShortcuts::forgetLastTrigger();
        Shown s = show();
        // The push ends after the save and possibly after the form has gone, so its failure
        // message is shown through the main navigator.
        Navigator::setMain(s.nav.get());
        fillSimpleBill(s.screen);
        // The bill counts as created even though Tally will refuse it; the refusal only adds a
        // message.
        QCOMPARE(int(saveAndWait(s.screen).outcome), int(DocumentSaveResult::Outcome::Created));
        QVERIFY(test::waitUntil(
            [&] {
                return MessageBar::currentText(s.stack.get())
                    .startsWith(QStringLiteral("Invoice saved, but Tally push failed: "));
            },
            20000));
    }

    // Tally push is on although nothing may arrive: a queued bill is not on the server yet, so
    // there is nothing to push.
    void offlineCreateIsQueuedAndReplayedOnce() {
        test::TallyStandIn tally;
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        TallyService::instance().resetForTesting();
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });
        Shown s = show();
        fillSimpleBill(s.screen);
        const qint64 before = billCount();
        const int pending = OfflineQueueService::instance().pendingCount();
        // Stopped only after the form is filled and the count taken, so that the save alone meets
        // a dead server.
        m_server->stop();
        const DocumentSaveResult r = saveAndWait(s.screen);
        QCOMPARE(int(r.outcome), int(DocumentSaveResult::Outcome::Queued));
        QCOMPARE(int(r.next), int(DocumentSaveResult::Next::Close));
        // The user reads the same words as for a bill that was stored at once; only the outcome
        // tells them apart.
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("Purchase invoice created!"));
        QCOMPARE(OfflineQueueService::instance().pendingCount(), pending + 1);
        QTest::qWait(200);
        QCOMPARE(tally.requests().size(), 0);

        // The client is not connected again, so the server has to come back at the same address.
        m_server->start();
        QCOMPARE(test::replayQueue(), 1);
        // The second replay finds nothing, which shows that a sent entry leaves the queue and
        // cannot create the bill twice.
        QCOMPARE(test::replayQueue(), 0);
        QCOMPARE(billCount(), before + 1);
    }

    // Covers two periods in which neither the buttons nor the shortcuts may save: before the form
    // has loaded, and while a save is running. The loading state is checked right after show(),
    // before any event loop wait lets data arrive.
    void nothingSavesWhileLoadingOrSaving() {
        // A save that runs until the test lets it go.
        QTimer gate;
        gate.setSingleShot(true);
        int sent = 0;
        PurchaseBillSource source;
        source.create = [&](PurchaseBillRequest) -> QCoro::Task<PurchaseBillCreateReply> {
            ++sent;
            // The timer has not been started, so the save hangs here until gate.start(0) below
            // lets it go on.
            co_await qCoro(&gate, &QTimer::timeout);
            PurchaseBillCreateReply reply;
            reply.accepted = true;
            co_return reply;
        };
        m_source = source;
        // Fresh stores that hold nothing yet.
        m_vendors = m_stores->add(new VendorsProvider);
        // Both providers must be swapped before show(), since deps() hands over the pointers at
        // that point.
        m_products = m_stores->add(new ProductsProvider);
        Shown s = show(QVariant(), 1366, false);
        AddPurchaseInvoiceScreen* screen = s.screen;
        QCOMPARE(int(screen->bodyState()), int(AddPurchaseInvoiceScreen::BodyState::Loading));
        QVERIFY(!screen->saveAction()->isEnabled());
        QVERIFY(!screen->saveButton()->isEnabled());
        // A refused trigger returns false, whereas a swallowed repeat returns true. That
        // difference is what the checks in this test rely on.
        QVERIFY(!SaveShortcuts::trigger(false));
        waitForForm_(screen);
        fillSimpleBill(screen);

        QSignalSpy finished(screen, &AddPurchaseInvoiceScreen::saveFinished);
        SaveShortcuts::forgetLastTrigger();
        QVERIFY(SaveShortcuts::trigger(false));  // Ctrl+S
        // The request must be under way before the buttons are checked.
        QVERIFY(test::waitUntil([&] { return sent == 1; }));
        QVERIFY(!screen->saveButton()->isEnabled());
        QVERIFY(!screen->saveAndNewButton()->isEnabled());
        // With the last trigger forgotten, the refusal can only come from the running save and not
        // from the repeat guard.
        SaveShortcuts::forgetLastTrigger();
        QVERIFY(!SaveShortcuts::trigger(false));
        SaveShortcuts::forgetLastTrigger();
        QVERIFY(!SaveShortcuts::trigger(true));
        gate.start(0);
        QVERIFY(test::waitUntil([&] { return finished.size() == 1; }));
        // Still 1 after the save has ended: the refused triggers were dropped and not kept for
        // later.
        QCOMPARE(sent, 1);
        QVERIFY(screen->saveButton()->isEnabled());
    }
};

// The full QApplication is needed here because the tests show widgets.
QTEST_MAIN(AddPurchaseInvoiceScreenTest)

}  // namespace test_add_purchase_invoice_screen

#include "test_add_purchase_invoice_screen.moc"
