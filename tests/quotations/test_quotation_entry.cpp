// The quotation, proforma and order form without widgets: the documents'
// own round-off, the totals, the request body, prefill and carry-over, the
// loading rule of each kind and the list texts.

#include "core/controllers/quotation_entry_controller.h"
#include "core/models/quotation_entry.h"
#include "core/models/sales_doc_list.h"
#include "core/utils/currency_utils.h"
#include "core/utils/quotation_round_off.h"

#include <QJsonArray>
#include <QtTest>

namespace test_quotation_entry {

namespace {

// The GSTIN begins with state code 27, Maharashtra. Customers whose GSTIN also begins with 27 are
// in the same state and get CGST and SGST, those with 29 are in another state and get IGST, and
// those with a blank GSTIN have no state to compare.
const QJsonObject kBusiness{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Amounts with a fraction go in as text, so a figure such as 33.17 reaches Money as a decimal and
// does not pass through a double on the way.
Money m(const char* text) {
    return Money::fromString(QLatin1String(text));
}

// Sets just the three fields these tests depend on. An empty gstin makes a customer whose state
// cannot be worked out, which the automatic GST choice has to cope with.
Customer customer(int id, const QString& name, const QString& gstin) {
    Customer c;
    c.id = id;
    c.name = name;
    c.gstin = gstin;
    return c;
}

// Price and rate are decimal text, the rate being a percentage: "250" and "5" mean 250 rupees at 5
// %. The unit keeps the default of Product.
Product product(int id, const QString& name, const char* price, const char* gst) {
    Product p;
    p.id = id;
    p.name = name;
    p.salePrice = m(price);
    p.gstRate = m(gst);
    return p;
}

// The clock is passed in, so the date in the request body is 2026-01-05 on whatever day the tests
// run. The form made here has round-off switched on and one line with quantity 1 at 18 %; several
// tests count on these starting values.
QuotationEntry newEntry(SalesDocKind kind = SalesDocKind::Quotation) {
    return QuotationEntry::newForm(kind, true, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
}

}  // namespace

}  // namespace test_quotation_entry

// The macro must stand at global scope, so the test namespace is closed before it and opened again
// below. Without the declaration QTest::addColumn would not compile for Store, as a data table
// keeps its cells by metatype.
Q_DECLARE_METATYPE(DocumentFormState::Store)

namespace test_quotation_entry {

// The slots share nothing but the currency setting made in initTestCase; each builds its own
// entries, so they can run alone or in another order. A slot ending in _data fills the table for
// the slot of the same name, which then runs once per row.
class QuotationEntryTest : public QObject {
    Q_OBJECT

private slots:
    // The currency setting is global to the process and has to be in place before listTextsAndRows
    // compares formatted totals.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // The amount is worked out in two steps: the total is rounded to a paisa, then the distance
    // from there to the nearest whole rupee is taken. The result is added to the unrounded total.
    // Columns are text so that the printed form is checked too: "0.5", not "0.50".
    void roundOffTable_data() {
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("roundOff");
        QTest::addColumn<QString>("grand");
        QTest::newRow("99.50 up") << "99.50"
                                  << "0.5"
                                  << "100";
        QTest::newRow("99.49 down") << "99.49"
                                    << "-0.49"
                                    << "99";
        // The nearest rupee is 237, so a single paisa is added. Cutting off the fraction would
        // give 236 and -0.99 instead.
        QTest::newRow("236.99 up a paisa") << "236.99"
                                           << "0.01"
                                           << "237";
        // Worked out on 12.35 and added to 12.345: the fraction stays.
        QTest::newRow("12.345 keeps its fraction") << "12.345"
                                                   << "-0.35"
                                                   << "11.995";
        QTest::newRow("whole") << "118"
                               << "0"
                               << "118";
        // Halves move away from zero on both sides: -10.5 goes to -11, which takes another -0.5.
        // Rounding halves upwards would give -10 and +0.5.
        QTest::newRow("negative half away from zero") << "-10.5"
                                                      << "-0.5"
                                                      << "-11";
        // The first step turns 0.495 into 0.50, and that half goes up to 1, so the round-off is
        // 0.5. Rounding 0.495 straight to a rupee would give 0 and a round-off of -0.495. The sum
        // uses the unrounded figure: 0.495 + 0.5 = 0.995.
        QTest::newRow("sub-paisa half rounds up first") << "0.495"
                                                        << "0.5"
                                                        << "0.995";
    }
    // The amount and the sum are checked apart, because a grand total may keep a fraction of a
    // paisa even where the round-off itself is right, as in the 12.345 row.
    void roundOffTable() {
        QFETCH(QString, raw);
        QFETCH(QString, roundOff);
        QFETCH(QString, grand);
        const Money total = Money::fromString(raw);
        const Money amount = quotationRoundOff(total);
        QCOMPARE(amount.toString(), roundOff);
        QCOMPARE((total + amount).toString(), grand);
    }

