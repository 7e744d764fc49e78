// The sales invoice entry form without widgets: line and document figures,
// TCS and round-off, pricing and line actions, set-up and prefill, the
// checks before a save and the request body.

#include "core/models/invoice_entry.h"
#include "core/models/purchase_bill_entry.h"
#include "core/utils/decimal_text.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <QtTest>

namespace test_invoice_entry {

namespace {

// Takes the figure as text, so a value such as 32.4 reaches Money without passing through a double
// and can be compared exactly.
Money m(const char* text) {
    return Money::fromString(text);
}

// Sets what the pricing tests need and leaves the other fields at Product's defaults; the request
// test later expects "Pcs" and a GST rate of 18.0 from such a product. The stock of 1000 keeps the
// stock check quiet unless a test lowers it.
Product product(int id, const char* name, const char* salePrice) {
    Product p;
    p.id = id;
    p.name = QString::fromLatin1(name);
    p.salePrice = m(salePrice);
    p.stock = 1000;
    return p;
}

// Sale price 10 a piece, boxes of 12.
Product boxed() {
    // Several tests count on these figures together: a box sells at 12 × 10 = 120 and costs 12 ×
    // 6.50 = 78. Id 7 is also the key used for this product in the party rates, the saved invoice
    // and the combined source, so changing it here breaks those lookups.
    Product p = product(7, "Pen", "10");
    p.altUnit = QStringLiteral("Box");
    p.altUnitConversion = 12;
    p.purchasePrice = m("6.5");
    return p;
}

// "qty*price-discount%@gst" lines separated by ";" (a form's typed texts).
QList<InvoiceEntryLine> lines(const QString& typed) {
    QList<InvoiceEntryLine> out;
    // The four groups are quantity, price, optional discount and GST rate: "2*100-10@18" gives 2,
    // 100, 10 and 18. Quantity may be blank or unreadable and price may be empty, which the odd
    // cases need. The price group stops at "-", so a negative price cannot be written this way; it
    // would be read as an empty price with a discount.
    static const QRegularExpression re(
        QStringLiteral("^([^*]*)\\*([^-@]*)(?:-([\\d.]+))?@([\\d.]+)$"));
    // Empty parts are kept by split, so a trailing ";" yields a part without "*" that fails the
    // assertion below.
    for (const QString& part : typed.split(QLatin1Char(';'))) {
        const auto match = re.match(part);
        // Catches a mistyped test row. Where assertions are compiled out, a part that does not
        // match would give empty texts and the row would test something else.
        Q_ASSERT(match.hasMatch());
        InvoiceEntryLine l;
        l.qtyText = match.captured(1);
        l.priceText = match.captured(2);
        if (!match.captured(3).isEmpty())
            l.discountText = match.captured(3);
        // The rate goes straight onto the line because no product is attached; tests that need a
        // cost or a stock set the product afterwards.
        l.gstRate = Money::fromString(match.captured(4));
        out << l;
    }
    return out;
}

// GSTIN, state and PIN code are separate arguments, each empty by default, because the place of
// supply is read from whichever of them is present. A call with the id alone gives a customer
// whose place is unknown.
Customer customer(int id, const QString& gstin = {}, const QString& state = {},
                  const QString& pin = {}) {
    Customer c;
    c.id = id;
    c.name = QStringLiteral("Asha Traders");
    c.gstin = gstin;
    c.state = state;
    c.pincode = pin;
    return c;
}

// The business is in Maharashtra by both entries: the GSTIN's first two digits, 27, are that
// state's code. A customer GSTIN starting with 29, Karnataka, is therefore a supply between
// states.
const QJsonObject kBusiness{{"gstin", "27AAPFU0939F1ZV"}, {"state", "Maharashtra"}};

}  // namespace

// Qt Test runs the private slots and calls a slot ending in _data first to fill the table for its
// namesake, so the names and types given to QFETCH must match the columns added there. The tests
// build their own entries and share only the constant business above, so none depends on another
// having run.
class InvoiceEntryTest : public QObject {
    Q_OBJECT
private slots:
    // The rule under test is that at least one decimal is written: 2 becomes "2.0" and 0 becomes
    // "0.0", while -1.25 keeps both of its decimals. The request body and the prefilled form
    // fields use this form of number.
    void decimalTexts_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << "2"
                               << "2.0";
        QTest::newRow("primary quantity") << "24"
                                          << "24.0";
        QTest::newRow("half") << "0.5"
                              << "0.5";
        QTest::newRow("zero") << "0"
                              << "0.0";
        QTest::newRow("negative") << "-1.25"
                                  << "-1.25";
        QTest::newRow("tcs rate") << "0.1"
                                  << "0.1";
    }
    // The value travels as text in the table and becomes Money here, so the input is exact for 0.1
    // as well.
    void decimalTexts() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        QCOMPARE(decimalText(Money::fromString(QStringView(value))), text);
    }

    // Each row gives the typed lines, the GST split, the flat discount, the TCS choice and the
    // round-off switch, then nine expected figures. The order of those nine must stay the same as
    // in the list built by the test below.
    void figuresOfTheForm_data() {
        QTest::addColumn<QString>("typedLines");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcs");  // section code
        QTest::addColumn<QString>("tcsRate");
        QTest::addColumn<bool>("roundOff");
        // gross, discount, taxable, cgst, sgst, igst, tcs, round-off, grand total
        QTest::addColumn<QStringList>("expected");
        // An empty price counts as 0, so a form nobody has filled in shows zeros throughout
        // although its line carries an 18 % rate.
        QTest::newRow("new form") << "1*@18" << false << "0"
                                  << ""
                                  << "" << false
                                  << QStringList{"0", "0", "0", "0", "0", "0", "0", "0", "0"};
        // 2 × 100 = 200, less 10 % leaves 180 taxable. GST of 18 % is 32.4, split into two halves
        // of 16.2, and 180 + 32.4 = 212.4.
        QTest::newRow("2 x 100 less 10 % at 18 %")
            << "2*100-10@18" << false << "0"
            << ""
            << "" << false
            << QStringList{"200", "20", "180", "16.2", "16.2", "0", "0", "0", "212.4"};
        // The tax is the same 32.4, placed whole in IGST with both halves at 0, so the grand total
        // does not change with the GST type.
        QTest::newRow("the same between states")
            << "2*100-10@18" << true << "0"
            << ""
            << "" << false << QStringList{"200", "20", "180", "0", "0", "32.4", "0", "0", "212.4"};
        // The flat discount comes off after tax: 212.4 − 12.4 = 200. TCS is worked on that reduced
        // base, 0.1 % of 200 = 0.2, giving 200.2. The GST figures stay as they were before the
        // discount.
        QTest::newRow("flat discount, TCS 0.1 %")
            << "2*100-10@18" << false << "12.40"
            << "206C(1H)"
            << "0.1" << false
            << QStringList{"200", "20", "180", "16.2", "16.2", "0", "0.2", "0", "200.2"};
        // Round-off is applied last, after TCS: 200.2 goes to 200, so the adjustment is -0.2.
        QTest::newRow("flat discount, TCS and round-off")
            << "2*100-10@18" << false << "12.40"
            << "206C(1H)"
            << "0.1" << true
            << QStringList{"200", "20", "180", "16.2", "16.2", "0", "0.2", "-0.2", "200"};
        // A half goes up: 99.5 becomes 100 with an adjustment of +0.5. The next row lies just
        // below the half and goes down to 99.
        QTest::newRow("99.50 rounds up")
            << "1*99.50@0" << false << "0"
            << ""
            << "" << true << QStringList{"99.5", "0", "99.5", "0", "0", "0", "0", "0.5", "100"};
        QTest::newRow("99.49 rounds down")
            << "1*99.49@0" << false << "0"
            << ""
            << "" << true << QStringList{"99.49", "0", "99.49", "0", "0", "0", "0", "-0.49", "99"};
        // The adjustment itself is kept to two decimals and then added to the unrounded sum: 100 −
        // 100.456 = -0.456 becomes -0.46, and 100.456 − 0.46 = 99.996. The grand total therefore
        // need not be whole when a price has more than two decimals.
        QTest::newRow("sub-paisa raw total is not rounded again")
            << "1*100.456@0" << false << "0"
            << ""
            << "" << true
            << QStringList{"100.456", "0", "100.456", "0", "0", "0", "0", "-0.46", "99.996"};
        // The blank quantity and "abc" each count as one piece, so the lines add up to 10 + 5 =
        // 15.
        QTest::newRow("empty and unreadable quantities count as 1")
            << " *10@0;abc*5@0" << false << "0"
            << ""
            << "" << false << QStringList{"15", "0", "15", "0", "0", "0", "0", "0", "15"};
        // 118 − 500 is below 0, so the base becomes 0 and the 1 % TCS on it is 0 too. The tax of 9
        // + 9 is still reported, because the flat discount does not reach back into the GST
        // figures.
        QTest::newRow("flat discount above the total clamps to 0")
            << "1*100@18" << false << "500"
            << "206C(1)"
            << "1.0" << false << QStringList{"100", "0", "100", "9", "9", "0", "0", "0", "0"};
        // The section decides whether TCS applies. A rate of 5 left in the field with an empty
        // section adds nothing to the 1000.
        QTest::newRow("rate without a section is no TCS")
            << "1*1000@0" << false << "0"
            << ""
            << "5" << false << QStringList{"1000", "0", "1000", "0", "0", "0", "0", "0", "1000"};
    }
    // The fields are set directly and not through the form's actions. Choosing a TCS section by
    // its action would fill in the section's own rate and spoil the rows that pair a section or
    // its absence with a given rate.
    void figuresOfTheForm() {
        QFETCH(QString, typedLines);
        QFETCH(bool, inter);
        QFETCH(QString, flat);
        QFETCH(QString, tcs);
        QFETCH(QString, tcsRate);
        QFETCH(bool, roundOff);
        QFETCH(QStringList, expected);
        InvoiceEntry e = InvoiceEntry::newForm(roundOff, QDateTime::currentDateTime());
        // Replaces the line the new form starts with, so the totals come from the typed lines
        // alone.
        e.items = lines(typedLines);
        e.isInterState = inter;
        e.flatDiscountText = flat;
        e.tcsSection = tcs;
        e.tcsRateText = tcsRate;
        const InvoiceTotals t = e.totals();
        // Listed in the order of the expected column. A figure added or moved here must be added
        // or moved in every row of the table.
        const QList<Money> got = {t.gross, t.totalDiscount, t.subtotal, t.cgst,      t.sgst,
                                  t.igst,  t.tcsAmount,     t.roundOff, t.grandTotal};
        // The loop runs over the computed figures, so each expected list must hold at least as
        // many entries; a shorter one would be read past its end.
        for (int i = 0; i < got.size(); ++i)
            QCOMPARE(got[i], Money::fromString(QStringView(expected[i])));
    }

    // Follows one line through its own figures: 2 × 100 = 200, less 20 is 180, and 18 % of 180 is
    // 32.4, so the line's total of 212.4 includes tax. The document figures above are expected to
    // agree with this for the same line.
    void oneLinesFigures() {
        InvoiceEntryLine l = lines(QStringLiteral("2*100-10@18")).first();
        QCOMPARE(l.gross(), Money(200));
        QCOMPARE(l.discountAmount(), Money(20));
        QCOMPARE(l.taxable(), Money(180));
        QCOMPARE(l.gstAmount(), m("32.4"));
        QCOMPARE(l.total(), m("212.4"));
    }

    // A section with a preset rate fills the rate text, and "OTHER" or no section empties it. In
    // the row label a whole rate shows no decimals, while 0.1 shows three.
    void tcsSectionsAndTheirRow_data() {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("typed");  // typed after choosing; "-" types nothing
        QTest::addColumn<QString>("rateText");
        QTest::addColumn<QString>("row");
        QTest::newRow("sale of goods") << "206C(1H)"
                                       << "-"
                                       << "0.1"
                                       << "TCS @ 0.100% (+)";
        QTest::newRow("scrap") << "206C(1)"
                               << "-"
                               << "1.0"
                               << "TCS @ 1% (+)";
        QTest::newRow("overseas tour") << "206C(1G)"
                                       << "-"
                                       << "5.0"
                                       << "TCS @ 5% (+)";
        // The rate text ends empty although the section chosen just before had filled in 0.1, so
        // an old rate cannot slip into a section that has none of its own. The label reads the
        // empty text as 0 %.
        QTest::newRow("other waits for a rate") << "OTHER"
                                                << "-"
                                                << ""
                                                << "TCS @ 0% (+)";
        QTest::newRow("other with 1 typed") << "OTHER"
                                            << "1"
                                            << "1"
                                            << "TCS @ 1% (+)";
        QTest::newRow("back to no TCS") << ""
                                        << "-"
                                        << ""
                                        << "TCS @ 0% (+)";
    }
    void tcsSectionsAndTheirRow() {
        QFETCH(QString, code);
        QFETCH(QString, typed);
        QFETCH(QString, rateText);
        QFETCH(QString, row);
        InvoiceEntry e;
        e.items = lines(QStringLiteral("1*1000@0"));
        // Each case starts from a section with a rate of 0.1, so the second choice has something
        // to replace or clear. Without this step the rows expecting an empty rate would pass on an
        // untouched form.
        e.chooseTcsSection(QStringLiteral("206C(1H)"));
        e.chooseTcsSection(code);
        if (typed != QLatin1String("-"))
            e.tcsRateText = typed;
        QCOMPARE(e.tcsSection, code);
        QCOMPARE(e.tcsRateText, rateText);
        QCOMPARE(e.tcsRowLabel(), row);
        // TCS is the percentage of the same base that the totals report: for 206C(1H), 1000 × 0.1
        // / 100 = 1. The comparison also holds for the rows without a rate, where both sides are
        // 0.
        QCOMPARE(e.totals().tcsAmount, e.totals().base * e.tcsRate() / 100);
        // The number of sections and the place of 206C(1H) at index 1 are fixed here, so adding or
        // reordering sections means changing this test.
        QCOMPARE(tcsSections().size(), 7);
        QCOMPARE(tcsSections()[1].label, QStringLiteral("206C(1H) \u2013 Sale of goods"));
    }

    // Simple mode must not drop figures that are already on the form. 100 + 18 GST − 18 flat
    // discount = 100, and 1 % TCS on that gives 101.
    void simpleModeStillCountsGstFlatDiscountAndTcs() {
        InvoiceEntry e;
        e.liteMode = true;
        e.items = lines(QStringLiteral("1*100@18"));
        e.flatDiscountText = QStringLiteral("18");
        e.chooseTcsSection(QStringLiteral("206C(1)"));
        QCOMPARE(e.totals().grandTotal, Money(101));
    }

    // Cost is counted in primary units while the price belongs to the unit typed. Two boxes at 120
    // bring in 240, but they cost 24 pieces × 6.50 = 156, leaving 84.
    void estimatedCostAndProfit() {
        InvoiceEntry e;
        e.items = lines(QStringLiteral("2*120@0"));
        // The line has a price but no product, so there is no purchase price to compare with and
        // no profit is shown.
        QVERIFY(!e.showsProfit());
        e.items[0].product = boxed();
        e.items[0].useAltUnit = true;
        QCOMPARE(e.items[0].qtyInPrimaryUnit(), Money(24));
        QCOMPARE(e.estimatedCost(), m("156"));  // 24 × 6.50
        QVERIFY(e.showsProfit());
        QCOMPARE(e.estimatedProfit(), Money(240 - 156));

        // 118 off a taxable 100 with 18 GST lowers the profit by 100, not 118.
        e.items = lines(QStringLiteral("1*100@18"));
        e.items[0].product = product(1, "Lamp", "100");
        e.items[0].product->purchasePrice = 40;
        // 100 taxable − 40 cost = 60. GST is not counted as income.
        QCOMPARE(e.estimatedProfit(), Money(60));
        // The flat discount of 118 covers the whole amount with tax, of which 100 is taxable: 118
        // × 100 / 118 = 100. The profit goes from 60 to 60 − 100 = -40, so it may be negative.
        e.flatDiscountText = QStringLiteral("118");
        QCOMPARE(e.estimatedProfit(), Money(-40));
    }

    // The rows fix the order in which a price is sought: a party rate above 0, then the last price
    // paid in the same unit, then the price of the customer's level. The source is checked with
    // the price, because later actions treat a line according to where its price came from.
    void priceChoice_data() {
        QTest::addColumn<QJsonObject>("partyRates");
        QTest::addColumn<QJsonObject>("lastPrices");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QString>("qty");
        QTest::addColumn<QString>("price");
        QTest::addColumn<QString>("source");
        // The last price was paid for "Pcs", the unit of the test product, so it can apply. The
        // party rate must win over it in the first two rows.
        const QJsonObject last98{{"5", QJsonObject{{"price", 98}, {"unit_used", "Pcs"}}}};
        QTest::newRow("party rate beats last price") << QJsonObject{{"5", 95}} << last98 << "RETAIL"
                                                     << "1"
                                                     << "95.00"
                                                     << "party";
        QTest::newRow("party rate as text") << QJsonObject{{"5", "95"}} << last98 << "RETAIL"
                                            << "1"
                                            << "95.00"
                                            << "party";
        // A party rate of 0 means there is no special rate, so the search goes on to 98.
        QTest::newRow("party rate 0 falls through to the last price")
            << QJsonObject{{"5", 0}} << last98 << "RETAIL"
            << "1"
            << "98.00"
            << "last";
        QTest::newRow("unreadable party rate falls through")
            << QJsonObject{{"5", "n/a"}} << last98 << "RETAIL"
            << "1"
            << "98.00"
            << "last";
        // A last price of 0, unlike a party rate of 0, is taken as it stands: the customer did pay
        // nothing. The entry names no unit, and it still applies.
        QTest::newRow("last price of 0 is a price")
            << QJsonObject{} << QJsonObject{{"5", QJsonObject{{"price", "0"}}}} << "RETAIL"
            << "1"
            << "0.00"
            << "last";
        // 1150 was paid for a box and would be far off for a single piece, so the unit must match
        // before a last price is used. The search ends at the retail price of 100.
        QTest::newRow("last sale in another unit is ignored")
            << QJsonObject{}
            << QJsonObject{{"5", QJsonObject{{"price", 1150}, {"unit_used", "Box"}}}} << "RETAIL"
            << "1"
            << "100.00"
            << "level";
        QTest::newRow("retail below the wholesale quantity")
            << QJsonObject{} << QJsonObject{} << "RETAIL"
            << "9"
            << "100.00"
            << "level";
        // The wholesale quantity itself already gets the wholesale price: with a minimum of 10, a
        // quantity of 9 costs 100 and a quantity of 10 costs 90.
        QTest::newRow("retail from the wholesale quantity")
            << QJsonObject{} << QJsonObject{} << "RETAIL"
            << "10"
            << "90.00"
            << "level";
        QTest::newRow("wholesale customer at any quantity")
            << QJsonObject{} << QJsonObject{} << "WHOLESALE"
            << "1"
            << "90.00"
            << "level";
    }
    void priceChoice() {
        QFETCH(QJsonObject, partyRates);
        QFETCH(QJsonObject, lastPrices);
        QFETCH(QString, level);
        QFETCH(QString, qty);
        QFETCH(QString, price);
        QFETCH(QString, source);
        InvoiceEntry e;
        // As the replies enter: read once into the typed maps.
        e.pricing = {level, CustomerPrices::partyRatesFromJson(partyRates),
                     CustomerPrices::lastPricesFromJson(lastPrices)};
        // Id 5 is the key under which the rows above store their party rates and last prices; with
        // another id they would fall through to the level price.
        Product p = product(5, "Bulb", "100");
        p.wholesalePrice = 90;
        p.wholesaleMinQty = 10;
        // Must come before the product is applied, since the wholesale price is chosen from the
        // quantity on the line at that moment.
        e.items[0].qtyText = qty;
        e.applyProduct(0, p);
        QCOMPARE(e.items[0].priceText, price);
        QCOMPARE(priceSourceName(e.items[0].priceSource), source);
    }

    // A bad entry is left out by itself and does not spoil the rest of the reply. Keys must be
    // product ids above 0, and values must be numbers, or texts holding a number, that are not
    // negative.
    void priceRepliesLeaveOutBadEntries() {
        const QJsonObject rates{{"5", 95.5},  {"6", "12"},          {"7", 0},  {"8", "n/a"},
                                {"9", -4},    {"abc", 10},          {"0", 10}, {"10", QJsonValue()},
                                {"11", true}, {"12", QJsonArray{1}}};
        // Of the ten entries three remain. The rate of 0 for product 7 is kept here; it is passed
        // over later, when a price is chosen. Null, true and a list are not taken as numbers.
        QCOMPARE(CustomerPrices::partyRatesFromJson(rates),
                 (PartyRateMap{{5, Money::fromString("95.5")}, {6, Money(12)}, {7, Money()}}));

        // Here each value must be an object with a readable price of 0 or more. A bare 98 and an
        // entry with a unit but no price are both dropped.
        const QJsonObject last{
            {"5", QJsonObject{{"price", 98}, {"unit_used", "Pcs"}}},
            {"6", QJsonObject{{"price", "0"}}},
            {"7", 98},
            {"8", QJsonObject{{"price", "n/a"}, {"unit_used", "Pcs"}}},
            {"9", QJsonObject{{"price", -1}}},
            {"x", QJsonObject{{"price", 5}}},
            {"10", QJsonObject{{"unit_used", "Box"}}},
        };
        // Product 6 stays with a price of 0 and an empty unit, the combination that the price
        // choice accepts as a real last price.
        QCOMPARE(CustomerPrices::lastPricesFromJson(last),
                 (LastSalePriceMap{{5, {Money(98), QStringLiteral("Pcs")}}, {6, {Money(), {}}}}));

        // A reply whose value is not a map at all gives nothing.
        for (const QJsonValue& odd : {QJsonValue(), QJsonValue(QJsonArray{QJsonObject{}}),
                                      QJsonValue(QStringLiteral("{}"))}) {
            // Null, a list and a text that merely looks like an object are read as no prices,
            // without an error, so the form falls back to the level price.
            QVERIFY(CustomerPrices::partyRatesFromJson(odd).isEmpty());
            QVERIFY(CustomerPrices::lastPricesFromJson(odd).isEmpty());
        }
    }

    // The actions rely on the price source stored on each line. Three lines are set up to differ
    // in it or in their unit: one typed by hand, one in boxes and one at the level price. Then the
    // same events are applied to them.
    void linePriceFollowsItsActions() {
        InvoiceEntry e;
        Product bulb = product(5, "Bulb", "100");
        bulb.wholesalePrice = 90;
        bulb.wholesaleMinQty = 10;
        bulb.gstRate = 12;
        e.items[0].qtyText = QStringLiteral("9");
        e.items[0].descriptionText = QStringLiteral("warm white");
        e.applyProduct(0, bulb);
        // Applying a product brings its GST rate onto the line but leaves a description that was
        // already typed.
        QCOMPARE(e.items[0].gstRate, Money(12));
        QCOMPARE(e.items[0].descriptionText, QStringLiteral("warm white"));
        // The wholesale break both ways.
        const QStringList steps = {"10", "9"};
        const QStringList prices = {"90.00", "100.00"};
        for (int i = 0; i < steps.size(); ++i) {
            e.items[0].qtyText = steps[i];
            // Changing the quantity text does not reprice by itself; this call must follow it. At
            // 10 the price drops to 90.00, and back at 9 it returns to 100.00.
            e.onQtyChanged(0);
            QCOMPARE(e.items[0].priceText, prices[i]);
        }

        // A typed price survives a customer change; an alternate-unit line is
        // left alone; a level line is repriced.
        e.items << InvoiceEntryLine() << InvoiceEntryLine();
        e.applyProduct(1, boxed());
        // Moves the line from pieces to boxes, so the price becomes 12 × 10 = 120.00.
        e.toggleAltUnit(1);
        QCOMPARE(e.items[1].priceText, QStringLiteral("120.00"));
        // Besides setting the text this marks the line as manual, which is what shields it from
        // the repricing below. Writing the price text alone would not show that.
        e.setPriceTyped(0, QStringLiteral("97"));
        e.applyProduct(2, product(8, "Ink", "30"));
        // All three products get a party rate, also the two whose lines must not move. Otherwise
        // the first two lines would keep their prices simply for want of a rate, and the test
        // would prove nothing.
        e.pricing.partyRates = PartyRateMap{{5, Money(80)}, {7, Money(5)}, {8, Money(25)}};
        e.repriceForCustomer();
        QCOMPARE(e.items[0].priceText, QStringLiteral("97"));
        QCOMPARE(e.items[0].priceSource, PriceSource::Manual);
        QCOMPARE(e.items[1].priceText, QStringLiteral("120.00"));
        QCOMPARE(e.items[2].priceText, QStringLiteral("25.00"));
        QCOMPARE(e.items[2].priceSource, PriceSource::Party);
        // The unit switch sets the sale price of the unit and keeps the source.
        e.toggleAltUnit(1);
        // Back in pieces the line shows the sale price of 10.00 and not the party rate of 5 now on
        // record for product 7, because the unit switch does not look up customer prices.
        QCOMPARE(e.items[1].priceText, QStringLiteral("10.00"));
        QCOMPARE(e.items[1].priceSource, PriceSource::Level);
        // A manual line's quantity does not move its price.
        e.items[0].qtyText = QStringLiteral("50");
        e.onQtyChanged(0);
        QCOMPARE(e.items[0].priceText, QStringLiteral("97"));
    }

    // An invoice keeps at least one line, so removing the sole line is refused with false and
    // changes nothing. The question names the product, or says "this item" for a line without one.
    void removingLines() {
        InvoiceEntry e;
        QVERIFY(!e.removeItem(0));
        QCOMPARE(e.items.size(), 1);
        QCOMPARE(e.removeItemQuestion(0), QStringLiteral("Remove \"this item\" from the invoice?"));
        e.items << InvoiceEntryLine();
        e.applyProduct(1, product(3, "Soap", "20"));
        QCOMPARE(e.removeItemQuestion(1), QStringLiteral("Remove \"Soap\" from the invoice?"));
        // With a second line present the first can go, and the lines after it move up: the soap is
        // then at index 0, so indexes held from before the removal are stale.
        QVERIFY(e.removeItem(0));
        QCOMPARE(e.items.size(), 1);
        QCOMPARE(e.items[0].product->name, QStringLiteral("Soap"));
    }

    // The customer's GSTIN is looked at first, then the state, then the PIN code, and the result
    // is compared with the business's state. The checks share one entry on purpose, so each step
    // also shows that the flag left by the step before is overwritten where a place is known.
    void gstTypeFollowsThePlaceOfSupply() {
        InvoiceEntry e;
        e.customer = customer(1, QStringLiteral("29AABCT1332L1ZA"));
        e.applyAutoGstType(kBusiness);
        QVERIFY(e.isInterState);
        e.customer = customer(1, QString(), QStringLiteral("Maharashtra"));
        e.applyAutoGstType(kBusiness);
        QVERIFY(!e.isInterState);
        // Without a GSTIN or state, the PIN code places the customer, as
        // the server's save, e-way bill and returns read it.
        e.customer = customer(1, QString(), QString(), QStringLiteral("560001"));
        e.applyAutoGstType(kBusiness);
        QVERIFY(e.isInterState);
        // The state wins over a PIN code that points elsewhere: 560001 alone made the supply
        // inter-state just above, but with Maharashtra given it does not.
        e.customer =
            customer(1, QString(), QStringLiteral("Maharashtra"), QStringLiteral("560001"));
        e.applyAutoGstType(kBusiness);
        QVERIFY(!e.isInterState);
        // Unknown state: unchanged. By hand: kept until set back to automatic.
        e.isInterState = true;
        e.customer = customer(1);
        e.applyAutoGstType(kBusiness);
        QVERIFY(e.isInterState);
        e.customer = customer(1, QString(), QStringLiteral("Maharashtra"));
        // Sets the flag against what the customer's state says, so the automatic call that follows
        // would visibly change it if the manual choice were not respected.
        e.setGstTypeByHand(true);
        e.applyAutoGstType(kBusiness);
        QVERIFY(e.isInterState);
        // Clears the manual mark and works the type out again in one step; the customer is in
        // Maharashtra, so the flag turns false at once.
        e.useAutoGstType(kBusiness);
        QVERIFY(!e.isInterState && !e.interStateManual);
    }

    // IGST chosen by hand is not taken where the server refuses it: a
    // customer of the business's own state (however written) or of no known
    // place; the refusal is the server's text. CGST + SGST is always taken,
    // and a bill keeps whatever its vendor charged.
    void igstByHandIsRefusedAsTheServerRefusesIt() {
        // The state is written "MH", yet the refusal speaks of Maharashtra: short and full names
        // are brought to one form before they are compared.
        InvoiceEntry e;
        e.customer = customer(1, QString(), QStringLiteral("MH"));
        // The returned text is the refusal, and no value means the choice was taken. A refused
        // choice leaves both the type and the manual mark as they were, which the checks below
        // depend on.
        const std::optional<QString> own = e.chooseGstType(true, kBusiness);
        QCOMPARE(own, QStringLiteral("IGST is charged on a supply to another state, and Asha "
                                     "Traders is in Maharashtra, as the business is. Choose "
                                     "CGST + SGST, or correct the customer's state or GSTIN."));
        QVERIFY(!e.isInterState && !e.interStateManual);
        e.customer = customer(1);
        // The fallback to an empty text makes a missing refusal fail the check instead of reading
        // an optional that holds nothing.
        QVERIFY(e.chooseGstType(true, kBusiness)
                    .value_or(QString())
                    .contains(QStringLiteral("has no GSTIN, state or PIN code")));
        QVERIFY(!e.isInterState);
        // Taken although the customer's place is still unknown, and it counts as a choice by hand.
        QCOMPARE(e.chooseGstType(false, kBusiness), std::nullopt);
        QVERIFY(e.interStateManual);
        // GSTIN and state disagree here. The GSTIN's 29 decides, so IGST is accepted despite the
        // state of Maharashtra.
        e.customer = customer(1, QStringLiteral("29AABCT1332L1ZA"), QStringLiteral("Maharashtra"));
        QCOMPARE(e.chooseGstType(true, kBusiness), std::nullopt);
        QVERIFY(e.isInterState && e.interStateManual);
        e.customer = customer(1, QString(), QString(), QStringLiteral("560001"));
        QCOMPARE(e.chooseGstType(true, kBusiness), std::nullopt);

        // The same call on a bill for a party in the business's own state is accepted, where the
        // sales invoice refused it.
        PurchaseBillEntry bill = PurchaseBillEntry::newForm(true, QDateTime::currentDateTime());
        bill.customer = customer(2, QString(), QStringLiteral("Maharashtra"));
        QCOMPARE(bill.chooseGstType(true, kBusiness), std::nullopt);
        QVERIFY(bill.isInterState);
    }

    // The carry holds loosely typed values that are read back by key and type. Customer, date,
    // payment mode and simple mode go over to the next form; notes and the manual GST choice do
    // not.
    void carryOverStartsTheNextInvoice() {
        InvoiceEntry prev;
        prev.customer = customer(4, QStringLiteral("29AABCT1332L1ZA"));
        prev.date = QDateTime(QDate(2024, 4, 1), QTime(10, 0));
        prev.paymentMode = QStringLiteral("UPI");
        // The customer is in Karnataka, so this sets the opposite of the automatic type. If the
        // choice were carried over, the next form would show false instead of true.
        prev.setGstTypeByHand(false);  // by hand: not carried as such
        prev.liteMode = false;
        prev.notesText = QStringLiteral("not carried");
        const CarryOver carry = prev.nextCarry();
        QCOMPARE(carry.get<qint64>("customer_id"), std::optional<qint64>(4));
        QCOMPARE(carry.get<QString>("date"), std::optional<QString>("2024-04-01"));

        InvoiceEntry next = InvoiceEntry::newForm(true, QDateTime::currentDateTime());
        // The carry holds just the customer's id, so the customer must be found in the list passed
        // in. The result is true here, and false further down where id 99 is not in the list.
        QVERIFY(next.applyCarry(carry, {customer(3), *prev.customer}, kBusiness));
        QCOMPARE(next.customer->id, 4);
        QCOMPARE(next.date.date(), QDate(2024, 4, 1));
        QCOMPARE(next.paymentMode, QStringLiteral("UPI"));
        QVERIFY(!next.liteMode);
        QVERIFY(next.isInterState);  // the automatic type for a Karnataka customer
        QVERIFY(next.notesText.isEmpty());

        // A customer no longer there, and values of the wrong kind, are absent.
        InvoiceEntry other = InvoiceEntry::newForm(true, QDateTime::currentDateTime());
        // Taken from the form and not from the clock again, so the comparison holds even if the
        // test runs across midnight.
        const QDate today = other.date.date();
        CarryOver odd;
        // Each value is wrong in its own way: an unknown id, a number for a date, a number for a
        // payment mode and a text for a flag. None is converted; the form keeps today's date,
        // "Cash" and simple mode.
        odd.values = {{"customer_id", qint64(99)},
                      {"date", 20240401},
                      {"payment_mode", 5},
                      {"lite_mode", "no"}};
        QVERIFY(!other.applyCarry(odd, {customer(3)}, kBusiness));
        QVERIFY(!other.customer);
        QCOMPARE(other.date.date(), today);
        QCOMPARE(other.paymentMode, QStringLiteral("Cash"));
        QVERIFY(other.liteMode);
    }

    // Only customer 1 and product 7 are passed in, while the invoice belongs to party 9 and has a
    // second line for product 44. Both must be rebuilt from what the invoice itself stored, so an
    // old invoice can still be opened after its records are gone.
    void editingReadsTheSavedInvoiceBack() {
        const QJsonObject row{
            {"id", 31},
            {"party_id", 9},
            {"party_name", "Gone Stores"},
            {"party_gstin", "29AABCT1332L1ZA"},
            {"date", "2024-05-02"},
            {"due_date", "2024-05-30"},
            {"payment_mode", "Credit"},
            {"is_inter_state", "0"},
            {"invoice_type", "BILL_OF_SUPPLY"},
            {"flat_discount", 12.4},
            {"round_off", 0},
            {"round_off_enabled", "0"},
            {"tcs_section", "206C(1H)"},
            {"tcs_rate", 0.1},
            {"notes", "Deliver by noon"},
            {"salesman_id", 2},
            {"items", QJsonArray{QJsonObject{{"product_id", 7},
                                             {"product_name", "Pen"},
                                             {"quantity", 24},
                                             {"qty_display", 2},
                                             {"unit_used", "Box"},
                                             {"price", 120},
                                             {"discount", 5},
                                             {"gst_rate", 18},
                                             {"serial_nos", " A1, , B2 "}},
                                 QJsonObject{{"product_id", 44},
                                             {"product_name", "Old item"},
                                             {"unit", "Kg"},
                                             {"quantity", 1.5},
                                             {"price", 80},
                                             {"gst_rate", 5},
                                             {"description", "loose"}}}},
        };
        InvoiceEntry e = InvoiceEntry::newForm(true, QDateTime::currentDateTime());
        e.prefillFromInvoice(Invoice::fromJson(row), {customer(1)}, {boxed()}, kBusiness);
        QVERIFY(e.isEdit());
        // A new form starts in simple mode; opening a saved invoice switches it off.
        QVERIFY(!e.liteMode);
        // A deleted customer is rebuilt from the invoice; its GSTIN decides.
        QCOMPARE(e.customer->name, QStringLiteral("Gone Stores"));
        // The saved flag is "0", but the GSTIN starts with 29 and the business's with 27, so the
        // type is worked out again as inter-state.
        QVERIFY(e.isInterState);
        QCOMPARE(e.date.date(), QDate(2024, 5, 2));
        QCOMPARE(e.dueDate, std::optional<QDate>(QDate(2024, 5, 30)));
        QCOMPARE(e.paymentMode, QStringLiteral("Credit"));
        QCOMPARE(e.salesmanId, std::optional<int>(2));
        QCOMPARE(e.tcsRateText, QStringLiteral("0.1"));
        // Saved again unchanged, it keeps its flat discount, round-off and type.
        QCOMPARE(e.flatDiscountText, QStringLiteral("12.4"));
        QVERIFY(!e.roundOff);
        QCOMPARE(e.invoiceType, QStringLiteral("BILL_OF_SUPPLY"));

        QCOMPARE(e.items.size(), 2);
        const InvoiceEntryLine& pen = e.items[0];
        // The saved unit "Box" equals the product's alternate unit, so the line opens in boxes
        // with the displayed quantity of 2 and not the stored 24 pieces. Two boxes of 12 lead back
        // to the same 24.
        QVERIFY(pen.useAltUnit);
        QCOMPARE(pen.qtyText, QStringLiteral("2.0"));
        QCOMPARE(pen.qtyInPrimaryUnit(), Money(24));
        QCOMPARE(pen.priceText, QStringLiteral("120.0"));
        QCOMPARE(pen.discountText, QStringLiteral("5.0"));
        // The saved text " A1, , B2 " is split at commas, trimmed, and its blank part dropped, so
        // an empty serial number does not count towards those needed.
        QCOMPARE(pen.serialNos, (QStringList{"A1", "B2"}));
        // Marked as manual so that a later change of quantity or customer does not replace the
        // price the invoice was saved with.
        QCOMPARE(pen.priceSource, PriceSource::Manual);
        const InvoiceEntryLine& old = e.items[1];
        QCOMPARE(old.product->name, QStringLiteral("Old item"));
        QCOMPARE(old.product->unit, QStringLiteral("Kg"));
        // The product rebuilt for a missing record takes the line's own price as its sale price,
        // along with the name and unit stored there.
        QCOMPARE(old.product->salePrice, Money(80));
        // This line has no separate displayed quantity, so the stored quantity of 1.5 is shown.
        QCOMPARE(old.qtyText, QStringLiteral("1.5"));
        QCOMPARE(old.descriptionText, QStringLiteral("loose"));

        // Without a GSTIN the stored flag stays; a saved round-off amount
        // means the switch was on.
        QJsonObject plain = row;
        // The changed copy takes away what decided the first case: no GSTIN to work the type from
        // and no stored round-off switch. The form is created with round-off off, so finding it on
        // can only come from the saved amount of -0.2.
        plain.insert("party_gstin", "");
        plain.insert("is_inter_state", 1);
        plain.remove("round_off_enabled");
        plain.insert("round_off", -0.2);
        plain.insert("items", QJsonArray());
        InvoiceEntry f = InvoiceEntry::newForm(false, QDateTime::currentDateTime());
        f.prefillFromInvoice(Invoice::fromJson(plain), {}, {}, kBusiness);
        QVERIFY(f.isInterState);
        QVERIFY(f.roundOff);
        // An invoice without items still leaves one empty line, as the form needs a line to work
        // on.
        QCOMPARE(f.items.size(), 1);
        QVERIFY(!f.items[0].product);
    }

    // Fills a form from orders and challans merged into one source. The lines name products by id,
    // so those whose product is not in the list cannot be built.
    void combinedSourceFillsTheForm() {
        CombinedInvoiceSource source;
        source.customerId = 4;
        source.orderIds = {11, 12};
        source.challanIds = {5};
        source.notes = QStringLiteral("SO-0011, SO-0012, DC-0005");
        source.isInterState = true;
        // The figures of a line are product id, quantity, price, discount and GST rate. Product 7
        // appears twice with different prices, and the two lines stay separate; id 99 is unknown.
        source.lines = {{7, 3, 120, 0, 18}, {99, 1, 1, 0, 0}, {7, m("2.5"), m("9.999"), 5, 12}};
        InvoiceEntry e;
        e.applyCombined(source, {customer(4)}, {boxed()}, std::nullopt);
        QCOMPARE(e.customer->id, 4);
        QVERIFY(e.isInterState);
        QVERIFY(!e.liteMode);
        QCOMPARE(e.notesText, source.notes);
        QCOMPARE(e.items.size(), 2);  // the unknown product's line is dropped
        // Quantities come without a forced decimal here, "3" and not "3.0", while prices are
        // written with two decimals, so 9.999 shows as 10.00 below.
        QCOMPARE(e.items[0].qtyText, QStringLiteral("3"));
        QCOMPARE(e.items[0].priceText, QStringLiteral("120.00"));
        QCOMPARE(e.items[0].discountText, QStringLiteral("0.0"));
        QCOMPARE(e.items[1].qtyText, QStringLiteral("2.5"));
        QCOMPARE(e.items[1].priceText, QStringLiteral("10.00"));
        // The rate is that of the source line, not of the product, which keeps what the order or
        // challan had agreed.
        QCOMPARE(e.items[1].gstRate, Money(12));
        QCOMPARE(e.items[1].priceSource, PriceSource::Manual);

        // No known product: the empty line stays, the rest applies.
        source.lines = {{99, 1, 1, 0, 0}};
        InvoiceEntry f;
        f.applyCombined(source, {customer(4)}, {boxed()}, std::nullopt);
        QCOMPARE(f.items.size(), 1);
        QVERIFY(!f.items[0].product);
        QCOMPARE(f.customer->id, 4);
        QVERIFY(!f.liteMode);
    }

    // The setup text picks a branch in the test below. For quantities and prices the part after
    // the colon is what the user typed, and for serials the part after the dash is the quantity.
    void checksBeforeSaving_data() {
        QTest::addColumn<QString>("setup");
        QTest::addColumn<int>("kind");  // -1: passes
        QTest::addColumn<QString>("text");
        using K = SaveCheckFailure::Kind;
        QTest::newRow("no customer")
            << "no-customer" << int(K::NoCustomer) << "Please select a customer";
        QTest::newRow("a second line without product")
            << "empty-line" << int(K::LineWithoutProduct) << "Please select products for all items";
        QTest::newRow("two serials needed, one picked")
            << "serial-2" << int(K::Serials) << "Pick 2 serial number(s) for Phone";
        // A part quantity is rounded up to whole pieces, so 2.5 phones need 3 serial numbers.
        QTest::newRow("2.5 needs 3")
            << "serial-2.5" << int(K::Serials) << "Pick 3 serial number(s) for Phone";
        // Stock is compared in primary units: 2 boxes are 24 pieces against 20 in stock. The
        // message also gives pieces, not boxes.
        QTest::newRow("2 boxes of 12 over a stock of 20")
            << "stock-boxes" << int(K::Stock)
            << "The following item exceeds available stock:\n\nPen (24 requested, 20 "
               "available)\n\nPlease reduce the quantity before saving.";
        // Both lines are for the same product and each is over the stock alone, 24 and 21 against
        // 20. They are listed separately, in line order, and the wording turns to the plural.
        QTest::newRow("two lines over stock")
            << "stock-two" << int(K::Stock)
            << "The following items exceed available stock:\n\nPen (24 requested, 20 "
               "available)\nPen (21 requested, 20 available)\n\nPlease reduce the quantity "
               "before saving.";
        QTest::newRow("quantity 0")
            << "qty:0" << int(K::BadQuantity) << "Enter a quantity above 0 for Pen";
        QTest::newRow("negative quantity")
            << "qty:-2" << int(K::BadQuantity) << "Enter a quantity above 0 for Pen";
        QTest::newRow("quantity that is no number")
            << "qty:2.5.3" << int(K::BadQuantity) << "Enter a quantity above 0 for Pen";
        // Empty and unreadable quantities part ways here: the totals count both as 1, but a save
        // lets the empty one through and refuses "2.5.3".
        QTest::newRow("empty quantity counts as 1") << "qty:" << -1 << "";
        QTest::newRow("negative price")
            << "price:-5" << int(K::BadPrice) << "Enter a valid price for Pen";
        QTest::newRow("price that is no number")
            << "price:abc" << int(K::BadPrice) << "Enter a valid price for Pen";
        QTest::newRow("empty price counts as 0") << "price:" << -1 << "";
        QTest::newRow("a product without stock tracking") << "untracked" << -1 << "";
        // The saved invoice already took 4 pieces from stock, so 20 + 4 = 24 are available and the
        // 24 requested just pass.
        QTest::newRow("on edit the invoice's own quantity is available") << "edit-own" << -1 << "";
    }
    void checksBeforeSaving() {
        QFETCH(QString, setup);
        QFETCH(int, kind);
        QFETCH(QString, text);
        InvoiceEntry e;
        e.customer = customer(1);
        Product phone = product(2, "Phone", "9000");
        phone.trackSerial = true;
        Product pen = boxed();
        pen.stock = 20;
        e.applyProduct(0, pen);
        // The starting state is itself over stock, 2 boxes of 12 against 20, and serves the stock
        // case unchanged. The cases for a missing customer or product keep it too, so they also
        // show that those checks come before the one for stock.
        e.items[0].qtyText = QStringLiteral("2");
        e.items[0].useAltUnit = true;
        if (setup == "no-customer") {
            e.customer.reset();
        } else if (setup == "empty-line") {
            e.items << InvoiceEntryLine();
        } else if (setup.startsWith("serial-")) {
            // One box is 12 pieces and within the stock of 20, so the stock check cannot hide the
            // serial check meant for the second line.
            e.items[0].qtyText = QStringLiteral("1");
            e.items << InvoiceEntryLine();
            e.applyProduct(1, phone);
            e.items[1].qtyText = setup.mid(7);
            e.items[1].serialNos = {QStringLiteral("S1")};
        } else if (setup == "stock-two") {
            e.items << InvoiceEntryLine();
            e.applyProduct(1, pen);
            e.items[1].qtyText = QStringLiteral("21");
        } else if (setup.startsWith("qty:") || setup.startsWith("price:")) {
            // On the second line, which the failure names.
            e.items[0].qtyText = QStringLiteral("1");
            e.items << InvoiceEntryLine();
            e.applyProduct(1, pen);
            e.items[1].qtyText = QStringLiteral("1");
            // Takes everything after the first colon, which is an empty text for "qty:" and
            // "price:", the cases of a cleared field.
            const QString typed = setup.section(QLatin1Char(':'), 1);
            (setup.startsWith("qty:") ? e.items[1].qtyText : e.items[1].priceText) = typed;
        } else if (setup == "untracked") {
            e.items[0].product->trackStock = false;
        } else if (setup == "edit-own") {
            Invoice saved;
            saved.id = 3;
            // The saved quantity is in primary units and is matched to the form's line by product
            // id.
            InvoiceItem line;
            line.productId = pen.id;
            line.quantity = 4;
            saved.items = {line};
            e.editing = saved;
        }
        const std::optional<SaveCheckFailure> failure = e.checkBeforeSave();
        if (kind < 0) {
            // The message is built even when the check passes, so it must test for a failure
            // before reading its text.
            QVERIFY2(!failure, qPrintable(failure ? failure->text : QString()));
            return;
        }
        // Ends the test when there is no failure, so the reads below do not touch an empty
        // optional.
        QVERIFY(failure);
        QCOMPARE(int(failure->kind), kind);
        QCOMPARE(failure->text, text);
        // The line at fault, for the form to point at.
        if (setup == "empty-line" || setup.startsWith("serial-") || setup.startsWith("qty:") ||
            setup.startsWith("price:"))
            QCOMPARE(failure->line, 1);
    }

    // Compares the whole body, so a missing key, an extra key or a number sent in place of a text
    // fails. Lines carry texts for ids and figures, while the salesman and the source documents go
    // as numbers.
    void requestBodyKeyForKey() {
        InvoiceEntry e = InvoiceEntry::newForm(true, QDateTime(QDate(2024, 4, 1), QTime(9, 30)));
        e.customer = customer(12);
        e.dueDate = QDate(2024, 4, 30);
        e.invoiceType = QStringLiteral("TAX_INVOICE");
        e.paymentMode = QStringLiteral("Credit");
        // Chosen by hand, so the body carries both the type and the mark that it was manual, each
        // as "1".
        e.setGstTypeByHand(true);
        e.salesmen = {Salesman{2, QStringLiteral("Ravi"), {}, 2}};
        e.salesmanId = 2;
        e.notesText = QStringLiteral("  Thanks  ");
        e.flatDiscountText = QStringLiteral("10");
        e.chooseTcsSection(QStringLiteral("206C(1H)"));
        CombinedInvoiceSource source;
        source.orderIds = {11};
        source.challanIds = {5, 6};
        // Set directly, not applied to the form, so its ids reach the body while the customer,
        // notes and lines stay those of this test.
        e.combined = source;
        e.applyProduct(0, boxed());
        e.items[0].qtyText = QStringLiteral("2");
        // Switches to boxes and reprices, so the body below holds a price of 120.0 per box with
        // 2.0 displayed and 24.0 in pieces.
        e.toggleAltUnit(0);
        e.items[0].serialNos = {QStringLiteral("P1"), QStringLiteral("P2")};
        e.items[0].descriptionText = QStringLiteral("  blue  ");
        e.items << InvoiceEntryLine();
        e.applyProduct(1, product(3, "Soap", "20"));
        e.items[1].qtyText = QStringLiteral("0.5");
        e.items[1].discountText = QStringLiteral("2.5");
        // A description of blanks is trimmed to nothing and its key left out, as is the serial
        // number key for a line without serials. The other line's description goes out trimmed as
        // "blue".
        e.items[1].descriptionText = QStringLiteral("   ");

        const QJsonObject expected{
            {"customer_id", "12"},
            {"date", "2024-04-01"},
            {"due_date", "2024-04-30"},
            {"invoice_type", "TAX_INVOICE"},
            {"payment_mode", "Credit"},
            {"is_inter_state", "1"},
            {"is_inter_state_manual", "1"},
            {"salesman_id", 2},
            {"override_credit_limit", "1"},
            {"round_off", "1"},
            {"notes", "Thanks"},
            {"flat_discount", "10.0"},
            {"tcs_section", "206C(1H)"},
            {"tcs_rate", "0.1"},
            {"source_order_ids", QJsonArray{11}},
            {"source_challan_ids", QJsonArray{5, 6}},
            {"items", QJsonArray{QJsonObject{{"product_id", "7"},
                                             {"quantity", "24.0"},
                                             {"qty_display", "2.0"},
                                             {"unit_used", "Box"},
                                             {"price", "120.0"},
                                             {"discount", "0.0"},
                                             {"gst_rate", "18.0"},
                                             {"serial_nos", QJsonArray{"P1", "P2"}},
                                             {"description", "blue"}},
                                 QJsonObject{{"product_id", "3"},
                                             {"quantity", "0.5"},
                                             {"qty_display", "0.5"},
                                             {"unit_used", "Pcs"},
                                             {"price", "20.0"},
                                             {"discount", "2.5"},
                                             {"gst_rate", "18.0"}}}},
        };
        // The argument asks for the credit limit to be overridden and is what adds that key; with
        // false it is absent.
        QCOMPARE(e.request(true).toJson(), expected);

        // Without the override, salesmen or a combined source those keys are
        // absent; a salesman list without a choice sends an empty text; a
        // section without a rate sends no section.
        InvoiceEntry plain = InvoiceEntry::newForm(false, QDateTime(QDate(2024, 4, 1), QTime()));
        plain.customer = customer(12);
        plain.applyProduct(0, product(3, "Soap", "20"));
        // "OTHER" brings no rate, and none is typed, so the body must fall back to an empty
        // section with a rate of "0.0".
        plain.chooseTcsSection(QStringLiteral("OTHER"));
        QJsonObject body = plain.request(false).toJson();
        for (const char* key :
             {"salesman_id", "override_credit_limit", "source_order_ids", "source_challan_ids"})
            QVERIFY2(!body.contains(QLatin1String(key)), key);
        QCOMPARE(body.value("due_date"), QJsonValue(""));
        QCOMPARE(body.value("tcs_section"), QJsonValue(""));
        QCOMPARE(body.value("tcs_rate"), QJsonValue("0.0"));
        QCOMPARE(body.value("flat_discount"), QJsonValue("0.0"));
        QCOMPARE(body.value("round_off"), QJsonValue("0"));
        // Having salesmen at all is what makes the key appear. With none chosen it is an empty
        // text, while a chosen one is sent as a number.
        plain.salesmen = {Salesman{2, QStringLiteral("Ravi"), {}, 2}};
        QCOMPARE(plain.request(false).toJson().value("salesman_id"), QJsonValue(""));
    }

    // The maps combine two sources: the document's date and totals come from the saved invoice,
    // while the party and the lines come from the form as it was typed.
    void pushMapsOfASavedInvoice() {
        InvoiceEntry e = InvoiceEntry::newForm(true, QDateTime(QDate(2024, 4, 1), QTime()));
        e.customer = customer(12);
        e.customer->phone = QStringLiteral("98765");
        e.applyProduct(0, boxed());
        e.items[0].qtyText = QStringLiteral("2");
        e.toggleAltUnit(0);
        // 240 + 21.6 + 21.6 = 283.2, saved as 283 after round-off. The date is a day later than
        // the form's, so the check can tell which of the two was used.
        const Invoice saved = Invoice::fromJson({{"id", 5},
                                                 {"date", "2024-04-02"},
                                                 {"subtotal", 240},
                                                 {"cgst", 21.6},
                                                 {"sgst", 21.6},
                                                 {"igst", 0},
                                                 {"total", 283}});
        const QJsonObject map = e.pushInvoiceMap(saved);
        QCOMPARE(map.value("party_name"), QJsonValue("Asha Traders"));
        QCOMPARE(map.value("date"), QJsonValue("2024-04-02"));
        QCOMPARE(map.value("total"), QJsonValue(283));
        // The line is given in the unit sold, 2 boxes at 120, and its total of 240 is before tax.
        // These figures are numbers, unlike the texts in the request body.
        const QJsonObject line = map.value("items").toArray().first().toObject();
        QCOMPARE(line.value("unit"), QJsonValue("Box"));
        QCOMPARE(line.value("quantity"), QJsonValue(2));
        QCOMPARE(line.value("rate"), QJsonValue(120));
        QCOMPARE(line.value("total"), QJsonValue(240));
        QCOMPARE(e.pushPartyMap().value("phone"), QJsonValue("98765"));
        // With an invoice that has no date of its own, the form's date fills in.
        QCOMPARE(e.pushInvoiceMap(Invoice()).value("date"), QJsonValue("2024-04-01"));
    }
};

// Runs the tests with a core application and no GUI, so the entry model has to work without
// widgets or a display.
QTEST_GUILESS_MAIN(InvoiceEntryTest)

}  // namespace test_invoice_entry

#include "test_invoice_entry.moc"
