// The PDF preview reads by keyboard: it takes the focus when it opens, and
// PgDn, PgUp and the arrows scroll its pages.

#include "ui_base/widgets/pdf_preview_page.h"

#include "support/coro.h"

#include <QAbstractScrollArea>
#include <QBuffer>
#include <QPainter>
#include <QPdfWriter>
#include <QScrollBar>
#include <QtTest>

namespace test_pdf_preview_keys {

namespace {

// Makes a PDF of `count` A4 pages, each with one line of text.
QByteArray pages(int count) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter writer(&buffer);
    writer.setPageSize(QPageSize(QPageSize::A4));
    QPainter painter(&writer);
    for (int i = 0; i < count; ++i) {
        // The writer starts on its first page, so a new one is begun only between pages: 4 pages
        // take 3 calls.
        if (i > 0)
            writer.newPage();
        painter.drawText(QPointF(100, 100), QStringLiteral("Page %1").arg(i + 1));
    }
    // The file is completed when painting ends, so this comes before the bytes are returned.
    painter.end();
    return bytes;
}

}  // namespace

class PdfPreviewKeysTest : public QObject {
    Q_OBJECT

private slots:
    void pagesScrollByKeyboard() {
        // Four A4 pages are far taller than the window, which leaves room to scroll.
        PdfPreviewPage page(QStringLiteral("INV-0007"), pages(4));
        page.resize(800, 600);
        page.show();
        QVERIFY(QTest::qWaitForWindowExposed(&page));
        page.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&page));
        QVERIFY(QTest::qWaitFor([&] { return page.view() != nullptr; }, 30000));
        auto* area = page.view()->findChild<QAbstractScrollArea*>();
        QVERIFY(area);
        // No click comes before this: the page itself has to give the focus to its scroll area.
        QVERIFY(test::waitUntil({area}, [&] { return area->hasFocus(); }));
        QScrollBar* bar = area->verticalScrollBar();
        QVERIFY(test::waitUntil({bar}, [&] { return bar->maximum() > 0; }));
        QCOMPARE(bar->value(), 0);
        QTest::keyClick(area, Qt::Key_PageDown);
        // Only the direction of each move is compared, as the size of a step is up to the view.
        const int afterPage = bar->value();
        QVERIFY(afterPage > 0);
        QTest::keyClick(area, Qt::Key_Down);
        QVERIFY(bar->value() > afterPage);
        QTest::keyClick(area, Qt::Key_PageUp);
        QVERIFY(bar->value() < afterPage);
    }
};

QTEST_MAIN(PdfPreviewKeysTest)

}  // namespace test_pdf_preview_keys

#include "test_pdf_preview_keys.moc"
