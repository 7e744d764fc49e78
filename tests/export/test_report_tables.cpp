// The fixed report layouts and the Tally import file, from reply rows to
// text: column defaults, the day book's debit and credit, the profit and
// loss statement, and balanced, escaped Tally vouchers.

#include "core/export/report_tables.h"
#include "core/models/table_model.h"
#include "core/utils/error_utils.h"

#include <QRegularExpression>
#include <QtTest>

namespace test_report_tables {

namespace {

// Sales and purchases share this row shape. The date and number are fixed because the expected
// texts spell them out; a test that needs another value replaces the key with insert() afterwards.
QJsonObject invoice(const QString& party, double subtotal, double cgst, double sgst, double igst,
                    double total) {
    return {{"date", "2025-04-01"}, {"invoice_number", "INV-0001"},
            {"party_name", party},  {"subtotal", subtotal},
            {"cgst", cgst},         {"sgst", sgst},
            {"igst", igst},         {"total", total}};
}

// Each voucher's ledger amounts in paise, in order.
QList<QList<qint64>> voucherAmounts(const QString& xml) {
    QList<QList<qint64>> out;
    // An amount must have exactly two decimals to match. One written as 90 or 90.5 would be left
    // out of the list and so out of its voucher's sum.
    static const QRegularExpression amount(QStringLiteral("<AMOUNT>(-?\\d+)\\.(\\d\\d)</AMOUNT>"));
    // The trailing space keeps the VOUCHERNUMBER tag from splitting a voucher in two. mid(1) drops
    // the piece before the first voucher, which is the envelope's head.
    for (const QString& voucher : xml.split(QStringLiteral("<VOUCHER ")).mid(1)) {
        QList<qint64> amounts;
        for (const auto& m : amount.globalMatch(voucher)) {
            const qint64 rupees = m.captured(1).toLongLong();
            const qint64 paise = m.captured(2).toLongLong();
            // The sign is read from the text because toLongLong turns "-0" into plain 0. So -0.50
            // gives 0 * 100 - 50 = -50, where testing rupees < 0 would give +50; -12.34 gives
            // -1200 - 34 = -1234.
            amounts << (m.captured(1).startsWith(u'-') ? rupees * 100 - paise
                                                       : rupees * 100 + paise);
        }
        out << amounts;
    }
    return out;
}

QString csvOf(const QList<ExportRow>& table) {
    return ExportFormat::buildCsv(table);
}

}  // namespace

// Qt Test runs the private slots, and a slot whose name ends in _data fills the table of rows for
// the slot without that ending. The tests build their own input, so none depends on another having
// run.
class ReportTablesTest : public QObject {
    Q_OBJECT
private slots:
    // The worked example: a sale and a purchase of 1000 + 90 + 90 = 1180.
    void tallyFileLineByLine() {
        const QString xml = ReportTables::tallyXml(
            {invoice(QStringLiteral("A & B's Store"), 1000, 90, 90, 0, 1180)},
            {invoice(QStringLiteral("A & B's Store"), 1000, 90, 90, 0, 1180)});
        const QString party = QStringLiteral("A &amp; B&apos;s Store");
        // The sign and the flag go together: a negative amount is written with Yes, a positive one
        // with No. The ledger is pasted in as it stands, so a name must come already escaped.
        auto entry = [](const QString& ledger, const char* positive, const char* amount) {
            return QStringLiteral(
                       "          <ALLLEDGERENTRIES.LIST>\n"
                       "            <LEDGERNAME>%1</LEDGERNAME>\n"
                       "            <ISDEEMEDPOSITIVE>%2</ISDEEMEDPOSITIVE>\n"
                       "            <AMOUNT>%3</AMOUNT>\n"
                       "          </ALLLEDGERENTRIES.LIST>\n")
                .arg(ledger, QLatin1String(positive), QLatin1String(amount));
        };
        auto head = [&](const char* type, const char* narration) {
            return QStringLiteral(
                       "      <TALLYMESSAGE xmlns:UDF=\"TallyUDF\">\n"
                       "        <VOUCHER VCHTYPE=\"%1\" ACTION=\"Create\">\n"
                       "          <DATE>20250401</DATE>\n"
                       "          <VOUCHERNUMBER>INV-0001</VOUCHERNUMBER>\n"
                       "          <PARTYLEDGERNAME>%2</PARTYLEDGERNAME>\n"
                       "          <NARRATION>%3 INV-0001</NARRATION>\n")
                .arg(QLatin1String(type), party, QLatin1String(narration));
        };
        const QString tail = QStringLiteral("        </VOUCHER>\n      </TALLYMESSAGE>\n");
        const QString expected =
            QStringLiteral(
                "<ENVELOPE>\n"
                "  <HEADER><TALLYREQUEST>Import Data</TALLYREQUEST></HEADER>\n"
                "  <BODY><IMPORTDATA>\n"
                "    <REQUESTDESC><REPORTNAME>Vouchers</REPORTNAME></REQUESTDESC>\n"
                "    <REQUESTDATA>\n") +
            head("Sales", "Sales Invoice") + entry(party, "Yes", "-1180.00") +
            entry("Sales", "No", "1000.00") + entry("CGST", "No", "90.00") +
            entry("SGST", "No", "90.00") + tail + head("Purchase", "Purchase Invoice") +
            entry("Purchase", "Yes", "-1000.00") + entry("CGST Input", "Yes", "-90.00") +
            entry("SGST Input", "Yes", "-90.00") + entry(party, "No", "1180.00") + tail +
            QStringLiteral("    </REQUESTDATA>\n  </IMPORTDATA></BODY>\n</ENVELOPE>\n");
        const QStringList got = xml.split(u'\n');
        const QStringList want = expected.split(u'\n');
        // Going line by line makes a failure name the first line that differs. The loop stops at
        // the shorter list, so the size check after it is what catches lines missing at the end or
        // left over.
        for (int i = 0; i < std::min(got.size(), want.size()); ++i) QCOMPARE(got[i], want[i]);
        QCOMPARE(got.size(), want.size());
    }

