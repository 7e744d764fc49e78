/*
 * Checks the decimal type Money: reading and writing text, rounding, conversion to and from
 * double, arithmetic, comparison, and the refusal of whatever falls outside its range. The
 * smallest unit is 0.000001 and the largest amount 9223372036854.775807, so the expected figures
 * follow from counting in millionths within a signed 64-bit integer. Ties round away from zero
 * throughout. The larger tables sit in slots ending in _data, which Qt Test runs first, calling
 * the slot of the same name once for each row. The tests share no state, so they can run alone or
 * in any order.
 */
#include "core/models/json_fields.h"
#include "core/utils/money.h"
#include "support/printers.h"

#include <QtTest>
#include <limits>

namespace test_money {

namespace {
// Builds an amount from text rather than a double, so the figures in the tests are exact. Text
// that does not read throws MoneyError, so a mistyped figure can't pass as zero.
Money M(const char* text) {
    return Money::fromString(text);
}
}  // namespace

// Qt Test pairs a slot with its table by name, and QFETCH finds a column by its name and type;
// renaming or retyping one side alone breaks the test when it runs, not when it compiles.
class MoneyTest : public QObject {
    Q_OBJECT
private slots:
    // Rows with reads set to false leave the last column blank, since the test compares it only
    // for text that reads.
    void parsesAndFormats_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("reads");
        QTest::addColumn<QString>("shortest");
        QTest::newRow("plain") << "83.325" << true << "83.325";
        QTest::newRow("negative whole") << "-5" << true << "-5";
        QTest::newRow("plus sign") << "+7.50" << true << "7.5";
        QTest::newRow("leading point") << ".5" << true << "0.5";
        QTest::newRow("trailing point") << "5." << true << "5";
        QTest::newRow("exponent") << "1e3" << true << "1000";
        QTest::newRow("negative exponent") << "1.5E-2" << true << "0.015";
        QTest::newRow("leading zeros") << "000120.0100" << true << "120.01";
        // Half of the smallest unit goes up to a whole one, while 0.00000049999, just under half,
        // drops to zero.
        QTest::newRow("seventh place rounds up") << "0.0000005" << true << "0.000001";
        QTest::newRow("seventh place rounds away from zero") << "-0.0000005" << true << "-0.000001";
        QTest::newRow("below half a unit") << "0.00000049999" << true << "0";
        // Zero has no sign, so the minus is gone when it is written out.
        QTest::newRow("negative zero") << "-0.000" << true << "0";
        // This is 2^63 - 1 millionths; the next row adds a single millionth and must be refused,
        // not wrapped or clamped.
        QTest::newRow("largest") << "9223372036854.775807" << true << "9223372036854.775807";
        QTest::newRow("just too large") << "9223372036854.775808" << false << "";
        QTest::newRow("far too large") << "1e19" << false << "";
        QTest::newRow("empty") << "" << false << "";
        QTest::newRow("words") << "abc" << false << "";
        QTest::newRow("two points") << "1.2.3" << false << "";
        QTest::newRow("white space") << " 1" << false << "";
        QTest::newRow("bare exponent") << "1e" << false << "";
        QTest::newRow("no mantissa") << "e5" << false << "";
        QTest::newRow("lone point") << "." << false << "";
        QTest::newRow("lone sign") << "-" << false << "";
        QTest::newRow("grouping") << "1,000" << false << "";
        QTest::newRow("infinity") << "inf" << false << "";
        // These are digits to Unicode, and QChar::isDigit would take them, but only 0 to 9 count
        // here.
        QTest::newRow("devanagari digits") << QString::fromUtf8("१२") << false << "";
    }
    void parsesAndFormats() {
        QFETCH(QString, text);
        QFETCH(bool, reads);
        QFETCH(QString, shortest);
        const auto m = Money::parse(text);
        QCOMPARE(m.has_value(), reads);
        if (reads) {
            QCOMPARE(m->toString(), shortest);
            // What toString writes reads back as the same value.
            QCOMPARE(Money::parse(m->toString()), m);
        } else {
            // parse reports bad text by an empty result and fromString by throwing; the two must
            // refuse the same text.
            QVERIFY_THROWS_EXCEPTION(MoneyError, Money::fromString(text));
        }
    }