    // The GST type decides how the same tax is split, not how much it is. 18 % of 100 is 18:
    // within the state 9 CGST and 9 SGST, between states 18 IGST. The grand total is 118 both
    // times.
    void totalsOfOneLineByGstType() {
        QuotationEntry e = newEntry();
        // With round-off off, the grand total is the plain sum of taxable value and tax, so
        // nothing but the split is under test.
        e.roundOff = false;
        e.items[0].priceText = QStringLiteral("100");
        InvoiceTotals t = e.totals();
        QCOMPARE(t.subtotal, Money(100));
        QCOMPARE(t.cgst, Money(9));
        QCOMPARE(t.sgst, Money(9));
        QCOMPARE(t.igst, Money());
        QCOMPARE(t.grandTotal, Money(118));
        e.isInterState = true;
        // The totals are a copy taken at the time of the call. After a change to the entry they
        // have to be asked for again; the old t would still show CGST and SGST.
        t = e.totals();
        QCOMPARE(t.igst, Money(18));
        QCOMPARE(t.cgst, Money());
        QCOMPARE(t.grandTotal, Money(118));
        // Blank quantity counts as 1, blank price as 0.
        e.items[0].qtyText.clear();
        QCOMPARE(e.items[0].total(), Money(118));
        // Text that is no number counts as a price of 0, like a blank one. The form can therefore
        // show totals while a price is half typed, without an error.
        e.items[0].priceText = QStringLiteral("abc");
        QCOMPARE(e.totals().grandTotal, Money());
    }

    void roundOffFollowsTheSwitch() {
        // 3 × 33.17 at 0 % = 99.51: on gives +0.49 and 100, off the raw total.
        QuotationEntry e = newEntry();
        e.items[0].qtyText = QStringLiteral("3");
        e.items[0].priceText = QStringLiteral("33.17");
        // The line of a new form starts at 18 %. Setting the rate to zero keeps tax out of the
        // sum, so the total is the bare 99.51.
        e.items[0].gstRate = Money();
        QCOMPARE(e.totals().roundOff, m("0.49"));
        QCOMPARE(e.totals().grandTotal, Money(100));
        // Switching off both clears the round-off figure and leaves the grand total with its
        // paise; the two must agree, or the lines shown would not add up.
        e.roundOff = false;
        QCOMPARE(e.totals().roundOff, Money());
        QCOMPARE(e.totals().grandTotal, m("99.51"));
    }

