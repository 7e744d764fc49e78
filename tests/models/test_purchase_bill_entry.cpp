// The purchase bill form without widgets: totals with round-off and TDS to
// the paisa, the request body key for key, the unit switch on purchase
// prices, the checks, prefill of a saved bill and the carry of Save & New.

#include "core/models/purchase_bill_entry.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

#include <QJsonArray>
#include <QtTest>

namespace test_purchase_bill_entry {

namespace {

// The home side of the comparison of places that prefill() and applyCarry() make. Its state is the
// same as the vendor's in the "same state" and "hand-set" rows of prefillFromASavedBill, so
// changing it here changes which tax type those rows expect.
const QJsonObject kBusiness{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

// Builds the amount from decimal text, so an expected value such as 117.99 never passes through a
// binary double. The text has to be Latin-1.
Money m(const char* text) {
    return Money::fromString(QLatin1String(text));
}

// Gives the text a user would read, such as "₹1,000.00", and so depends on the currency set in
// initTestCase(). Round-off and TDS are compared through toString() instead, which shows the bare
// value: "0.1", not "₹0.10".
QString money(Money value) {
    return CurrencyUtils::format(value.toDouble());
}

// The entry keeps its vendor in the `customer` field as a Customer, so a Vendor goes through
// asParty() first and is read back with vendor(). An empty state stands for a vendor whose place
// is unknown.
Customer vendor(int id, const QString& name, const QString& state) {
    Vendor v;
    v.id = id;
    v.name = name;
    v.state = state;
    return PurchaseBillEntry::asParty(v);
}

// Only the purchase price is filled. A line that shows this price after applyProduct() must
// therefore have taken it from there and not from a selling price.
Product product(int id, const QString& name, const char* price, const char* gst = "18") {
    Product p;
    p.id = id;
    p.name = name;
    p.purchasePrice = m(price);
    p.gstRate = m(gst);
    return p;
}

// Pcs, sold in boxes of 12.
Product pen() {
    // One Box holds 12 primary units, so the price of 10 becomes 120 per box and 2 boxes count as
    // 24 units.
    Product p = product(7, QStringLiteral("Pen"), "10");
    p.altUnit = QStringLiteral("Box");
    p.altUnitConversion = 12;
    return p;
}

// The clock is fixed so that dates in the request body can be compared literally. A new form
// already holds one blank line, which is why the tests write to index 0 without appending, and
// round-off starts switched on.
PurchaseBillEntry newEntry() {
    return PurchaseBillEntry::newForm(true, QDateTime(QDate(2026, 1, 5), QTime(10, 0)));
}

// One line of `qty` × `price` at `gst` %.
PurchaseBillEntry oneLine(const QString& qty, const QString& price, const char* gst) {
    PurchaseBillEntry e = newEntry();
    e.customer = vendor(3, QStringLiteral("Mehta Supplies"), QStringLiteral("Maharashtra"));
    // The product goes in before the typed texts because applyProduct() writes the line's price
    // text. In the other order the product's price of 0 would replace the price under test.
    e.applyProduct(0, product(1, QStringLiteral("Bolt"), "0", gst));
    e.items[0].qtyText = qty;
    e.items[0].priceText = price;
    return e;
}

// Qt's JSON getters return empty values for a missing key, so a body without items gives an empty
// object here and the comparison that follows fails instead of crashing.
QJsonObject firstLine(const QJsonObject& body) {
    return body.value("items").toArray().first().toObject();
}

}  // namespace

// Qt Test runs the private slots in order of declaration, initTestCase() first, and calls a slot
// once for each row of its `_data` partner. Every test builds its own entries; the only state they
// share is the global currency configuration.
class PurchaseBillEntryTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // The formatting configuration is global, and the "₹" sign and Indian grouping in the
        // expected columns rely on it being set before the first row runs.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Inputs are text because they go through the same fields a user types into. Column names must
    // match the strings given to QFETCH and QTEST exactly, as they are looked up at run time.
    void totalsToThePaisa_data() {
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("rate");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("cgst");  // each half; IGST when inter-state
        QTest::addColumn<QString>("roundOff");
        QTest::addColumn<QString>("grand");
        QTest::addColumn<QString>("tds");
        QTest::addColumn<QString>("payable");
        // 3 × 33.33 = 99.99, and each GST half is 9% of that, 8.9991, kept as 9.00. The raw total
        // of 117.99 needs 0.01 to reach 118.00. TDS is 0.1% of the subtotal, 0.09999, kept as
        // 0.10; taken on the grand total it would be 0.12. That leaves 118.00 − 0.10 = 117.90
        // payable.
        QTest::newRow("194Q on odd paise") << "3"
                                           << "33.33"
                                           << "18" << false << "194Q"
                                           << "0.1"
                                           << "₹99.99"
                                           << "₹9.00"
                                           << "0.01"
                                           << "₹118.00"
                                           << "0.1"
                                           << "₹117.90";
        // TDS is 1% of the 1,000.00 before tax, so 10 and not 11.80. It lowers only the payable
        // amount, 1,180 − 10 = 1,170; the grand total stays as it is.
        QTest::newRow("194C on a round bill") << "10"
                                              << "100"
                                              << "18" << false << "194C"
                                              << "1.0"
                                              << "₹1,000.00"
                                              << "₹90.00"
                                              << "0"
                                              << "₹1,180.00"
                                              << "10"
                                              << "₹1,170.00";
        // An exact half goes up to the next rupee: 100.50 + 0.50 = 101.00.
        QTest::newRow("half a rupee rounds up") << "1"
                                                << "100.50"
                                                << "0" << false << ""
                                                << ""
                                                << "₹100.50"
                                                << "₹0.00"
                                                << "0.5"
                                                << "₹101.00"
                                                << "0"
                                                << "₹101.00";
        // The round-off is signed. Here it is negative and brings 100.49 down to 100.00.
        QTest::newRow("49 paise round down") << "1"
                                             << "100.49"
                                             << "0" << false << ""
                                             << ""
                                             << "₹100.49"
                                             << "₹0.00"
                                             << "-0.49"
                                             << "₹100.00"
                                             << "0"
                                             << "₹100.00";
        // 12% of 100.00 goes whole into IGST, so the "cgst" column holds 12.00 and not a half of
        // 6.00.
        QTest::newRow("inter-state has one IGST") << "2"
                                                  << "50"
                                                  << "12" << true << ""
                                                  << ""
                                                  << "₹100.00"
                                                  << "₹12.00"
                                                  << "0"
                                                  << "₹112.00"
                                                  << "0"
                                                  << "₹112.00";
        // An empty rate keeps the section with no TDS.
        QTest::newRow("section without rate") << "10"
                                              << "100"
                                              << "18" << false << "194J"
                                              << ""
                                              << "₹1,000.00"
                                              << "₹90.00"
                                              << "0"
                                              << "₹1,180.00"
                                              << "0"
                                              << "₹1,180.00";
        // A lone point is no number: rate 0.
        QTest::newRow("rate that does not read") << "10"
                                                 << "100"
                                                 << "18" << false << "194J"
                                                 << "."
                                                 << "₹1,000.00"
                                                 << "₹90.00"
                                                 << "0"
                                                 << "₹1,180.00"
                                                 << "0"
                                                 << "₹1,180.00";
        // A saved section outside the table still computes.
        QTest::newRow("section outside the table") << "10"
                                                   << "100"
                                                   << "18" << false << "194Z"
                                                   << "2"
                                                   << "₹1,000.00"
                                                   << "₹90.00"
                                                   << "0"
                                                   << "₹1,180.00"
                                                   << "20"
                                                   << "₹1,160.00";
    }

