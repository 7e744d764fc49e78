// Line and document arithmetic of sales invoices, quotations and orders:
// exact figures, rounding only of TCS and round-off, half away from zero.

#include "core/utils/invoice_math.h"
#include "support/printers.h"

#include <QtTest>

namespace test_invoice_math {

namespace {

// Amounts are written as text, so a figure such as 1.005 never passes through binary floating
// point on its way into a test.
Money M(const QString& text) {
    return Money::fromString(QStringView(text));
}

// "2*100-10@18; 1*50@5": quantity*price, optional -discount%, @GST rate.
QList<InvoiceLineInput> lines(const QString& lineText) {
    // Empty text gives an empty list, which the "empty form" row relies on.
    QList<InvoiceLineInput> out;
    for (const QString& part : lineText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Digits and dots cannot match a minus, so a dash after the price starts the discount:
        // "2*100-10@18" splits into 2, 100, 10 and 18. A minus directly after the star belongs to
        // the price, so "1*-10@0" has price -10 and no discount.
        static const QRegularExpression re(
            QStringLiteral("^\\s*(-?[\\d.]+)\\*(-?[\\d.]+)(?:-([\\d.]+))?@([\\d.]+)\\s*$"));
        const auto m = re.match(part);
        // Stops the whole run, because skipping a mistyped line would leave a row testing a
        // shorter invoice than it shows.
        if (!m.hasMatch())
            qFatal("bad line text %s", qPrintable(part));
        InvoiceLineInput in;
        in.quantity = M(m.captured(1));
        in.price = M(m.captured(2));
        // The discount group is optional and captures an empty string when absent, which stands
        // for 0 %.
        in.discountPercent = m.captured(3).isEmpty() ? Money() : M(m.captured(3));
        in.gstRate = M(m.captured(4));
        out << in;
    }
    return out;
}

// The invoice of the current data row: its columns lineText, inter, flat,
// tcsRate and roundOff.
InvoiceTotalsInput rowInvoice() {
    // QFETCH finds a column by its name and type and aborts if it is absent, so a test that calls
    // this helper needs all five columns in its table, spelt as here.
    QFETCH(QString, lineText);
    QFETCH(bool, inter);
    QFETCH(QString, flat);
    QFETCH(QString, tcsRate);
    QFETCH(bool, roundOff);
    InvoiceTotalsInput in;
    in.lines = lines(lineText);
    in.interState = inter;
    in.flatDiscount = M(flat);
    in.tcsRate = M(tcsRate);
    in.roundOff = roundOff;
    return in;
}

}  // namespace

// Qt Test pairs each slot with the _data slot of the same name and runs it once per row. The tests
// cover two families of figures. InvoiceMath::line, invoice, quotation and bill give the figures
// for calculation and display, which may keep fractions of a paisa. The storedInvoice,
// storedQuotation and storedBill variants give figures in whole paise whose lines add up to the
// header. Several tests run both on the same lines and compare them.
class InvoiceMathTest : public QObject {
    Q_OBJECT
private slots:
    void line_data() {
        // Expected amounts are strings compared with toString, so they must be written in its
        // form, without trailing zeros: "180", not "180.00".
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("gst");
        // Half of the GST, for CGST and SGST alike. Rows between states leave it empty, and line()
        // does not parse it for them.
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("total");
        // 2 × 100 = 200, less 10 % = 180; 18 % of that is 32.4, split into 16.2 and 16.2, and 180
        // + 32.4 = 212.4.
        QTest::newRow("discounted, within the state") << "2*100-10@18" << false << "200"
                                                      << "20"
                                                      << "180"
                                                      << "32.4"
                                                      << "16.2"
                                                      << "212.4";
        // The same line with the same GST and total; only the split into components may change.
        QTest::newRow("discounted, between states") << "2*100-10@18" << true << "200"
                                                    << "20"
                                                    << "180"
                                                    << "32.4"
                                                    << ""
                                                    << "212.4";
        // Nothing is rounded at line level: 3 × 33.333 at 12.5 % off and 5 % GST.
        QTest::newRow("fractions kept") << "3*33.333-12.5@5" << false << "99.999"
                                        << "12.499875"
                                        << "87.499125"
                                        << "4.374956"
                                        << "2.187478"
                                        << "91.874081";
        // The quantity need not be whole: 2.5 × 120 = 300, and 12 % of it is 36.
        QTest::newRow("fractional quantity") << "2.5*120@12" << false << "300"
                                             << "0"
                                             << "300"
                                             << "36"
                                             << "18"
                                             << "336";
        QTest::newRow("zero rate") << "4*25@0" << false << "100"
                                   << "0"
                                   << "100"
                                   << "0"
                                   << "0"
                                   << "100";
    }
    void line() {
        QFETCH(QString, lineText);
        QFETCH(bool, inter);
        // Only the first line of the text is used, and the text must hold one, since first() may
        // not be called on an empty list.
        const InvoiceLineAmounts a = InvoiceMath::line(lines(lineText).first(), inter);
        QTEST(a.gross.toString(), "gross");
        QTEST(a.discount.toString(), "discount");
        QTEST(a.taxable.toString(), "taxable");
        // Amounts carry six decimals: 87.499125 at 5 % is 4.37495625, and the "fractions kept" row
        // expects 4.374956.
        QTEST(a.gst.toString(), "gst");
        QTEST(a.total.toString(), "total");
        QFETCH(QString, half);
        // Between states the whole GST is IGST; within the state it is split evenly and IGST stays
        // 0. The unused components are checked as well, so tax counted twice would show.
        if (inter) {
            QCOMPARE(a.igst, a.gst);
            QCOMPARE(a.cgst, Money());
            QCOMPARE(a.sgst, Money());
        } else {
            QCOMPARE(a.cgst, M(half));
            QCOMPARE(a.sgst, M(half));
            QCOMPARE(a.igst, Money());
        }
    }

