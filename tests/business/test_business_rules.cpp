// What the salesmen and fixed asset screens show and send, without widgets:
// rate and method texts, card lines, the asset dialog's checks and save
// body, and the exports (numbers stay numbers in the workbook).

#include "core/export/export_service.h"
#include "core/models/fixed_asset.h"
#include "core/models/salesman_commission.h"
#include "core/utils/currency_utils.h"
#include "export/xlsx_cells.h"
#include "support/coro.h"
#include "support/table_text.h"

#include <QJsonArray>
#include <QtTest>

namespace test_business_rules {

namespace {

// Checks the plain logic behind the salesmen and fixed asset screens: JSON goes in through the
// models, and texts, input errors, request bodies and table cells come out. Replies are written by
// hand with figures as numbers, as texts or left out, since the models have to accept all three.
// Tables are tested twice, once for what the screen shows and once by writing a workbook and
// reading its cells back, because the two differ in columns and formats. Amounts on screen depend
// on the currency set in initTestCase(), so that has to run first.
FixedAsset assetFrom(const QJsonObject& o) {
    return FixedAsset::fromJson(o);
}

// The workbook of a table, read back cell by cell.
test::XlsxRead workbookOf(const TableModel& table) {
    // The workbook is built by a task; run() drives it to its end so that the tests can work with
    // a plain value.
    return test::readXlsx(test::run(ExportService::workbook(table, QStringLiteral("T"))));
}

}  // namespace

// The tests share no data beyond the currency setting, so they can run in any order or one at a
// time.
class BusinessRulesTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        // Expected amounts are built with CurrencyUtils::format() as well, so the tests do not
        // depend on the exact grouping or on where the symbol stands.
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    void salesmanTexts() {
        // A rate keeps its decimals but shows at least one: 2.5 stays 2.5 and 3 becomes 3.0.
        QCOMPARE(SalesmanDisplay::rateText(2.5), QStringLiteral("2.5"));
        QCOMPARE(SalesmanDisplay::rateText(3), QStringLiteral("3.0"));
        Salesman s{1, QStringLiteral("Ravi"), QString(), Money::fromString("2.5")};
        // No phone: nothing after the rate.
        QCOMPARE(SalesmanDisplay::subtitle(s), QStringLiteral("2.5% commission"));
        // With a phone number the separator appears along with it; without one there must be no
        // dangling bullet at the end.
        s.phone = QStringLiteral("9876543210");
        s.commissionPct = 3;
        QCOMPARE(SalesmanDisplay::subtitle(s), QStringLiteral("3.0% commission • 9876543210"));
        QCOMPARE(SalesmanDisplay::removeTitle(s), QStringLiteral("Remove Ravi?"));
        // These keys are plain lower-case words, kept apart from any text shown to the user.
        QCOMPARE(SalesmanDisplay::basisKey(CommissionBasis::Collected),
                 QStringLiteral("collected"));
        QCOMPARE(SalesmanDisplay::basisKey(CommissionBasis::Invoiced), QStringLiteral("invoiced"));
    }

    // The table shows the commission base under "Taxable"; the export keeps
    // every figure a number and the invoice count as it came.
    void commissionTableAndExport() {
        // The first row mixes numbers with an amount sent as text ("3540.00"); the second has an
        // unreadable rate and no figures at all.
        CommissionReport report;
        report.rows << CommissionRow::fromJson({{"name", "Asha"},
                                                {"commission_pct", 2.5},
                                                {"invoices", 2},
                                                {"taxable", 3000},
                                                {"billed", "3540.00"},
                                                {"commission_base", 1500},
                                                {"commission", 37.5}})
                    << CommissionRow::fromJson({{"name", "Ravi"}, {"commission_pct", "x"}});
        TableModel table;
        SalesmanDisplay::commissionTable(table, report);
        QCOMPARE(test::shownHeaders(table),
                 QStringList({"Salesman", "%", "Invoices", "Taxable", "Commission"}));
        // The fourth column shows 1500, the commission base, and not the 3000 sent as "taxable".
        QCOMPARE(test::shownRow(table, 0),
                 QStringList({"Asha", "2.5", "2", CurrencyUtils::format(1500),
                              CurrencyUtils::format(37.5)}));
        // Unreadable or missing figures are 0.
        QCOMPARE(test::shownRow(table, 1), QStringList({"Ravi", "0.0", "", CurrencyUtils::format(0),
                                                        CurrencyUtils::format(0)}));

        // Seven columns where the screen has five. They fix the cell letters used below: E is
        // Billed, F the commission base and G the commission.
        QCOMPARE(ExportSheet::of(table).headers,
                 QStringList({"Salesman", "Commission %", "Invoices", "Taxable", "Billed",
                              "Commission base", "Commission"}));
        const test::XlsxRead book = workbookOf(table);
        // Lists whatever the reader found wrong with the workbook, so that a damaged file fails
        // here with a reason and not later at a single cell.
        QVERIFY2(book.problems.isEmpty(), qPrintable(book.problems.join("; ")));
        // Row 1 holds the headers, so row 2 is the first salesman. The kind is the cell type of
        // the format: "s" for a text, "n" for a number.
        QCOMPARE(book.cells.value("A2").kind, QStringLiteral("s"));
        for (const char* ref : {"B2", "C2", "D2", "E2", "F2", "G2"})
            QVERIFY2(book.cells.value(ref).kind == QLatin1String("n"), ref);
        // Arrived as the text "3540.00" and must be written as a number, or a spreadsheet could
        // not add it up.
        QCOMPARE(book.cells.value("E2").text.toDouble(), 3540.0);
        QCOMPARE(book.cells.value("G2").text.toDouble(), 37.5);
    }