    void totalsToThePaisa() {
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, gst);
        QFETCH(bool, inter);
        QFETCH(QString, section);
        QFETCH(QString, rate);
        // The temporary byte array lives until the end of this statement, which is long enough
        // because the product helper parses the rate into a Money value during the call.
        PurchaseBillEntry e = oneLine(qty, price, gst.toLatin1().constData());
        e.isInterState = inter;
        // Section and rate are assigned directly because chooseTdsSection() would write the
        // section's default rate. The rows with an empty rate, a lone point or a section outside
        // the table could not be set up that way.
        e.tdsSection = section;
        e.tdsRateText = rate;
        const PurchaseBillFigures f = e.figures();
        QTEST(money(f.totals.subtotal), "subtotal");
        // The one "cgst" column serves both tax types; the check below makes sure that the type
        // not in use stays zero, or that the two halves are equal.
        QTEST(money(inter ? f.totals.igst : f.totals.cgst), "cgst");
        if (inter)
            QVERIFY(f.totals.cgst.isZero() && f.totals.sgst.isZero());
        else
            QCOMPARE(f.totals.sgst, f.totals.cgst);
        QTEST(f.totals.roundOff.toString(), "roundOff");
        QTEST(money(f.totals.grandTotal), "grand");
        QTEST(f.tds.toString(), "tds");
        // tdsAmount() has to agree with the full calculation, so the two ways of asking cannot
        // drift apart.
        QCOMPARE(e.tdsAmount(), f.tds);
        QTEST(money(f.payable), "payable");
        // The grand total is the raw total plus the round-off, not rounded again.
        QCOMPARE(f.totals.grandTotal, f.totals.subtotal + f.totals.totalGst + f.totals.roundOff);