    void tallyVouchersBalance_data() {
        QTest::addColumn<QJsonObject>("row");
        QTest::addColumn<QStringList>("ledgers");  // sales voucher, in order
        // 99.99 + 9 + 9 = 117.99 against a total of 118, so Round Off has to carry the missing
        // 0.01.
        QJsonObject roundOff = invoice("P", 99.99, 9, 9, 0, 118);
        QTest::newRow("round-off up")
            << roundOff << QStringList{"P", "Sales", "CGST", "SGST", "Round Off"};
        QJsonObject down = invoice("P", 100.49, 0, 0, 0, 100);
        QTest::newRow("round-off down") << down << QStringList{"P", "Sales", "Round Off"};
        // 1000 + 180 + 1.18 = 1181.18 meets the total exactly, so the extra amount goes to its own
        // ledger and no Round Off follows.
        QJsonObject tcs = invoice("P", 1000, 0, 0, 180, 1181.18);
        tcs.insert("tcs_amount", 1.18);
        QTest::newRow("TCS") << tcs << QStringList{"P", "Sales", "IGST", "TCS Payable"};
        // Each tax on its own amount: an SGST without CGST is still booked.
        QTest::newRow("SGST alone")
            << invoice("P", 100, 0, 9, 0, 109) << QStringList{"P", "Sales", "SGST"};
        QTest::newRow("CGST alone")
            << invoice("P", 100, 9, 0, 0, 109) << QStringList{"P", "Sales", "CGST"};
        // The subtotal sent as text is read as 1000 and the unreadable total counts as 0, so Round
        // Off has to balance the whole 1000. The party's entry is then zero, which is where a
        // negated zero could be written as -0.00.
        QJsonObject text = invoice("P", 0, 0, 0, 0, 0);
        text.insert("subtotal", "1000.00");
        text.insert("total", "abc");  // unreadable: 0
        QTest::newRow("text amounts") << text << QStringList{"P", "Sales", "Round Off"};
    }
    void tallyVouchersBalance() {
        QFETCH(QJsonObject, row);
        QFETCH(QStringList, ledgers);
        const QString xml = ReportTables::tallyXml({row}, {row});
        // The greedy group stays within one entry because a dot does not match a line break and
        // each ledger name stands on its own line.
        static const QRegularExpression ledger(QStringLiteral("<LEDGERNAME>(.*)</LEDGERNAME>"));
        QStringList names;
        for (const auto& m : ledger.globalMatch(xml)) names << m.captured(1);
        QCOMPARE(names.mid(0, ledgers.size()), ledgers);
        const auto vouchers = voucherAmounts(xml);
        // Without this count, a file with no vouchers would pass, since the loop below would have
        // nothing to sum.
        QCOMPARE(vouchers.size(), 2);
        for (const auto& amounts : vouchers) {
            qint64 sum = 0;
            for (qint64 a : amounts) sum += a;
            QCOMPARE(sum, qint64(0));
        }
        QVERIFY(!xml.contains(QStringLiteral("-0.00")));
    }

