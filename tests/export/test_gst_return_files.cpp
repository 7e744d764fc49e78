// The two GST return files and the figures they read: the GST report CSV
// (lines, numbers, counts, bytes, name), the GSTR-1 JSON as the server sent
// it (member order, whole and fractional numbers, layout, escapes) and its
// name, the warnings title and the rows of the GST-wise summary.

#include "core/models/gst_returns.h"
#include "core/utils/error_utils.h"
#include "core/utils/ordered_json.h"

#include <QJsonDocument>
#include <QtTest>

namespace test_gst_return_files {

namespace {

// Cuts the three-byte mark that csvOfAnEmptyReply checks, then splits on CRLF, so index 0 is the
// title and a blank line comes back as an empty string. A CRLF at the very end of the file would
// add one more empty entry, which the size checks would catch.
QStringList csvLines(const GstReturnFigures& f) {
    const QByteArray bytes = gst_returns::reportCsv(f);
    return QString::fromUtf8(bytes.mid(3)).split(QStringLiteral("\r\n"));
}

// Text that does not parse gives an empty object, not an error, so a slip in a literal shows up as
// figures of zero.
QJsonObject object(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

}  // namespace

class GstReturnFilesTest : public QObject {
    Q_OBJECT
private slots:
    void csvOfAnEmptyReply() {
        // Month and year are set and the figures keep their defaults, so the report below is what
        // a user gets when the server sent nothing.
        GstReturnFigures f;
        f.month = 3;
        f.year = 2025;
        const QByteArray bytes = gst_returns::reportCsv(f);
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        // Thirty lines are joined by 29 separators with none after the last. A closing CRLF would
        // make the count below 31.
        QVERIFY(!bytes.endsWith("\r\n"));
        const QStringList lines = csvLines(f);
        // Indexes here start at 0, while the `line` column of csvValues_data starts at 1: Net Tax
        // Payable is 29 here and 30 there.
        QCOMPARE(lines.size(), 30);
        QCOMPARE(lines.at(0), QStringLiteral("Veltrona ERP - GST Report - Mar 2025"));
        QCOMPARE(lines.at(1), QString());
        QCOMPARE(lines.at(3), QStringLiteral("Section,Value"));
        // Counts print as integers and amounts with a decimal part, so the same zero reads "0" on
        // this line and "0.0" on the next.
        QCOMPARE(lines.at(4), QStringLiteral("B2B Invoices,0"));
        QCOMPARE(lines.at(5), QStringLiteral("B2B Taxable Amount,0.0"));
        QCOMPARE(lines.at(14), QStringLiteral("Credit Notes,0"));
        QCOMPARE(lines.at(16), QString());
        QCOMPARE(lines.at(17), QStringLiteral("GSTR-3B (Summary)"));
        QCOMPARE(lines.at(22), QStringLiteral("Outward SGST,0.0"));
        QCOMPARE(lines.at(23), QStringLiteral("Inward Taxable Value,0.0"));
        QCOMPARE(lines.at(27), QStringLiteral("Output GST,0.0"));
        QCOMPARE(lines.at(28), QStringLiteral("Total ITC,0.0"));
        QCOMPARE(lines.at(29), QStringLiteral("Net Tax Payable,0.0"));
        QCOMPARE(gst_returns::reportCsvFileName(f), QStringLiteral("GST_Report_Mar_2025.csv"));
    }