    void invoice_data() {
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcsRate");
        QTest::addColumn<bool>("roundOff");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("tcs");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("grand");
        // No lines with round-off on: the round-off must stay 0 as well.
        QTest::newRow("empty form") << "" << false << "0"
                                    << "0" << true << "0"
                                    << "0"
                                    << "0"
                                    << "0"
                                    << "0"
                                    << "0";
        QTest::newRow("one line within the state") << "2*100-10@18" << false << "0"
                                                   << "0" << false << "180"
                                                   << "32.4"
                                                   << "0"
                                                   << "212.4"
                                                   << "0"
                                                   << "212.4";
        // Each line is taxed at its own rate: 180 + 150 + 999 = 1329, and 32.4 + 7.5 + 279.72 =
        // 319.62.
        QTest::newRow("mixed rates between states") << "2*100-10@18;3*50@5;1*999@28" << true << "0"
                                                    << "0" << false << "1329"
                                                    << "319.62"
                                                    << "0"
                                                    << "1648.62"
                                                    << "0"
                                                    << "1648.62";
        // 180 + 32.4 - 12.4 = 200, and 0.1 % of 200 is 0.2. Taking TCS on the taxable 180 would
        // give 0.18, so the row fixes the base as the total after GST and flat discount.
        QTest::newRow("flat discount comes off after GST, then TCS")
            << "2*100-10@18" << false << "12.40"
            << "0.1" << false << "180"
            << "32.4"
            << "0.2"
            << "200.2"
            << "0"
            << "200.2";
        // The row above with round-off on: 200.2 goes to 200, so the round-off is negative. It is
        // the amount added to the raw total, not the size of the change.
        QTest::newRow("flat discount, TCS and round-off") << "2*100-10@18" << false << "12.40"
                                                          << "0.1" << true << "180"
                                                          << "32.4"
                                                          << "0.2"
                                                          << "200.2"
                                                          << "-0.2"
                                                          << "200";
        // Exactly half a rupee goes up; the next row, one paisa lower, goes down.
        QTest::newRow("round-off up from .50") << "1*99.5@0" << false << "0"
                                               << "0" << true << "99.5"
                                               << "0"
                                               << "0"
                                               << "99.5"
                                               << "0.5"
                                               << "100";
        QTest::newRow("round-off down from .49") << "1*99.49@0" << false << "0"
                                                 << "0" << true << "99.49"
                                                 << "0"
                                                 << "0"
                                                 << "99.49"
                                                 << "-0.49"
                                                 << "99";
        // Round-off from the total at the paisa; the sum is not rounded again.
        QTest::newRow("round-off of a sub-paisa total") << "1*100.456@0" << false << "0"
                                                        << "0" << true << "100.456"
                                                        << "0"
                                                        << "0"
                                                        << "100.456"
                                                        << "-0.46"
                                                        << "99.996";
        // Binary floating point would read 1.005 as 1.00499… and round down.
        QTest::newRow("half paisa rounds away from zero") << "1*1.005@0" << false << "0"
                                                          << "0" << true << "1.005"
                                                          << "0"
                                                          << "0"
                                                          << "1.005"
                                                          << "-0.01"
                                                          << "0.995";
        // 0.1 % of 1005 is 1.005, which becomes 1.01. TCS is taken to the paisa even with
        // round-off switched off.
        QTest::newRow("TCS of a half paisa rounds up") << "1*1005@0" << false << "0"
                                                       << "0.1" << false << "1005"
                                                       << "0"
                                                       << "1.01"
                                                       << "1006.01"
                                                       << "0"
                                                       << "1006.01";
        // Within the state each half of the GST is taken to the paisa: 8.99991 → 9.00.
        QTest::newRow("round-off switched off keeps fractions") << "3*33.333@18" << false << "0"
                                                                << "0" << false << "99.999"
                                                                << "18"
                                                                << "0"
                                                                << "117.999"
                                                                << "0"
                                                                << "117.999";
        // The same line as in the row above, but the tax is not halved, so 17.99982 is kept and
        // the total ends in .99882.
        QTest::newRow("between states the GST stays exact") << "3*33.333@18" << true << "0"
                                                            << "0" << false << "99.999"
                                                            << "17.99982"
                                                            << "0"
                                                            << "117.99882"
                                                            << "0"
                                                            << "117.99882";
        // 200.21 at 2.5 % is 5.00525 twice: each half 5.01, so the GST is 10.02.
        QTest::newRow("equal halves at an odd paisa") << "1*200.21@5" << false << "0"
                                                      << "0" << false << "200.21"
                                                      << "10.02"
                                                      << "0"
                                                      << "210.23"
                                                      << "0"
                                                      << "210.23";
        // 100 + 18 - 500 is below zero, so the raw total becomes 0. TCS is charged on that 0,
        // while subtotal and GST still show the full sale.
        QTest::newRow("flat discount above the bill clamps to 0") << "1*100@18" << false << "500"
                                                                  << "1" << true << "100"
                                                                  << "18"
                                                                  << "0"
                                                                  << "0"
                                                                  << "0"
                                                                  << "0";
    }
    void invoice() {
        const InvoiceTotalsInput in = rowInvoice();
        const InvoiceTotals t = InvoiceMath::invoice(in);
        QTEST(t.subtotal.toString(), "subtotal");
        QTEST(t.totalGst.toString(), "gst");
        QTEST(t.tcsAmount.toString(), "tcs");
        QTEST(t.rawTotal.toString(), "raw");
        // The round-off is worked out from the total at the paisa but added to the unrounded one.
        // 100.456 counts as 100.46, which gives -0.46, and the grand total is 99.996, not 100.
        QTEST(t.roundOff.toString(), "round");
        QTEST(t.grandTotal.toString(), "grand");

        // The sums agree with the lines, and the GST split adds up.
        Money gross, discount, subtotal, gst;
        for (const auto& a : t.lines) {
            gross += a.gross;
            discount += a.discount;
            subtotal += a.taxable;
            gst += a.gst;
        }
        // One result per input line; without this check a dropped line could go unnoticed, because
        // the header sums would shrink with it.
        QCOMPARE(t.lines.size(), in.lines.size());
        QCOMPARE(t.gross, gross);
        QCOMPARE(t.totalDiscount, discount);
        QCOMPARE(t.subtotal, subtotal);
        // Within the state the summed GST is halved, rounded once and doubled: 17.99982 / 2 =
        // 8.99991 becomes 9.00, so the header says 18. Rounding line by line would give other
        // figures when several lines carry fractions.
        QCOMPARE(t.totalGst, in.interState ? gst : (gst / 2).round(2) * 2);
        QCOMPARE(t.cgst + t.sgst + t.igst, t.totalGst);
        QCOMPARE(in.interState ? t.cgst : t.igst, Money());
        // Holds between states too, where both are 0.
        QCOMPARE(t.cgst, t.sgst);
    }