    // Only WDV and SLM show a rate. Any other method, known or not, reads "No depreciation", even
    // though each of these rows carries a rate of 15.
    void methodText_data() {
        QTest::addColumn<QJsonValue>("method");
        QTest::addColumn<QJsonValue>("rate");
        QTest::addColumn<QString>("text");
        QTest::newRow("WDV whole") << QJsonValue("WDV") << QJsonValue(15) << "WDV @ 15.0%";
        // The rate comes as text here, and both decimals survive: one decimal is the minimum, not
        // a rounding.
        QTest::newRow("SLM decimals") << QJsonValue("SLM") << QJsonValue("13.91") << "SLM @ 13.91%";
        QTest::newRow("none") << QJsonValue("NONE") << QJsonValue(15) << "No depreciation";
        // An undefined value marks the row whose object has no method key at all.
        QTest::newRow("missing") << QJsonValue(QJsonValue::Undefined) << QJsonValue(15)
                                 << "No depreciation";
        QTest::newRow("unknown") << QJsonValue("DDB") << QJsonValue(15) << "No depreciation";
    }
    void methodText() {
        QFETCH(QJsonValue, method);
        QFETCH(QJsonValue, rate);
        QFETCH(QString, text);
        // Holds nothing but the rate and perhaps the method, so the text cannot depend on other
        // fields of the asset.
        QJsonObject o{{"depreciation_rate", rate}};
        if (!method.isUndefined())
            o.insert("depreciation_method", method);
        QCOMPARE(FixedAssetDisplay::methodText(assetFrom(o)), text);
    }

    void assetCardLines() {
        // The empty disposed_date means that the asset is still owned, the same as if no date had
        // been sent.
        FixedAsset a = assetFrom({{"id", 7},
                                  {"name", "Lathe"},
                                  {"category", "Machinery"},
                                  {"purchase_date", "2024-04-01"},
                                  {"cost", 100000},
                                  {"depreciation_method", "WDV"},
                                  {"depreciation_rate", 15},
                                  {"accumulated_depreciation", "15000"},
                                  {"net_value", 85000},
                                  {"disposed_date", ""}});
        QCOMPARE(FixedAssetDisplay::title(a), QStringLiteral("Lathe"));
        // Dates turn from 2024-04-01 into 01-04-2024 for display. The line break separates the
        // purchase details from the depreciation so far.
        QCOMPARE(
            FixedAssetDisplay::subtitle(a),
            QStringLiteral("Machinery • Bought 01-04-2024 for ") + CurrencyUtils::format(100000) +
                QStringLiteral(" • WDV @ 15.0%\nDepreciation ") + CurrencyUtils::format(15000));
        QCOMPARE(FixedAssetDisplay::disposeAction(a), QStringLiteral("Sell / scrap"));
        // The disposal date alone decides the state: setting it changes both the title and the
        // offered action.
        a.disposedDate = QStringLiteral("2025-01-31");
        a.category.clear();
        QCOMPARE(FixedAssetDisplay::title(a), QStringLiteral("Lathe  (disposed 31-01-2025)"));
        // An empty category is left out together with its bullet, so the line starts directly with
        // the purchase.
        QVERIFY(FixedAssetDisplay::subtitle(a).startsWith(QStringLiteral("Bought 01-04-2024")));
        QCOMPARE(FixedAssetDisplay::disposeAction(a), QStringLiteral("Undo sell / scrap"));
        QCOMPARE(FixedAssetDisplay::deleteText(a),
                 QStringLiteral("Remove \"Lathe\" from the register? Use \"Sell / scrap\" instead "
                                "if you no longer own it."));
    }

