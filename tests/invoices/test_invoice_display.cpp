// What the invoice entry form and the invoice list show, without widgets:
// stepper arithmetic, date tiles, payment labels, the list's filter and
// initials.

#include "core/models/invoice_entry_display.h"

#include <QtTest>

namespace test_invoice_display {

namespace {

// Fills just the three fields that the list cases vary and leaves the rest at their defaults. The
// date goes in as text, so a case can pass one that is not a real calendar date.
Invoice invoice(const QString& party, const QString& number, const QString& date) {
    Invoice i;
    i.partyName = party;
    i.invoiceNumber = number;
    i.date = date;
    return i;
}

}  // namespace

// Qt Test runs each private slot as a test, and a slot named with a _data suffix supplies the rows
// for the slot it is named after. QFETCH finds a column by its name and type, so a renamed or
// retyped column must change in both slots.
class InvoiceDisplayTest : public QObject {
    Q_OBJECT

private slots:
    void stepQuantity_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("delta");
        QTest::addColumn<QString>("expected");  // "-" when nothing changes
        QTest::newRow("minus on 1") << "1" << -1 << "-";
        // The limit is on the result, not on the starting value: 0.5 - 1 would fall below zero and
        // is refused, while 1.5 - 1 leaves 0.5 and is accepted.
        QTest::newRow("minus below 1") << "0.5" << -1 << "-";
        QTest::newRow("minus on 1.5") << "1.5" << -1 << "0.5";
        QTest::newRow("minus on 3") << "3" << -1 << "2";
        QTest::newRow("plus on 2") << "2" << 1 << "3";
        QTest::newRow("plus on 2.5") << "2.5" << 1 << "3.5";
        QTest::newRow("plus on 2.50 drops the zero") << "2.50" << 1 << "3.5";
        // Empty or unreadable text counts as 1, so plus gives 1 + 1 = 2. Minus would reach 0,
        // which is refused just as it is for a real "1".
        QTest::newRow("plus on empty") << "" << 1 << "2";
        QTest::newRow("plus on text") << "abc" << 1 << "2";
        QTest::newRow("minus on text reads 1") << "abc" << -1 << "-";
    }
    void stepQuantity() {
        QFETCH(QString, text);
        QFETCH(int, delta);
        QFETCH(QString, expected);
        const auto got = invoice_display::stepQuantity(text, delta);
        // An empty optional means the step changes nothing. Turning it into "-" lets one string
        // column cover both outcomes.
        QCOMPARE(got.value_or(QStringLiteral("-")), expected);
    }

    void displayTexts() {
        // Both date texts put the day first, but the tile leaves 5 and 4 unpadded while the
        // preview pads them to two digits.
        QCOMPARE(invoice_display::dateTileText(QDate(2020, 4, 5)), QStringLiteral("5/4/2020"));
        QCOMPARE(invoice_display::dateTileText(std::nullopt), QStringLiteral("Not set"));
        QCOMPARE(invoice_display::previewDateText(QDate(2020, 4, 5)), QStringLiteral("05/04/2020"));
        QCOMPARE(invoice_display::paymentModeLabel("Credit"),
                 QStringLiteral("Credit (Create unpaid invoice)"));
        // A mode without a longer label comes back unchanged.
        QCOMPARE(invoice_display::paymentModeLabel("Barter"), QStringLiteral("Barter"));
        QCOMPARE(invoice_display::gstRateText(18), QStringLiteral("18%"));
        QCOMPARE(invoice_display::gstRateText(0.25), QStringLiteral("0.25%"));

        // With no product chosen the unit falls back to Pcs, yet the preview leaves the unit out,
        // so its text ends in a space.
        InvoiceEntryLine empty;
        QCOMPARE(invoice_display::unitInUse(empty), QStringLiteral("Pcs"));
        QCOMPARE(invoice_display::previewQuantity(empty), QStringLiteral("1 "));
        Product pen;
        pen.name = "Pen";
        pen.unit = "Pcs";
        pen.altUnit = "Box";
        // One Box holds 12 Pcs, so the stock of 24 Pcs reads as 24 / 12 = 2.0 Box in the picker
        // subtitle below.
        pen.altUnitConversion = 12;
        pen.stock = 24;
        InvoiceEntryLine boxes;
        boxes.product = pen;
        boxes.useAltUnit = true;
        boxes.qtyText = "2";
        QCOMPARE(invoice_display::unitInUse(boxes), QStringLiteral("Box"));
        QCOMPARE(invoice_display::previewQuantity(boxes), QStringLiteral("2 Box"));
        // A quantity of zero shows a dash alone, without the unit.
        boxes.qtyText = "0";
        QCOMPARE(invoice_display::previewQuantity(boxes), QStringLiteral("—"));
        QCOMPARE(invoice_display::productPickerSubtitle(pen),
                 QStringLiteral("GST: 18% • Stock: 24 Pcs (2.0 Box)"));
        // The purchase subtitle puts "-" for the HSN code that pen lacks, and gives stock in the
        // main unit only.
        QCOMPARE(invoice_display::purchasePickerSubtitle(pen),
                 QStringLiteral("HSN: - • GST: 18% • Stock: 24 Pcs"));
    }