        const QJsonObject body = e.request().toJson();
        // The two TDS keys travel together and depend on the section alone. A section with an
        // empty rate still sends both.
        QCOMPARE(body.contains("tds_section"), !section.isEmpty());
        QCOMPARE(body.contains("tds_rate"), !section.isEmpty());
        if (!section.isEmpty()) {
            QCOMPARE(body.value("tds_section").toString(), section);
            // The rate is sent as a JSON number, unlike the quantities, prices and GST rates,
            // which are strings. A rate that is empty or does not read is sent as 0, not left out.
            QVERIFY(body.value("tds_rate").isDouble());
            QCOMPARE(Money::fromDouble(body.value("tds_rate").toDouble()), typedNumberOr(rate, 0));
        }
    }

    void roundOffOffAddsNothing() {
        // The same line as the "194Q on odd paise" row, where round-off lifts the total to 118.00.
        // With the switch off it stays at 117.99.
        PurchaseBillEntry e = oneLine("3", "33.33", "18");
        e.roundOff = false;
        const InvoiceTotals t = e.totals();
        QVERIFY(t.roundOff.isZero());
        // 99.99 and two halves of 8.9991, each to the paisa: as the bill is stored.
        QCOMPARE(t.grandTotal, m("117.99"));
        QCOMPARE(e.request().toJson().value("round_off").toString(), QStringLiteral("0"));
    }

    void tdsSectionsAndTheirRates() {
        // Five sections plus the "No TDS" entry, which comes first and has an empty code.
        QCOMPARE(tdsSections().size(), 6);
        QCOMPARE(tdsSections().first().label, QStringLiteral("No TDS"));
        QCOMPARE(tdsSections()[1].label,
                 QStringLiteral("194C — Contractor (1% individual / 2% company)"));
        PurchaseBillEntry e = newEntry();
        // The empty code comes last on purpose of order: it follows 194Q, so the rate text must
        // really be cleared from "0.1" and not merely be empty from the start.
        const QList<std::pair<QString, QString>> defaults = {{"194C", "1.0"}, {"194J", "10.0"},
                                                             {"194H", "2.0"}, {"194I", "10.0"},
                                                             {"194Q", "0.1"}, {"", ""}};
        for (const auto& [code, rate] : defaults) {
            e.chooseTdsSection(code);
            QCOMPARE(e.tdsSection, code);
            QCOMPARE(e.tdsRateText, rate);
        }
    }