    // The request body carries its values as strings, flags as "0" or "1". Comparing with a
    // QJsonValue made from text also checks the type, since a JSON number 7 is not equal to "7".
    void bodyOfEachKind() {
        QuotationEntry q = newEntry(SalesDocKind::Proforma);
        q.customer = customer(7, "Asha", "");
        // The product offers 250 at 5 %, but the line says blank and 18. The body has to follow
        // the line: once a product is picked, its own price and rate no longer count.
        q.items[0].product = product(3, "Desk", "250", "5");
        q.items[0].qtyText = QStringLiteral("2");
        q.items[0].priceText = QString();
        q.items[0].gstRate = 18;
        q.notesText = QStringLiteral("  thanks  ");
        // One field serves for both kinds of date. On a quotation or proforma it goes out as
        // valid_until, on an order as delivery_date.
        q.extraDate = QDate(2026, 2, 1);
        // The mirror case to the first line: here the quantity is missing and the price is typed.
        // It goes out as quantity 1.0, while a missing price goes out as 0.0.
        QuotationLine blank;
        blank.product = product(4, "Chair", "10", "12");
        blank.qtyText = QString();
        blank.priceText = QStringLiteral("2.5");
        blank.gstRate = m("0.25");
        q.items << blank;
        const QJsonObject body = q.request().toJson();
        QCOMPARE(body.value("customer_id"), QJsonValue("7"));
        QCOMPARE(body.value("date"), QJsonValue("2026-01-05"));
        QCOMPARE(body.value("valid_until"), QJsonValue("2026-02-01"));
        QCOMPARE(body.value("is_inter_state"), QJsonValue("0"));
        QCOMPARE(body.value("is_inter_state_manual"), QJsonValue("0"));
        QCOMPARE(body.value("round_off"), QJsonValue("1"));
        QCOMPARE(body.value("is_proforma"), QJsonValue("1"));
        QCOMPARE(body.value("notes"), QJsonValue("thanks"));
        QVERIFY(!body.contains("delivery_date"));
        const QJsonArray items = body.value("items").toArray();
        QCOMPARE(items.size(), 2);
        // Whole numbers are written with one decimal, "2" as "2.0" and 18 as "18.0", while 0.25 on
        // the second line keeps both of its digits. Comparing whole objects also catches an extra
        // or missing key.
        QCOMPARE(
            items[0].toObject(),
            (QJsonObject{
                {"product_id", "3"}, {"quantity", "2.0"}, {"price", "0.0"}, {"gst_rate", "18.0"}}));
        QCOMPARE(
            items[1].toObject(),
            (QJsonObject{
                {"product_id", "4"}, {"quantity", "1.0"}, {"price", "2.5"}, {"gst_rate", "0.25"}}));

        // An order has a delivery date and no proforma flag or validity.
        QuotationEntry o = newEntry(SalesDocKind::Order);
        // The order's line has no product, and the body is still built: request() does not run the
        // checks of checkBeforeSave(), so a caller has to run them first.
        o.customer = q.customer;
        const QJsonObject orderBody = o.request().toJson();
        // An unset delivery date is sent as an empty string and not left out. A missing key would
        // give an undefined value, which differs from "".
        QCOMPARE(orderBody.value("delivery_date"), QJsonValue(""));
        QVERIFY(!orderBody.contains("is_proforma"));
        QVERIFY(!orderBody.contains("valid_until"));
    }

    // Three calls share the GST type. applyAutoGstType() follows the customer unless the type was
    // set by hand, setGstTypeByHand() fixes it, and useAutoGstType() gives up the hand setting and
    // works it out again. The body tells the server which of the two ways applied.
    void manualFlagOnlyWhenSetByHand() {
        QuotationEntry e = newEntry();
        // Same state: automatic CGST + SGST.
        e.customer = customer(1, "Local", "27AAPFU0939F1ZV");
        e.applyAutoGstType(kBusiness);
        QVERIFY(!e.isInterState);
        QCOMPARE(e.request().toJson().value("is_inter_state_manual"), QJsonValue("0"));
        e.setGstTypeByHand(true);
        QCOMPARE(e.request().toJson().value("is_inter_state"), QJsonValue("1"));
        QCOMPARE(e.request().toJson().value("is_inter_state_manual"), QJsonValue("1"));
        // A customer of another state no longer moves it while set by hand.
        e.customer = customer(2, "Far", "29AABCT1332L1ZA");
        // Set by hand to the value that the GSTINs speak against: 29 against 27 would be
        // inter-state. That way the next call shows whether the hand setting holds.
        e.setGstTypeByHand(false);
        e.applyAutoGstType(kBusiness);
        QVERIFY(!e.isInterState);
        // Going back to automatic takes effect at once, without the customer being picked again.
        e.useAutoGstType(kBusiness);
        QVERIFY(e.isInterState);
        QCOMPARE(e.request().toJson().value("is_inter_state_manual"), QJsonValue("0"));
        // "Use auto" with a customer whose state is unknown keeps the flag.
        e.customer = customer(3, "Nowhere", "");
        e.setGstTypeByHand(false);
        e.useAutoGstType(kBusiness);
        QVERIFY(!e.isInterState);
        // The manual mark is dropped even though no state could be compared, so a later customer
        // with a GSTIN can move the type again.
        QCOMPARE(e.request().toJson().value("is_inter_state_manual"), QJsonValue("0"));
    }

    // Picking a product overwrites the price and the rate of the line but not a quantity typed
    // before it. The price is stored as text in the form "250.0", the same text the price field
    // then shows.
    void productSetsPriceAndRateKeepingQuantity() {
        QuotationEntry e = newEntry();
        e.items[0].qtyText = QStringLiteral("4");
        e.applyProduct(0, product(3, "Desk", "250", "5"));
        QCOMPARE(e.items[0].priceText, QStringLiteral("250.0"));
        QCOMPARE(e.items[0].gstRate, Money(5));
        QCOMPARE(e.items[0].qtyText, QStringLiteral("4"));
        // A form keeps at least one line: removing the last one is refused, with false as the
        // answer and the line left as it was.
        QVERIFY(!e.removeItem(0));
        e.items << QuotationLine();
        QVERIFY(e.removeItem(0));
        QCOMPARE(e.items.size(), 1);
        QVERIFY(!e.items[0].product);
    }

