// Number fields refuse what is not a number as it is typed.

#include "ui_base/widgets/decimal_input.h"

#include <QLineEdit>
#include <QtTest>

namespace test_decimal_input {

// Types each row's text key by key into a fresh line edit limited by acceptDecimalOnly, then
// compares what is left in it. A refused key is dropped and typing goes on, so `shown` is `typed`
// without the refused characters. The sign column picks the mode of the field.
class DecimalInputTest : public QObject {
    Q_OBJECT

private slots:
    void onlyNumbersCanBeTyped_data() {
        QTest::addColumn<bool>("signedField");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("a quantity") << false << "12.5"
                                    << "12.5";
        QTest::newRow("letters") << false << "abc"
                                 << "";
        // The second point is refused but the 3 after it still lands, as another decimal: 2.5,
        // then 2.53.
        QTest::newRow("a second point") << false << "2.5.3"
                                        << "2.53";
        QTest::newRow("letters among digits") << false << "1a2"
                                              << "12";
        QTest::newRow("no sign on a price") << false << "-5"
                                            << "5";
        QTest::newRow("a sign on a balance") << true << "-250.75"
                                             << "-250.75";
        // Even a signed field takes the minus only as its first character, so 25-0 leaves 250.
        QTest::newRow("a sign only in front") << true << "25-0"
                                              << "250";
        QTest::newRow("four decimals at most") << false << "1.23456"
                                               << "1.2345";
        QTest::newRow("thirteen whole digits at most") << false << "12345678901234"
                                                       << "1234567890123";
    }
    void onlyNumbersCanBeTyped() {
        QFETCH(bool, signedField);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QLineEdit field;
        acceptDecimalOnly(&field, signedField ? DecimalSign::Signed : DecimalSign::PositiveOnly);
        // Sends real key events, because setText would skip the per-key path under test.
        QTest::keyClicks(&field, typed);
        QCOMPARE(field.text(), shown);
    }
};

QTEST_MAIN(DecimalInputTest)

}  // namespace test_decimal_input

#include "test_decimal_input.moc"