    // One entry is changed step by step, so each block starts from the fields the previous one
    // left behind; moving a block changes what it checks.
    void lineBodies() {
        PurchaseBillEntry e = newEntry();
        e.customer = vendor(3, QStringLiteral("Mehta Supplies"), QString());
        e.applyProduct(0, pen());
        // The switch to boxes comes before the price is typed, because toggling rewrites the price
        // text for the new unit.
        e.toggleAltUnit(0);
        e.items[0].qtyText = QStringLiteral("2");
        e.items[0].priceText = QStringLiteral("120");
        QJsonObject line = firstLine(e.request().toJson());
        // The whole object is compared, so an unexpected key fails too. `quantity` is in primary
        // units, 2 × 12 = 24.0, while `qty_display` and `price` stay per box. Numbers go out as
        // text with at least one decimal.
        QCOMPARE(line, (QJsonObject{{"product_id", "7"},
                                    {"quantity", "24.0"},
                                    {"qty_display", "2.0"},
                                    {"unit_used", "Box"},
                                    {"price", "120.0"},
                                    {"gst_rate", "18.0"}}));
        // An empty quantity counts as one box.
        e.items[0].qtyText.clear();
        line = firstLine(e.request().toJson());
        QCOMPARE(line.value("quantity").toString(), QStringLiteral("12.0"));
        QCOMPARE(line.value("qty_display").toString(), QStringLiteral("1.0"));

        // Batches and serials go only for products that track them.
        Product tracked = product(9, QStringLiteral("Syrup"), "40");
        tracked.trackBatch = true;
        tracked.trackSerial = true;
        e.applyProduct(0, tracked);
        e.items[0].qtyText = QStringLiteral("2");
        e.items[0].batchText = QStringLiteral(" B-12 ");
        // Only the outer white space is trimmed. The line break between the two serials is kept in
        // the request.
        e.items[0].serialText = QStringLiteral(" S1,\nS2 \n");
        line = firstLine(e.request().toJson());
        QCOMPARE(line.value("batch_no").toString(), QStringLiteral("B-12"));
        QCOMPARE(line.value("expiry_date").toString(), QString());  // batch without expiry
        QCOMPARE(line.value("serial_nos").toString(), QStringLiteral("S1,\nS2"));
        e.items[0].expiry = QDate(2026, 4, 5);
        // The request carries the expiry as year-month-day, unlike the day-first form that
        // expiryText() shows.
        QCOMPARE(firstLine(e.request().toJson()).value("expiry_date").toString(),
                 QStringLiteral("2026-04-05"));
        // A batch of blanks counts as no batch, and the expiry date set above is then dropped with
        // it.
        e.items[0].batchText = QStringLiteral("  ");
        line = firstLine(e.request().toJson());
        QVERIFY(!line.contains("batch_no") && !line.contains("expiry_date"));  // expiry alone
        e.items[0].serialText = QStringLiteral(" \n ");
        QVERIFY(!firstLine(e.request().toJson()).contains("serial_nos"));
        // A product that tracks neither sends neither, whatever its fields hold.
        e.applyProduct(0, product(10, QStringLiteral("Nut"), "1"));
        e.items[0].batchText = QStringLiteral("B-1");
        e.items[0].serialText = QStringLiteral("S9");
        line = firstLine(e.request().toJson());
        QVERIFY(!line.contains("batch_no") && !line.contains("serial_nos"));
    }