    // The checks run in a fixed order and report one failure at a time. The new entry lacks both
    // customer and product, yet just the customer is named first.
    void checksBeforeSave() {
        QuotationEntry e = newEntry();
        // Turns the optional failure into text. The lambda holds the entry by reference, so each
        // call checks its present state.
        auto failure = [&e] {
            const auto f = e.checkBeforeSave();
            return f ? f->text : QString();
        };
        QCOMPARE(failure(), QStringLiteral("Please select a customer"));
        e.customer = customer(1, "A", "");
        QCOMPARE(failure(), QStringLiteral("Please select products for all items"));
        // Setting the product directly leaves the price text of the line alone, so this also shows
        // that a line without an entered price does not hold up saving.
        e.items[0].product = product(1, "P", "1", "0");
        QVERIFY(!e.checkBeforeSave());
    }

    void prefillFromRecordWithStandIns() {
        // A same-state customer no longer listed, saved with IGST: the
        // automatic choice from its GSTIN wins.
        const QJsonObject record{
            {"id", "12"},
            {"customer_id", "99"},
            {"party_name", "Gone Traders"},
            {"party_gstin", "27AAPFU0939F1ZV"},
            {"date", "2026-03-04"},
            {"valid_until", ""},
            {"is_inter_state", "1"},
            {"is_proforma", "1"},
            {"notes", "n"},
            {"items", QJsonArray{QJsonObject{{"product_id", 5},
                                             {"product_name", "Lamp"},
                                             {"unit", "Box"},
                                             {"quantity", "2.50"},
                                             {"price", 99.5},
                                             {"gst_rate", "12"}},
                                 QJsonObject{{"product_id", "1"}}}},
        };
        // The entry starts as a quotation. The is_proforma flag of the record turns it into a
        // proforma, so title and messages change with it.
        QuotationEntry e = newEntry();
        // Customer 99 and product 5 are missing from the lists passed in, so prefill builds them
        // from the names stored in the record. Product 1 is in the list and is taken from there.
        // Numbers in the record may be JSON numbers or strings; both forms occur here.
        e.prefill(SalesDoc::fromJson(record, false), {customer(1, "Asha", "")},
                  {product(1, "Desk", "250", "5")}, kBusiness);
        QVERIFY(e.isEdit());
        QVERIFY(e.isProforma());
        QCOMPARE(e.title(), QStringLiteral("Edit Proforma Invoice"));
        QCOMPARE(e.updatedMessage(), QStringLiteral("Proforma Invoice updated!"));
        QCOMPARE(e.customer->id, 99);
        QCOMPARE(e.customer->name, QStringLiteral("Gone Traders"));
        QCOMPARE(e.date.date(), QDate(2026, 3, 4));
        // An empty valid_until means that no date was set, not an invalid one.
        QVERIFY(!e.extraDate);
        QVERIFY(!e.isInterState);
        QCOMPARE(e.notesText, QStringLiteral("n"));
        QCOMPARE(e.items.size(), 2);
        QCOMPARE(e.items[0].product->name, QStringLiteral("Lamp"));
        QCOMPARE(e.items[0].product->unit, QStringLiteral("Box"));
        // Saved figures are put in their shortest form for editing: "2.50" becomes "2.5".
        QCOMPARE(e.items[0].qtyText, QStringLiteral("2.5"));
        QCOMPARE(e.items[0].priceText, QStringLiteral("99.5"));
        QCOMPARE(e.items[0].gstRate, Money(12));
        QCOMPARE(e.items[1].product->name, QStringLiteral("Desk"));
        // A saved item that lacks its figures gets quantity 1, price 0 and rate 0. The 250 and 5 %
        // of the listed product are not filled in, so opening an old document does not reprice it.
        QCOMPARE(e.items[1].qtyText, QStringLiteral("1"));
        QCOMPARE(e.items[1].priceText, QStringLiteral("0"));
        QCOMPARE(e.items[1].gstRate, Money());
        QCOMPARE(e.editId(), 12);
        // The customer built from the record keeps the saved id, so saving again does not detach
        // the document from its party.
        QCOMPARE(e.request().toJson().value("customer_id"), QJsonValue("99"));

        // Without items: one new line; an order reads its delivery date.
        QuotationEntry o = newEntry(SalesDocKind::Order);
        o.prefill(SalesDoc::fromJson(QJsonObject{{"id", 3}, {"delivery_date", "2026-04-01"}}, true),
                  {}, {}, kBusiness);
        QCOMPARE(o.items.size(), 1);
        QVERIFY(!o.items[0].product);
        QCOMPARE(o.extraDate, std::optional<QDate>(QDate(2026, 4, 1)));
        QCOMPARE(o.title(), QStringLiteral("Edit Sales Order"));
        QuotationEntry bad = newEntry();
        bad.prefill(SalesDoc::fromJson(QJsonObject{{"id", "x"}}, false), {}, {}, kBusiness);
        // An id that is no number does not stop prefill; the error comes when editId() is asked
        // for, and callers have to be ready for an AppError there.
        QVERIFY_THROWS_EXCEPTION(AppError, bad.editId());
    }

