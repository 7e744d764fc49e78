// The GST tools' display rules without widgets: the 2B file check, the match
// table and its filtered export, the GSTR-9 year rule and figure texts, and
// the TDS period, tables and section order.

#include "core/export/export_format.h"
#include "core/models/gst_tools.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "support/table_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QtTest>

namespace test_gst_tools_model {

namespace {

// Expected amounts go through the formatter the app uses, so the checks hold no symbol or digit
// grouping of their own. The texts depend on the currency set in initTestCase.
QString money(double v) {
    return CurrencyUtils::format(v);
}

// Text that does not parse gives a null document and so an empty object. A typing slip in a
// fixture therefore looks like the reply "{}" and shows up as zero counts, not as a parse error.
gst_tools::MatchResult matchOf(const char* json) {
    return gst_tools::MatchResult::fromReply(QJsonDocument::fromJson(json).object());
}

// Figures come both as numbers and as strings ("mismatch": "1", "difference": "90"), so the reader
// has to take either. The checks address rows by position: 0 is matched, 5 has a status without a
// label, 6 is the tax head case. Add new rows at the end or those indexes shift.
const char* kReply = R"({"period": "06-2025",
  "summary": {"matched": 1, "mismatch": "1", "missing_in_books": 1, "missing_in_2b": 2,
              "tax_head_differs": 1, "itc_at_risk": 90},
  "data": [
    {"status": "matched", "supplier": "Acme", "gstin": "27AAPFU0939F1ZV", "invoice_no": "VB-101",
     "bill_no": "PB-1", "date": "03-06-2025", "taxable": 1000, "tax": 0, "book_taxable": 1000,
     "book_tax": 0, "difference": 0, "note": ""},
    {"status": "mismatch", "supplier": "Acme", "invoice_no": "X-9", "bill_no": "PB-2",
     "tax": 350, "book_tax": 360, "difference": -10},
    {"status": "missing_in_books", "supplier": "Acme", "invoice_no": "VB-102", "tax": 90,
     "difference": "90"},
    {"status": "missing_in_2b", "supplier": "Acme", "invoice_no": "Z-1", "bill_no": "PB-3",
     "book_taxable": 500, "book_tax": 90, "difference": -90, "note": "Not filed"},
    {"status": "missing_in_2b", "supplier": "Beta", "invoice_no": "Q-4", "book_tax": "12.5"},
    {"status": "on_hold", "supplier": "Gamma", "invoice_no": "G-1"},
    {"status": "tax_head_differs", "supplier": "Acme", "invoice_no": "H-7", "bill_no": "PB-7",
     "tax": 200, "book_tax": 200, "difference": 0}
  ]})";

}  // namespace