    void billBody() {
        PurchaseBillEntry e = newEntry();
        e.customer = vendor(3, QStringLiteral("Mehta Supplies"), QString());
        e.applyProduct(0, product(1, QStringLiteral("Bolt"), "5"));
        e.vendorInvoiceText = QStringLiteral("  INV/9 ");
        e.notesText = QStringLiteral(" first lot\n");
        e.paymentMode = QStringLiteral("UPI");
        // Choosing the type by hand sets two things, the type itself and the mark that it was
        // chosen, and both appear in the body as "1".
        e.setGstTypeByHand(true);
        QJsonObject body = e.request().toJson();
        // `items` is copied from the body because lineBodies() checks the lines. The rest is
        // compared key for key: an unset due date is sent as an empty string, whereas the TDS keys
        // are absent when no section is chosen.
        QJsonObject expected{{"vendor_id", "3"},
                             {"date", "2026-01-05"},
                             {"due_date", ""},
                             {"vendor_invoice", "INV/9"},
                             {"payment_mode", "UPI"},
                             {"is_inter_state", "1"},
                             {"is_inter_state_manual", "1"},
                             {"round_off", "1"},
                             {"notes", "first lot"},
                             {"items", body.value("items")}};
        QCOMPARE(body, expected);
        e.dueDate = QDate(2026, 2, 4);
        QCOMPARE(e.request().toJson().value("due_date").toString(), QStringLiteral("2026-02-04"));

        // An update is the create body plus the bill's id as a string; removing the id must leave
        // the two equal.
        QJsonObject update = e.request().toUpdateJson(42);
        QCOMPARE(update.value("id").toString(), QStringLiteral("42"));
        update.remove("id");
        QCOMPARE(update, e.request().toJson());
    }

    void unitSwitchUsesPurchasePrices() {
        PurchaseBillEntry e = newEntry();
        e.applyProduct(0, pen());
        QCOMPARE(e.items[0].priceText, QStringLiteral("10.00"));
        e.items[0].qtyText = QStringLiteral("2");
        // Switching to boxes multiplies the price, 10.00 × 12 = 120.00, but leaves the typed
        // quantity at 2, so the line now means 24 units.
        e.toggleAltUnit(0);
        QCOMPARE(e.items[0].priceText, QStringLiteral("120.00"));
        QCOMPARE(e.items[0].unitUsed(), QStringLiteral("Box"));
        QCOMPARE(e.items[0].qtyInPrimaryUnit(), Money(24));
        // Serials are counted per primary unit, so 2 boxes need 24 of them.
        QCOMPARE(e.serialCount(0), 24);
        // Switching back must restore the price, 120 / 12 = 10.00. The quantity text is still 2,
        // which now means 2 single units.
        e.toggleAltUnit(0);
        QCOMPARE(e.items[0].priceText, QStringLiteral("10.00"));
        QCOMPARE(e.items[0].qtyText, QStringLiteral("2"));
        QCOMPARE(e.serialCount(0), 2);
        // Choosing a product again starts in its primary unit.
        e.toggleAltUnit(0);
        e.applyProduct(0, pen());
        QVERIFY(!e.items[0].inAltUnit());
        // No alternate unit, no switch.
        Product plain = pen();
        // The alternate unit still has its name here; a conversion of 0 alone is enough to make
        // the toggle do nothing.
        plain.altUnitConversion = 0;
        e.applyProduct(0, plain);
        e.toggleAltUnit(0);
        QVERIFY(!e.items[0].useAltUnit);
    }

    void checksBeforeSaving() {
        PurchaseBillEntry e = newEntry();
        // The new form lacks both a vendor and a product. The vendor is reported first, so only
        // one failure comes back at a time.
        QCOMPARE(e.checkBeforeSave()->text, QStringLiteral("Please select a vendor"));
        e.customer = vendor(3, QStringLiteral("Mehta Supplies"), QString());
        e.items << DocumentLine();
        e.applyProduct(0, pen());
        const std::optional<SaveCheckFailure> f = e.checkBeforeSave();
        QCOMPARE(f->text, QStringLiteral("Please select products for all items"));
        QCOMPARE(f->line, 1);
        e.applyProduct(1, pen());
        // An empty result means that the bill may be saved.
        QVERIFY(!e.checkBeforeSave());
    }

