/*
 * Checks the texts that documents print for money, quantities and amounts in words, and how
 * loosely typed map values are read as numbers and flags. Most checks come in pairs: a `_data`
 * slot fills a table, and Qt Test runs the slot of the same name once per row. No state passes
 * between the slots. Two roundings are pinned side by side: figures round from the binary value,
 * words from the decimal amount, so 1.005 prints as ₹1.00 but reads "One Rupees and One Paise
 * Only".
 */
#include "core/pdf/document_text.h"
#include "core/utils/app_error.h"

#include <QtTest>
#include <cmath>
#include <limits>

namespace test_document_text {

// Qt Test pairs a slot with its table by name plus `_data`, and QFETCH finds a column by name and
// type. Renaming a slot or a column therefore has to be done on both sides.
class DocumentTextTest : public QObject {
    Q_OBJECT
private slots:
    void inrGroupsTheIndianWay_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        QTest::newRow("zero") << 0.0 << "₹0.00";
        QTest::newRow("999.5") << 999.5 << "₹999.50";
        QTest::newRow("thousand") << 1000.0 << "₹1,000.00";
        // The last three digits form one group and the digits before them go in pairs. Rounding to
        // two places comes along with it: 123456.789 gives 1,23,456 and .79.
        QTest::newRow("lakh rounding") << 123456.789 << "₹1,23,456.79";
        QTest::newRow("crore") << 12345678.0 << "₹1,23,45,678.00";
        QTest::newRow("one lakh") << 100000.0 << "₹1,00,000.00";
        QTest::newRow("ten lakh") << 1000000.0 << "₹10,00,000.00";
        // The minus stands between the rupee sign and the digits and must not count as a digit.
        // Counted as one, -123.45 would seem to have four digits and gain a comma after the minus.
        QTest::newRow("negative small") << -123.45 << "₹-123.45";
        QTest::newRow("negative thousand") << -1234.5 << "₹-1,234.50";
        QTest::newRow("negative lakh") << -123456.0 << "₹-1,23,456.00";
        QTest::newRow("-100") << -100.0 << "₹-100.00";
        QTest::newRow("-999.99") << -999.99 << "₹-999.99";
        QTest::newRow("-0.5") << -0.5 << "₹-0.50";
        // Rounded from the exact binary value, a true half away from zero.
        QTest::newRow("1.005 is below the half") << 1.005 << "₹1.00";
        // The nearest double to 2.675 is about 2.67499999999999982, so it rounds down.
        QTest::newRow("2.675 is below the half") << 2.675 << "₹2.67";
        // 0.125 is 1/8 and exact in binary, so this is a real tie. Rounding half to even would
        // give 0.12.
        QTest::newRow("0.125 is an exact half") << 0.125 << "₹0.13";
        QTest::newRow("-0.125 away from zero") << -0.125 << "₹-0.13";
        // The sign has to go once the rounded value is zero, or this would read ₹-0.00.
        QTest::newRow("tiny negative is zero") << -0.001 << "₹0.00";
        QTest::newRow("hundred crore") << 1e9 << "₹1,00,00,00,000.00";
    }
    void inrGroupsTheIndianWay() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(DocumentText::inr(amount), text);
    }

    void fixedRoundsWholeNumbers_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("text");
        // 2.5 and 12.5 are exact ties next to an even number: rounding half to even would give 2
        // and 12 here.
        QTest::newRow("2.5") << 2.5 << "3";
        QTest::newRow("12.5") << 12.5 << "13";
        QTest::newRow("-2.5") << -2.5 << "-3";
        QTest::newRow("0.4") << 0.4 << "0";
    }
    void fixedRoundsWholeNumbers() {
        QFETCH(double, amount);
        QFETCH(QString, text);
        QCOMPARE(DocumentText::fixed(amount, 0), text);
    }

    // The signed text has its sign, a blank and then the magnitude, without grouping commas. The
    // quantity text drops the decimals for whole values and otherwise keeps two.
    void signedAndQuantityTexts_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("signedText");
        QTest::addColumn<QString>("quantityText");
        QTest::newRow("0.4") << 0.4 << "+ 0.40"
                             << "0.40";
        QTest::newRow("-0.4") << -0.4 << "- 0.40"
                              << "-0.40";
        QTest::newRow("0") << 0.0 << "+ 0.00"
                           << "0";
        // Negative zero equals zero but carries a sign bit. Taking the sign from that bit would
        // print "- 0.00".
        QTest::newRow("-0") << -0.0 << "+ 0.00"
                            << "0";
        QTest::newRow("-1234.5") << -1234.5 << "- 1234.50"
                                 << "-1234.50";
        QTest::newRow("2") << 2.0 << "+ 2.00"
                           << "2";
        QTest::newRow("-3") << -3.0 << "- 3.00"
                            << "-3";
        QTest::newRow("2.5") << 2.5 << "+ 2.50"
                             << "2.50";
        QTest::newRow("0.333") << 0.333 << "+ 0.33"
                               << "0.33";
        QTest::newRow("1.005") << 1.005 << "+ 1.00"
                               << "1.00";
        QTest::newRow("10") << 10.0 << "+ 10.00"
                            << "10";
        // Wholeness is judged on the value and not on the rounded text: 10.0001 is not whole, so
        // it keeps its decimals even though they come out as 00.
        QTest::newRow("10.0001") << 10.0001 << "+ 10.00"
                                 << "10.00";
        // The sum is slightly above 0.3 in binary, and two decimals hide the difference.
        QTest::newRow("0.1+0.2") << (0.1 + 0.2) << "+ 0.30"
                                 << "0.30";
    }
    void signedAndQuantityTexts() {
        QFETCH(double, value);
        QFETCH(QString, signedText);
        QFETCH(QString, quantityText);
        QCOMPARE(DocumentText::signedAmount(value), signedText);
        QCOMPARE(DocumentText::quantity(value), quantityText);
    }

    void numberWordsUseLakhAndCrore_data() {
        QTest::addColumn<qint64>("n");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << qint64(0) << "Zero";
        QTest::newRow("7") << qint64(7) << "Seven";
        QTest::newRow("21") << qint64(21) << "Twenty One";
        QTest::newRow("40") << qint64(40) << "Forty";
        QTest::newRow("115") << qint64(115) << "One Hundred Fifteen";
        QTest::newRow("1000") << qint64(1000) << "One Thousand";
        QTest::newRow("99999") << qint64(99999) << "Ninety Nine Thousand Nine Hundred Ninety Nine";
        QTest::newRow("100000") << qint64(100000) << "One Lakh";
        QTest::newRow("105000") << qint64(105000) << "One Lakh Five Thousand";
        QTest::newRow("1234567") << qint64(1234567)
                                 << "Twelve Lakh Thirty Four Thousand Five Hundred Sixty Seven";
        QTest::newRow("100000000") << qint64(100000000) << "Ten Crore";
        // Crore is the largest unit, and its count is itself put into words: 1000000000 / 10000000
        // = 100, hence "One Hundred Crore".
        QTest::newRow("1e9") << qint64(1000000000) << "One Hundred Crore";
        // Splits as 12 crore, 34 lakh, 56 thousand and 789.
        QTest::newRow("crore with rest") << qint64(123456789)
                                         << "Twelve Crore Thirty Four Lakh Fifty Six Thousand "
                                            "Seven Hundred Eighty Nine";
    }
    void numberWordsUseLakhAndCrore() {
        QFETCH(qint64, n);
        QFETCH(QString, words);
        QCOMPARE(DocumentText::numWords(n), words);
    }

    void amountWordsAreExact_data() {
        QTest::addColumn<double>("amount");
        QTest::addColumn<QString>("words");
        QTest::newRow("0") << 0.0 << "Zero Rupees Only";
        QTest::newRow("0.5") << 0.5 << "Zero Rupees and Fifty Paise Only";
        QTest::newRow("1180") << 1180.0 << "One Thousand One Hundred Eighty Rupees Only";
        QTest::newRow("56640.25")
            << 56640.25 << "Fifty Six Thousand Six Hundred Forty Rupees and Twenty Five Paise Only";
        // 12.996 rounds to 1300 paise, and the carry has to reach the rupees. Rounding the paise
        // alone would leave 12 rupees and 100 paise.
        QTest::newRow("12.996 carries") << 12.996 << "Thirteen Rupees Only";
        QTest::newRow("19") << 19.0 << "Nineteen Rupees Only";
        QTest::newRow("20.2") << 20.2 << "Twenty Rupees and Twenty Paise Only";
        QTest::newRow("100000.99") << 100000.99 << "One Lakh Rupees and Ninety Nine Paise Only";
        // The decimal amount, not the binary double just below it.
        QTest::newRow("1.005") << 1.005 << "One Rupees and One Paise Only";
        // The decimal 2.675 is a tie and goes up to 68 paise, while `inr` prints the same double
        // as ₹2.67.
        QTest::newRow("2.675") << 2.675 << "Two Rupees and Sixty Eight Paise Only";
        QTest::newRow("negative") << -1180.5
                                  << "Minus One Thousand One Hundred Eighty Rupees and "
                                     "Fifty Paise Only";
        // "Minus" depends on the rounded amount, so there is no "Minus Zero".
        QTest::newRow("negative rounds to zero") << -0.001 << "Zero Rupees Only";
    }
    void amountWordsAreExact() {
        QFETCH(double, amount);
        QFETCH(QString, words);
        QCOMPARE(DocumentText::toWords(amount), words);
    }

    // NaN and infinity have no amount to put into words, and 1e300 is finite but far beyond a
    // 64-bit count. Each must throw AppError and not return some text.
    void amountWordsRefuseWhatIsNoAmount() {
        for (double bad : {std::numeric_limits<double>::quiet_NaN(),
                           std::numeric_limits<double>::infinity(), 1e300}) {
            QVERIFY_THROWS_EXCEPTION(AppError, DocumentText::toWords(bad));
        }
    }

    // Each value is read twice, as a number and as a flag, and the two can differ: the double 1.0
    // is the number 1 but not a set flag. Unreadable values give 0 and false.
    void mapValuesReadByTheContract_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<double>("number");
        QTest::addColumn<bool>("flagOn");
        QTest::newRow("absent") << QVariant() << 0.0 << false;
        QTest::newRow("double") << QVariant(1234.5) << 1234.5 << false;
        QTest::newRow("integer 1") << QVariant(qlonglong(1)) << 1.0 << true;
        QTest::newRow("text 1") << QVariant(QStringLiteral("1")) << 1.0 << true;
        QTest::newRow("double 1.0") << QVariant(1.0) << 1.0 << false;
        QTest::newRow("true") << QVariant(true) << 0.0 << false;
        QTest::newRow("text true") << QVariant(QStringLiteral("true")) << 0.0 << false;
        // Blanks around a number are ignored, but a grouping comma makes the whole text
        // unreadable: "1,234.50" gives 0, neither 1234.5 nor 1.
        QTest::newRow("padded text") << QVariant(QStringLiteral(" 1234.50 ")) << 1234.5 << false;
        QTest::newRow("grouped text") << QVariant(QStringLiteral("1,234.50")) << 0.0 << false;
        QTest::newRow("words") << QVariant(QStringLiteral("abc")) << 0.0 << false;
    }
    void mapValuesReadByTheContract() {
        QFETCH(QVariant, value);
        QFETCH(double, number);
        QFETCH(bool, flagOn);
        QCOMPARE(DocumentText::toD(value), number);
        QCOMPARE(DocumentText::flag(value), flagOn);
    }

    // An empty `unit_used` counts as missing, so `unit` is taken. With neither key the result is
    // nullopt, which a caller can tell from an empty text.
    void unitOfPrefersTheUnitUsed() {
        using M = QVariantMap;
        QCOMPARE(DocumentText::unitOf(M{{"unit_used", ""}, {"unit", "Pcs"}}),
                 QStringLiteral("Pcs"));
        QCOMPARE(DocumentText::unitOf(M{{"unit_used", "Box"}, {"unit", "Pcs"}}),
                 QStringLiteral("Box"));
        QCOMPARE(DocumentText::unitOf(M{}), std::nullopt);
    }
};

QTEST_GUILESS_MAIN(DocumentTextTest)

}  // namespace test_document_text

#include "test_document_text.moc"