    // One key is sent per row. `sent` goes into the JSON as it stands, so a value meant as text
    // carries its own quotes: "\"12\"" arrives as a string and 7 as a number.
    void csvValues_data() {
        QTest::addColumn<QString>("part");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("sent");  // JSON of the value
        QTest::addColumn<int>("line");      // 1-based
        QTest::addColumn<QString>("expected");
        QTest::newRow("whole amount gains .0") << "gstr1"
                                               << "b2b_taxable"
                                               << "1200" << 6 << "B2B Taxable Amount,1200.0";
        QTest::newRow("fraction stays") << "gstr1"
                                        << "b2b_taxable"
                                        << "1234.5" << 6 << "B2B Taxable Amount,1234.5";
        // Text is read as a number and then printed again, so the trailing zero of "1250.50" is
        // lost.
        QTest::newRow("amount as text") << "gstr3b"
                                        << "net_tax"
                                        << "\"1250.50\"" << 30 << "Net Tax Payable,1250.5";
        // Text that is no number counts as zero and the report is still written.
        QTest::newRow("unreadable amount") << "gstr3b"
                                           << "itc_cgst"
                                           << "\"abc\"" << 26 << "ITC CGST,0.0";
        // The 3B tab's own figures stay off the file: its lines are fixed.
        QTest::newRow("nil-rated on screen only") << "gstr3b"
                                                  << "outward_nil_exempt"
                                                  << "500" << 24 << "Inward Taxable Value,0.0";
        // The 1080 must not leak into the total either: Total ITC stays at 0.0.
        QTest::newRow("credit brought forward on screen only") << "gstr3b"
                                                               << "itc_brought_forward"
                                                               << "1080" << 29 << "Total ITC,0.0";
        QTest::newRow("credit carried forward on screen only")
            << "gstr3b"
            << "itc_carried_forward"
            << "634.5" << 30 << "Net Tax Payable,0.0";
        // Each amount as the number it reads, not cut to the paisa.
        QTest::newRow("beyond the paisa") << "gstr1"
                                          << "b2b_igst"
                                          << "1234.567" << 7 << "B2B IGST,1234.567";
        // Very small and very large amounts switch to an exponent with no padding zero and no
        // added ".0": "1e-7" here, "1e+21" in the next row.
        QTest::newRow("below a millionth: exponent") << "gstr1"
                                                     << "cdn_value"
                                                     << "1e-7" << 16 << "Credit Note Value,1e-7";
        QTest::newRow("1e21 and above: exponent") << "gstr3b"
                                                  << "output_gst"
                                                  << "1e21" << 28 << "Output GST,1e+21";
        // A count sent as text still prints as an integer, without the ".0" an amount would get.
        QTest::newRow("count as text") << "gstr1"
                                       << "b2b_count"
                                       << "\"12\"" << 5 << "B2B Invoices,12";
        QTest::newRow("count as number") << "gstr1"
                                         << "b2cl_count"
                                         << "7" << 11 << "B2C Large Invoices (B2CL),7";
        QTest::newRow("cdn count") << "gstr1"
                                   << "cdn_count"
                                   << "3" << 15 << "Credit Notes,3";
    }
    void csvValues() {
        QFETCH(QString, part);
        QFETCH(QString, key);
        QFETCH(QString, sent);
        QFETCH(int, line);
        QFETCH(QString, expected);
        GstReturnFigures f;
        f.month = 12;
        f.year = 2026;
        // Builds a reply with a single member, such as {"b2b_taxable": 1200}. Key and value go in
        // through one arg() call, so a percent sign in the key could not be taken for the second
        // placeholder.
        const QJsonObject o =
            QJsonDocument::fromJson(QStringLiteral("{\"%1\": %2}").arg(key, sent).toUtf8())
                .object();
        // Whichever half is not filled stays at its defaults. A `part` other than "gstr1" goes to
        // the 3B figures, so a new row must spell it exactly.
        if (part == QLatin1String("gstr1"))
            f.gstr1 = Gstr1Figures::fromJson(o);
        else
            f.gstr3b = Gstr3bFigures::fromJson(o);
        QCOMPARE(csvLines(f).at(line - 1), expected);
        // The value sent must not add or drop a line, or the fixed line numbers in the table would
        // point at the wrong figures.
        QCOMPARE(csvLines(f).size(), 30);
    }