    // Stored figures: every amount to the paisa, CGST = SGST and CGST + SGST
    // = GST on each line and on the whole, the lines adding up to the header,
    // and the header adding up to the grand total.
    void storedFiguresReconcile_data() {
        // The first five columns are read by rowInvoice and must keep these names and types.
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("tcsRate");
        QTest::addColumn<bool>("roundOff");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("cgst");
        QTest::addColumn<QString>("sgst");
        QTest::addColumn<QString>("igst");
        QTest::addColumn<QString>("lineGst");  // each line's GST, comma-separated
        QTest::addColumn<QString>("grand");
        // Each half is 1.00 at 2.5 %, 0.025, which rounds up: the GST is 0.06.
        QTest::newRow("1.00 at 5 %, each half rounded") << "1*1@5" << false << "0"
                                                        << "0" << false << "0.06"
                                                        << "0.03"
                                                        << "0.03"
                                                        << "0"
                                                        << "0.06"
                                                        << "1.06";
        // The tax is not halved here, so 0.05 stands, one paisa less than for the same sale within
        // the state.
        QTest::newRow("1.00 at 5 % between states") << "1*1@5" << true << "0"
                                                    << "0" << false << "0.05"
                                                    << "0"
                                                    << "0"
                                                    << "0.05"
                                                    << "0.05"
                                                    << "1.05";
        // Three quarter paise per half: 0.0075 rounds to 0.01, given to the first line.
        QTest::newRow("half paise over three lines") << "1*0.1@5;1*0.1@5;1*0.1@5" << false << "0"
                                                     << "0" << false << "0.02"
                                                     << "0.01"
                                                     << "0.01"
                                                     << "0"
                                                     << "0.02,0,0"
                                                     << "0.32";
        // Halves of 0.025 and 0.075 share 0.10: the tie goes to the first line,
        // whose GST is then 0.06, not 0.05.
        QTest::newRow("odd paise of two lines") << "1*1@5;1*3@5" << false << "0"
                                                << "0" << false << "0.2"
                                                << "0.1"
                                                << "0.1"
                                                << "0"
                                                << "0.06,0.14"
                                                << "4.2";
        // 5 % of 200.21 is 10.0105. Half of it, 5.00525, rounds to 5.01, and two of those make
        // 10.02.
        QTest::newRow("200.21 at 5 %: equal halves") << "1*200.21@5" << false << "0"
                                                     << "0" << false << "10.02"
                                                     << "5.01"
                                                     << "5.01"
                                                     << "0"
                                                     << "10.02"
                                                     << "210.23";
        // The undivided 10.0105 rounds to 10.01, so the grand total is one paisa lower than in the
        // row above.
        QTest::newRow("200.21 at 5 % between states") << "1*200.21@5" << true << "0"
                                                      << "0" << false << "10.01"
                                                      << "0"
                                                      << "0"
                                                      << "10.01"
                                                      << "10.01"
                                                      << "210.22";
        // The halves are 0.09045 and 0.0294, together 0.11985, so 0.12 has to be shared out. Cut
        // to the paisa they give 0.09 and 0.02. The missing paisa goes to the second line, whose
        // remainder of 0.0094 is larger than 0.00045, and the lines end at 0.18 and 0.06.
        QTest::newRow("largest remainder takes the paisa") << "1*1.005@18;7*0.07@12" << false << "0"
                                                           << "0" << false << "0.24"
                                                           << "0.12"
                                                           << "0.12"
                                                           << "0"
                                                           << "0.18,0.06"
                                                           << "1.74";
        // The halves are 2.187478 and 136.3635, together about 138.551, so 138.55. Cut to the
        // paisa they make 138.54, and the first line has the larger remainder: 2.19 twice is 4.38,
        // and 136.36 twice is 272.72.
        QTest::newRow("flat discount, TCS and round-off")
            << "3*33.333-12.5@5;1*999-2.5@28" << false << "12.404"
            << "0.1" << true << "277.1"
            << "138.55"
            << "138.55"
            << "0"
            << "4.38,272.72"
            << "1328";
    }
    void storedFiguresReconcile() {
        const InvoiceTotalsInput in = rowInvoice();
        const InvoiceTotals t = InvoiceMath::storedInvoice(in);
        QTEST(t.totalGst.toString(), "gst");
        QTEST(t.cgst.toString(), "cgst");
        QTEST(t.sgst.toString(), "sgst");
        QTEST(t.igst.toString(), "igst");
        QTEST(t.grandTotal.toString(), "grand");
        QStringList lineGst;
        // Joined in line order, so the column also fixes which line received the odd paisa.
        for (const auto& a : t.lines) lineGst << a.gst.toString();
        QTEST(lineGst.join(QLatin1Char(',')), "lineGst");

        // The header rounds the exact sums once.
        const InvoiceTotals exact = InvoiceMath::invoice(in);
        // The stored header must come from the exact sums, not from lines rounded one by one.
        // Three lines with a half of 0.0025 each would otherwise round to no tax at all, while the
        // header has 0.02.
        QCOMPARE(t.subtotal, exact.subtotal.round(2));
        QCOMPARE(t.totalGst, exact.totalGst.round(2));

        Money gross, discount, taxable, gst, cgst, sgst, igst;
        for (const auto& a : t.lines) {
            // An amount with a fraction of a paisa would differ from its own rounding, so this
            // shows that each figure is in whole paise.
            for (const Money& m :
                 {a.gross, a.discount, a.taxable, a.gst, a.cgst, a.sgst, a.igst, a.total})
                QCOMPARE(m, m.round(2));
            QCOMPARE(a.cgst + a.sgst + a.igst, a.gst);
            QCOMPARE(a.cgst, a.sgst);
            // The total has to follow from the stored parts: 1.00 at 5 % within the state stores
            // 1.00 + 0.06 = 1.06, although the exact line total is 1.05.
            QCOMPARE(a.taxable + a.gst, a.total);
            // Rounding each figure alone would break this. For 999 less 2.5 %, the discount 24.975
            // and the taxable 974.025 would become 24.98 and 974.03, which add up to 999.01.
            QCOMPARE(a.gross - a.discount, a.taxable);
            gross += a.gross;
            discount += a.discount;
            taxable += a.taxable;
            gst += a.gst;
            cgst += a.cgst;
            sgst += a.sgst;
            igst += a.igst;
        }
        // From here on the header is compared with the sums of the stored lines, so a reader who
        // adds up the lines reaches the same figures.
        QCOMPARE(t.gross, gross);
        QCOMPARE(t.totalDiscount, discount);
        QCOMPARE(t.subtotal, taxable);
        QCOMPARE(t.totalGst, gst);
        QCOMPARE(t.cgst, cgst);
        QCOMPARE(t.sgst, sgst);
        QCOMPARE(t.igst, igst);
        QCOMPARE(t.cgst + t.sgst + t.igst, t.totalGst);
        QCOMPARE(t.cgst, t.sgst);
        // The flat discount is held as a positive amount and subtracted, while the round-off
        // carries its own sign and is added.
        QCOMPARE(t.subtotal + t.totalGst - t.flatDiscount + t.tcsAmount + t.roundOff, t.grandTotal);
    }