    void roundsHalfAwayFromZero_data() {
        QTest::addColumn<QString>("value");
        QTest::addColumn<int>("places");
        QTest::addColumn<QString>("expected");
        // In millionths, 1.005 is 1005000. A step of two places is 10000, which leaves 5000 over,
        // exactly half, so the result moves away from zero to 1.01.
        QTest::newRow("1.005") << "1.005" << 2 << "1.01";
        QTest::newRow("2.675") << "2.675" << 2 << "2.68";
        QTest::newRow("-1.005") << "-1.005" << 2 << "-1.01";
        QTest::newRow("just below half") << "1.004999" << 2 << "1.00";
        QTest::newRow("83.325") << "83.325" << 2 << "83.33";
        // An amount that rounds to nothing loses its minus sign: "0.00", never "-0.00".
        QTest::newRow("tiny negative to zero") << "-0.004" << 2 << "0.00";
        QTest::newRow("half to whole") << "0.5" << 0 << "1";
        QTest::newRow("negative half to whole") << "-0.5" << 0 << "-1";
        QTest::newRow("whole keeps decimals") << "5" << 2 << "5.00";
        QTest::newRow("three places") << "0.1235" << 3 << "0.124";
        QTest::newRow("all places") << "0.000001" << 6 << "0.000001";
    }
    void roundsHalfAwayFromZero() {
        QFETCH(QString, value);
        QFETCH(int, places);
        QFETCH(QString, expected);
        const Money m = Money::fromString(value);
        QCOMPARE(m.toString(places), expected);
        // Formatting to some places and rounding to them must agree, or a printed figure would
        // differ from the one used in sums.
        QCOMPARE(m.round(places), Money::fromString(expected));
    }

