// The text rules every export shares: cell texts, CSV quoting and records,
// file stems, sheet names, the numeric-text rule and fixed-decimal amounts.

#include "core/export/export_format.h"

#include <QtTest>
#include <cmath>
#include <limits>

// Checks that export text comes out exactly as written here, character for character. Each slot
// ending in _data fills a table of named rows, and Qt Test then runs the slot it is named after
// once per row, which fetches the columns by name. The two slots without a table check fixed input
// directly. ExportCell has to be known to the meta-type system before it can be a column of such a
// table, and the macro must stand outside any namespace.
Q_DECLARE_METATYPE(ExportCell)

namespace test_export_format {

// Holds no fields, so no slot depends on another and each can be run alone.
class ExportFormatTest : public QObject {
    Q_OBJECT
private slots:
    // Plain notation covers magnitudes from 1e-6 up to, but not including, 1e21; outside that an
    // exponent is used. The ".0" that marks a whole float belongs to plain notation only: 1e20
    // ends in ".0", 1e21 does not.
    void numberText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("whole keeps .0") << 1500.0 << "1500.0";
        QTest::newRow("fraction") << 0.1 << "0.1";
        // The sum is a double slightly above the one nearest 0.3, so all 17 digits are needed to
        // read the same value back.
        QTest::newRow("shortest round trip") << 0.1 + 0.2 << "0.30000000000000004";
        QTest::newRow("negative") << -2.5 << "-2.5";
        QTest::newRow("below 1e21 stays plain") << 1e20 << "100000000000000000000.0";
        QTest::newRow("1e21 goes exponent") << 1e21 << "1e+21";
        QTest::newRow("exponent with digits") << 1.5e22 << "1.5e+22";
        QTest::newRow("1e-6 stays plain") << 0.000001 << "0.000001";
        // The exponent is not padded to two digits; C's printf would give 1.5e-07.
        QTest::newRow("below 1e-6 goes exponent") << 1.5e-7 << "1.5e-7";
        QTest::newRow("zero") << 0.0 << "0.0";
        QTest::newRow("NaN") << std::nan("") << "NaN";
        QTest::newRow("minus infinity") << -std::numeric_limits<double>::infinity() << "-Infinity";
    }
    void numberText() {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(ExportFormat::numberText(value), text);
    }

    // Two steps can change a text cell: an apostrophe before a formula, and quotes around a field
    // holding a comma, quote or line break. They are independent: "=SUM(A1:A9)" gets only the
    // apostrophe, "Rent, April" only the quotes.
    void csvField_data() {
        QTest::addColumn<ExportCell>("cell");
        QTest::addColumn<QString>("field");
        QTest::newRow("plain") << ExportCell(QStringLiteral("Asha")) << "Asha";
        QTest::newRow("comma") << ExportCell(QStringLiteral("Rent, April")) << "\"Rent, April\"";
        QTest::newRow("quote doubled")
            << ExportCell(QStringLiteral("5\" pipe")) << "\"5\"\" pipe\"";
        QTest::newRow("line feed") << ExportCell(QStringLiteral("a\nb")) << "\"a\nb\"";
        // A bare carriage return ends a record in most readers: quoted too.
        QTest::newRow("carriage return alone is quoted")
            << ExportCell(QStringLiteral("a\rb")) << "\"a\rb\"";
        QTest::newRow("integer") << ExportCell(qint64(12)) << "12";
        // A numeric cell may begin with a minus and get no apostrophe.
        QTest::newRow("negative integer untouched") << ExportCell(qint64(-5)) << "-5";
        QTest::newRow("float") << ExportCell(1500.0) << "1500.0";
        QTest::newRow("empty") << ExportCell() << "";
        // Text a spreadsheet would run as a formula is defused; numbers in
        // text form are not formulas.
        QTest::newRow("formula") << ExportCell(QStringLiteral("=SUM(A1:A9)")) << "'=SUM(A1:A9)";
        // The space keeps this from being a number as a whole, so the leading plus counts as a
        // formula start; "+1e3" below is a number and stays as it is.
        QTest::newRow("plus phone") << ExportCell(QStringLiteral("+91 98200")) << "'+91 98200";
        QTest::newRow("at") << ExportCell(QStringLiteral("@cmd")) << "'@cmd";
        // Both steps apply, and the apostrophe lands inside the quotes, where a reader sees it as
        // the first character of the value.
        QTest::newRow("minus text") << ExportCell(QStringLiteral("-2+3,x")) << "\"'-2+3,x\"";
        QTest::newRow("negative amount text") << ExportCell(QStringLiteral("-50.00")) << "-50.00";
        // A trailing percent sign still leaves the text a number.
        QTest::newRow("negative percentage") << ExportCell(QStringLiteral("-5.0%")) << "-5.0%";
        QTest::newRow("signed number text") << ExportCell(QStringLiteral("+1e3")) << "+1e3";
        // Each line of a cell starts afresh in a spreadsheet.
        QTest::newRow("formula after a line feed")
            << ExportCell(QStringLiteral("Note\n=HYPERLINK(\"x\")"))
            << "\"Note\n'=HYPERLINK(\"\"x\"\")\"";
        QTest::newRow("formula after a carriage return")
            << ExportCell(QStringLiteral("a\r@cmd")) << "\"a\r'@cmd\"";
    }
    void csvField() {
        QFETCH(ExportCell, cell);
        QFETCH(QString, field);
        QCOMPARE(ExportFormat::csvField(cell), field);
    }