    void registerWithoutDataOrTotals() {
        // A successful reply may lack both the rows and the totals; the register is then empty and
        // all sums are 0.
        const FixedAssetRegister reg = FixedAssetRegister::fromReply({{"success", true}});
        QVERIFY(reg.rows.isEmpty());
        QCOMPARE(reg.totalCost, 0.0);
        QCOMPARE(reg.totalDepreciation, 0.0);
        QCOMPARE(reg.totalNetValue, 0.0);
        // The only row has no cost, yet the total is 20000: totals are taken from the reply and
        // not added up from the rows.
        const FixedAssetRegister some = FixedAssetRegister::fromReply(
            {{"data", QJsonArray{QJsonObject{{"name", "Desk"}}}},
             {"totals",
              QJsonObject{{"cost", "20000"}, {"depreciation", 1800}, {"net_value", 18200}}}});
        QCOMPARE(some.rows.size(), 1);
        QCOMPARE(some.totalCost, 20000.0);
        QCOMPARE(some.totalNetValue, 18200.0);
    }

    void dialogStartsFromTheAsset() {
        // The day is passed in, so the defaults can be tested against a fixed date and not the
        // clock.
        const QDate today(2025, 6, 15);
        const FixedAssetInput blank = FixedAssetInput::blank(today);
        QCOMPARE(blank.method, QStringLiteral("WDV"));
        QCOMPARE(blank.paidFrom, QStringLiteral("Bank"));
        QCOMPARE(blank.purchaseDate, today);
        // A new asset starts with empty inputs, not with "0.0", so there is nothing to delete
        // before typing.
        QVERIFY(blank.costText.isEmpty() && blank.rateText.isEmpty());

        const FixedAssetInput edit = FixedAssetInput::forAsset(
            assetFrom({{"id", "12"}, {"name", "Van"}, {"cost", 50000}, {"purchase_date", "soon"}}),
            today);
        // The id came as the text "12" and stays one; turning it into a number would change what
        // is sent back when saving.
        QCOMPARE(edit.id, QJsonValue("12"));
        // Existing figures are filled in with one decimal at least, and a rate or salvage value
        // missing from the reply shows as 0.0, unlike the empty inputs of a new asset.
        QCOMPARE(edit.costText, QStringLiteral("50000.0"));
        QCOMPARE(edit.rateText, QStringLiteral("0.0"));
        QCOMPARE(edit.salvageText, QStringLiteral("0.0"));
        QCOMPARE(edit.purchaseDate, today);            // unreadable date
        QCOMPARE(edit.method, QStringLiteral("WDV"));  // a missing method starts as WDV
        QCOMPARE(edit.paidFrom, QStringLiteral("Bank"));
    }

