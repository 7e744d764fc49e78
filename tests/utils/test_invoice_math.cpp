// Line and document arithmetic of sales invoices, quotations and orders:
// exact figures, rounding only of TCS and round-off, half away from zero.

#include "core/utils/invoice_math.h"
#include "support/printers.h"

#include <QtTest>

namespace {

Money M(const QString& text) {
    return Money::fromString(QStringView(text));
}

// "2*100-10@18; 1*50@5": quantity*price, optional -discount%, @GST rate.
QList<InvoiceLineInput> lines(const QString& lineText) {
    QList<InvoiceLineInput> out;
    for (const QString& part : lineText.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        static const QRegularExpression re(
            QStringLiteral("^\\s*(-?[\\d.]+)\\*(-?[\\d.]+)(?:-([\\d.]+))?@([\\d.]+)\\s*$"));
        const auto m = re.match(part);
        if (!m.hasMatch())
            qFatal("bad line text %s", qPrintable(part));
        InvoiceLineInput in;
        in.quantity = M(m.captured(1));
        in.price = M(m.captured(2));
        in.discountPercent = m.captured(3).isEmpty() ? Money() : M(m.captured(3));
        in.gstRate = M(m.captured(4));
        out << in;
    }
    return out;
}

}  // namespace

class InvoiceMathTest : public QObject {
    Q_OBJECT
private slots:
    void line_data() {
        QTest::addColumn<QString>("lineText");
        QTest::addColumn<bool>("inter");
        QTest::addColumn<QString>("gross");
        QTest::addColumn<QString>("discount");
        QTest::addColumn<QString>("taxable");
        QTest::addColumn<QString>("gst");
        QTest::addColumn<QString>("half");
        QTest::addColumn<QString>("total");
        QTest::newRow("discounted, within the state") << "2*100-10@18" << false << "200"
                                                      << "20"
                                                      << "180"
                                                      << "32.4"
                                                      << "16.2"
                                                      << "212.4";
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
        const InvoiceLineAmounts a = InvoiceMath::line(lines(lineText).first(), inter);
        QTEST(a.gross.toString(), "gross");
        QTEST(a.discount.toString(), "discount");
        QTEST(a.taxable.toString(), "taxable");
        QTEST(a.gst.toString(), "gst");
        QTEST(a.total.toString(), "total");
        QFETCH(QString, half);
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
        QTest::newRow("mixed rates between states") << "2*100-10@18;3*50@5;1*999@28" << true << "0"
                                                    << "0" << false << "1329"
                                                    << "319.62"
                                                    << "0"
                                                    << "1648.62"
                                                    << "0"
                                                    << "1648.62";
        QTest::newRow("flat discount comes off after GST, then TCS")
            << "2*100-10@18" << false << "12.40"
            << "0.1" << false << "180"
            << "32.4"
            << "0.2"
            << "200.2"
            << "0"
            << "200.2";
        QTest::newRow("flat discount, TCS and round-off") << "2*100-10@18" << false << "12.40"
                                                          << "0.1" << true << "180"
                                                          << "32.4"
                                                          << "0.2"
                                                          << "200.2"
                                                          << "-0.2"
                                                          << "200";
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
        QTest::newRow("TCS of a half paisa rounds up") << "1*1005@0" << false << "0"
                                                       << "0.1" << false << "1005"
                                                       << "0"
                                                       << "1.01"
                                                       << "1006.01"
                                                       << "0"
                                                       << "1006.01";
        QTest::newRow("round-off switched off keeps fractions") << "3*33.333@18" << false << "0"
                                                                << "0" << false << "99.999"
                                                                << "17.99982"
                                                                << "0"
                                                                << "117.99882"
                                                                << "0"
                                                                << "117.99882";
        QTest::newRow("flat discount above the bill clamps to 0") << "1*100@18" << false << "500"
                                                                  << "1" << true << "100"
                                                                  << "18"
                                                                  << "0"
                                                                  << "0"
                                                                  << "0"
                                                                  << "0";
    }
    void invoice() {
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
        const InvoiceTotals t = InvoiceMath::invoice(in);
        QTEST(t.subtotal.toString(), "subtotal");
        QTEST(t.totalGst.toString(), "gst");
        QTEST(t.tcsAmount.toString(), "tcs");
        QTEST(t.rawTotal.toString(), "raw");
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
        QCOMPARE(t.lines.size(), in.lines.size());
        QCOMPARE(t.gross, gross);
        QCOMPARE(t.totalDiscount, discount);
        QCOMPARE(t.subtotal, subtotal);
        QCOMPARE(t.totalGst, gst);
        QCOMPARE(t.cgst + t.sgst + t.igst, t.totalGst);
        QCOMPARE(inter ? t.cgst : t.igst, Money());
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
        QTest::newRow("discount is ignored") << "1*100-50@18" << false << "100"
                                             << "0"
                                             << "118";
        QTest::newRow("round-off up") << "1*236.99@0" << true << "236.99"
                                      << "0.01"
                                      << "237";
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
        const InvoiceTotals t = InvoiceMath::quotation(lines(lineText), false, roundOff);
        QTEST(t.subtotal.toString(), "subtotal");
        QTEST(t.roundOff.toString(), "round");
        QTEST(t.grandTotal.toString(), "grand");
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
        QTest::newRow("cost above sale") << "100"
                                         << "18"
                                         << "0"
                                         << "150"
                                         << "-50";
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
        QTEST(InvoiceMath::estimatedProfit(M(subtotal), M(gst), M(flat), M(cost)).toString(),
              "profit");
    }
};

QTEST_GUILESS_MAIN(InvoiceMathTest)
#include "test_invoice_math.moc"