    // Quotations follow the same sharing of paise. The lines have halves of 0.025 and 0.0025,
    // within the state and without round-off; 1.10 + 0.06 gives 1.16.
    void storedQuotationReconciles() {
        const InvoiceTotals t =
            InvoiceMath::storedQuotation(lines(QStringLiteral("1*1@5;1*0.1@5")), false, false);
        QCOMPARE(t.totalGst.toString(), QStringLiteral("0.06"));  // each half 0.0275 → 0.03
        QCOMPARE(t.cgst + t.sgst, t.totalGst);
        QCOMPARE(t.lines[0].gst + t.lines[1].gst, t.totalGst);
        QCOMPARE(t.grandTotal.toString(), QStringLiteral("1.16"));
    }

    // A bill is stored at the grand total and TDS its form showed: the exact
    // figures rounded once, whatever the paisa fractions of its lines.
    void storedBillIsWhatTheFormShows_data() {
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<bool>("roundOff");
        QTest::addColumn<QString>("tdsRate");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("grand");
        QTest::addColumn<QString>("tds");
        // Exact subtotal 10.01315 and two halves of 0.9011835, each 0.90: the
        // form shows 11.81, so the GST is 1.80.
        QTest::newRow("2.345 kg at 4.27, 18 %") << "2.345*4.27@18" << false << false << "0"
                                                << "10.01"
                                                << "1.8"
                                                << "11.81"
                                                << "0";
        // TDS on the exact subtotal 100.045: 10.0045 shows as 10.00.
        QTest::newRow("TDS 10 % on 100.045") << "1*100.045@0" << false << false << "10"
                                             << "100.05"
                                             << "0"
                                             << "100.05"
                                             << "10";
        // 3 × 33.33 = 99.99. Each half of the GST is 8.9991, so 9.00, and the total of 117.99 goes
        // up to 118. TDS of 0.1 % is taken on 99.99, not on 118: 0.09999 becomes 0.10.
        QTest::newRow("worked figures, round-off and 194Q")
            << "3*33.33@18" << false << true << "0.1"
            << "99.99"
            << "18"
            << "118"
            << "0.1";
        // The taxable sum 10.34615 becomes 10.35 and the GST 1.819017 becomes 1.82. The exact
        // total 12.165167 rounds to 12.17, which is also the sum of the two.
        QTest::newRow("between states, two lines")
            << "2.345*4.27@18;1*0.333@5" << true << false << "0"
            << "10.35"
            << "1.82"
            << "12.17"
            << "0";
    }
    void storedBillIsWhatTheFormShows() {
        QFETCH(QString, lineText);
        QFETCH(bool, inter);
        QFETCH(bool, roundOff);
        QFETCH(QString, tdsRate);
        const QList<InvoiceLineInput> in = lines(lineText);
        // Both calls get identical arguments, so a difference between shown and stored figures can
        // only come from the storing step.
        const BillFigures shown = InvoiceMath::bill(in, inter, roundOff, M(tdsRate));
        const BillFigures stored = InvoiceMath::storedBill(in, inter, roundOff, M(tdsRate));
        const InvoiceTotals& t = stored.totals;
        QTEST(t.subtotal.toString(), "subtotal");
        QTEST(t.totalGst.toString(), "gst");
        QTEST(t.grandTotal.toString(), "grand");
        QTEST(stored.tds.toString(), "tds");
        // The stored total must be the shown one rounded, and the last check of this test wants it
        // to equal the sum of the stored parts. A change to the rounding has to keep both rules.
        QCOMPARE(t.grandTotal, shown.totals.grandTotal.round(2));
        // Compared without rounding, because bill already gives TDS in whole paise. The row with
        // 100.045 tells the bases apart: 10 % of it is 10.0045, so 10.00, whereas 10 % of the
        // stored 100.05 would be 10.005, so 10.01.
        QCOMPARE(stored.tds, shown.tds);
        // What is left to pay after TDS: in the row with round-off, 118 - 0.1 = 117.9.
        QCOMPARE(stored.payable, t.grandTotal - stored.tds);
        // Stored to the paisa and reconciled, line by line and in the header.
        Money taxable, gst;
        for (const auto& a : t.lines) {
            QCOMPARE(a.gst, a.gst.round(2));
            QCOMPARE(a.cgst + a.sgst + a.igst, a.gst);
            QCOMPARE(a.cgst, a.sgst);
            taxable += a.taxable;
            gst += a.gst;
        }
        QCOMPARE(taxable, t.subtotal);
        QCOMPARE(gst, t.totalGst);
        QCOMPARE(t.cgst + t.sgst + t.igst, t.totalGst);
        // Unlike the check for stored invoices, this sum has no flat discount or TCS: 99.99 + 18 +
        // 0.01 = 118.
        QCOMPARE(t.subtotal + t.totalGst + t.roundOff, t.grandTotal);
    }

