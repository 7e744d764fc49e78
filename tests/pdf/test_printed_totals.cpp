// The totals block of every invoice template, read from the printed page as
// a person reads it: the rows from the subtotal down, each added or taken
// off, come to the grand total to the paisa.

#include "core/pdf/document_input.h"
#include "core/pdf/pdf_service.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"
#include "support/sample_documents.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_printed_totals {

namespace {

// Two lines with line discounts, a flat discount after GST, TCS and a round-off,
// worked through by hand:
//   3 × 250.00 less 10 % = 675.00 at 18 % (CGST 60.75, SGST 60.75)
//   2 × 99.99 less 5 %   = 189.98 at 12 % (CGST 11.40, SGST 11.40)
//   gross 949.98, line discounts 85.00, subtotal 864.98, GST 144.30,
//   flat discount 50.00, TCS 0.96, round-off −0.24, total 960.00.
QVariantList lines() {
    return {QVariantMap{{"product_name", "Steel Bucket"},
                        {"hsn_code", "7323"},
                        {"quantity", 3},
                        {"unit", "Pcs"},
                        {"price", 250},
                        {"discount", 10},
                        {"gst_rate", 18},
                        {"taxable_amount", 675},
                        {"gst_amount", 121.5},
                        {"cgst_amount", 60.75},
                        {"sgst_amount", 60.75},
                        {"total", 796.5}},
            QVariantMap{{"product_name", "Mop Refill"},
                        {"hsn_code", "9603"},
                        {"quantity", 2},
                        {"unit", "Pcs"},
                        {"price", 99.99},
                        {"discount", 5},
                        {"gst_rate", 12},
                        {"taxable_amount", 189.98},
                        {"gst_amount", 22.8},
                        {"cgst_amount", 11.4},
                        {"sgst_amount", 11.4},
                        {"total", 212.78}}};
}

QVariantMap invoice() {
    return {{"invoice_number", "INV-42"},
            {"date", "2026-12-16"},
            {"payment_mode", "Cash"},
            {"party_name", "Patil Kirana"},
            {"gross", 949.98},
            {"discount", 85},
            {"total_discount", 85},
            {"subtotal", 864.98},
            {"cgst", 72.15},
            {"sgst", 72.15},
            {"igst", 0},
            {"flat_discount", 50},
            {"tcs_amount", 0.96},
            {"round_off", -0.24},
            {"total", 960}};
}

// The same invoice without line discounts: the subtotal is the gross.
QVariantMap withoutLineDiscounts(QVariantList* items) {
    QVariantMap d = invoice();
    *items = lines();
    for (QVariant& v : *items) {
        QVariantMap line = v.toMap();
        line.insert(QStringLiteral("discount"), 0);
        v = line;
    }
    // 750.00 at 18 % (67.50 + 67.50) and 199.98 at 12 % (12.00 + 12.00):
    // 949.98 + 159.00 − 50.00 + TCS 1.06 − round-off 0.04 = 1,060.00.
    d.insert(QStringLiteral("discount"), 0);
    d.insert(QStringLiteral("total_discount"), 0);
    d.insert(QStringLiteral("subtotal"), 949.98);
    d.insert(QStringLiteral("cgst"), 79.5);
    d.insert(QStringLiteral("sgst"), 79.5);
    d.insert(QStringLiteral("tcs_amount"), 1.06);
    d.insert(QStringLiteral("round_off"), -0.04);
    d.insert(QStringLiteral("total"), 1060);
    return d;
}

QString printedText(InvoiceTemplate layout, QVariantMap document, QVariantList items) {
    DocumentInput in;
    in.business = test::sampleBusiness();
    in.document = std::move(document);
    in.items = PdfService::withItemExtras(items);
    in.layout = layout;
    in.title = QStringLiteral("TAX INVOICE");
    const QByteArray pdf = test::run(PdfService::render(std::move(in)));
    return test::pdfprobe::pages(pdf).value_or(QStringList()).join(QLatin1Char('\n'));
}

struct TotalsBlock {
    QList<qint64> rows;  // paise, taken off as negative
    qint64 total = -1;   // paise; -1 when no grand total was found
};

// The rows of the totals block as printed, from its first row (the
// subtotal, or the particulars where the lines are the rows) to the grand
// total.
TotalsBlock readTotals(const QString& text) {
    static const QRegularExpression start(
        QStringLiteral("^\\s*(Subtotal|Amount)\\s+₹|\\bParticulars\\b"));
    static const QRegularExpression amountAtEnd(
        QStringLiteral("\\s(-\\s*)?₹?([\\d,]+\\.\\d\\d)\\s*$"));
    static const QRegularExpression grand(
        QStringLiteral("^\\s*(Grand Total|Total \\(INR\\)|Total|TOTAL)\\s+₹"));
    TotalsBlock block;
    bool inBlock = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (!inBlock) {
            if (!start.match(line).hasMatch())
                continue;
            inBlock = true;
            if (line.contains(QLatin1String("Particulars")))
                continue;  // the header of the lines
        }
        if (line.contains(QLatin1String(" @ ")))
            continue;  // "3 Pcs @ ₹250.00" under a line's name
        const QRegularExpressionMatch m = amountAtEnd.match(line);
        if (!m.hasMatch())
            continue;
        QString digits = m.captured(2);
        digits.remove(QLatin1Char(','));
        const qint64 paise = qRound64(digits.toDouble() * 100) * (m.captured(1).isEmpty() ? 1 : -1);
        if (grand.match(line).hasMatch()) {
            block.total = paise;
            break;
        }
        block.rows << paise;
    }
    return block;
}

}  // namespace

class PrintedTotalsTest : public QObject {
    Q_OBJECT
private slots:
    void rowsAddUpToTheGrandTotal_data() {
        QTest::addColumn<InvoiceTemplate>("layout");
        QTest::addColumn<bool>("lineDiscounts");
        for (InvoiceTemplate t : InvoiceTemplates::all()) {
            const QByteArray name = InvoiceTemplates::name(t).toUtf8();
            QTest::newRow(name + ", line discounts") << t << true;
            QTest::newRow(name + ", none") << t << false;
        }
    }

    void rowsAddUpToTheGrandTotal() {
        QFETCH(InvoiceTemplate, layout);
        QFETCH(bool, lineDiscounts);
        QVariantList items = lines();
        const QVariantMap document = lineDiscounts ? invoice() : withoutLineDiscounts(&items);
        const QString text = printedText(layout, document, items);
        if (text.isEmpty())
            QSKIP("pdftotext is not installed");
        const TotalsBlock block = readTotals(text);
        const qint64 expected = qRound64(document.value(QStringLiteral("total")).toDouble() * 100);
        QVERIFY2(block.total == expected, qPrintable(text));
        // Subtotal or lines, taxes, the flat discount, TCS and the round-off at least.
        QVERIFY2(block.rows.size() >= 6, qPrintable(text));
        qint64 sum = 0;
        for (qint64 row : block.rows) sum += row;
        QVERIFY2(sum == expected,
                 qPrintable(
                     QStringLiteral("rows add up to %1 paise, total %2\n").arg(sum).arg(expected) +
                     text));
    }
};

QTEST_MAIN(PrintedTotalsTest)

}  // namespace test_printed_totals

#include "test_printed_totals.moc"