    // Records are neither padded nor cut to the width of the header, and CRLF stands between
    // records, not after the last.
    void csvRecordsAndBytes() {
        const QList<ExportRow> table{
            {QStringLiteral("Name"), QStringLiteral("Amount")},
            {QStringLiteral("A, B"), 1500.0, qint64(3)},  // more cells than headers
            {QStringLiteral("C")},                        // fewer
        };
        const QString csv = ExportFormat::buildCsv(table);
        QCOMPARE(csv, QStringLiteral("Name,Amount\r\n\"A, B\",1500.0,3\r\nC"));
        const QByteArray bytes = ExportFormat::csvBytes(csv);
        // These three bytes are the UTF-8 byte order mark, by which spreadsheets recognise the
        // encoding. buildCsv leaves it out; csvBytes adds it.
        QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
        QVERIFY(!bytes.endsWith("\r\n"));
        // A header row alone: the BOM and the header record, no line end.
        QCOMPARE(ExportFormat::csvBytes(ExportFormat::buildCsv({{QStringLiteral("Only")}})),
                 QByteArray("\xEF\xBB\xBFOnly"));
        // Empty records are empty lines.
        QCOMPARE(ExportFormat::buildCsv({{QStringLiteral("a")}, {}, {QStringLiteral("b")}}),
                 QStringLiteral("a\r\n\r\nb"));
    }

    // One title gives two names. In the stem a run of other characters becomes one underscore,
    // with none at either end, so a title of punctuation alone gives an empty stem. In the sheet
    // name each forbidden character becomes one space and hyphens stay: "]: " turns into three
    // spaces.
    void stemsAndSheetNames_data() {
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("stem");
        QTest::addColumn<QString>("sheet");
        QTest::newRow("words") << "Cash and Bank Book"
                               << "Cash_and_Bank_Book"
                               << "Cash and Bank Book";
        QTest::newRow("hyphen") << "Bill-wise Profit"
                                << "Bill_wise_Profit"
                                << "Bill-wise Profit";
        QTest::newRow("only punctuation") << "--//--"
                                          << ""
                                          << "--  --";
        QTest::newRow("slash colon brackets") << "GST [2B]: 04/2025"
                                              << "GST_2B_04_2025"
                                              << "GST  2B   04 2025";
        // The sheet name is cut to 31 characters, Excel's limit, even where that leaves a trailing
        // space; the stem is not cut.
        QTest::newRow("40 characters") << "GSTR-9 HSN Outward FY 2025 and more words"
                                       << "GSTR_9_HSN_Outward_FY_2025_and_more_words"
                                       << "GSTR-9 HSN Outward FY 2025 and ";
    }
    void stemsAndSheetNames() {
        QFETCH(QString, title);
        QFETCH(QString, stem);
        QFETCH(QString, sheet);
        QCOMPARE(ExportFormat::fileStem(title), stem);
        QCOMPARE(ExportFormat::sheetName(title), sheet);
        QCOMPARE(ExportFormat::dateStamp(QDate(2025, 4, 1)), QStringLiteral("2025-04-01"));
    }

