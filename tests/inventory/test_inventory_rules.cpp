// The display rules of the inventory lists and the bulk editor's save rule,
// without widgets.

#include "core/models/bulk_edit_model.h"
#include "core/models/inventory_display.h"

#include <QAbstractItemModelTester>
#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace test_inventory_rules {

namespace {

// Sets just the name and the two figures the rules depend on; the other fields keep the defaults
// of Product. Several tests lean on that: a unit never set reads as "Pcs", and a missing HSN code
// as "-".
Product product(const char* name, Money stock, Money alert) {
    Product p;
    p.name = QString::fromUtf8(name);
    p.stock = stock;
    p.lowStockAlert = alert;
    return p;
}

// Takes the figure as decimal text, so a value such as 0.25 reaches Money without passing through
// a floating-point literal.
Money m(const char* text) {
    return Money::fromString(QLatin1String(text));
}

}  // namespace

// QtTest runs each private slot as one test, and a slot ending in _data fills the table for the
// slot of the same name. Every test builds its own products, so the slots share no state and can
// run in any order.
class InventoryRulesTest : public QObject {
    Q_OBJECT
private slots:
    // The rule behind the rows: a whole quantity prints without decimals, while a fraction prints
    // with exactly two.
    void quantityText_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << "12"
                               << "12";
        QTest::newRow("whole with zeros") << "12.000"
                                          << "12";
        QTest::newRow("half") << "2.5"
                              << "2.50";
        // 0.125 lies exactly between 0.12 and 0.13. Rounding half to even would give 0.12, so this
        // row, with its negative twin below, pins rounding away from zero.
        QTest::newRow("exact half away from zero") << "0.125"
                                                   << "0.13";
        QTest::newRow("negative whole") << "-3"
                                        << "-3";
        QTest::newRow("no grouping") << "1234567"
                                     << "1234567";
        // The sign must go when the value is zero, or a list would show "-0".
        QTest::newRow("negative zero") << "-0"
                                       << "0";
        QTest::newRow("negative fraction") << "-0.125"
                                           << "-0.13";
    }
    void quantityText() {
        QFETCH(QString, value);
        QFETCH(QString, text);
        // The leading :: is needed because this slot has the same name; without it the call would
        // find the member, which takes no argument.
        QCOMPARE(::quantityText(Money::fromString(value)), text);
    }

    // The list's low rule and the summary's three states side by side.
    void lowAndStatusRules_data() {
        QTest::addColumn<QString>("stock");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<bool>("low");
        // The enum travels as an int, so the table needs no metatype for StockStatus and a
        // mismatch prints as a number.
        QTest::addColumn<int>("status");
        // The limit itself counts as low: 5 in stock at a level of 5 is low, 5.5 is not.
        QTest::newRow("at level") << "5"
                                  << "5" << true << int(StockStatus::Low);
        QTest::newRow("just above level") << "5.5"
                                          << "5" << false << int(StockStatus::InStock);
        // The two rules overlap. Nothing left of a level of 10 is low for the list and Out for the
        // summary, so neither result can be worked out from the other.
        QTest::newRow("empty with level") << "0"
                                          << "10" << true << int(StockStatus::Out);
        QTest::newRow("4 of 10") << "4"
                                 << "10" << true << int(StockStatus::Low);
        QTest::newRow("11 of 10") << "11"
                                  << "10" << false << int(StockStatus::InStock);
        // A level of zero means no level is set, so nothing is low against it, not even the empty
        // or negative stock below. Those rows still come out as Out.
        QTest::newRow("no level") << "3"
                                  << "0" << false << int(StockStatus::InStock);
        QTest::newRow("no level, empty") << "0"
                                         << "0" << false << int(StockStatus::Out);
        QTest::newRow("negative") << "-2"
                                  << "0" << false << int(StockStatus::Out);
    }
    void lowAndStatusRules() {
        QFETCH(QString, stock);
        QFETCH(QString, alert);
        QFETCH(bool, low);
        QFETCH(int, status);
        QCOMPARE(isLowStock(Money::fromString(stock), Money::fromString(alert)), low);
        QCOMPARE(int(stockStatus(Money::fromString(stock), Money::fromString(alert))), status);
    }

    void productRowsRead() {
        using namespace inventory_rows;
        Product p = product("Rice", m("5"), m("5"));
        p.gstRate = m("18");
        p.unit = QStringLiteral("Kg");
        // The separator and the "-" for a missing HSN code are part of the text, so the line keeps
        // its shape when the code is empty.
        QCOMPARE(productRole(p, SubtitleRole).toString(), QStringLiteral("GST: 18% • HSN: -"));
        QCOMPARE(productRole(p, DetailRole).toString(), QString());
        // The leading space belongs to the expected text.
        QCOMPARE(productRole(p, TrailingSubRole).toString(), QStringLiteral(" 5 Kg"));
        // Stock 5 at level 5 is low, which turns on both the warning tone and the warning flag.
        QCOMPARE(productRole(p, TrailingSubToneRole).toInt(), int(StatusTone::Warning));
        QVERIFY(productRole(p, TrailingWarningRole).toBool());
        p.barcode = QStringLiteral("890123");
        p.hsnCode = QStringLiteral("1006");
        // Taking the level away switches off the low rule, so the stock of -1 set next reads in
        // the muted tone although it is below zero.
        p.lowStockAlert = Money();
        p.stock = m("-1");
        QCOMPARE(productRole(p, SubtitleRole).toString(), QStringLiteral("GST: 18% • HSN: 1006"));
        QCOMPARE(productRole(p, DetailRole).toString(), QStringLiteral("Barcode / SKU: 890123"));
        QCOMPARE(productRole(p, TrailingSubToneRole).toInt(), int(StatusTone::Muted));
    }

    void stockRowsRoundButTheDialogShowsTheFigure() {
        using namespace inventory_rows;
        Product p = product("Nut", m("2.5"), Money());
        // The list rounds 2.5 up to a whole 3, while the dialog keeps the fraction. The dialog
        // text has at least one decimal, so 12 reads "12.0" there and "12" in the list.
        QCOMPARE(stockRole(p, TrailingRole).toString(), QStringLiteral("3 Pcs"));
        QCOMPARE(inventory_text::currentStockText(p), QStringLiteral("Current Stock: 2.5 Pcs"));
        QCOMPARE(stockRole(p, SubtitleRole).toString(), QStringLiteral("Uncategorized"));
        p.stock = m("12");
        QCOMPARE(stockRole(p, TrailingRole).toString(), QStringLiteral("12 Pcs"));
        QCOMPARE(inventory_text::currentStockText(p), QStringLiteral("Current Stock: 12.0 Pcs"));
        // Raising the level to the stock of 12 makes the product low without a change in stock.
        p.lowStockAlert = m("12");
        QCOMPARE(stockRole(p, TrailingSubRole).toString(), QStringLiteral("LOW"));
        QVERIFY(stockRole(p, WarningBadgeRole).toBool());
    }

    void summaryRowsRead() {
        using namespace inventory_rows;
        Product p = product("", m("-2"), m("10"));
        p.purchasePrice = m("99.5");
        // An empty name has no first letter, so the badge falls back to "P".
        QCOMPARE(summaryRole(p, BadgeRole).toString(), QStringLiteral("P"));
        // Stock -2 with a level of 10 meets both the low and the out rule; out wins in the text.
        QCOMPARE(summaryRole(p, DetailRole).toString(), QStringLiteral("Out of Stock"));
        QCOMPARE(summaryRole(p, TrailingRole).toString(), QStringLiteral("-2 Pcs"));
        // The price follows the same shape as quantities: 99.5 gets two decimals, 250 further down
        // gets none.
        QCOMPARE(summaryRole(p, TrailingThirdRole).toString(), QStringLiteral("₹99.50/unit"));
        // The value keeps the sign of the stock: -2 × 99.5 = -199.
        QCOMPARE(inventory_text::stockValue(p), m("-199"));
        QCOMPARE(summaryRole(p, SubtitleRole).toString(), QStringLiteral("Uncategorized • HSN: -"));
        p.name = QStringLiteral("ghee");
        p.stock = m("4");
        p.purchasePrice = m("250");
        // The badge takes the first letter as it stands and does not capitalise it.
        QCOMPARE(summaryRole(p, BadgeRole).toString(), QStringLiteral("g"));
        QCOMPARE(summaryRole(p, DetailRole).toString(), QStringLiteral("Low Stock"));
        QCOMPARE(summaryRole(p, TrailingThirdRole).toString(), QStringLiteral("₹250/unit"));
    }

    void categoryTexts() {
        Category c{7, QStringLiteral("Tools"), 1};
        // The list text says "items" even for one, whereas the in-use text below switches between
        // "product" and "products".
        QCOMPARE(inventory_text::categoryItemsText(c), QStringLiteral("1 items"));
        QCOMPARE(inventory_text::categoryInUseText(c),
                 QStringLiteral("\"Tools\" still has 1 active product. Move or delete those "
                                "products first."));
        c.itemCount = 2;
        QCOMPARE(inventory_text::categoryInUseText(c),
                 QStringLiteral("\"Tools\" still has 2 active products. Move or delete those "
                                "products first."));
    }

    void bulkCellsStartFromTheProduct() {
        Product p = product("Ghee", m("2.5"), Money());
        p.gstRate = m("0.25");
        p.purchasePrice = m("80");
        const BulkEditModel::Row row = BulkEditModel::rowOf(p);
        // A price of zero starts as a blank cell and not as "0.00".
        QCOMPARE(row.text[0], QString());  // sale price 0
        QCOMPARE(row.text[1], QStringLiteral("80.00"));
        // Prices are padded to two decimals, but stock and GST rate keep only the decimals they
        // need: 2.5, 0.25 and, below, plain 18.
        QCOMPARE(row.text[2], QStringLiteral("2.5"));
        QCOMPARE(row.text[3], QStringLiteral("0.25"));
        p.stock = m("18");
        p.gstRate = m("18");
        QCOMPARE(BulkEditModel::rowOf(p).text[2], QStringLiteral("18"));
        QCOMPARE(BulkEditModel::rowOf(p).text[3], QStringLiteral("18"));
    }

    // Only edited cells travel, as numbers; a row stays changed when its old
    // text is typed back; a blank or unreadable edited cell keeps its row back.
    void bulkSaveSendsEditedCellsOnly() {
        BulkEditModel model;
        // Checks the model's signals and indexes during every call below and reports a breach as a
        // failure of this test.
        const QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        QList<Product> products;
        for (int i = 1; i <= 4; ++i) {
            Product p = product("P", m("10"), Money());
            p.id = i;
            p.salePrice = m("20");
            products << p;
        }
        model.setProducts(products);
        // Created after setProducts, so only the signals caused by edits are recorded.
        QSignalSpy counts(&model, &BulkEditModel::changedCountChanged);
        model.setCell(0, BulkEditModel::SalePrice, QStringLiteral("25.5"));
        model.setCell(1, BulkEditModel::Stock, QStringLiteral("7"));
        // Row 1 now holds its loaded text again but still counts, which is why three rows are
        // changed: 0, 1 and 3.
        model.setCell(1, BulkEditModel::Stock, QStringLiteral("10"));  // typed back
        model.setCell(3, BulkEditModel::GstRate, QStringLiteral("0.25"));
        QCOMPARE(model.changedCount(), 3);
        QCOMPARE(counts.last().first().toInt(), 3);

        BulkEditModel::Save save = model.prepareSave();
        QCOMPARE(save.refused, 0);
        // Rows and items run in parallel. Row 2 is untouched and left out, so items.at(2) belongs
        // to row 3, whose product id is 4.
        QCOMPARE(save.rows, (QList<int>{0, 1, 3}));
        QCOMPARE(save.items.at(0).toJson(), (QJsonObject{{"id", 1}, {"sale_price", 25.5}}));
        QCOMPARE(save.items.at(1).toJson(), (QJsonObject{{"id", 2}, {"stock", 10.0}}));
        QCOMPARE(save.items.at(2).toJson(), (QJsonObject{{"id", 4}, {"gst_rate", 0.25}}));
        QVERIFY(save.items.at(0).toJson().value("sale_price").isDouble());

        model.setCell(2, BulkEditModel::Stock, QString());
        // Row 3 still has its valid GST edit, but one unreadable cell holds back the whole row.
        // With the blank stock of row 2 that makes two refused, leaving rows 0 and 1.
        model.setCell(3, BulkEditModel::SalePrice, QStringLiteral("12abc"));
        save = model.prepareSave();
        QCOMPARE(save.refused, 2);
        QCOMPARE(save.rows, (QList<int>{0, 1}));
        QVERIFY(!model.rows().at(2).error.isEmpty());
        QVERIFY(model.rows().at(1).error.isEmpty());

        // Takes row numbers, not product ids. Four rows were changed by now, so clearing two
        // leaves the refused rows 2 and 3 still waiting.
        model.markSaved({0, 1});
        QCOMPARE(model.changedCount(), 2);
        QVERIFY(!model.rows().at(0).changed());
    }
};

QTEST_GUILESS_MAIN(InventoryRulesTest)

}  // namespace test_inventory_rules

#include "test_inventory_rules.moc"
