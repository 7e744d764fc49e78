// The books lock and deleted invoices as shown: the financial years offered
// for closing by date, the lock's texts, the rows of deleted invoices read
// leniently, and what a restore reply means.

#include "core/models/books_close.h"
#include "core/models/table_model.h"
#include "core/utils/currency_utils.h"

#include <QJsonObject>
#include <QtTest>

namespace test_books_close_rules {

// The tests here hand literal dates, texts and JSON objects to books_close, DeletedInvoice and
// RestoreOutcome and compare the exact results. A slot whose name ends in _data fills a table, and
// Qt Test then runs the slot of the same name once per row, so the column names and types must
// match the QFETCH lines. The slots share no state and can run in any order.
class BooksCloseModelTest : public QObject {
    Q_OBJECT

private slots:
    void theThreeEndedYearsAreOffered_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("values");
        const QStringList december{QStringLiteral("Close FY 2025-26 (up to 31-03-2026)"),
                                   QStringLiteral("Close FY 2024-25 (up to 31-03-2025)"),
                                   QStringLiteral("Close FY 2023-24 (up to 31-03-2024)")};
        const QStringList decemberValues{"2026-03-31", "2025-03-31", "2024-03-31"};
        // The year from April 2026 to March 2027 is still running on this day, so the newest offer
        // is the one that ended on 31-03-2026.
        QTest::newRow("15 Dec 2026") << QDate(2026, 12, 15) << december << decemberValues;
        QTest::newRow("15 Feb 2027: the same year runs")
            << QDate(2027, 2, 15) << december << decemberValues;
        // The last day of a year still belongs to it. Only on the next day, 1 April, does
        // 2027-03-31 move to the front and 2024-03-31 drop off the end.
        QTest::newRow("31 Mar 2027: still running")
            << QDate(2027, 3, 31) << december << decemberValues;
        QTest::newRow("1 Apr 2027: FY 2026-27 has ended")
            << QDate(2027, 4, 1)
            << QStringList{QStringLiteral("Close FY 2026-27 (up to 31-03-2027)"),
                           QStringLiteral("Close FY 2025-26 (up to 31-03-2026)"),
                           QStringLiteral("Close FY 2024-25 (up to 31-03-2025)")}
            << QStringList{"2027-03-31", "2026-03-31", "2025-03-31"};
    }
    void theThreeEndedYearsAreOffered() {
        QFETCH(QDate, today);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, values);
        QStringList gotLabels, gotValues;
        // Labels and values are gathered in the order offered, so the comparisons also fix that
        // there are three offers with the newest first.
        for (const books_close::YearOffer& o : books_close::yearOffers(today)) {
            gotLabels << o.label;
            gotValues << o.value;
        }
        QCOMPARE(gotLabels, labels);
        QCOMPARE(gotValues, values);
        // A custom closing date may be as late as today itself, while the earliest date is fixed
        // and takes no argument.
        QCOMPARE(books_close::lastCustomDate(today), today);
        QCOMPARE(books_close::firstCustomDate(), QDate(2017, 1, 1));
    }

    void theLockReadsAsADayMonthYearOrAsItCame() {
        // No value at all means the lock is not known yet, whereas an empty text means it is known
        // that nothing is locked. The two must stay apart.
        QCOMPARE(books_close::lockSubtitle(std::nullopt), QStringLiteral("Loading…"));
        QCOMPARE(books_close::lockSubtitle(QString()), QStringLiteral("All periods open"));
        QCOMPARE(books_close::lockSubtitle(QStringLiteral("2026-03-31")),
                 QStringLiteral("Books closed up to 31-03-2026"));
        QCOMPARE(books_close::lockSubtitle(QStringLiteral("soon")),
                 QStringLiteral("Books closed up to soon"));
        // This has the shape of a date, but February has no 30th day. The text is therefore shown
        // unchanged instead of being turned into 30-02-2026.
        QCOMPARE(books_close::lockSubtitle(QStringLiteral("2026-02-30")),
                 QStringLiteral("Books closed up to 2026-02-30"));
        QCOMPARE(books_close::changedMessage(QStringLiteral("2025-03-31")),
                 QStringLiteral("Books closed up to 31-03-2025"));
        QCOMPARE(books_close::changedMessage(QString()), QStringLiteral("Books reopened"));
    }

    void deletedRowsAreReadLeniently() {
        // The id comes as a number and the total as text; they end up as the text "42" and an
        // exact Money amount.
        const DeletedInvoice full = DeletedInvoice::fromJson({{"id", 42},
                                                              {"party_name", "Asha Traders"},
                                                              {"invoice_number", "INV-0007"},
                                                              {"deleted_at", "2024-05-01 14:22:10"},
                                                              {"total", "1180.50"}});
        QCOMPARE(full.id, QStringLiteral("42"));
        // The time of day is dropped here. The shorter "2024-5-1" further down has no time and
        // comes back whole, without padding.
        QCOMPARE(full.deletedDate(), QStringLiteral("2024-05-01"));
        QCOMPARE(full.subtitle(), QStringLiteral("INV-0007 • Deleted: 2024-05-01"));
        QCOMPARE(full.total, Money::fromString(QStringLiteral("1180.50")));

        // This row lacks a party name and has a total that cannot be read, which gives the name
        // "Customer" and a zero amount while the row itself survives.
        const DeletedInvoice bare = DeletedInvoice::fromJson({{"id", "7"},
                                                              {"invoice_number", "INV-0008"},
                                                              {"deleted_at", "2024-5-1"},
                                                              {"total", "n/a"}});
        QCOMPARE(bare.partyName, QStringLiteral("Customer"));
        QCOMPARE(bare.deletedDate(), QStringLiteral("2024-5-1"));
        QCOMPARE(bare.total, Money());
        QCOMPARE(DeletedInvoice::fromJson({}).deletedDate(), QString());

        TableModel model;
        deletedInvoicesTable(model, {full, bare});
        QCOMPARE(model.rowCount(), 2);
        QCOMPARE(model.text(0, 0), QStringLiteral("Asha Traders"));
        QCOMPARE(model.text(0, 2), QStringLiteral("2024-05-01"));
        // The expected text comes from the same formatter, so the check does not depend on a
        // currency set up in this class.
        QCOMPARE(model.text(0, 3), CurrencyUtils::formatNoDecimal(1180.50));
        QCOMPARE(model.text(1, 0), QStringLiteral("Customer"));
        // The actions column is not written to files.
        QVERIFY(!model.columns().last().exported);
    }

    void onlyASuccessOfTrueIsARestore_data() {
        QTest::addColumn<QJsonObject>("reply");
        QTest::addColumn<bool>("restored");
        QTest::addColumn<QString>("message");
        QTest::newRow("true") << QJsonObject{{"success", true}} << true << QString();
        QTest::newRow("false with a message")
            << QJsonObject{{"success", false}, {"message", "Invoice number INV-1 is taken"}}
            << false << "Invoice number INV-1 is taken";
        QTest::newRow("false without a message")
            << QJsonObject{{"success", false}} << false << "Restore failed";
        // The text "true" is not the JSON boolean true, so this reply counts as a failure and gets
        // the fallback message.
        QTest::newRow("the text true")
            << QJsonObject{{"success", "true"}} << false << "Restore failed";
        // Without a success value the restore has failed, whatever the message says, yet the
        // message sent still takes precedence over "Restore failed".
        QTest::newRow("no success") << QJsonObject{{"message", "OK"}} << false << "OK";
    }
    void onlyASuccessOfTrueIsARestore() {
        QFETCH(QJsonObject, reply);
        QFETCH(bool, restored);
        QFETCH(QString, message);
        const RestoreOutcome outcome = RestoreOutcome::fromReply(reply);
        QCOMPARE(outcome.restored, restored);
        QCOMPARE(outcome.message, message);
    }
};

QTEST_GUILESS_MAIN(BooksCloseModelTest)

}  // namespace test_books_close_rules

#include "test_books_close_rules.moc"
