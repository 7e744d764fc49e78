// In-store EAN-13 codes, label stocks and the label sheet PDF: pages,
// page sizes, texts and the bars themselves, read back by a barcode reader.

#include "core/pdf/barcode_labels.h"
#include "core/utils/error_utils.h"
#include "pdf/pdf_probe.h"
#include "support/coro.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_barcode_labels {

namespace {

// An omitted mrp leaves Product's own default in place, which is how the price test gets a product
// with no MRP. Sale and mrp are given in rupees and go through Money::fromDouble.
Product product(int id, const QString& name, const QString& barcode, double sale,
                std::optional<double> mrp = std::nullopt) {
    Product p;
    p.id = id;
    p.name = name;
    p.barcode = barcode;
    p.salePrice = Money::fromDouble(sale);
    if (mrp)
        p.mrp = Money::fromDouble(*mrp);
    return p;
}

// The stock argument is an index into labelLayouts(), so the numbers here must follow the order
// that labelStocks pins down. An AppError becomes a warning and an empty array, so a failed build
// shows up in the caller's first check of the PDF.
QByteArray build(const LabelItems& items, int stock, bool mrp = true, bool sale = true) {
    try {
        return test::run(buildLabelsPdf(QStringLiteral("Shree Traders"), items,
                                        labelLayouts()[stock], mrp, sale));
    } catch (const AppError& e) {
        qWarning() << e.text();
    }
    return {};
}

// The codes zbarimg reads on page `page` (from 1), as type:data lines.
std::optional<QStringList> barcodes(const QByteArray& pdf, int page) {
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty())
        return std::nullopt;
    // The directory must outlive both tool runs, because the PDF and the page image live in it and
    // go when it is destroyed.
    QTemporaryDir dir;
    const QString file = test::pdfprobe::saved(dir, pdf);
    const QString prefix = dir.filePath(QStringLiteral("page"));
    const QString n = QString::number(page);
    // With -singlefile pdftoppm writes exactly prefix.png, without a page number in the name, so
    // the next step knows what to open. At 300 dpi a millimetre is about 12 pixels, against about
    // 8 at the 200 dpi qrCodes uses.
    if (!test::pdfprobe::run(QStringLiteral("pdftoppm"),
                             {"-r", "300", "-f", n, "-l", n, "-singlefile", "-png", file, prefix}))
        return std::nullopt;
    // Without --raw zbarimg puts the symbology before the data, as in EAN-13:2042000000077, so a
    // test can tell EAN-13 from Code 128.
    const auto out =
        test::pdfprobe::run(QStringLiteral("zbarimg"), {"-q", prefix + QStringLiteral(".png")});
    if (!out)
        return std::nullopt;
    QStringList codes = out->split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Sorting frees the tests from the order in which the reader finds the bars. Expected lists
    // must therefore be written in sorted order.
    codes.sort();
    return codes;
}

// When pdfinfo gives no answer or no line matches, the result is the default QSizeF, -1 by -1,
// which fails the size checks below.
QSizeF pageSizeMm(const QByteArray& pdf, int page) {
    QTemporaryDir dir;
    const auto info = test::pdfprobe::run(QStringLiteral("pdfinfo"),
                                          {"-f", QString::number(page), "-l", QString::number(page),
                                           test::pdfprobe::saved(dir, pdf)});
    if (!info)
        return {};
    // Matches the page size line with or without a page number in it. The "File size:" line does
    // not match, as it has no " x " between two numbers.
    static const QRegularExpression size(QStringLiteral("size:\\s+([0-9.]+) x ([0-9.]+) pts"));
    const auto m = size.match(*info);
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble() / kPointsPerMm,
                                 m.captured(2).toDouble() / kPointsPerMm)
                        : QSizeF();
}

// Gives -1 when no text could be read, so that this case can't be taken for a document with no
// pages.
int pageCount(const QByteArray& pdf) {
    const auto pages = test::pdfprobe::pages(pdf);
    return pages ? int(pages->size()) : -1;
}

}  // namespace