    // The cost must be a number above 0, with blanks around it allowed. Zero, a negative amount,
    // an empty input and a word all give the same message.
    void costAndNameChecks_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("cost");
        QTest::addColumn<QString>("nameError");
        QTest::addColumn<QString>("costError");
        QTest::newRow("fine") << "Laptop"
                              << " 55000.50 "
                              << ""
                              << "";
        QTest::newRow("cost 0") << "Laptop"
                                << "0"
                                << ""
                                << "Enter cost";
        QTest::newRow("negative") << "Laptop"
                                  << "-5"
                                  << ""
                                  << "Enter cost";
        QTest::newRow("empty") << "Laptop"
                               << ""
                               << ""
                               << "Enter cost";
        QTest::newRow("text") << "Laptop"
                              << "abc"
                              << ""
                              << "Enter cost";
        // Blanks alone do not make a name. The cost in this row is fine, which shows that the two
        // checks do not affect each other.
        QTest::newRow("blank name") << "   "
                                    << "10"
                                    << "Required"
                                    << "";
    }
    void costAndNameChecks() {
        QFETCH(QString, name);
        QFETCH(QString, cost);
        QFETCH(QString, nameError);
        QFETCH(QString, costError);
        // Starts from a blank input and changes just the two fields under test.
        FixedAssetInput in = FixedAssetInput::blank(QDate(2025, 1, 1));
        in.name = name;
        in.costText = cost;
        QCOMPARE(in.nameError(), nameError);
        QCOMPARE(in.costError(), costError);
    }

    // Numbers go as JSON numbers; rate and salvage whatever the method; the
    // id only when editing, as it came.
    void saveBody() {
        FixedAssetInput in = FixedAssetInput::blank(QDate(2025, 3, 9));
        in.name = QStringLiteral("  Laptop ");
        in.category = QStringLiteral(" Computers ");
        in.costText = QStringLiteral(" 55000.5 ");
        // With this method the rate has no effect, but it must still be in the body, which is
        // checked below.
        in.method = QStringLiteral("NONE");
        in.paidFrom = QStringLiteral("Capital");
        // Unreadable text is sent as 0 and does not block the save.
        in.salvageText = QStringLiteral("abc");
        in.notes = QStringLiteral(" office ");
        const QJsonObject body = in.body();
        // Without an id the body describes a new asset; the key is left out entirely, not sent
        // empty.
        QVERIFY(!body.contains("id"));
        QCOMPARE(body.value("name"), QJsonValue("Laptop"));
        QCOMPARE(body.value("category"), QJsonValue("Computers"));
        QCOMPARE(body.value("purchase_date"), QJsonValue("2025-03-09"));
        QVERIFY(body.value("cost").isDouble());
        QCOMPARE(body.value("cost").toDouble(), 55000.5);
        QCOMPARE(body.value("paid_from"), QJsonValue("Capital"));
        QCOMPARE(body.value("depreciation_method"), QJsonValue("NONE"));
        QVERIFY(body.value("depreciation_rate").isDouble());
        QCOMPARE(body.value("depreciation_rate").toDouble(), 0.0);
        QCOMPARE(body.value("salvage_value").toDouble(), 0.0);
        QCOMPARE(body.value("notes"), QJsonValue("office"));
        // Giving the same input an id is all it takes to turn the body into an edit; the text "12"
        // goes out unchanged.
        in.id = QJsonValue("12");
        QCOMPARE(in.body().value("id"), QJsonValue("12"));
    }

    void assetExport() {
        // An asset already disposed of, so that every column of the export, the last one included,
        // has something in it.
        FixedAssetRegister reg = FixedAssetRegister::fromReply(
            {{"data", QJsonArray{QJsonObject{{"name", "Lathe"},
                                             {"category", "Machinery"},
                                             {"purchase_date", "2024-04-01"},
                                             {"cost", "100000"},
                                             {"depreciation_method", "SLM"},
                                             {"depreciation_rate", 10},
                                             {"accumulated_depreciation", 9000},
                                             {"net_value", 91000},
                                             {"disposed_date", "2025-05-01"}}}}});
        TableModel table;
        FixedAssetDisplay::registerTable(table, reg);
        // Eight columns, so the cells below run from A to H, with the only asset in row 2.
        QCOMPARE(ExportSheet::of(table).headers,
                 QStringList({"Asset", "Category", "Purchased", "Cost", "Method", "Depreciation",
                              "Book value", "Disposed"}));
        QCOMPARE(table.rowData(0).toInt(), 0);  // the asset a row opens
        const test::XlsxRead book = workbookOf(table);
        QVERIFY2(book.problems.isEmpty(), qPrintable(book.problems.join("; ")));
        // The export keeps the date as sent, year first and as a text, while the card shows it day
        // first.
        QCOMPARE(book.cells.value("C2").text, QStringLiteral("2024-04-01"));
        QCOMPARE(book.cells.value("C2").kind, QStringLiteral("s"));
        QCOMPARE(book.cells.value("D2").kind, QStringLiteral("n"));
        // Sent as the text "100000" and written as a number, so the column can be summed.
        QCOMPARE(book.cells.value("D2").text.toDouble(), 100000.0);
        // Method and rate share one cell, in the same wording as on the card.
        QCOMPARE(book.cells.value("E2").text, QStringLiteral("SLM @ 10.0%"));
        QCOMPARE(book.cells.value("F2").kind, QStringLiteral("n"));
        // Book value is the net_value of the reply, here equal to 100000 less 9000.
        QCOMPARE(book.cells.value("G2").text.toDouble(), 91000.0);
        QCOMPARE(book.cells.value("H2").text, QStringLiteral("2025-05-01"));
    }
};

QTEST_GUILESS_MAIN(BusinessRulesTest)

}  // namespace test_business_rules

#include "test_business_rules.moc"