// Qt Test runs the private slots in turn, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests share nothing but the currency setup; each one builds its own
// results and models.
class GstToolsModelTest : public QObject {
    Q_OBJECT

private slots:
    // Runs once before the other slots, which money() relies on.
    void initTestCase() {
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Column names and types must match the QFETCH lines in the slot below. Refused rows carry a
    // null value, which is not compared because the read is expected to throw.
    void portalFileMustBeUtf8Json_data() {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QJsonValue>("value");
        // 0xE9 is "é" in Latin-1, but in UTF-8 it opens a longer sequence, and the closing quote
        // cannot continue it.
        QTest::newRow("byte 0xE9")
            << QByteArray("{\"trdnm\": \"caf\xE9\"}") << false << QJsonValue();
        QTest::newRow("open brace") << QByteArray("{") << false << QJsonValue();
        QTest::newRow("empty") << QByteArray() << false << QJsonValue();
        // Blanks around the document do not matter.
        QTest::newRow("object") << QByteArray(" {\"data\": {\"rtnprd\": \"062025\"}} ") << true
                                << QJsonValue(
                                       QJsonObject{{"data", QJsonObject{{"rtnprd", "062025"}}}});
        // A list at the top level is accepted and handed back whole, not just an object.
        QTest::newRow("list as it is") << QByteArray("[{\"a\": 1}, 2]") << true
                                       << QJsonValue(QJsonArray{QJsonObject{{"a", 1}}, 2});
        // The same word with "é" as its two UTF-8 bytes, which must come back as one character.
        QTest::newRow("utf-8 text") << QByteArray("{\"trdnm\": \"caf\xC3\xA9\"}") << true
                                    << QJsonValue(QJsonObject{{"trdnm", QStringLiteral("café")}});
    }
    // One body covers both outcomes: a read that returns must belong to a valid row, and one that
    // throws AppError must belong to a refused row and carry the user's message.
    void portalFileMustBeUtf8Json() {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QFETCH(QJsonValue, value);
        try {
            const QJsonValue got = gst_tools::readPortalFile(bytes);
            QVERIFY(valid);
            QCOMPARE(got, value);
        } catch (const AppError& e) {
            QVERIFY(!valid);
            QCOMPARE(e.text(), QStringLiteral("That file is not valid JSON."));
        }
    }

    void matchTableFollowsTheFilter() {
        const gst_tools::MatchResult r = matchOf(kReply);
        QCOMPARE(r.period, QStringLiteral("06-2025"));
        // Counts are kept as display texts in a fixed order. The single 2 belongs to
        // missing_in_2b, which comes last although the reply lists it fourth.
        QCOMPARE(r.counts, (QStringList{"1", "1", "1", "1", "2"}));
        QCOMPARE(r.itcAtRisk, Money(90));
        TableModel model;
        // The same model is refilled by each matchTable call; the filter calls further down
        // replace these seven rows.
        gst_tools::matchTable(model, r, gst_tools::kAllRows);
        QCOMPARE(test::shownHeaders(model),
                 (QStringList{"Status", "Supplier", "Invoice", "Portal tax", "Books tax", "Diff"}));
        QCOMPARE(model.rowCount(), 7);
        // The supplier cell joins name and GSTIN with a line break, and the invoice cell adds the
        // user's own bill number in brackets. A tax that was sent as 0 shows as a zero amount,
        // unlike one that was left out.
        QCOMPARE(test::shownRow(model, 0),
                 (QStringList{"Matched", "Acme\n27AAPFU0939F1ZV", "VB-101 (PB-1)", money(0),
                              money(0), money(0)}));
        // No bill: the invoice number alone; no tax: a dash.
        QCOMPARE(test::shownRow(model, 2),
                 (QStringList{"Not in your books", "Acme\n", "VB-102", money(90), "—", money(90)}));
        // This row has book_tax but no tax key, so the dash falls on the portal side.
        QCOMPARE(test::shownRow(model, 3)[3], QStringLiteral("—"));
        // A status without a label is shown as it came, and below it gets no row tone, so a new
        // one from the server still appears in the table.
        QCOMPARE(test::shownRow(model, 5)[0], QStringLiteral("on_hold"));
        QCOMPARE(model.rowTone(0), std::optional(StatusTone::Success));
        QCOMPARE(model.rowTone(1), std::optional(StatusTone::Warning));
        QCOMPARE(model.rowTone(2), std::optional(StatusTone::Brand));
        QCOMPARE(model.rowTone(3), std::optional(StatusTone::Danger));
        QCOMPARE(model.rowTone(5), std::nullopt);
        // The same tax under other heads is no match: amber, with its own label.
        QCOMPARE(test::shownRow(model, 6)[0], QStringLiteral("Tax head differs"));
        QCOMPARE(model.rowTone(6), std::optional(StatusTone::Warning));

        // The filter is the reply's own status word, not the label shown. Row 0 is now invoice
        // X-9, whose difference is 350 - 360 = -10.
        gst_tools::matchTable(model, r, QStringLiteral("mismatch"));
        QCOMPARE(model.rowCount(), 1);
        QCOMPARE(test::shownRow(model, 0)[5], money(-10));

        // The file holds the rows shown, with the reply's values.
        gst_tools::matchTable(model, r, QStringLiteral("missing_in_2b"));
        // The sheet is taken from the model after filtering, so it holds invoices Z-1 and Q-4 and
        // none of the other five rows.
        const ExportSheet sheet = ExportSheet::of(model);
        // The export has eleven columns against six on screen: GSTIN and supplier are apart, and
        // both taxable figures, the date and the note are added.
        QCOMPARE(sheet.headers, (QStringList{"Status", "Supplier GSTIN", "Supplier", "Invoice no.",
                                             "Date", "Portal taxable", "Portal tax",
                                             "Books taxable", "Books tax", "Difference", "Note"}));
        QCOMPARE(sheet.rows.size(), 2);
        QCOMPARE(ExportFormat::cellText(sheet.rows[0][0]),
                 QStringLiteral("Not in 2B (ITC at risk)"));
        QCOMPARE(ExportFormat::cellText(sheet.rows[0][3]), QStringLiteral("Z-1"));
        // A missing portal tax is an empty cell in the file; the dash belongs to the screen.
        QCOMPARE(ExportFormat::cellText(sheet.rows[0][6]), QString());
        // Amounts stay numbers in the sheet, so a spreadsheet can add them up.
        QCOMPARE(sheet.rows[0][8], ExportCell(90.0));
        QCOMPARE(ExportFormat::cellText(sheet.rows[0][10]), QStringLiteral("Not filed"));
        QCOMPARE(ExportFormat::cellText(sheet.rows[1][8]), QStringLiteral("12.5"));

        // A reply without a summary or data gives "0" texts and no rows, not blanks or an error.
        const gst_tools::MatchResult empty = matchOf("{}");
        QCOMPARE(empty.counts, (QStringList{"0", "0", "0", "0", "0"}));
        QCOMPARE(empty.itcAtRisk, Money());
        QVERIFY(empty.rows.isEmpty());
    }

    // A financial year is named by the calendar year it starts in. The cases pin the turn on 1
    // July: the day before opens 2025, the day itself 2026.
    void annualYearRule_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<int>("opens");
        QTest::addColumn<QStringList>("choices");
        // All five dates fall in the year starting April 2026, so they share one list: that year
        // first, then the four before it.
        const QStringList from2026{"FY 2026-27", "FY 2025-26", "FY 2024-25", "FY 2023-24",
                                   "FY 2022-23"};
        QTest::newRow("15 May 2026") << QDate(2026, 5, 15) << 2025 << from2026;
        QTest::newRow("15 Aug 2026") << QDate(2026, 8, 15) << 2026 << from2026;
        // February still belongs to the year that began the April before, so the list starts with
        // 2026-27, yet the year opened is the one before it, 2025.
        QTest::newRow("15 Feb 2027") << QDate(2027, 2, 15) << 2025 << from2026;
        QTest::newRow("1 Jul 2026") << QDate(2026, 7, 1) << 2026 << from2026;
        QTest::newRow("30 Jun 2026") << QDate(2026, 6, 30) << 2025 << from2026;
    }
    void annualYearRule() {
        QFETCH(QDate, today);
        QFETCH(int, opens);
        QFETCH(QStringList, choices);
        QCOMPARE(gst_tools::defaultGstr9Year(today), opens);
        QStringList labels;
        for (int y : gst_tools::gstr9Years(today)) labels << gst_tools::fyLabel(y);
        QCOMPARE(labels, choices);
        // The closing year is its last two digits without a leading zero: 2109 gives 9 and 2100
        // gives 0.
        QCOMPARE(gst_tools::fyLabel(2108), QStringLiteral("FY 2108-9"));
        QCOMPARE(gst_tools::fyLabel(2099), QStringLiteral("FY 2099-0"));
    }