    void tallyTextsDatesAndEmptyFile() {
        // XML 1.0 does not allow this control character even as an escape, so it is expected to be
        // dropped while the space after it stays.
        QJsonObject row = invoice(QStringLiteral("Bad\x01 <Co>"), 10, 0, 0, 0, 10);
        row.insert("invoice_number", "A<1>\"'");
        row.insert("date", "2025-04-01T10:00:00");
        const QString xml = ReportTables::tallyXml({row}, {});
        QVERIFY(xml.contains("<VOUCHERNUMBER>A&lt;1&gt;&quot;&apos;</VOUCHERNUMBER>"));
        QVERIFY(xml.contains("<NARRATION>Sales Invoice A&lt;1&gt;&quot;&apos;</NARRATION>"));
        QVERIFY(xml.contains("<PARTYLEDGERNAME>Bad &lt;Co&gt;</PARTYLEDGERNAME>"));
        QVERIFY(xml.contains("<DATE>2025-04-01T10:00:00</DATE>"));
        // atEnd() also turns true on an error, so the loop ends on bad XML too, and hasError()
        // tells the two apart.
        QXmlStreamReader reader(xml);
        while (!reader.atEnd()) reader.readNext();
        QVERIFY2(!reader.hasError(), qPrintable(reader.errorString()));

        const QString empty = ReportTables::tallyXml({}, {});
        // Five lines open the envelope and three close it, so with no vouchers the frame alone is
        // left: 5 + 3 = 8 line breaks.
        QCOMPARE(empty.count(u'\n'), 8);
        QVERIFY(empty.endsWith(QStringLiteral("</ENVELOPE>\n")));
    }

    void salesInvoiceCsvDefaults() {
        const QJsonObject row = QJsonDocument::fromJson(
                                    R"({"invoice_number":"0042","date":"2025-04-01","party_name":
                                        "Asha, Sons","party_phone":"09820012345","total":1500.5,
                                        "subtotal":"1500.00","due_date":null})")
                                    .object();
        TableModel table;
        ReportTables::fill(table, ReportTables::salesInvoices(), {row});
        const QString csv = csvOf(ExportSheet::of(table).records());
        // The subtotal sent as text keeps its digits, 1500.00, while the number 1500.5 is not
        // padded. A missing amount becomes 0 and a missing text stays blank. The name is quoted
        // for its comma.
        QCOMPARE(csv,
                 QStringLiteral("Invoice No,Date,Due Date,Customer,Phone,GSTIN,Subtotal,CGST,SGST,"
                                "IGST,Total,Paid,Due,Status,Payment Mode\r\n"
                                "0042,2025-04-01,,\"Asha, Sons\",09820012345,,1500.00,0,0,0,"
                                "1500.5,0,0,,"));
        // The workbook reads the same cells: a missing due date blank, a
        // missing amount 0, the total as received, codes as text.
        QVERIFY(table.cell(0, 2) == TableCell(QString()));
        QVERIFY(table.cell(0, 11) == TableCell(qint64(0)));
        QVERIFY(table.cell(0, 10) == TableCell(1500.5));
        QVERIFY(table.cell(0, 0) == TableCell(QStringLiteral("0042")));
        QVERIFY(table.columns()[6].numericText && !table.columns()[4].numericText);
    }