    void rateRows_data() {
        QTest::addColumn<QString>("gstr1");
        QTest::addColumn<QStringList>("labels");
        // These four rates are listed even with nothing sent; another rate gets a row when its
        // amount is not zero.
        const QStringList four{"5% GST Sales", "12% GST Sales", "18% GST Sales", "28% GST Sales"};
        QTest::newRow("empty: the four") << "{}" << four;
        // Zero sent as the text "0.00" counts as zero, and rate_0 gets no row even with 500
        // against it.
        QTest::newRow("3 as 0.00: no row") << R"({"rate_3": "0.00", "rate_0": 500})" << four;
        QTest::newRow("3 as 150.5: a row")
            << R"({"rate_3": "150.5"})"
            << QStringList{"3% GST Sales", "5% GST Sales", "12% GST Sales", "18% GST Sales",
                           "28% GST Sales"};
        // Extra rates are placed by their size among the four: 0.25 comes ahead of 5, and 40 after
        // 28.
        QTest::newRow("0.25 and 40")
            << R"({"rate_0.25": 10, "rate_40": 1})"
            << QStringList{"0.25% GST Sales", "5% GST Sales",  "12% GST Sales",
                           "18% GST Sales",   "28% GST Sales", "40% GST Sales"};
    }
    void rateRows() {
        QFETCH(QString, gstr1);
        QFETCH(QStringList, labels);
        QStringList shown;
        for (const gst_returns::RateRow& r : gst_returns::rateRows(
                 Gstr1Figures::fromJson(QJsonDocument::fromJson(gstr1.toUtf8()).object())))
            shown << r.label;
        // Compares the order of the labels as well as which ones are there.
        QCOMPARE(shown, labels);
    }

    // The file is the server's object as sent: member order, whole numbers
    // as integers, fractions in their shortest form with ".0" when whole.
    void gstr1KeepsTheServersText() {
        // Plain literals: written as one raw string over lines, with an
        // escaped quote in it, the reply threw moc off and every test below
        // this one went unseen.
        const QByteArray reply =
            "{\"success\": true, \"warnings\": [],"
            " \"json\": {\"gstin\": \"27AAPFU0939F1ZV\", \"fp\": \"032025\", \"zeta\": 1000,"
            " \"alpha\": 1000.00, \"b2b\": [{\"ctin\": \"X\", \"inv\": []}], \"hsn\": {},"
            " \"big\": 12345678901234567890,"
            " \"txt\": \"a\\\"b\\\\c\\n\\u0001 \xE2\x82\xB9 \xF0\x9F\x98\x80\"}}";
        // Of the whole reply, the value of `json` alone becomes the file; `success` and `warnings`
        // stay out of it.
        const gst_returns::Gstr1File file = gst_returns::readGstr1Reply(reply);
        QCOMPARE(file.warnings, QStringList());
        QCOMPARE(file.fileName(), QStringLiteral("GSTR1_27AAPFU0939F1ZV_032025.json"));
        // "zeta" stays ahead of "alpha", which a sorted object would swap, and 1000.00 becomes
        // 1000.0 while 1000 stays whole. 12345678901234567890 is too large for a signed 64-bit
        // integer, and a double would turn it into 12345678901234567168, so it must pass through
        // neither. Empty lists and objects stay on one line, the control character stays escaped,
        // and the rupee sign and emoji are written as plain UTF-8.
        const QByteArray expected =
            "{\n"
            "  \"gstin\": \"27AAPFU0939F1ZV\",\n"
            "  \"fp\": \"032025\",\n"
            "  \"zeta\": 1000,\n"
            "  \"alpha\": 1000.0,\n"
            "  \"b2b\": [\n"
            "    {\n"
            "      \"ctin\": \"X\",\n"
            "      \"inv\": []\n"
            "    }\n"
            "  ],\n"
            "  \"hsn\": {},\n"
            "  \"big\": 12345678901234567890,\n"
            "  \"txt\": \"a\\\"b\\\\c\\n\\u0001 \xE2\x82\xB9 \xF0\x9F\x98\x80\"\n"
            "}";
        QCOMPARE(file.bytes(), expected);
    }