    // The note depends on the price source and, for a level price, also on the price text.
    void priceSourceNote() {
        Product bulb;
        bulb.salePrice = 100;
        bulb.wholesalePrice = Money(90);
        InvoiceEntryLine line;
        line.product = bulb;
        line.priceSource = PriceSource::Level;
        line.priceText = "90.00";
        QCOMPARE(invoice_display::priceSourceNote(line), QStringLiteral("Wholesale"));
        // The source is still Level, but the text now equals the sale price of 100 and not the
        // wholesale 90, so there is no note.
        line.priceText = "100.00";
        QCOMPARE(invoice_display::priceSourceNote(line), QString());
        line.priceSource = PriceSource::Party;
        QCOMPARE(invoice_display::priceSourceNote(line), QStringLiteral("Party rate"));
        // A manual price gets no note even when it happens to equal the wholesale price.
        line.priceSource = PriceSource::Manual;
        line.priceText = "90.00";
        QCOMPARE(invoice_display::priceSourceNote(line), QString());
    }

    void listFilter_data() {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QDate>("from");  // invalid: no range
        QTest::addColumn<QDate>("to");
        QTest::addColumn<QStringList>("kept");  // invoice numbers, in order
        // A default QDate is invalid, which the test slot takes as no range.
        const QDate none;
        QTest::newRow("nothing set")
            << "" << none << none << QStringList{"INV-1", "INV-2", "INV-3", "X-4", "INV-5"};
        QTest::newRow("party, any case, trimmed")
            << "  asha " << none << none << QStringList{"INV-1", "INV-3"};
        QTest::newRow("invoice number") << "x-4" << none << none << QStringList{"X-4"};
        QTest::newRow("both ends included") << "" << QDate(2024, 4, 1) << QDate(2024, 4, 30)
                                            << QStringList{"INV-1", "INV-2", "X-4", "INV-5"};
        QTest::newRow("one day") << "" << QDate(2024, 4, 30) << QDate(2024, 4, 30)
                                 << QStringList{"INV-2", "X-4", "INV-5"};
        // INV-3 of 2 May passes both tests. X-4 and INV-5 would pass any range, but the search
        // still drops them.
        QTest::newRow("search and range")
            << "asha" << QDate(2024, 5, 1) << QDate(2024, 5, 31) << QStringList{"INV-3"};
    }
    void listFilter() {
        QFETCH(QString, search);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        QFETCH(QStringList, kept);
        const QList<Invoice> all = {
            invoice("Asha Traders", "INV-1", "2024-04-01"),
            invoice("Bengaluru Stores", "INV-2", "2024-04-30"),
            invoice("asha traders", "INV-3", "2024-05-02"),
            // Dates that do not read stay whatever the range.
            invoice("Ravi", "X-4", "30/04/2024"),
            invoice("Meena", "INV-5", "2024-13-40"),
        };
        InvoiceListFilter filter;
        filter.search = search;
        // The rows give both ends or neither, so checking one end is enough. Otherwise the filter
        // keeps its own unset range.
        if (from.isValid()) {
            filter.from = from;
            filter.to = to;
        }
        QStringList got;
        for (const Invoice& i : filter.apply(all)) got << i.invoiceNumber;
        // The list comparison is order sensitive, so this also checks that filtering keeps the
        // input order.
        QCOMPARE(got, kept);
    }

    void initials_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("two words") << "asha traders"
                                   << "AT";
        // Only the first two words count, so Stores adds no letter.
        QTest::newRow("three words") << "Shree Ganesh Stores"
                                     << "SG";
        QTest::newRow("one word") << "ravi"
                                  << "R";
        QTest::newRow("blank") << "   "
                               << "?";
        QTest::newRow("empty") << ""
                               << "?";
    }
    void initials() {
        QFETCH(QString, name);
        QFETCH(QString, expected);
        QCOMPARE(partyInitials(name), expected);
    }
};

QTEST_GUILESS_MAIN(InvoiceDisplayTest)

}  // namespace test_invoice_display

#include "test_invoice_display.moc"
