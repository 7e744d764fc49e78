/*
 * Table-driven checks of helpers that turn loosely typed JSON values and typed text into numbers,
 * money, strings, option lists and dates. In the table tests, each row carries an input and the
 * result it must give, and one short test body runs once per row. Input that cannot be read must
 * yield a fallback, an empty text or a null date. The list tests call their helpers directly and
 * compare whole lists, so order and duplicates count. No state passes between tests, so they can
 * run in any order.
 */
#include "core/models/json_fields.h"
#include "core/utils/date_utils.h"
#include "core/utils/dropdown_utils.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QtTest>

namespace test_value_parsers {

namespace {
// Undefined is what QJsonObject gives for an absent key, while Null is an explicit JSON null. The
// tables feed both, because callers can meet either one.
const QJsonValue kMissing(QJsonValue::Undefined);
const QJsonValue kNull(QJsonValue::Null);
const QJsonValue kList = QJsonArray{1, 2};
const QJsonValue kMap = QJsonObject{{QStringLiteral("a"), 1}};
}  // namespace

// Qt Test pairs a slot with the one of the same name plus _data, which fills its table first.
// Renaming one without the other breaks the pair, and QFETCH then finds no data.
class ValueParsersTest : public QObject {
    Q_OBJECT
private slots:
    void parseDoubleIsLenient_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<double>("fallback");
        QTest::addColumn<double>("expected");
        QTest::newRow("real") << QJsonValue(12.5) << 0.0 << 12.5;
        QTest::newRow("whole") << QJsonValue(7) << 0.0 << 7.0;
        QTest::newRow("text with spaces") << QJsonValue(" 12.50 ") << 0.0 << 12.5;
        QTest::newRow("text with exponent") << QJsonValue("1e3") << 0.0 << 1000.0;
        QTest::newRow("text with signs") << QJsonValue("-.5") << 0.0 << -0.5;
        QTest::newRow("text plus sign") << QJsonValue("+2") << 0.0 << 2.0;
        // The fallback is nonzero here, so the row tells "fallback returned" apart from "read as
        // zero".
        QTest::newRow("unreadable text, own fallback") << QJsonValue("abc") << 18.0 << 18.0;
        QTest::newRow("empty text") << QJsonValue("") << 1.0 << 1.0;
        // A comma makes the whole text unreadable. It is not read up to the comma, which would
        // give 1.
        QTest::newRow("grouped digits") << QJsonValue("1,000") << 0.0 << 0.0;
        QTest::newRow("hex") << QJsonValue("0x10") << 0.0 << 0.0;
        QTest::newRow("nan text") << QJsonValue("NaN") << 5.0 << 5.0;
        QTest::newRow("infinity text") << QJsonValue("Infinity") << 5.0 << 5.0;
        QTest::newRow("beyond a double") << QJsonValue("1e999") << 5.0 << 5.0;
        // Underflow counts as a successful read: the result is 0, not the fallback 5. The overflow
        // in the row above takes the fallback.
        QTest::newRow("below a double") << QJsonValue("1e-999") << 5.0 << 0.0;
        QTest::newRow("boolean") << QJsonValue(true) << 0.0 << 0.0;
        QTest::newRow("missing") << kMissing << 1.0 << 1.0;
        QTest::newRow("null") << kNull << 18.0 << 18.0;
        QTest::newRow("list") << kList << 0.0 << 0.0;
        QTest::newRow("map") << kMap << 0.0 << 0.0;
    }
    void parseDoubleIsLenient() {
        QFETCH(QJsonValue, value);
        QFETCH(double, fallback);
        QFETCH(double, expected);
        QCOMPARE(parseDouble(value, fallback), expected);
    }

