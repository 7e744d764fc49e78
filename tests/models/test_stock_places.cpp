// The display rules of godowns, batch expiry and serial numbers, and the
// choice the serial picker works on: what a person reads, without widgets.

#include "core/models/stock_places.h"
#include "core/utils/error_utils.h"
#include "support/table_text.h"

#include <QJsonArray>
#include <QtTest>

namespace test_stock_places {

namespace {

// Turns a fixture literal into the object the fromJson and fromReply calls read. Malformed JSON
// yields an empty object instead of an error, so a typo in a literal shows up as default values in
// the checks that follow.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

using test::shownHeaders;
using test::shownRow;

}  // namespace

// Each slot builds its own data, so no test depends on another having run. A slot ending in _data
// fills a table, and the slot of the same name without that ending runs once per row of it.
class StockPlacesTest : public QObject {
    Q_OBJECT
private slots:
    void quantitiesAlwaysShowAFraction_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole") << 12.0 << "12.0";
        QTest::newRow("half") << 2.5 << "2.5";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("negative") << -3.0 << "-3.0";
        // The sum of these two doubles is not exactly 0.3. The expected text keeps all the digits
        // needed to read the same double back, so a formatter that rounds to a few places would
        // fail here.
        QTest::newRow("thirds") << 0.1 + 0.2 << "0.30000000000000004";
    }
    void quantitiesAlwaysShowAFraction() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(plainQuantity(value), text);
    }

    void godownCardsAndStockTable() {
        // Ids, flags and quantities come both as numbers and as text in these replies, and either
        // form has to give the same typed value: id "9" becomes 9, and stock "12" is shown as
        // 12.0.
        const Godown main = Godown::fromJson(parse(
            R"({"id": 3, "name": "Shop", "address": "", "is_default": "1", "stock_qty": "12"})"));
        const Godown back = Godown::fromJson(parse(
            R"({"id": "9", "name": "Back", "address": "Lane 2", "is_default": "0", "stock_qty": 2.5})"));
        QVERIFY(main.isMain);
        QVERIFY(!back.isMain);
        // The address is empty here, so the subtitle must go straight from the main marker to the
        // quantity, with no blank part between the separators.
        QCOMPARE(main.subtitle(), QStringLiteral("Main — sales & purchases post here • Qty: 12.0"));
        QCOMPARE(back.intId(), std::optional<int>(9));
        const QList<Godown> godowns{main, back};

        // The keys of by_godown are godown ids written as text, and they decide which column a
        // quantity lands in: "3" is Shop and "9" is Back, so Rice shows 6.0 and 4.0. Bricks and
        // Oil have no such map at all.
        const QList<GodownStockRow> rows{
            GodownStockRow::fromJson(parse(
                R"({"name": "Rice", "unit": "Kg", "total": 10, "by_godown": {"3": 6, "9": "4"}})")),
            GodownStockRow::fromJson(parse(R"({"name": "Bricks", "unit": "", "total": "5"})")),
            GodownStockRow::fromJson(parse(R"({"name": "Oil", "unit": "L", "total": 1})")),
        };
        TableModel table;
        godown_tables::stockTable(table, rows, godowns);
        QCOMPARE(shownHeaders(table), (QStringList{"Item", "Total", "Shop", "Back"}));
        QCOMPARE(shownRow(table, 0), (QStringList{"Rice (Kg)", "10.0", "6.0", "4.0"}));
        // An empty unit still leaves its parentheses after the name, and a godown that is absent
        // from the row counts as zero instead of leaving a blank.
        QCOMPARE(shownRow(table, 1), (QStringList{"Bricks ()", "5.0", "0.0", "0.0"}));
        // The search matches names in any case.
        QVERIFY(rows[0].matches("RIC") && rows[1].matches("RIC") && !rows[2].matches("RIC"));
        QVERIFY(!rows[0].matches("zzz"));

        // The export holds every row, whatever the search, with numbers.
        const ExportSheet t = ExportSheet::of(table);
        // The unit, which the screen folds into the item name, gets a column of its own here, so
        // the godown quantities sit one column further right than in the table.
        QCOMPARE(t.headers, (QStringList{"Item", "Unit", "Total", "Shop", "Back"}));
        QCOMPARE(t.rows.size(), 3);
        QVERIFY(t.rows[0] ==
                (ExportRow{QStringLiteral("Rice"), QStringLiteral("Kg"), 10.0, 6.0, 4.0}));
        // Oil was never given a split by godown, and its Back cell must still be the number 0.0,
        // not an empty cell.
        QVERIFY(t.rows[2][4] == ExportCell(0.0));
    }

    void transferCells() {
        const StockTransfer t = StockTransfer::fromJson(parse(
            R"({"date": "2026-06-15", "product_name": "Rice", "quantity": 4, "unit": "Kg",
                "from_name": "Shop", "to_name": "Back"})"));
        TableModel table;
        godown_tables::transferTable(table,
                                     {t, StockTransfer::fromJson(parse(R"({"quantity": 2})"))});
        QCOMPARE(shownHeaders(table), (QStringList{"Date", "Item", "Qty", "From", "To", "Notes"}));
        const QStringList cells = shownRow(table, 0);
        QCOMPARE(cells[0], QStringLiteral("15-06-2026"));
        QCOMPARE(cells[2], QStringLiteral("4.0 Kg"));
        QCOMPARE(cells[3], QStringLiteral("Shop"));
        QCOMPARE(cells[5], QString());
        // The second transfer carries only a quantity. Without a unit the text ends at the number,
        // with no trailing space.
        QCOMPARE(shownRow(table, 1)[2], QStringLiteral("2.0"));
    }

    void expiredBatchesReadAsDaysAgo_data() {
        QTest::addColumn<QJsonValue>("daysLeft");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("expired");
        // The sign is dropped once the words say it: -3 reads as 3d ago. Zero is the boundary and
        // belongs to the batches that are not yet expired.
        QTest::newRow("three days ago") << QJsonValue(-3) << "Expired 3d ago" << true;
        QTest::newRow("as text") << QJsonValue("-12") << "Expired 12d ago" << true;
        QTest::newRow("today") << QJsonValue(0) << "0" << false;
        QTest::newRow("ahead") << QJsonValue(45) << "45" << false;
        // Unreadable text is shown as "0" and is not expired, which looks the same as a batch that
        // expires today. Only the export tells them apart, as expiryReportReply checks.
        QTest::newRow("not an integer") << QJsonValue("soon") << "0" << false;
    }
    void expiredBatchesReadAsDaysAgo() {
        QFETCH(QJsonValue, daysLeft);
        QFETCH(QString, text);
        QFETCH(bool, expired);
        QJsonObject row = parse(R"({"product_name": "Syrup", "quantity": 10, "unit": "Btl",
                                    "stock_value": 500})");
        // The value is inserted separately because its JSON type is part of what varies: the data
        // rows hold both numbers and strings.
        row.insert("days_left", daysLeft);
        const ExpiryBatch b = ExpiryBatch::fromJson(row);
        QCOMPARE(b.daysLeftText(), text);
        QCOMPARE(b.isExpired(), expired);
        TableModel table;
        expiryTable(table, ExpiryReport{{b}});
        QCOMPARE(shownRow(table, 0)[3], text);
        QCOMPARE(shownRow(table, 0)[4], QStringLiteral("10.0 Btl"));
        // An expired batch's row is tinted with the danger tone.
        QCOMPARE(table.rowTone(0), expired ? std::optional(StatusTone::Danger) : std::nullopt);
    }

    void expiryReportReply() {
        // A reply without a data list is an empty report, not an error. Compare the last check of
        // this test, where data is present but has the wrong shape.
        const ExpiryReport empty = ExpiryReport::fromReply(parse(R"({"success": true})"));
        QCOMPARE(empty.expiredLabel(), QStringLiteral("Already expired (0 batches)"));
        QCOMPARE(empty.expiredValue, 0.0);
        QVERIFY(empty.batches.isEmpty());
        const ExpiryReport r = ExpiryReport::fromReply(parse(
            R"({"data": [{"product_name": "Syrup", "batch_no": "B1", "expiry_date": "2026-06-12",
                          "days_left": -3, "quantity": 10, "mrp": "80", "stock_value": 500},
                         {"product_name": "Drops", "days_left": "x"}],
                "expired_count": 1, "expired_value": 500, "expiring_value": "740.5"})"));
        QCOMPARE(r.expiredLabel(), QStringLiteral("Already expired (1 batches)"));
        QCOMPARE(r.expiringValue, 740.5);
        TableModel table;
        expiryTable(table, r);
        QCOMPARE(shownHeaders(table),
                 (QStringList{"Item", "Batch", "Expiry", "Days left", "Qty", "Value"}));
        QCOMPARE(shownRow(table, 0)[2], QStringLiteral("12-06-2026"));
        const ExportSheet t = ExportSheet::of(table);
        QCOMPARE(t.headers, (QStringList{"Item", "Batch", "Expiry", "Days left", "Qty", "MRP",
                                         "Stock value"}));
        // Export cells keep their types: days left is an integer, while the quantity, the MRP sent
        // as "80" and the value are doubles. The date stays in year-first form although the table
        // shows 12-06-2026.
        QVERIFY(t.rows[0] ==
                (ExportRow{QStringLiteral("Syrup"), QStringLiteral("B1"),
                           QStringLiteral("2026-06-12"), qint64(-3), 10.0, 80.0, 500.0}));
        QVERIFY(t.rows[1][3] == ExportCell());  // not an integer: empty
        // An object where the list of batches belongs must be refused with ParseError, so that a
        // broken reply cannot pass for a report without batches.
        QVERIFY_THROWS_EXCEPTION(ParseError, ExpiryReport::fromReply(parse(R"({"data": {}})")));
    }

    void serialRowTexts() {
        const SerialRow sold = SerialRow::fromJson(parse(
            R"({"id": 4, "serial_no": "AB-12", "status": "SOLD", "product_name": "Phone",
                "sales_invoice_number": "INV-0007", "sale_date": "2026-06-15"})"));
        // The sale names no customer, so a dash stands in that place and the sentence keeps its
        // form.
        QCOMPARE(sold.subtitle(), QStringLiteral("Phone • Sold on INV-0007 to — (15-06-2026)"));
        const SerialRow inStock = SerialRow::fromJson(parse(
            R"({"serial_no": 77, "status": "IN_STOCK", "product_name": "Phone",
                "purchase_invoice_number": "PB-0001"})"));
        QCOMPARE(inStock.serialNo, QStringLiteral("77"));
        QCOMPARE(inStock.subtitle(), QStringLiteral("Phone • In stock • from PB-0001"));
        // An unknown status answers false to both questions, yet the subtitle falls back to the
        // in-stock wording. With no purchase invoice the "from" part is left out.
        const SerialRow odd =
            SerialRow::fromJson(parse(R"({"status": "LOST", "product_name": "X"})"));
        QVERIFY(!odd.isSold() && !odd.isInStock());
        QCOMPARE(odd.subtitle(), QStringLiteral("X • In stock"));
        TableModel table;
        serialTable(table, {sold});
        const ExportSheet t = ExportSheet::of(table);
        QCOMPARE(t.headers.size(), 7);
        QVERIFY(t.rows[0][1] == ExportCell(QStringLiteral("AB-12")));
        QVERIFY(t.rows[0][6] == ExportCell(QStringLiteral("2026-06-15")));

        // The first argument is the added count as text, the second the number of duplicates. The
        // part after the dash appears only when that second number is above zero.
        QCOMPARE(serialsAddedText(QStringLiteral("3"), 0),
                 QStringLiteral("Added 3 serial number(s)"));
        QCOMPARE(serialsAddedText(QStringLiteral("1"), 2),
                 QStringLiteral("Added 1 serial number(s) — 2 already existed"));
    }

    void pickerPutsPreselectedSerialsFirst() {
        // The arguments are the serials in stock, the preselected ones and the wanted count. The
        // expected list is what putting each new serial in front gives: A makes A, X, Y, then B
        // makes B, A, X, Y, and the second A changes nothing. The selection keeps the order given,
        // without the repeat.
        SerialChoice c({"X", "Y"}, {"A", "B", "A"}, 3);
        QCOMPARE(c.available(), (QStringList{"B", "A", "X", "Y"}));
        QCOMPARE(c.selected(), (QStringList{"A", "B"}));
        QCOMPARE(c.countText(), QStringLiteral("Select 3 (selected 2)"));
        QVERIFY(!c.countMatches());
        // A preselected serial still in stock is not listed twice.
        SerialChoice still({"X", "A"}, {"A"}, 1);
        QCOMPARE(still.available(), (QStringList{"X", "A"}));
        QVERIFY(still.countMatches());
    }

    void pickerSelectionKeepsItsOrder() {
        SerialChoice c({"AB-12", "ab-3", "CD-1"}, {"CD-1"}, 2);
        // The selection grows from CD-1 to CD-1, AB-12. Clearing CD-1 and choosing it again moves
        // it to the end, so the order is that of the latest choice, not of the list.
        c.setSelected("AB-12", true);
        c.setSelected("CD-1", false);
        c.setSelected("CD-1", true);
        QCOMPARE(c.selected(), (QStringList{"AB-12", "CD-1"}));
        // Scanning: trimmed, any case, the whole list.
        QVERIFY(c.selectScanned("  ab-3 "));
        QCOMPARE(c.selected(), (QStringList{"AB-12", "CD-1", "ab-3"}));
        // A scan must match a whole serial, so "ab" selects nothing, while the filter below
        // accepts the same letters as part of a serial.
        QVERIFY(!c.selectScanned("ab"));
        QCOMPARE(c.shown("AB"), (QStringList{"AB-12", "ab-3"}));
        QVERIFY(c.shown("zz").isEmpty());
        QCOMPARE(c.selected().size(), 3);  // more than wanted is allowed
        QVERIFY(!c.countMatches());
        SerialChoice none({}, {}, 0);
        // The count matches only when it is equal, so zero wanted with nothing selected is a valid
        // choice, whereas three selected for two wanted is not.
        QVERIFY(none.countMatches());
        QCOMPARE(none.countText(), QStringLiteral("Select 0 (selected 0)"));
    }
};

QTEST_GUILESS_MAIN(StockPlacesTest)

}  // namespace test_stock_places

#include "test_stock_places.moc"