    // After "save and new" the next form takes over the customer and the GST type, but not the
    // validity date: 2026-09-09 belongs to the saved document alone. The customer is found again
    // by id in the list given to applyCarry(), here as its second entry.
    void carryOverAndNextCarry() {
        QuotationEntry e = newEntry();
        e.customer = customer(2, "Far", "29AABCT1332L1ZA");
        e.isInterState = true;
        e.extraDate = QDate(2026, 9, 9);
        const CarryOver carry = e.nextCarry();
        QCOMPARE(carry.values.size(), 3);
        QuotationEntry next = newEntry();
        next.applyCarry(carry, {customer(1, "A", ""), customer(2, "Far", "29AABCT1332L1ZA")},
                        kBusiness);
        QCOMPARE(next.customer->id, 2);
        QCOMPARE(next.date.date(), QDate(2026, 1, 5));
        QVERIFY(next.isInterState);
        QVERIFY(!next.extraDate);
    }

    // A proforma is a quotation with its own name: it shares the save button and the detail route
    // with quotations, but has its own title, total label and add route. Without a document
    // number, the label after "save and new" is the bare kind, with no space left at the end.
    void textsOfEachKind() {
        const QuotationEntry q = newEntry(SalesDocKind::Quotation);
        const QuotationEntry p = newEntry(SalesDocKind::Proforma);
        const QuotationEntry o = newEntry(SalesDocKind::Order);
        QCOMPARE(q.title(), QStringLiteral("New Quotation"));
        QCOMPARE(p.title(), QStringLiteral("New Proforma Invoice"));
        QCOMPARE(o.title(), QStringLiteral("New Sales Order"));
        QCOMPARE(p.saveButtonText(), QStringLiteral("Save Quotation"));
        QCOMPARE(o.saveButtonText(), QStringLiteral("Save Order"));
        QCOMPARE(p.totalLabel(), QStringLiteral("Proforma Total"));
        QCOMPARE(o.extraDateLabel(), QStringLiteral("Expected Delivery"));
        QCOMPARE(q.savedAndNewLabel("QUO-0001"), QStringLiteral("Quotation QUO-0001"));
        QCOMPARE(p.savedAndNewLabel(""), QStringLiteral("Proforma"));
        QCOMPARE(o.savedAndNewLabel(""), QStringLiteral("Order"));
        QCOMPARE(p.addRoute(), QStringLiteral("/proforma-invoices/add"));
        QCOMPARE(p.detailRoute(), QStringLiteral("/quotations/detail"));
        QCOMPARE(o.detailRoute(), QStringLiteral("/sales-orders/detail"));
    }