    // The saved flags are the strings "0" and "1", as in the bill object, while the `shown`
    // columns hold what the entry should contain after prefill().
    void prefillFromASavedBill_data() {
        QTest::addColumn<QString>("vendorState");
        QTest::addColumn<QString>("inter");
        QTest::addColumn<QString>("manual");
        QTest::addColumn<bool>("shownInter");
        QTest::addColumn<bool>("shownManual");
        // The places decide unless the type was set by hand.
        QTest::newRow("same state wins over saved IGST") << "Maharashtra"
                                                         << "1"
                                                         << "0" << false << false;
        QTest::newRow("unknown state keeps saved IGST") << ""
                                                        << "1"
                                                        << "0" << true << false;
        QTest::newRow("hand-set IGST stays") << "Maharashtra"
                                             << "1"
                                             << "1" << true << true;
    }

    void prefillFromASavedBill() {
        QFETCH(QString, vendorState);
        QFETCH(QString, inter);
        QFETCH(QString, manual);
        // The listed product has a GST rate of 18 and the saved line has 12, so the test can tell
        // which of them ends up on the line.
        Product serialPen = pen();
        serialPen.trackSerial = true;
        // The saved bill mixes numbers and strings for ids, and includes values that do not read:
        // "bad" as an expiry and "x" as a price. The second line names product 99, which is not in
        // the product list passed to prefill().
        const QJsonObject bill{
            {"id", 12},
            {"vendor_id", "3"},
            {"party_name", "Mehta Supplies"},
            {"date", "2025-04-05"},
            {"due_date", ""},
            {"vendor_invoice", "V-1"},
            {"payment_mode", "Barter"},
            {"is_inter_state", inter},
            {"is_inter_state_manual", manual},
            {"tds_section", "194Q"},
            {"tds_rate", "0.100"},
            {"items", QJsonArray{QJsonObject{{"product_id", "7"},
                                             {"unit_used", "Box"},
                                             {"qty_display", "2"},
                                             {"quantity", "24"},
                                             {"price", "120"},
                                             {"gst_rate", "12"},
                                             {"batch_no", "B1"},
                                             {"expiry_date", "bad"},
                                             {"serial_nos", "S1,S2"}},
                                 QJsonObject{{"product_id", "99"},
                                             {"product_name", "Gone"},
                                             {"unit", "Kg"},
                                             {"quantity", "3"},
                                             {"price", "x"},
                                             {"gst_rate", "5"}}}},
        };
        PurchaseBillEntry e = newEntry();
        e.prefill(bill, {vendor(3, QStringLiteral("Mehta Supplies"), vendorState)}, {serialPen},
                  kBusiness);
        QVERIFY(e.isEdit());
        QCOMPARE(e.editId(), 12);
        // The bill object holds no vendor state, so this value can only come from the vendor list,
        // matched by id.
        QCOMPARE(e.vendor()->state, vendorState);
        QCOMPARE(e.date.date(), QDate(2025, 4, 5));
        QVERIFY(!e.dueDate);
        QCOMPARE(e.paymentMode, QStringLiteral("Barter"));
        QTEST(e.isInterState, "shownInter");
        QTEST(e.interStateManual, "shownManual");
        // The saved rate is normalised for the field: "0.100" is shown as "0.1".
        QCOMPARE(e.tdsRateText, QStringLiteral("0.1"));
        QCOMPARE(e.items.size(), 2);
        const DocumentLine& box = e.items[0];
        QVERIFY(box.inAltUnit());
        // A line in boxes shows `qty_display`, 2, and not the stored 24 units. Taking the stored
        // quantity would turn it into 288 units on the next save.
        QCOMPARE(box.qtyText, QStringLiteral("2"));
        // The rate saved with the bill wins over the product's present rate of 18, so reopening an
        // old bill does not change its tax.
        QCOMPARE(box.gstRate, Money(12));
        QCOMPARE(box.batchText, QStringLiteral("B1"));
        // An expiry that cannot be parsed leaves the date unset; the batch itself is still kept.
        QVERIFY(!box.expiry);
        QCOMPARE(box.serialText, QStringLiteral("S1,S2"));  // an edit keeps the serials
        const DocumentLine& gone = e.items[1];
        // A product no longer in the list is rebuilt from the line's own id, name and unit, so the
        // bill can still be shown and edited.
        QCOMPARE(gone.product->id, 99);
        QCOMPARE(gone.product->name, QStringLiteral("Gone"));
        QCOMPARE(gone.unitUsed(), QStringLiteral("Kg"));
        // This line has no `qty_display`, so the text comes from `quantity`.
        QCOMPARE(gone.qtyText, QStringLiteral("3"));
        QCOMPARE(gone.priceText, QStringLiteral("x"));  // counts 0
        QCOMPARE(gone.price(), Money());
        // Saved again as it was read.
        const QJsonObject sent = firstLine(e.request().toJson());
        // 2 boxes × 12 give the 24 units that were loaded, so reading and saving again does not
        // alter the stock quantity.
        QCOMPARE(sent.value("quantity").toString(), QStringLiteral("24.0"));
        QCOMPARE(sent.value("serial_nos").toString(), QStringLiteral("S1,S2"));
        QCOMPARE(e.request().toJson().value("is_inter_state_manual").toString(), manual);
    }

