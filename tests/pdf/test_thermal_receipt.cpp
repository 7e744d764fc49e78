// Roll receipts: the page is as wide as the paper and as long as its content,
// each copy under the last, and the rows a receipt prints or leaves out.

#include "core/pdf/pdf_service.h"
#include "core/pdf/thermal_receipt.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_thermal_receipt {

namespace {

// A complete business record. The pincode is set although the receipt does not print it, so
// rowsOfAReceipt can check that the address line ends with the state.
const QVariantMap kBusiness{{"name", "Asha Traders"}, {"city", "Pune"},
                            {"state", "Maharashtra"}, {"pincode", "411001"},
                            {"phone", "9876543210"},  {"gstin", "27AAPFU0939F1ZV"}};

// The amounts agree with each other: 300 + 27 + 27 + 0.4 = 354.4, and less the 100 paid that
// leaves 254.4 due. The igst of 0 is there to check that a zero tax gets no row.
QVariantMap intraStateInvoice() {
    return {{"invoice_number", "INV-0007"},
            {"date", "2024-04-01"},
            {"party_name", "Ravi Kumar"},
            {"payment_mode", "Cash"},
            {"subtotal", 300.0},
            {"cgst", 27.0},
            {"sgst", 27.0},
            {"igst", 0},
            {"round_off", 0.4},
            {"total", 354.4},
            {"paid_amount", 100},
            {"due_amount", 254.4}};
}

QVariantList items() {
    return {QVariantMap{{"product_name", "Steel Bolt"},
                        {"quantity", 3},
                        {"price", 99.5},
                        {"total_amount", 298.5}},
            QVariantMap{{"product_name", "Washer"}, {"quantity", 2.5}, {"price", 10}}};
}

// What the tests look at after one rendering. When pdfinfo gives nothing, pages stays 0 and
// pageSize unset; when pdftotext gives nothing, text stays empty, and the tests take that as the
// sign to skip.
struct Rendered {
    QByteArray pdf;
    QSizeF pageSize;
    int pages = 0;
    QString text;
};

// Runs the receipt coroutine to its end, then reads the PDF back through pdfinfo for page count
// and size and through the probe for text. The item list is fixed to items(); a test that needs
// other items calls the service itself.
Rendered render(const QString& paper, int copies, QVariantMap document = intraStateInvoice(),
                QVariantMap business = kBusiness) {
    Rendered r;
    r.pdf =
        test::run(PdfService::generateThermalInvoice(business, copies, document, items(), paper));
    // Holds the saved PDF while pdfinfo reads it, so it has to live until that run is over; the
    // folder goes when render returns.
    QTemporaryDir dir;
    if (const auto info =
            test::pdfprobe::run(QStringLiteral("pdfinfo"), {test::pdfprobe::saved(dir, r.pdf)})) {
        const QRegularExpressionMatch pages =
            QRegularExpression(QStringLiteral("Pages:\\s+(\\d+)")).match(*info);
        const QRegularExpressionMatch size =
            QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x ([0-9.]+)")).match(*info);
        // A pattern that did not match captures an empty string, which converts to 0, so
        // unexpected pdfinfo output shows up as 0 pages or a size of 0 by 0.
        r.pages = pages.captured(1).toInt();
        r.pageSize = QSizeF(size.captured(1).toDouble(), size.captured(2).toDouble());
    }
    if (const auto pages = test::pdfprobe::pages(r.pdf))
        r.text = pages->join(QChar(u'\f'));
    return r;
}

// Lines of the page text with their blanks squeezed: "Subtotal 300.00".
QStringList lines(const QString& text) {
    // The receipt sets its columns apart with blanks of varying width. Squeezing them to one and
    // dropping empty lines lets a test compare whole rows and count on value(n) being the nth
    // printed row.
    QStringList out;
    for (QString l : text.split(QLatin1Char('\n'))) {
        l = l.simplified();
        if (!l.isEmpty())
            out << l;
    }
    return out;
}

}  // namespace