    // A Store is described by three values in this order: whether the list has no rows, whether it
    // is loading, and its error text. The expected bodies are passed as int, so the Body enum
    // needs no metatype of its own.
    void loadingRuleOfEachKind_data() {
        using Store = DocumentFormState::Store;
        QTest::addColumn<Store>("customers");
        QTest::addColumn<Store>("products");
        QTest::addColumn<int>("quotationBody");
        QTest::addColumn<int>("orderBody");
        QTest::addColumn<QString>("orderError");
        const int loading = int(DocumentFormState::Body::Loading);
        const int failed = int(DocumentFormState::Body::Failed);
        const int form = int(DocumentFormState::Body::Form);
        const Store listed{false, false, {}};
        const Store listedFailing{false, false, "late"};
        const Store loadingEmpty{true, true, {}};
        const Store idleEmpty{true, false, {}};
        const Store failedEmpty{true, false, "Customers down"};
        const Store failedProducts{true, false, "Products down"};
        // Here the two rules part. A quotation opens as soon as one list has rows, while an order
        // waits until neither list is in the way.
        QTest::newRow("products still loading") << listed << loadingEmpty << form << loading << "";
        QTest::newRow("both loading") << loadingEmpty << loadingEmpty << loading << loading << "";
        // Empty but idle lists without an error lead to the form, so a shop that has no customers
        // or products yet is not stuck on a loading page.
        QTest::newRow("both empty and idle") << idleEmpty << idleEmpty << form << form << "";
        // With both lists down, an order shows the two messages with a blank line between them,
        // customers first.
        QTest::newRow("both failed") << failedEmpty << failedProducts << failed << failed
                                     << "Customers down\n\nProducts down";
        QTest::newRow("products failed, customers listed")
            << listed << failedProducts << form << failed << "Products down";
        // Rows already loaded outweigh a later error: the form stays usable with them and shows no
        // error text.
        QTest::newRow("a failure with rows leaves the form")
            << listedFailing << listed << form << form << "";
    }
    void loadingRuleOfEachKind() {
        QFETCH(DocumentFormState::Store, customers);
        QFETCH(DocumentFormState::Store, products);
        QFETCH(int, quotationBody);
        QFETCH(int, orderBody);
        QFETCH(QString, orderError);
        // A quotation's body follows both lists, an order's either.
        using Rule = DocumentFormState::Rule;
        QCOMPARE(int(DocumentFormState::of(Rule::BothLists, customers, products).body),
                 quotationBody);
        const DocumentFormState order =
            DocumentFormState::of(Rule::EitherList, customers, products);
        QCOMPARE(int(order.body), orderBody);
        QCOMPARE(order.error, orderError);
        // A quotation fails only when both lists do, and then it shows the customers' message
        // alone, where an order joins the two.
        if (quotationBody == int(DocumentFormState::Body::Failed))
            QCOMPARE(DocumentFormState::of(Rule::BothLists, customers, products).error,
                     QStringLiteral("Customers down"));
    }

    // The texts come from the kind, the row texts from the document. Proformas again share the
    // detail route of quotations.
    void listTextsAndRows() {
        const SalesDocListTexts q = SalesDocListTexts::of(SalesDocKind::Quotation);
        QCOMPARE(q.searchHint, QStringLiteral("Search quotations..."));
        QCOMPARE(q.emptyTitle, QStringLiteral("No quotations yet"));
        QCOMPARE(q.emptyAction, QStringLiteral("New Quotation"));
        const SalesDocListTexts p = SalesDocListTexts::of(SalesDocKind::Proforma);
        QCOMPARE(p.title, QStringLiteral("Proforma Invoices"));
        QCOMPARE(p.searchHint, QStringLiteral("Search proforma invoices..."));
        QCOMPARE(p.emptyAction, QStringLiteral("New Proforma Invoice"));
        QCOMPARE(p.detailRoute, QStringLiteral("/quotations/detail"));
        const SalesDocListTexts o = SalesDocListTexts::of(SalesDocKind::Order);
        QCOMPARE(o.emptyTitle, QStringLiteral("No sales orders yet"));

        const SalesDoc row = SalesDoc::fromJson(QJsonObject{{"party_name", "Asha"},
                                                            {"quotation_number", "QUO-0007"},
                                                            {"date", "2026-01-05"},
                                                            {"total", "1234.56"}},
                                                false);
        QCOMPARE(sales_doc_list::title(row), QStringLiteral("Asha"));
        QCOMPARE(sales_doc_list::subtitle(row), QStringLiteral("QUO-0007 \u2022 2026-01-05"));
        QCOMPARE(sales_doc_list::totalText(row), CurrencyUtils::formatNoDecimal(1234.56));
        // A document without a party gives an empty title, with no filler text in its place.
        QCOMPARE(sales_doc_list::title(SalesDoc()), QString());
        // A total that cannot be read is shown as zero, so one bad record does not keep the list
        // from being drawn.
        QCOMPARE(
            sales_doc_list::totalText(SalesDoc::fromJson(QJsonObject{{"total", "abc"}}, false)),
            CurrencyUtils::formatNoDecimal(0));
    }
};

QTEST_GUILESS_MAIN(QuotationEntryTest)

}  // namespace test_quotation_entry

#include "test_quotation_entry.moc"