    void emptyBillMapsAndCarryOver() {
        PurchaseBillEntry e = newEntry();
        // An unreadable id does not stop prefill(); the error appears only when editId() is asked
        // for, further down.
        e.prefill(QJsonObject{{"id", "x"}}, {}, {}, kBusiness);
        // A bill without items still leaves one line to type into.
        QCOMPARE(e.items.size(), 1);
        QCOMPARE(e.paymentMode, QStringLiteral("Cash"));
        QCOMPARE(e.date.date(), QDate(2026, 1, 5));  // no date: the form's day
        // vendor() has a value here, though with an empty name. That differs from applyCarry()
        // with an unlisted vendor, which leaves no vendor at all.
        QVERIFY(e.vendor()->name.isEmpty());
        QVERIFY_THROWS_EXCEPTION(std::exception, e.editId());

        PurchaseBillEntry done = newEntry();
        done.customer = vendor(3, QStringLiteral("Mehta Supplies"), QString());
        done.paymentMode = QStringLiteral("UPI");
        done.setGstTypeByHand(true);
        done.date = QDateTime(QDate(2026, 2, 1), QTime(9, 0));
        // Date, payment mode, vendor and tax type are carried into the next bill, but the mark
        // that the type was set by hand is not.
        const CarryOver carry = done.nextCarry();
        PurchaseBillEntry next = newEntry();
        next.applyCarry(carry, {vendor(3, QStringLiteral("Mehta Supplies"), QString())}, kBusiness);
        QCOMPARE(next.vendor()->id, 3);
        QCOMPARE(next.date.date(), QDate(2026, 2, 1));
        QCOMPARE(next.paymentMode, QStringLiteral("UPI"));
        // The vendor's state is empty, so the places cannot decide and the carried inter-state
        // type stays.
        QVERIFY(next.isInterState);
        QVERIFY(!next.interStateManual);
        // A vendor no longer listed leaves the vendor empty.
        PurchaseBillEntry gone = newEntry();
        gone.applyCarry(carry, {}, kBusiness);
        QVERIFY(!gone.vendor());
    }

    void expiryText() {
        // Day and month differ, 5 April, so a swapped order would be noticed.
        QCOMPARE(PurchaseBillEntry::expiryText(QDate(2026, 4, 5)),
                 QStringLiteral("Exp 05-04-2026"));
        QCOMPARE(PurchaseBillEntry::expiryText(std::nullopt), QStringLiteral("Expiry date"));
        // Without a bill number the label falls back to the plain word.
        QCOMPARE(PurchaseBillEntry::savedAndNewLabel(QString()), QStringLiteral("Bill"));
    }
};

// The macro defines a main() that runs the class with a QCoreApplication, so no display is needed.
// Inside this namespace it is an ordinary function and not the program's entry point; it has to be
// called by its qualified name.
QTEST_GUILESS_MAIN(PurchaseBillEntryTest)

}  // namespace test_purchase_bill_entry

#include "test_purchase_bill_entry.moc"