    void readsDoublesByTheirShortestText_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("exact");
        QTest::addColumn<QString>("rounded");
        // Each of these is stored in binary just below the written decimal,
        // so rounding the double itself would give the lower figure.
        QTest::newRow("1.005") << 1.005 << "1.005"
                               << "1.01";
        QTest::newRow("2.675") << 2.675 << "2.675"
                               << "2.68";
        QTest::newRow("-1.005") << -1.005 << "-1.005"
                                << "-1.01";
        QTest::newRow("1.255") << 1.255 << "1.255"
                               << "1.26";
        QTest::newRow("0.1") << 0.1 << "0.1"
                             << "0.10";
        QTest::newRow("whole") << 1180.0 << "1180"
                               << "1180.00";
        QTest::newRow("below a unit") << 1e-7 << "0"
                                      << "0.00";
        // Rounding happens twice: 5e-7 becomes 0.000001 on reading, and that is then shown to two
        // places as 0.00.
        QTest::newRow("half a unit") << 5e-7 << "0.000001"
                                     << "0.00";
    }
    void readsDoublesByTheirShortestText() {
        QFETCH(double, value);
        QFETCH(QString, exact);
        QFETCH(QString, rounded);
        const Money m = Money::fromDouble(value);
        QCOMPARE(m.toString(), exact);
        QCOMPARE(m.toString(2), rounded);
        // A number read from JSON must give the same amount as fromDouble.
        QCOMPARE(parseMoney(QJsonValue(value)), m);
    }

    void doublesOutsideTheRangeAreRefused() {
        // Both 1e13 and -1e13 are finite but lie beyond the limit of about 9.22e12.
        for (double d : {std::numeric_limits<double>::quiet_NaN(),
                         std::numeric_limits<double>::infinity(), 1e13, -1e13}) {
            QVERIFY(!Money::tryFromDouble(d));
            QVERIFY_THROWS_EXCEPTION(MoneyError, Money::fromDouble(d));
        }
    }

    // A double carries 15 significant digits safely: every amount up to
    // hundreds of billions with paise, and rates and quantities with six
    // places, survive the trip to JSON and back.
    void toDoubleRoundTrips() {
        for (const char* text : {"83.325", "-1.005", "0.000001", "1234567.89", "999999999999.99",
                                 "-123456789.123456", "0"}) {
            const Money m = M(text);
            QCOMPARE(Money::fromDouble(m.toDouble()), m);
        }
        // QCOMPARE allows doubles a tiny relative difference, so the exact check is the round trip
        // above.
        QCOMPARE(M("83.325").toDouble(), 83.325);
    }

    void arithmeticIsExact() {
        Money sum;
        // Ten additions of 0.1 as a double end just short of 1; here the sum must be exactly 1.
        for (int i = 0; i < 10; ++i) sum += M("0.10");
        QCOMPARE(sum, Money(1));
        QCOMPARE(sum.toString(2), QStringLiteral("1.00"));

        // The product keeps its third decimal, 83.325, until round is asked for 83.33.
        const Money line = M("2.5") * M("33.33");
        QCOMPARE(line, M("83.325"));
        QCOMPARE(line.round(2), M("83.33"));

        QCOMPARE(M("0.1") + M("0.2"), M("0.3"));
        QCOMPARE(M("5") - M("7.25"), M("-2.25"));
        QCOMPARE(M("-2.5") * M("33.33"), M("-83.325"));
        QCOMPARE(M("-2.5") * M("-4"), Money(10));
        QCOMPARE(M("0.000001") * M("0.5"), M("0.000001"));  // half a unit rounds away from zero
        QCOMPARE(M("0.000001") * M("0.4"), Money(0));
        QCOMPARE(-M("1.5"), M("-1.5"));
        QCOMPARE(M("-1.5").abs(), M("1.5"));
        QCOMPARE(M("1180") * 18 / 100, M("212.4"));
        // Truncating drops digits toward zero, where round(2) would give -2.
        QCOMPARE(M("-1.999").truncate(2), M("-1.99"));
    }

    void divisionRoundsAtSixPlaces_data() {
        QTest::addColumn<QString>("a");
        QTest::addColumn<QString>("b");
        QTest::addColumn<QString>("expected");
        QTest::newRow("thirds down") << "10"
                                     << "3"
                                     << "3.333333";
        QTest::newRow("thirds up") << "2"
                                   << "3"
                                   << "0.666667";
        // The sign must not change the size of the result: rounding toward positive infinity would
        // give -0.666666 here.
        QTest::newRow("negative thirds") << "-2"
                                         << "3"
                                         << "-0.666667";
        QTest::newRow("both negative") << "-2"
                                       << "-3"
                                       << "0.666667";
        QTest::newRow("exact") << "83.325"
                               << "2.5"
                               << "33.33";
        QTest::newRow("tax back out of 118") << "118"
                                             << "1.18"
                                             << "100";
    }
    void divisionRoundsAtSixPlaces() {
        QFETCH(QString, a);
        QFETCH(QString, b);
        QFETCH(QString, expected);
        QCOMPARE(Money::fromString(a) / Money::fromString(b), Money::fromString(expected));
    }

    void overflowRaisesAndNeverWraps() {
        const Money big = M("9000000000000");
        // Each amount fits, but the sum of 18 trillion is past the limit of about 9.22 trillion.
        QVERIFY_THROWS_EXCEPTION(MoneyError, big + big);
        QVERIFY_THROWS_EXCEPTION(MoneyError, -big - big);
        QVERIFY_THROWS_EXCEPTION(MoneyError, M("10000000") * M("10000000"));
        // Dividing by less than one makes the amount grow, so division needs a range check as
        // well.
        QVERIFY_THROWS_EXCEPTION(MoneyError, big / M("0.5"));
        QVERIFY_THROWS_EXCEPTION(MoneyError, M("1") / Money(0));
        // The integer itself fits in 64 bits, but not once counted in millionths: 10^13 times 10^6
        // is 10^19.
        QVERIFY_THROWS_EXCEPTION(MoneyError, Money(10'000'000'000'000LL));
        // Converted to a signed type first, this value would turn into -1 and slip through a range
        // check.
        QVERIFY_THROWS_EXCEPTION(MoneyError, Money(std::numeric_limits<quint64>::max()));
        // Rounding can overflow too: .775807 goes up to .78, which is above the largest amount.
        QVERIFY_THROWS_EXCEPTION(MoneyError, M("9223372036854.775807").round(2));
        QVERIFY_THROWS_EXCEPTION(MoneyError, M("1").round(7));
        // At the edge of the range the exact result is still given.
        QCOMPARE(big + M("223372036854.775807"), M("9223372036854.775807"));
    }

    void comparesByValue() {
        QVERIFY(M("18") == M("18.000000"));
        QVERIFY(M("-0.01") < Money(0));
        // Comparing the decimals as whole numbers would put 49 above 5 and get this wrong.
        QVERIFY(M("100.5") > M("100.49"));
        QVERIFY(Money(0).isZero() && M("-1").isNegative() && M("1").isPositive());
    }
};

QTEST_GUILESS_MAIN(MoneyTest)

}  // namespace test_money

#include "test_money.moc"