class ThermalReceiptTest : public QObject {
    Q_OBJECT

private slots:
    // Expected sizes are in points, 72 to the inch: 58 mm is 58 x 72 / 25.4 = 164.41. By the same
    // sum the margins come to 3 mm on the 58 mm roll, 5 mm on 112 mm and 4 mm on 80 mm.
    void paperSizes_data() {
        QTest::addColumn<QString>("paper");
        QTest::addColumn<double>("width");
        QTest::addColumn<double>("margin");
        QTest::newRow("58mm") << "58mm" << 164.41 << 8.50;
        QTest::newRow("112mm") << "112mm" << 317.48 << 14.17;
        QTest::newRow("80mm") << "80mm" << 226.77 << 11.34;
        // This row and the next two expect the 80 mm measures: a paper name has to match exactly,
        // blanks and capitals included, and any of these three other spellings falls back to 80
        // mm.
        QTest::newRow("empty") << "" << 226.77 << 11.34;
        QTest::newRow("80 mm with a blank") << "80 mm" << 226.77 << 11.34;
        QTest::newRow("58MM other capitals") << "58MM" << 226.77 << 11.34;
    }
    void paperSizes() {
        // Without pdfinfo, render would report 0 pages and the comparisons below would fail for a
        // reason that has nothing to do with the receipt.
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo is not installed");
        QFETCH(QString, paper);
        QFETCH(double, width);
        QFETCH(double, margin);
        const ThermalReceipt::RollPaper roll = ThermalReceipt::paperFor(paper);
        // Rounded to two decimals because the table holds two: 58 mm is 164.4094... points, which
        // QCOMPARE would not take as equal to 164.41.
        QCOMPARE(std::round(roll.widthPt() * 100) / 100, width);
        QCOMPARE(std::round(roll.marginPt() * 100) / 100, margin);
        const Rendered r = render(paper, 1);
        QCOMPARE(r.pages, 1);
        // The width has been through the PDF and pdfinfo's printed text by now, so half a point of
        // rounding is allowed.
        QVERIFY2(std::abs(r.pageSize.width() - width) < 0.5,
                 qPrintable(QString::number(r.pageSize.width())));
    }

    // Two copies are one page twice as long, holding the receipt twice.
    void copiesShareOnePage() {
        if (QStandardPaths::findExecutable(QStringLiteral("pdfinfo")).isEmpty())
            QSKIP("pdfinfo is not installed");
        const Rendered one = render(QStringLiteral("58mm"), 1);
        const Rendered two = render(QStringLiteral("58mm"), 2);
        QCOMPARE(two.pages, 1);
        // The factor is 1.8 and not 2, so a page a little short of exactly double still passes,
        // while a second copy that is missing or cut does not.
        QVERIFY(two.pageSize.height() > 1.8 * one.pageSize.height());
        if (const auto info = test::pdfprobe::run(QStringLiteral("pdfinfo"), {[&] {
                                                      // Static, so the folder outlasts this lambda. A
                                                      // plain local would delete the saved file on return,
                                                      // before pdfinfo gets to open it.
                                                      static QTemporaryDir dir;
                                                      return test::pdfprobe::saved(dir, two.pdf);
                                                  }()})) {
            // The word boundary keeps a count such as 10 or 12 from passing as 1.
            QVERIFY2(info->contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\b"))),
                     qPrintable(*info));
            const QRegularExpressionMatch size =
                QRegularExpression(QStringLiteral("Page size:\\s+([0-9.]+) x")).match(*info);
            QVERIFY(size.hasMatch());
            // A second copy may only lengthen the page; the width stays that of the 58 mm roll.
            QVERIFY2(std::abs(size.captured(1).toDouble() - 164.41) < 0.5, qPrintable(*info));
        }
        if (two.text.isEmpty())
            QSKIP("pdftotext is not installed");
        QCOMPARE(two.text.count(QStringLiteral("Thank You!")), 2);
        QCOMPARE(two.text.count(QStringLiteral("INV-0007")), 2);
        // Zero copies still gives a valid PDF with one page, but with no receipt on it.
        const Rendered none = render(QStringLiteral("58mm"), 0);
        QCOMPARE(none.pages, 1);
        QVERIFY(!none.text.contains(QStringLiteral("Thank You!")));
    }