    void dayBookDebitAndCredit() {
        // The type picks the column: a debit fills Debit and leaves Credit at 0, a credit the
        // reverse. A journal row is neither, so both columns show 0 and its amount of 10 does not
        // appear.
        const QList<QJsonObject> rows{
            {{"type", "debit"}, {"amount", 250}, {"description", "Rent"}},
            {{"type", "credit"}, {"amount", "99.50"}},
            {{"type", "journal"}, {"amount", 10}},
        };
        TableModel table;
        ReportTables::fillDayBook(table, rows);
        const QStringList lines = csvOf(ExportSheet::of(table).records()).split("\r\n");
        QCOMPARE(lines.value(0), QStringLiteral("Date,Type,Reference,Party,Narration,Debit (Dr),"
                                                "Credit (Cr),Mode"));
        QCOMPARE(lines.value(1), QStringLiteral(",debit,,,Rent,250,0,"));
        QCOMPARE(lines.value(2), QStringLiteral(",credit,,,,0,99.50,"));
        QCOMPARE(lines.value(3), QStringLiteral(",journal,,,,0,0,"));
    }

    void profitLossStatement_data() {
        QTest::addColumn<QJsonObject>("data");
        QTest::addColumn<QString>("margin");
        // The margin is net profit over sales: -50 / 1000 = -5.0%. With sales of 0 there is
        // nothing to divide by and 0.0% is expected. The text 200.00 counts as a number, while x
        // counts as 0.
        QTest::newRow("loss") << QJsonObject{{"sales", 1000}, {"net_profit", -50}} << "-5.0%";
        QTest::newRow("no sales") << QJsonObject{{"sales", 0}, {"net_profit", 20}} << "0.0%";
        QTest::newRow("text figures")
            << QJsonObject{{"sales", "200.00"}, {"net_profit", "x"}} << "0.0%";
    }
    void profitLossStatement() {
        QFETCH(QJsonObject, data);
        QFETCH(QString, margin);
        // The net profit is printed as received, not worked out from these figures: 400 - 1234.5
        // would be -834.5, yet the loss row expects -50 and its margin.
        data.insert("purchase", 600);
        data.insert("gross_profit", 400);
        data.insert("expenses", 1234.5);
        // The second category has no name and is listed as Other. The first has a comma, so its
        // CSV field is quoted, with the indent inside the quotes.
        data.insert("expense_categories",
                    QJsonArray{QJsonObject{{"category", "Rent, shop"}, {"total", 1000}},
                               QJsonObject{{"total", 234.5}}});
        const auto figures = ReportTables::ProfitLoss::fromJson(data);
        TableModel statement;
        ReportTables::fillProfitLoss(statement, figures);
        const QStringList lines =
            csvOf(ReportTables::profitLossCsv(statement, figures, "2025-04-01", "2026-03-31"))
                .split("\r\n");
        const QString sales = ExportFormat::amountText(figures.sales);
        const QString net = ExportFormat::amountText(figures.netProfit);
        QCOMPARE(
            lines,
            (QStringList{"Veltrona ERP — Profit & Loss Statement", "Period,2025-04-01,,2026-03-31",
                         "", "Section,Amount (₹)", "Sales Revenue," + sales,
                         "(-) Cost of Goods (Purchases),600.00", "Gross Profit,400.00", "",
                         "Operating Expenses,", "\"  Rent, shop\",1000.00", "  Other,234.50",
                         "(-) Total Expenses,1234.50", "", "Net Profit / (Loss)," + net, "",
                         "Net Profit Margin," + margin}));
        // The workbook's rows are the statement's table.
        QCOMPARE(statement.rowCount(), 10);
        // The CSV puts four lines before the table and two after it, 4 + 10 + 2 = 16, so the net
        // profit is the table's last row, index 9.
        QCOMPARE(statement.text(9, 0), QStringLiteral("Net Profit / (Loss)"));
        QCOMPARE(statement.text(9, 1), net);
        // A list entry that is no object, here the number 1, raises an error instead of being
        // skipped or counted as 0.
        QVERIFY_THROWS_EXCEPTION(ParseError, ReportTables::ProfitLoss::fromJson(
                                                 {{"expense_categories", QJsonArray{1}}}));
    }
};

QTEST_GUILESS_MAIN(ReportTablesTest)

}  // namespace test_report_tables

#include "test_report_tables.moc"