    void gstr1ReplyShapes() {
        // No `json`: an empty object, named without a GSTIN or period.
        const gst_returns::Gstr1File empty = gst_returns::readGstr1Reply(R"({"success": true})");
        QCOMPARE(empty.bytes(), QByteArray("{}"));
        QCOMPARE(empty.fileName(), QStringLiteral("GSTR1_NOGSTIN_.json"));
        // Shows how the name is put together from `gstin` and `fp`. In the last case below,
        // characters unfit for a file name are replaced one for one: the six of "../../" give six
        // underscores after the separator, and the slash and the blank in the period become one
        // each.
        const auto named = [](const char* json) {
            return gst_returns::readGstr1Reply(json).fileName();
        };
        // An empty GSTIN is treated like a missing one and gives NOGSTIN, whereas a missing period
        // leaves its place in the name empty.
        QCOMPARE(named(R"({"json": {"gstin": "", "fp": "032025"}})"),
                 QStringLiteral("GSTR1_NOGSTIN_032025.json"));
        QCOMPARE(named(R"({"json": {"gstin": "27AAPFU0939F1ZV"}})"),
                 QStringLiteral("GSTR1_27AAPFU0939F1ZV_.json"));
        // Nothing from the server may steer where the file goes.
        QCOMPARE(named(R"({"json": {"gstin": "../../etc/x", "fp": "03/2025 ok"}})"),
                 QStringLiteral("GSTR1_______etc_x_03_2025_ok.json"));
        const gst_returns::Gstr1File warned = gst_returns::readGstr1Reply(
            R"({"json": {}, "warnings": ["Invoice A: bad", 3, "Invoice B: worse"]})");
        // The number 3 is kept as text in its place in the list, not dropped for being no string.
        QCOMPARE(warned.warnings, (QStringList{"Invoice A: bad", "3", "Invoice B: worse"}));
        // A null is not missing: no object, no list.
        for (const char* bad : {"not json", "[]", R"({"json": []})", R"({"json": "x"})",
                                R"({"json": null})", R"({"warnings": {}})",
                                R"({"json": {}, "warnings": null})", R"({"json": {"a": 1e999}})"}) {
            // The empty-object fallback applies when `json` is absent; a value of the wrong type
            // throws. 1e999 throws as well, being beyond the largest double of about 1.8e308.
            QVERIFY_THROWS_EXCEPTION(ParseError, gst_returns::readGstr1Reply(bad));
        }
    }

    void orderedJsonRejectsWhatIsNotJson() {
        // Among these are a trailing comma, a leading zero, a point without digits, a raw control
        // character, a byte that is not UTF-8, text after the value and an unknown escape.
        for (const char* bad : {"", "{", "{\"a\" 1}", "[1,]", "01", "1.", "-", "\"\x01\"",
                                "\"\xFF\"", "tru", "{} x", "\"\\x\""}) {
            QVERIFY2(!OrderedJson::parse(QByteArray(bad)), bad);
        }
        // The brackets are balanced, so the nesting depth is the one reason left for refusing this
        // input.
        QByteArray deep(OrderedJson::kMaxDepth + 2, '[');
        deep += QByteArray(OrderedJson::kMaxDepth + 2, ']');
        QVERIFY(!OrderedJson::parse(deep));
        // Blanks around the value, a negative zero and an exponent are all valid JSON and must get
        // through.
        QVERIFY(OrderedJson::parse(" [1, -0, 2.5e3, true, null] "));
        // Escaped pairs join; a lone half becomes the replacement character.
        const auto text = OrderedJson::parse(R"("\ud83d\ude00\ud800\ud800x")");
        // Has to come before the next line, which dereferences the result; QVERIFY leaves the test
        // when it fails.
        QVERIFY(text);
        // The first two escapes join into one emoji. Then come two high halves in a row: the
        // second cannot complete the first, so both are replaced singly and the "x" survives.
        QCOMPARE(text->text(), QStringLiteral("😀\uFFFD\uFFFDx"));
    }

    void warningsTitle() {
        QCOMPARE(gst_returns::warningsTitle(1), QStringLiteral("1 issue found"));
        QCOMPARE(gst_returns::warningsTitle(3), QStringLiteral("3 issues found"));
    }

    void overviewFigures() {
        // Mixes amounts sent as text and as numbers, plus one unreadable value, because the sums
        // below have to cope with all three.
        const ReportsOverview o{object(R"({"total_sales": "1250.50", "total_purchase": 250.5,
            "total_expenses": "abc", "cash_balance": 10, "bank_balance": "5.25"})")};
        QCOMPARE(o.figure("total_sales"), 1250.5);
        QCOMPARE(o.figure("total_expenses"), 0.0);
        QCOMPARE(o.figure("payable"), 0.0);
        // 1250.5 of sales less 250.5 of purchases, with the unreadable expenses counted as zero.
        QCOMPARE(o.netProfit(), 1000.0);
        // Adds a number and a text amount: 10 + 5.25.
        QCOMPARE(o.totalBalance(), 15.25);
    }
};

// Starts without a GUI application, so a test added here must not create widgets.
QTEST_GUILESS_MAIN(GstReturnFilesTest)
}  // namespace test_gst_return_files
#include "test_gst_return_files.moc"