    void rowsOfAReceipt() {
        const Rendered r = render(QStringLiteral("112mm"), 1);
        if (r.text.isEmpty())
            QSKIP("pdftotext is not installed");
        const QStringList l = lines(r.text);
        // value() gives an empty string past the end of the list, so a receipt with too few rows
        // fails the comparison instead of stopping the program.
        QCOMPARE(l.value(0), QStringLiteral("Asha Traders"));
        QCOMPARE(l.value(1), QStringLiteral("Pune, Maharashtra"));  // no pincode
        QCOMPARE(l.value(2), QStringLiteral("Ph: 9876543210"));
        QCOMPARE(l.value(3), QStringLiteral("GSTIN: 27AAPFU0939F1ZV"));
        // These rows also fix the number formats. Rate and amount are rounded to whole numbers
        // (99.5 to 100, 298.5 to 299), a whole quantity has no decimals and a broken one has two
        // (3, but 2.50). The rupee sign is why the texts are read as UTF-8.
        for (const char* expected :
             {"Invoice# INV-0007", "Date 2024-04-01", "Customer Ravi Kumar", "Mode Cash",
              "Item Qty Rate Amt", "Steel Bolt 3 100 299", "Washer 2.50 10 25", "Subtotal 300.00",
              "CGST 27.00", "SGST 27.00", "Round Off + 0.40", "TOTAL ₹354.40", "Paid ₹100.00",
              "Balance Due ₹254.40", "Thank You!"})
            QVERIFY2(l.contains(QString::fromUtf8(expected)), expected);
        QVERIFY(!r.text.contains(QStringLiteral("IGST")));
        // The business's own number is printed after "Ph:", so it cannot set off this check.
        QVERIFY(!r.text.contains(QStringLiteral("Phone")));  // no party phone
    }

    // A walk-in sale, fully paid, with no tax and a business without a name.
    void leavesOutWhatIsMissing() {
        // Party, payment mode, taxes and round-off are left out altogether, while due_amount is
        // present as 0; both kinds must give no row. The amounts need not add up (50 - 5 + 0.25 is
        // 45.25), since each row is checked by itself.
        QVariantMap doc{{"invoice_number", "INV-0008"},
                        {"date", "2024-04-02"},
                        {"subtotal", 50},
                        {"total", 50},
                        {"paid_amount", 50},
                        {"due_amount", 0},
                        {"flat_discount", 5},
                        {"tcs_amount", 0.25}};
        const Rendered r = render(QStringLiteral("80mm"), 1, doc, QVariantMap{});
        if (r.text.isEmpty())
            QSKIP("pdftotext is not installed");
        const QStringList l = lines(r.text);
        // An empty business map gives this default name and no address, phone or GSTIN line, so
        // the invoice number moves up to the second row.
        QCOMPARE(l.value(0), QStringLiteral("Your Business"));
        QCOMPARE(l.value(1), QStringLiteral("Invoice# INV-0008"));
        QCOMPARE(l.value(2), QStringLiteral("Date 2024-04-02"));
        QCOMPARE(l.value(3), QStringLiteral("Item Qty Rate Amt"));
        for (const char* absent : {"Customer", "Mode", "CGST", "Balance Due", "Round Off"})
            QVERIFY2(!r.text.contains(QLatin1String(absent)), absent);
        // The discount is stored as a positive 5 and gets its minus sign in print.
        QVERIFY(l.contains(QStringLiteral("Discount -5.00")));
        QVERIFY(l.contains(QStringLiteral("TCS 0.25")));
        QVERIFY(l.contains(QStringLiteral("Paid ₹50.00")));
    }

    // A long item name takes two lines at most.
    void longNamesStopAtTwoLines() {
        // A name of 24 words on the narrowest roll used here, far more than two lines can hold, so
        // its last word must be cut.
        QVariantList many{QVariantMap{
            {"product_name", QStringLiteral("alpha beta gamma delta epsilon zeta eta theta iota "
                                            "kappa lambda mu nu xi omicron pi rho sigma tau "
                                            "upsilon phi chi psi omega")},
            {"quantity", 1},
            {"price", 5}}};
        // Called directly because render() always prints the fixed items().
        const QByteArray pdf = test::run(PdfService::generateThermalInvoice(
            kBusiness, 1, intraStateInvoice(), many, QStringLiteral("58mm")));
        const auto pages = test::pdfprobe::pages(pdf);
        if (!pages)
            QSKIP("pdftotext is not installed");
        // The first word shows that the name was printed at all; without it, the missing last word
        // would prove nothing.
        QVERIFY(pages->join(QString()).contains(QStringLiteral("alpha")));
        QVERIFY(!pages->join(QString()).contains(QStringLiteral("omega")));
    }
};

QTEST_MAIN(ThermalReceiptTest)

}  // namespace test_thermal_receipt

#include "test_thermal_receipt.moc"