    void parseIntIsLenient_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<int>("expected");
        QTest::newRow("whole") << QJsonValue(42) << 42;
        QTest::newRow("real truncates") << QJsonValue(12.9) << 12;
        // Truncation drops the fraction, so -12.9 gives -12, where rounding down would give -13.
        QTest::newRow("negative real truncates toward zero") << QJsonValue(-12.9) << -12;
        QTest::newRow("text with spaces") << QJsonValue(" 42 ") << 42;
        QTest::newRow("signed text") << QJsonValue("-7") << -7;
        QTest::newRow("plus text") << QJsonValue("+7") << 7;
        // Text must be a whole number as written: the JSON number 12.9 becomes 12, but the text
        // "12.5" is refused and gives 0.
        QTest::newRow("decimal text does not read") << QJsonValue("12.5") << 0;
        QTest::newRow("exponent text does not read") << QJsonValue("1e3") << 0;
        QTest::newRow("hex text does not read") << QJsonValue("0x1F") << 0;
        QTest::newRow("empty text") << QJsonValue("") << 0;
        QTest::newRow("text beyond int") << QJsonValue("99999999999") << 0;
        QTest::newRow("number beyond int") << QJsonValue(3e10) << 0;
        QTest::newRow("largest int") << QJsonValue("2147483647") << 2147483647;
        // The LL suffix matters: 2147483648 does not fit an int before the minus is applied, so
        // the value is built in 64 bits and then narrowed.
        QTest::newRow("smallest int") << QJsonValue("-2147483648") << int(-2147483648LL);
        QTest::newRow("boolean") << QJsonValue(true) << 0;
        QTest::newRow("missing") << kMissing << 0;
        QTest::newRow("null") << kNull << 0;
        QTest::newRow("list") << kList << 0;
    }
    void parseIntIsLenient() {
        QFETCH(QJsonValue, value);
        QFETCH(int, expected);
        // No fallback is passed, so the expected 0 in the refused rows is the function's default.
        QCOMPARE(parseInt(value), expected);
    }

    void parseMoneyReadsExactly_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");  // empty: the fallback
        // 1.005 has no exact binary form, so the amount has to come out as its shortest decimal
        // text, not as the digits of the nearest double.
        QTest::newRow("number") << QJsonValue(1.005) << "1.005";
        QTest::newRow("whole number") << QJsonValue(1180) << "1180";
        QTest::newRow("text") << QJsonValue(" 83.325 ") << "83.325";
        QTest::newRow("long text keeps its digits")
            << QJsonValue("1234567.123456") << "1234567.123456";
        QTest::newRow("unreadable") << QJsonValue("abc") << "";
        QTest::newRow("beyond the range") << QJsonValue("1e20") << "";
        QTest::newRow("number beyond the range") << QJsonValue(1e20) << "";
        QTest::newRow("boolean") << QJsonValue(false) << "";
        QTest::newRow("missing") << kMissing << "";
        QTest::newRow("null") << kNull << "";
    }
    void parseMoneyReadsExactly() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        // No row's input reads as -42.5, so getting it back can only mean that the fallback was
        // used.
        const Money fallback = Money::fromString(u"-42.5");
        const Money got = parseMoney(value, fallback);
        if (expected.isEmpty()) {
            QCOMPARE(got, fallback);
            // The optional-returning variant must refuse exactly the inputs for which parseMoney
            // falls back.
            QVERIFY(!tryParseMoney(value));
        } else {
            QCOMPARE(got.toString(), expected);
        }
    }

    void textForm_data() {
        QTest::addColumn<QJsonValue>("value");
        QTest::addColumn<QString>("expected");
        QTest::newRow("text untouched") << QJsonValue(" a ") << " a ";
        QTest::newRow("whole") << QJsonValue(12) << "12";
        QTest::newRow("real") << QJsonValue(12.5) << "12.5";
        QTest::newRow("shortest real") << QJsonValue(0.1) << "0.1";
        // Needs more than 32 bits, and must print in plain digits with no exponent.
        QTest::newRow("large whole") << QJsonValue(qint64(9876543210LL)) << "9876543210";
        QTest::newRow("boolean") << QJsonValue(false) << "false";
        QTest::newRow("list") << kList << "[1,2]";
        QTest::newRow("missing") << kMissing << "";
        QTest::newRow("null") << kNull << "";
    }
    void textForm() {
        QFETCH(QJsonValue, value);
        QFETCH(QString, expected);
        QCOMPARE(jsonTextForm(value), expected);
    }

    void optionsWithKeepsASavedValueSelectable() {
        // The repeated "a" shows that duplicates are dropped while first-seen order is kept.
        const QStringList values{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("a")};
        const QStringList ab{QStringLiteral("a"), QStringLiteral("b")};
        QCOMPARE(optionsWith(values, QStringLiteral("c")),
                 (QStringList{QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
        QCOMPARE(optionsWith(values, QStringLiteral("a")), ab);
        QCOMPARE(optionsWith(values, std::nullopt), ab);
        QCOMPARE(values.size(), 3);  // the input is left alone

        QCOMPARE(paymentModes,
                 (QStringList{"Cash", "UPI", "Card", "Bank Transfer", "Cheque", "Credit"}));
        const QStringList modes = optionsWith(paymentModes, QStringLiteral("NEFT"));
        // Six built-in modes plus the saved one that is not among them, added at the end.
        QCOMPARE(modes.size(), 7);
        QCOMPARE(modes.last(), QStringLiteral("NEFT"));
        QCOMPARE(optionsWith(paymentModes, QStringLiteral("UPI")), paymentModes);
    }

    void gstRateOptionsAreSortedAndHoldTheCurrentRate() {
        const QList<double> builtIn{0, 0.25, 3, 5, 12, 18, 28, 40};
        // 7.5 is not built in, so it must be slotted between 5 and 12, not appended.
        QCOMPARE(gstRateOptions(builtIn, 7.5), (QList<double>{0, 0.25, 3, 5, 7.5, 12, 18, 28, 40}));
        QCOMPARE(gstRateOptions(builtIn, 18.0), builtIn);
        // Unsorted input with 5 twice: the result is sorted, holds 5 once and gains the current
        // rate 0.
        QCOMPARE(gstRateOptions({18, 5, 12, 5}, 0), (QList<double>{0, 5, 12, 18}));
    }

    // Days as typed: day, month, year; a two-digit year is of this century;
    // a day the calendar lacks is no day.
    void typedDates_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QDate>("expected");
        QTest::newRow("dd/mm/yyyy") << "05/03/2026" << QDate(2026, 3, 5);
        QTest::newRow("dd-mm-yy") << "31-03-26" << QDate(2026, 3, 31);
        QTest::newRow("d/m/yy") << "1/4/26" << QDate(2026, 4, 1);
        QTest::newRow("dots, spaces around") << " 29.02.2028 " << QDate(2028, 2, 29);
        QTest::newRow("31 February") << "31/02/2026" << QDate();
        QTest::newRow("29 February of a common year") << "29/02/2026" << QDate();
        // Day and month are not swapped to rescue the text, so this does not become 13 January.
        QTest::newRow("month 13") << "01/13/2026" << QDate();
        QTest::newRow("mixed separators") << "01/04-2026" << QDate();
        QTest::newRow("three-digit year") << "01/04/202" << QDate();
        QTest::newRow("ISO order") << "2026-04-01" << QDate();
        QTest::newRow("words") << "tomorrow" << QDate();
        QTest::newRow("empty") << "" << QDate();
    }
    void typedDates() {
        QFETCH(QString, text);
        QFETCH(QDate, expected);
        // A refused text gives an empty optional, turned here into the null QDate that the table
        // uses for "no day".
        QCOMPARE(parseTypedDate(text).value_or(QDate()), expected);
    }
};

// Runs on QCoreApplication, so no display is needed. The moc include below must stay, since the
// Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(ValueParsersTest)

}  // namespace test_value_parsers

#include "test_value_parsers.moc"