    void quotationIgnoresDiscountsAndTcs_data() {
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("roundOff");
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("round");
        QTest::addColumn<QString>("grand");
        QTest::newRow("one line at 18 %") << "1*100@18" << false << "100"
                                          << "0"
                                          << "118";
        // The text asks for 50 % off, yet the figures must equal those of the row above.
        QTest::newRow("discount is ignored") << "1*100-50@18" << false << "100"
                                             << "0"
                                             << "118";
        // 0.01 is added to 236.99 to reach the whole rupee.
        QTest::newRow("round-off up") << "1*236.99@0" << true << "236.99"
                                      << "0.01"
                                      << "237";
        // The same rule as for invoices: 12.345 counts as 12.35, the round-off is -0.35, and
        // 12.345 - 0.35 = 11.995.
        QTest::newRow("total of fractions of a paisa") << "1*12.345@0" << true << "12.345"
                                                       << "-0.35"
                                                       << "11.995";
        // Not clamped at 0, unlike the invoice base.
        QTest::newRow("negative price") << "1*-10@0" << false << "-10"
                                        << "0"
                                        << "-10";
    }
    void quotationIgnoresDiscountsAndTcs() {
        QFETCH(QString, lineText);
        QFETCH(bool, roundOff);
        // The lines still carry their discount into the call, so it is quotation itself that has
        // to ignore it.
        const InvoiceTotals t = InvoiceMath::quotation(lines(lineText), false, roundOff);
        QTEST(t.subtotal.toString(), "subtotal");
        QTEST(t.roundOff.toString(), "round");
        QTEST(t.grandTotal.toString(), "grand");
        // The discount is reported as 0 and not merely left out of the total.
        QCOMPARE(t.totalDiscount, Money());
        QCOMPARE(t.tcsAmount, Money());
    }

