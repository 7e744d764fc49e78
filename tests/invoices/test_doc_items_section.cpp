// The shared document line grid: table from 880 px, cards below, the
// column switches, and rows that stay aligned whatever cells they carry.

#include "ui_base/widgets/doc_items_section.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

namespace test_doc_items_section {

namespace {

// A grid with `count` lines whose cells are plain fields; line 1 has no
// remove action.
struct Grid {
    // Parent of the section, which is therefore deleted with it; the plain pointer below owns
    // nothing.
    QWidget host;
    DocItemsSection* section = nullptr;
    int adds = 0;
    QList<int> removed;
    // Each time a row is built its GST cell is added here. A QPointer turns null when its widget
    // is deleted, which lets a test tell a hidden cell from one that is gone.
    QList<QPointer<QWidget>> gstCells;

    // Hands over a card builder and a row builder together and leaves the choice to the section,
    // which goes by its own width. The width is therefore set before the content.
    Grid(int count, int width, DocItemsSection::Columns columns = {}) {
        section = new DocItemsSection(&host);
        section->resize(width, 400);
        section->setContent(
            count,
            [](int i) {
                auto* card = new QLabel(QStringLiteral("card %1").arg(i));
                card->setObjectName(QStringLiteral("card"));
                return static_cast<QWidget*>(card);
            },
            [this](int i) {
                DocItemRow row;
                row.itemCell = DocItemsSection::pickerCell(QString(), {});
                row.descriptionCell = new QLineEdit;
                row.qtyCell = new QLineEdit(QStringLiteral("1"));
                row.priceCell = new QLineEdit;
                row.discountCell = new QLineEdit;
                row.gstCell = new QLineEdit(QStringLiteral("18"));
                gstCells.append(row.gstCell);
                row.amount = 100.5 * (i + 1);
                // Leaving the callback unset is how a row says it cannot be removed.
                if (i != 1)
                    row.onRemove = [this, i] {
                        removed << i;
                    };
                return row;
            },
            [this] { ++adds; }, columns);
        host.resize(width, 400);
    }
};

}  // namespace

// Qt Test runs a slot once for each row added by the slot of the same name ending in _data.
class DocItemsSectionTest : public QObject {
    Q_OBJECT

private slots:
    void arrangementFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("table");
        // The two widths on either side of the limit pin it exactly: 880 is already a table, 879
        // is not yet. The rows without lines show that the width alone decides, not the number of
        // lines.
        QTest::newRow("880 is a table") << 880 << 3 << true;
        QTest::newRow("879 is cards") << 879 << 3 << false;
        QTest::newRow("no lines, wide") << 1200 << 0 << true;
        QTest::newRow("no lines, narrow") << 400 << 0 << false;
    }
    void arrangementFollowsWidth() {
        QFETCH(int, width);
        QFETCH(int, count);
        QFETCH(bool, table);
        Grid g(count, width);
        g.host.show();
        QCOMPARE(g.section->isTable(), table);
        // Only one arrangement exists at a time: a table has headers and no cards, and cards come
        // without headers. The add button has to be there and work in both.
        QCOMPARE(g.section->cards().size(), table ? 0 : count);
        QCOMPARE(g.section->headerTexts().isEmpty(), !table);
        QVERIFY(g.section->addButton());
        QCOMPARE(g.section->addButton()->text(), QStringLiteral("Add Item"));
        QTest::mouseClick(g.section->addButton(), Qt::LeftButton);
        QCOMPARE(g.adds, 1);
    }

    void crossingTheBreakpointRearranges() {
        Grid g(2, 879);
        // Shown before resizing, because Qt holds back the resize event of a hidden widget until
        // it is shown, and the section could not react at once.
        g.host.show();
        QVERIFY(!g.section->isTable());
        g.section->resize(880, 400);
        QVERIFY(g.section->isTable());
        // Index 1 carries 100.5 × 2, so its label has to contain 201.00 after the switch to a
        // table.
        QCOMPARE(g.section->amountLabel(1)->text().contains(QStringLiteral("201.00")), true);
        g.section->resize(600, 400);
        QVERIFY(!g.section->isTable());
        QCOMPARE(g.section->cards().size(), 2);
    }