    void numericTextAndAmounts_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("numeric");
        QTest::addColumn<QString>("amount");  // amountText of its value
        QTest::newRow("leading zeros") << "0012" << true << "12.00";
        QTest::newRow("spaces around") << " 1500.00 " << true << "1500.00";
        QTest::newRow("exponent") << "-1.5e2" << true << "-150.00";
        QTest::newRow("point only after") << "5." << true << "5.00";
        QTest::newRow("point first") << ".5" << true << "0.50";
        // The whole text must be a number; starting with digits is not enough.
        QTest::newRow("date") << "2025-04-01" << false << "";
        QTest::newRow("gstin") << "27AAPFU0939F1ZV" << false << "";
        QTest::newRow("grouped") << "1,500" << false << "";
        // The word is accepted as numeric, yet its amount is written as zero, so no "NaN" reaches
        // an amount column.
        QTest::newRow("NaN word") << "-NaN" << true << "0.00";
        QTest::newRow("empty") << "" << false << "";
    }
    void numericTextAndAmounts() {
        QFETCH(QString, text);
        QFETCH(bool, numeric);
        QFETCH(QString, amount);
        double value = 0;
        QCOMPARE(ExportFormat::isNumericText(text, &value), numeric);
        // The amount column is left empty for rejected text, where there is no value to format.
        if (numeric)
            QCOMPARE(ExportFormat::amountText(value), amount);
    }

    void jsonCells() {
        const QJsonObject o =
            QJsonDocument::fromJson(R"({"t":"0012","i":12,"f":12.5,"n":null,"b":true,"a":[1]})")
                .object();
        // A JSON string stays text even when it looks numeric, which keeps its leading zeros.
        QCOMPARE(ExportFormat::cellText(ExportFormat::cellFromJson(o.value("t"))), "0012");
        // JSON has a single number type, so a whole number is made an integer cell; as a float it
        // would be written "12.0".
        QVERIFY(std::holds_alternative<qint64>(ExportFormat::cellFromJson(o.value("i"))));
        QCOMPARE(ExportFormat::cellText(ExportFormat::cellFromJson(o.value("f"))), "12.5");
        QVERIFY(std::holds_alternative<std::monostate>(ExportFormat::cellFromJson(o.value("n"))));
        // The object has no key "x": a missing value gives the same empty cell as null.
        QVERIFY(std::holds_alternative<std::monostate>(ExportFormat::cellFromJson(o.value("x"))));
        QCOMPARE(ExportFormat::cellText(ExportFormat::cellFromJson(o.value("b"))), "true");
        // An array has no cell type of its own and is written as compact JSON.
        QCOMPARE(ExportFormat::cellText(ExportFormat::cellFromJson(o.value("a"))), "[1]");
        QCOMPARE(ExportFormat::amountText(1234.5), QStringLiteral("1234.50"));
        // The value rounds to zero and the sign is dropped with it; plain fixed formatting would
        // give "-0.00".
        QCOMPARE(ExportFormat::amountText(-0.001), QStringLiteral("0.00"));
    }
};

QTEST_GUILESS_MAIN(ExportFormatTest)

}  // namespace test_export_format

#include "test_export_format.moc"