    void estimatedProfit_data() {
        QTest::addColumn<QString>("subtotal");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("flat");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("profit");
        // Only the taxable share of the flat discount lowers the profit.
        QTest::newRow("flat discount shared with GST") << "100"
                                                       << "18"
                                                       << "118"
                                                       << "0"
                                                       << "0";
        // A loss stays negative and is not clamped at 0: 100 - 150 = -50.
        QTest::newRow("cost above sale") << "100"
                                         << "18"
                                         << "0"
                                         << "150"
                                         << "-50";
        // Subtotal and GST together are 0 here, so the discount has no bill to be shared over. The
        // result must be 0, without a division by that sum.
        QTest::newRow("nothing billed") << "0"
                                        << "0"
                                        << "10"
                                        << "0"
                                        << "0";
    }
    void estimatedProfit() {
        QFETCH(QString, subtotal);
        QFETCH(QString, gst);
        QFETCH(QString, flat);
        QFETCH(QString, cost);
        // In the first row the flat discount of 118 covers 100 of goods and 18 of GST. The taxable
        // share is 118 × 100 / 118 = 100, so the profit is 100 - 100 - 0 = 0; subtracting the
        // whole discount would give -18.
        QTEST(InvoiceMath::estimatedProfit(M(subtotal), M(gst), M(flat), M(cost)).toString(),
              "profit");
    }
};

// Starts only a QCoreApplication: the arithmetic needs no windows, so the test also runs without a
// display.
QTEST_GUILESS_MAIN(InvoiceMathTest)

}  // namespace test_invoice_math

#include "test_invoice_math.moc"