    void annualFiguresAndHsnRows() {
        // Table 4 mixes a number, a numeric string and an already grouped text, and leaves out
        // whole sections, so one reply covers reading, summing and defaults.
        const gst_tools::AnnualSummary s =
            gst_tools::AnnualSummary::fromData(QJsonDocument::fromJson(R"({
                "table4": {"b2b": {"taxable": 1000, "igst": 10, "cgst": "5", "sgst": 5},
                           "total_taxable": "1,00,000"},
                "credit_notes": {"count": 3, "amount": 100000},
                "table17": [{"hsn": 2523, "uqc": "BAG", "qty": 10, "rate": 18, "taxable": 500,
                             "igst": 0, "cgst": 45, "sgst": 45},
                            {"hsn": "1001", "qty": 2.5, "rate": 0.25}]})")
                                                   .object());
        // A text figure passes through unchanged, while the numeric credit amount below is
        // formatted.
        QCOMPARE(s.totalTaxable, QStringLiteral("1,00,000"));
        // The tax heads are added up, strings included: 10 + 5 + 5 = 20.
        QCOMPARE(s.b2bTax, money(20));
        QCOMPARE(s.b2cTax, money(0));
        QCOMPARE(s.creditCount, QStringLiteral("3"));
        QCOMPARE(s.creditAmount, money(100000));
        QCOMPARE(s.debitCount, QStringLiteral("0"));
        TableModel model;
        gst_tools::hsnTable(model, s.outwardHsn);
        // A numeric HSN code is shown as plain text. Quantity and rate get at least one decimal,
        // and the tax is 0 + 45 + 45 = 90.
        QCOMPARE(test::shownRow(model, 0),
                 (QStringList{"2523", "BAG", "10.0", "18.0%", money(500), money(90)}));
        // A rate of 0.25 keeps both decimals instead of being rounded to 0.3. Missing amounts show
        // as zero here, where the match table uses a dash.
        QCOMPARE(test::shownRow(model, 1),
                 (QStringList{"1001", "", "2.5", "0.25%", money(0), money(0)}));
        // The file carries the texts shown.
        QCOMPARE(ExportFormat::cellText(ExportSheet::of(model).rows[0][2]), QStringLiteral("10.0"));