    void columnSwitches_data() {
        QTest::addColumn<bool>("on");
        QTest::addColumn<QString>("priceLabel");
        QTest::addColumn<QStringList>("headers");
        QTest::newRow("all off") << false << "Price"
                                 << QStringList{"#", "ITEM", "QTY", "PRICE", "AMOUNT", ""};
        QTest::newRow("all on, purchase price")
            << true << "Purchase price"
            << QStringList{"#",      "ITEM",  "DESCRIPTION", "QTY", "UNIT", "PURCHASE PRICE",
                           "DISC %", "GST %", "AMOUNT",      ""};
    }
    void columnSwitches() {
        QFETCH(bool, on);
        QFETCH(QString, priceLabel);
        QFETCH(QStringList, headers);
        DocItemsSection::Columns c;
        // One flag drives four switches, so the header grows from six texts to ten. The price
        // label is passed in mixed case and expected in capitals.
        c.showDescription = c.showUnit = c.showDiscount = c.showGst = on;
        c.priceLabel = priceLabel;
        Grid g(2, 1000, c);
        g.host.show();
        QCOMPARE(g.section->headerTexts(), headers);
        // A cell of a column that is off is built but not shown.
        for (const auto& gst : g.gstCells) {
            // The pointer is tested first: a deleted cell would be null, while a cell of a
            // switched-off column has to exist and merely be hidden.
            QVERIFY(gst);
            QCOMPARE(gst->isVisible(), on);
        }
    }

    void rowsStayAligned() {
        Grid g(3, 1000);
        g.host.show();
        // Positions are read only after the window is exposed, when the layout has placed the
        // cells.
        QVERIFY(QTest::qWaitForWindowExposed(&g.host));
        // Line 2 (index 1) has no remove button but keeps the column.
        QVERIFY(g.section->removeButton(0));
        QVERIFY(!g.section->removeButton(1));
        // Both labels are mapped into the host's coordinates; their own x values are relative to
        // different parents and could not be compared.
        const int x0 = g.section->amountLabel(0)->mapTo(&g.host, QPoint()).x();
        const int x1 = g.section->amountLabel(1)->mapTo(&g.host, QPoint()).x();
        QCOMPARE(x1, x0);
        QCOMPARE(g.section->amountLabel(0)->width(), 116);
        QCOMPARE(g.section->headerCell("AMOUNT")->mapTo(&g.host, QPoint()).x(), x0);
        // The number column counts from 1.
        const auto numbers = g.section->findChildren<QLabel*>(QStringLiteral("docItemNumber"));
        QCOMPARE(numbers.size(), 3);
        // Index 2 reads "3", the position plus one.
        QCOMPARE(numbers[2]->text(), QStringLiteral("3"));
        QTest::mouseClick(g.section->removeButton(2), Qt::LeftButton);
        QCOMPARE(g.removed, QList<int>{2});
    }

    void pickerCell() {
        // The cell comes back without a parent, so the test owns it and has to delete it.
        std::unique_ptr<QPushButton> empty(DocItemsSection::pickerCell(QString(), {}));
        QCOMPARE(empty->text(), QStringLiteral("Select item"));
        QCOMPARE(empty->property("chosen").toBool(), false);
        QCOMPARE(empty->property("outlineColour").value<QColor>(),
                 QColor::fromRgba(DocItemsSection::kNeutral));
        int taps = 0;
        std::unique_ptr<QPushButton> chosen(DocItemsSection::pickerCell(
            QStringLiteral("Pen"), [&] { ++taps; }, QColor(Qt::red)));
        QCOMPARE(chosen->text(), QStringLiteral("Pen"));
        // The colour is passed in fully opaque and is expected on the outline at half opacity;
        // without a colour the outline is the neutral one.
        QColor half(Qt::red);
        half.setAlphaF(0.5);
        QCOMPARE(chosen->property("outlineColour").value<QColor>(), half);
        QTest::mouseClick(chosen.get(), Qt::LeftButton);
        QCOMPARE(taps, 1);
    }
};

QTEST_MAIN(DocItemsSectionTest)

}  // namespace test_doc_items_section

#include "test_doc_items_section.moc"
