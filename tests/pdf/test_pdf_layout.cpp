/*
 * Checks how blocks flow over pages, both in finished PDF bytes and in block positions before
 * painting. tableDocument builds a table longer than a page; the tests render it and read the page
 * texts back through the probe, or paginate it and hold each placed rectangle against the space
 * between header and footer. Smaller documents cover an oversized block, the height of a roll and
 * the choice of fonts. The fonts are loaded before the tests run, since rendering and measuring
 * are given those families.
 */
#include "core/pdf/pdf_layout.h"
#include "core/utils/app_fonts.h"
#include "pdf/pdf_probe.h"

#include <QBuffer>
#include <QPdfWriter>
#include <QtTest>

using namespace pdf;

namespace test_pdf_layout {

namespace {

BlockPtr line(const QString& s, double size = 9) {
    return text(s, TextStyle{size, false, QColor(0, 0, 0)});
}

// A document whose every page shows HEAD and "Page x of y", with a table of
// `rows` numbered rows under a header row COLHEAD.
Document tableDocument(int rows, bool repeatHeader) {
    std::vector<std::vector<BlockPtr>> body;
    // Padding to three digits gives row-001 to row-150, so no key is part of another; unpadded,
    // row-1 would also be found inside row-10 and the count per row would be wrong.
    for (int i = 1; i <= rows; ++i)
        body.push_back({line(QStringLiteral("row-%1").arg(i, 3, 10, QLatin1Char('0'))),
                        line(QStringLiteral("cell %1").arg(i), 9)});
    TableStyle style;
    style.grid = QColor(176, 190, 197);
    style.repeatHeader = repeatHeader;
    Document doc;
    doc.header = [](int, int) {
        return line(QStringLiteral("HEAD"), 14);
    };
    doc.footer = [](int page, int count) {
        return line(QStringLiteral("Page %1 of %2").arg(page).arg(count), 7);
    };
    doc.body = {
        line(QStringLiteral("intro")),
        table({{90, 0}, {0, 1}}, {line(QStringLiteral("COLHEAD")), line(QStringLiteral("X"))},
              std::move(body), style),
        line(QStringLiteral("after the table"))};
    return doc;
}

}  // namespace

class PdfLayoutTest : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(AppFonts::load()); }

    void tablesBreakBetweenRowsUnderEveryPageHeader_data() {
        QTest::addColumn<bool>("repeatHeader");
        QTest::newRow("header row repeated") << true;
        QTest::newRow("header row once") << false;
    }
    void tablesBreakBetweenRowsUnderEveryPageHeader() {
        QFETCH(bool, repeatHeader);
        const int rows = 150;
        const QByteArray pdf = tableDocument(rows, repeatHeader).render(AppFonts::families());
        QVERIFY(pdf.startsWith("%PDF"));
        const auto pages = test::pdfprobe::pages(pdf);
        if (!pages)
            QSKIP("pdftotext is not installed");
        const int n = int(pages->size());
        QVERIFY2(n >= 3, qPrintable(QString::number(n)));
        QString all;
        for (int i = 0; i < n; ++i) {
            const QString& page = pages->at(i);
            QVERIFY(page.contains(QLatin1String("HEAD")));
            QVERIFY2(page.contains(QStringLiteral("Page %1 of %2").arg(i + 1).arg(n)),
                     qPrintable(page));
            // With repetition on, the column header must be on the last page too, so the table has
            // to reach the page that carries the closing line.
            QCOMPARE(page.contains(QLatin1String("COLHEAD")), repeatHeader || i == 0);
            all += page;
        }
        // Every row once, in order, none lost or split at a break.
        qsizetype at = 0;
        for (int i = 1; i <= rows; ++i) {
            const QString key = QStringLiteral("row-%1").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(all.count(key), 1);
            const qsizetype next = all.indexOf(key);
            // The search starts from 0 and must move past it, so the first row needs text before
            // it, which the page header and the intro supply. A missing row gives -1 and fails as
            // well.
            QVERIFY(next > at);
            at = next;
        }
        QVERIFY(pages->last().contains(QLatin1String("after the table")));
    }

    void placedBlocksStayInsideTheBody() {
        QBuffer sink;
        sink.open(QIODevice::WriteOnly);
        QPdfWriter writer(&sink);
        // At 72 dots per inch one device unit is one point, so rectangles compare directly with
        // page sizes in points.
        writer.setResolution(72);
        const Context ctx{&writer, AppFonts::families()};
        const Document doc = tableDocument(90, true);
        const auto pages = doc.paginate(ctx);
        // 535.28 is the A4 width of 595.28 points less 30 on each side, the width at which header
        // and footer are laid out.
        const double headerH = doc.header(1, 1)->height(ctx, 535.28);
        const double footerH = doc.footer(1, 1)->height(ctx, 535.28);
        QVERIFY(pages.size() >= 2);
        for (const auto& page : pages) {
            QVERIFY(!page.empty());
            for (const auto& placed : page) {
                // The body ends at the A4 height of 841.89 less the margin and the footer; 0.01
                // absorbs floating-point rounding.
                QVERIFY(placed.rect.top() >= 30 + headerH - 0.01);
                QVERIFY(placed.rect.bottom() <= 841.89 - 30 - footerH + 0.01);
            }
        }
    }

    void aBlockTallerThanAPageEndsTheFlow() {
        QString tall;
        // 300 lines at 9 points need some 2700 points, more than three A4 pages.
        for (int i = 0; i < 300; ++i) tall += QStringLiteral("line %1\n").arg(i);
        Document doc;
        doc.body = {line(QStringLiteral("first")), line(tall), line(QStringLiteral("last"))};
        const QByteArray pdf = doc.render(AppFonts::families());
        const auto pages = test::pdfprobe::pages(pdf);
        if (!pages)
            QSKIP("pdftotext is not installed");
        QCOMPARE(pages->size(), 3);  // first; the tall block cut at the foot; last
        QVERIFY(pages->last().contains(QLatin1String("last")));
    }

    void rollHeightIsTheWholeFlow() {
        Document doc;
        doc.page.size = QSizeF(226.77, 1000);  // 80 mm roll
        doc.page.margins = QMarginsF(8, 8, 8, 8);
        doc.header = [](int, int) {
            return gap(0, 40);
        };
        doc.footer = [](int, int) {
            return gap(0, 20);
        };
        doc.body = {gap(0, 100), rule(1, Qt::black, 10, true), gap(0, 200)};
        // The sum is 386: the page height of 1000 plays no part, and the rule counts with its 10.
        QCOMPARE(doc.measuredHeight(AppFonts::families()), 8 + 40 + 100 + 10 + 200 + 20 + 8);
    }

    void devanagariPrintsInTheShippedFont() {
        Document doc;
        // Latin and Devanagari share one string, so a single block has to draw on both fonts.
        doc.body = {line(QStringLiteral("Party: राम किराना स्टोर, पुणे"))};
        const auto fonts = test::pdfprobe::fonts(doc.render(AppFonts::families()));
        if (!fonts)
            QSKIP("pdffonts is not installed");
        QVERIFY2(fonts->contains(QLatin1String("NotoSansDevanagari")), qPrintable(*fonts));
        QVERIFY2(fonts->contains(QLatin1String("NotoSans-Regular")), qPrintable(*fonts));
    }
};

QTEST_MAIN(PdfLayoutTest)

}  // namespace test_pdf_layout

#include "test_pdf_layout.moc"