class BarcodeLabelsTest : public QObject {
    Q_OBJECT
private slots:
    // The check digit weighs the first twelve digits 1, 3, 1, 3 and so on. For 400638133393 that
    // is 20 + 3 × 23 = 89, and 1 more reaches 90. The second row sums to 110, where the digit must
    // come out as 0 and not 10. The last two rows have thirteen characters, so a length test alone
    // would pass them. QChar::isDigit accepts Arabic-Indic digits too.
    void ean13CheckDigits_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("valid");
        QTest::newRow("GS1 example") << "4006381333931" << true;
        QTest::newRow("check digit 0") << "8901030895630" << true;
        QTest::newRow("wrong check digit") << "4006381333932" << false;
        QTest::newRow("twelve digits") << "400638133393" << false;
        QTest::newRow("letters") << "40063813339A1" << false;
        QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("٤٠٠٦٣٨١٣٣٣٩٣١") << false;
    }
    void ean13CheckDigits() {
        QFETCH(QString, text);
        QFETCH(bool, valid);
        QCOMPARE(isValidEan13(text), valid);
    }

    // The twelve digits are a 2, three for the business and eight for the product: 2, 042,
    // 00000007. Their weighted sum is 6 + 3 × 9 = 33, so the check digit is 7.
    void generatedCodesKeepTheInStorePrefix() {
        const QString code = generatedEan13(7, 42);
        QCOMPARE(code.left(12), QStringLiteral("204200000007"));
        QVERIFY(code.startsWith(QLatin1String("2042")));
        QVERIFY(isValidEan13(code));
        QCOMPARE(ean13CheckDigit(QStringLiteral("204200000007")), code.right(1));
        // Only the last three digits of a business id count.
        QCOMPARE(generatedEan13(7, 12042).left(4), QStringLiteral("2042"));
        // The largest product id that fills the eight places without touching the prefix. The id
        // refused below has nine digits.
        QCOMPARE(generatedEan13(99999999, 5).left(12), QStringLiteral("200599999999"));
        // A longer id would push the prefix out: refused, not generated wrong.
        QVERIFY_THROWS_EXCEPTION(AppError, generatedEan13(123456789, 42));
    }

    // Other tests pick stocks by position: 0 is the 24-label A4 sheet and 3 the 50 × 25 mm roll.
    // Reordering labelLayouts() breaks them as well as this test.
    void labelStocks() {
        const QList<LabelLayout>& stocks = labelLayouts();
        QCOMPARE(stocks.size(), 5);
        QCOMPARE(stocks[0].name, QStringLiteral("A4 sheet — 24 labels (3×8, 63.5×33.9 mm)"));
        QCOMPARE(stocks[0].perPage(), 24);
        QCOMPARE(stocks[2].perPage(), 65);
        QVERIFY(stocks[2].isSmall());
        QVERIFY(!stocks[3].isSmall());
        QVERIFY(stocks[3].isRoll() && stocks[4].isRoll());
        // Every sheet's grid fits between its margins, the 65-label one too.
        for (const LabelLayout& l : stocks) {
            // The 1e-9 lets a grid that fills the page exactly pass despite floating-point
            // rounding. On stock 0 the height is 2 × 12 + 8 × 33.9 = 295.2 mm of 297.
            QVERIFY2(2 * l.topMarginMm() + l.rows * l.labelHeightMm <= l.pageMm.height() + 1e-9,
                     qPrintable(l.name));
            QVERIFY2(2 * l.sideMarginMm() + l.columns * l.labelWidthMm <= l.pageMm.width() + 1e-9,
                     qPrintable(l.name));
        }
        QCOMPARE(stocks[0].topMarginMm(), 12.0);
    }

    // Each product is repeated by its count before the pages are cut, so a product can run over a
    // page break: 25 labels give 24 and 1. On the roll each page takes one, so 3 labels give 3
    // pages.
    void labelsFillPagesInOrder() {
        const Product a = product(1, "A", "", 1), b = product(2, "B", "", 1);
        const auto pages = labelPages({{a, 3}, {b, 2}}, labelLayouts()[0]);
        QCOMPARE(pages.size(), 1);
        QStringList names;
        for (const Product& p : pages[0]) names << p.name;
        QCOMPARE(names, (QStringList{"A", "A", "A", "B", "B"}));
        QCOMPARE(labelPages({{a, 25}}, labelLayouts()[0]).size(), 2);
        QCOMPARE(labelPages({{a, 25}}, labelLayouts()[0])[1].size(), 1);
        QCOMPARE(labelPages({{a, 3}}, labelLayouts()[3]).size(), 3);
    }

    void sheetPdfPagesAndTexts() {
        // One label more than a page holds, so page 2 has a single label whose texts can be
        // checked alone.
        const LabelItems items{{product(7, "Basmati Rice", generatedEan13(7, 42), 120.5, 150), 25}};
        const QByteArray pdf = build(items, 0);
        QVERIFY(pdf.startsWith("%PDF"));
        const auto pages = test::pdfprobe::pages(pdf);
        if (!pages)
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages->size(), 2);
        QCOMPARE(pages->at(0).count(QLatin1String("Basmati Rice")), 24);
        QCOMPARE(pages->at(1).count(QLatin1String("Basmati Rice")), 1);
        QVERIFY2(pages->at(1).contains(QLatin1String("Shree Traders")), qPrintable(pages->at(1)));
        QVERIFY(pages->at(1).contains(QStringLiteral("MRP ₹150.00")));
        QVERIFY(pages->at(1).contains(QStringLiteral("₹120.50")));
        const QSizeF a4 = pageSizeMm(pdf, 2);
        QVERIFY2(qAbs(a4.width() - 210) < 0.5 && qAbs(a4.height() - 297) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(a4.width()).arg(a4.height())));
    }

    void pricesFollowTheChips() {
        const LabelItems items{{product(1, "Plain", "ABC-1", 10), 1}};
        const auto noPrices = test::pdfprobe::pages(build(items, 0, false, false));
        if (!noPrices)
            QSKIP("pdftotext is not installed");
        QVERIFY(!noPrices->join(' ').contains(QStringLiteral("₹")));
        // MRP only, and the product has none: no price row at all.
        QVERIFY(!test::pdfprobe::pages(build(items, 0, true, false))->join(' ').contains("₹"));
        QVERIFY(test::pdfprobe::pages(build({{product(2, "Blank", "", 10), 1}}, 0))
                    ->join(' ')
                    .contains(QLatin1String("No barcode")));
    }

    void rollStocksPrintOneLabelPerPage() {
        // Counts add up across products, 2 + 1 = 3 pages, and the product without a barcode still
        // gets its label.
        const LabelItems items{{product(7, "Tea", "ABC-123", 40), 2},
                               {product(8, "Sugar", "", 30), 1}};
        const QByteArray pdf = build(items, 3);
        QCOMPARE(pageCount(pdf), 3);
        const QSizeF roll = pageSizeMm(pdf, 1);
        QVERIFY2(qAbs(roll.width() - 50) < 0.5 && qAbs(roll.height() - 25) < 0.5,
                 qPrintable(QStringLiteral("%1 x %2").arg(roll.width()).arg(roll.height())));
        const auto pages = test::pdfprobe::pages(pdf);
        QVERIFY(pages->at(0).contains(QLatin1String("Shree Traders")));  // 25 mm is not small
    }

    void barcodesDecodeToTheStoredNumbers() {
        const QString ean = generatedEan13(7, 42);
        // Only a valid EAN-13 is drawn as one. The third code has twelve digits, so it is drawn as
        // Code 128, like the one with letters.
        const LabelItems items{{product(7, "Rice", ean, 10), 1},
                               {product(8, "Dal", "DAL-500G", 20), 1},
                               {product(9, "Oil", "400638133393", 30), 1}};
        const QByteArray pdf = build(items, 0);
        const auto codes = barcodes(pdf, 1);
        if (!codes)
            QSKIP("zbarimg or pdftoppm is not installed");
        QCOMPARE(*codes,
                 (QStringList{"CODE-128:400638133393", "CODE-128:DAL-500G", "EAN-13:" + ean}));
    }

    // Code 128 has no Devanagari characters. One such product fails the whole document, and the
    // message must quote the barcode so that the user can find it. The call goes to errorOf
    // directly because build() would swallow the AppError.
    void aBarcodeCode128CannotCarryFailsTheDocument() {
        const QString error = test::errorOf(
            buildLabelsPdf(QString(), {{product(1, "Chai", QStringLiteral("चाय"), 10), 1}},
                           labelLayouts()[0], true, true));
        QVERIFY2(error.contains(QStringLiteral("चाय")), qPrintable(error));
    }
};

QTEST_MAIN(BarcodeLabelsTest)

}  // namespace test_barcode_labels

#include "test_barcode_labels.moc"