        // With no data, the figures must still be formatted zeros, so the page has no blank cells.
        const gst_tools::AnnualSummary none = gst_tools::AnnualSummary::fromData({});
        for (const QString& v : {none.b2bTaxable, none.totalTaxable, none.nilRated, none.inwardSgst,
                                 none.netIgst, none.debitAmount})
            QCOMPARE(v, money(0));
        QCOMPARE(none.creditCount, QStringLiteral("0"));
        QVERIFY(none.outwardHsn.isEmpty() && none.inwardHsn.isEmpty());
    }

    // The cases stand on both sides of 1 April: the last day of March still belongs to the period
    // begun a year earlier.
    void tdsPeriodStartsInApril_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("from");
        QTest::newRow("10 Feb 2026") << QDate(2026, 2, 10) << QDate(2025, 4, 1);
        QTest::newRow("2 Apr 2026") << QDate(2026, 4, 2) << QDate(2026, 4, 1);
        QTest::newRow("31 Mar 2026") << QDate(2026, 3, 31) << QDate(2025, 4, 1);
    }
    void tdsPeriodStartsInApril() {
        QFETCH(QDate, today);
        QFETCH(QDate, from);
        // The period ends today, not at the close of the financial year.
        const auto [start, end] = gst_tools::defaultTdsPeriod(today);
        QCOMPARE(start, from);
        QCOMPARE(end, today);
    }

    void tdsTablesAndSections() {
        // fromReply takes the raw text because section order matters: QJsonObject sorts its keys
        // and would put 194C before 194J.
        const gst_tools::TdsReport reg = gst_tools::TdsReport::fromReply(R"({
            "data": [{"date": "2025-05-10", "invoice_number": "PB-1", "vendor_invoice": "T-1",
                      "vendor": "Acme", "pan": "", "tds_section": "194C", "tds_rate": "2",
                      "subtotal": "10000", "tds_amount": 200}],
            "by_section": {"194J": 50, "194C": "200"}, "total": 250})");
        QCOMPARE(reg.bySection.size(), 2);
        QCOMPARE(reg.bySection[0].first, QStringLiteral("194J"));
        QCOMPARE(reg.bySection[1].first, QStringLiteral("194C"));
        QCOMPARE(reg.bySection[1].second, 200.0);
        QCOMPARE(reg.total, 250.0);
        TableModel model;
        gst_tools::tdsRegisterTable(model, reg);
        QCOMPARE(test::shownHeaders(model),
                 (QStringList{"Date", "Bill", "Vendor", "PAN", "Section", "Taxable", "TDS"}));
        // The screen turns the date to day first, shows a dash for an empty PAN, and joins section
        // and rate in one cell.
        QCOMPARE(test::shownRow(model, 0), (QStringList{"10-05-2025", "PB-1", "Acme", "—",
                                                        "194C @ 2.0%", money(10000), money(200)}));
        const ExportSheet sheet = ExportSheet::of(model);
        // In the file the rate is a numeric column of its own, the vendor's bill number is added,
        // and the date stays year first as it was sent.
        QCOMPARE(sheet.headers, (QStringList{"Date", "Bill", "Vendor bill", "Vendor", "PAN",
                                             "Section", "Rate %", "Taxable", "TDS"}));
        QCOMPARE(sheet.rows[0][6], ExportCell(2.0));
        QCOMPARE(ExportFormat::cellText(sheet.rows[0][0]), QStringLiteral("2025-05-10"));

        const gst_tools::TdsReport in = gst_tools::TdsReport::fromReply(R"({
            "data": [{"date": "2025-06-01", "customer": "Ravi", "pan": "AAPFU0939F",
                      "reference": "UTR9", "tds_section": "", "tds_rate": 2, "amount": 980,
                      "tds_amount": 20, "gross": 1000}]})");
        gst_tools::tdsReceivableTable(model, in);
        // Without a section the cell is a dash, and the rate of 2 is dropped with it.
        QCOMPARE(test::shownRow(model, 0),
                 (QStringList{"01-06-2025", "Ravi", "AAPFU0939F", "—", money(980), money(20)}));
        // The gross amount appears in the export alone: 980 received plus 20 deducted settles
        // 1000.
        QCOMPARE(ExportSheet::of(model).headers.last(), QStringLiteral("Settled"));
        QCOMPARE(ExportSheet::of(model).rows[0].last(), ExportCell(1000.0));
        // Missing by_section and total are read as empty and 0, but a reply that is not an object,
        // as below, is refused.
        QVERIFY(in.bySection.isEmpty());
        QCOMPARE(in.total, 0.0);

        QVERIFY_THROWS_EXCEPTION(ParseError, gst_tools::TdsReport::fromReply("[1]"));
    }
};

// A table model needs no window system, so a core application is enough here.
QTEST_GUILESS_MAIN(GstToolsModelTest)

}  // namespace test_gst_tools_model

#include "test_gst_tools_model.moc"
