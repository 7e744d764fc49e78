// The ledger's rules without widgets: replies read leniently, the quick
// periods and the financial year from a fake clock, the closing label, and
// the walk over every page of a period.

#include "core/models/party_ledger.h"
#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "support/coro.h"

#include <QJsonArray>
#include <QtTest>

namespace test_party_ledger {

// Checks the date periods, labels, id parsing and reply parsing behind a party's ledger, then the
// loop that gathers a whole period page by page. The date tests replace the process-wide clock
// before asking for a period, and the cleanup slot removes the fake again, so no test inherits
// another's day. Replies are literal JSON passed straight to the parsers. The paging test needs no
// network: it hands the repository a coroutine that makes up pages and records which ones were
// asked for.
class PartyLedgerTest : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this slot after each test function and after each data row, even when a check
    // failed, so a fake date can't leak into the next one.
    void cleanup() { Clock::setForTesting({}); }

    void quickPeriods_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QDate>("from");
        QTest::addColumn<QDate>("to");
        // January has to step back into December of the year before.
        QTest::newRow("last month in January")
            << QDate(2026, 1, 20) << "last_month" << QDate(2025, 12, 1) << QDate(2025, 12, 31);
        // The day is the 31st and the month before has only 29 days in a leap year, so the range
        // must come from the month's own length, not from today's day number.
        QTest::newRow("last month in March")
            << QDate(2024, 3, 31) << "last_month" << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        // November falls in the quarter of months 10 to 12. The range runs to the end of the
        // quarter, past today.
        QTest::newRow("this quarter on 15 November")
            << QDate(2026, 11, 15) << "this_quarter" << QDate(2026, 10, 1) << QDate(2026, 12, 31);
        QTest::newRow("this quarter in February")
            << QDate(2026, 2, 3) << "this_quarter" << QDate(2026, 1, 1) << QDate(2026, 3, 31);
        QTest::newRow("this month")
            << QDate(2026, 2, 10) << "this_month" << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // Two null dates mean the period has no bounds.
        QTest::newRow("all") << QDate(2026, 2, 10) << "all" << QDate() << QDate();
    }
    void quickPeriods() {
        QFETCH(QDate, today);
        QFETCH(QString, key);
        QFETCH(QDate, from);
        QFETCH(QDate, to);
        // One minute before midnight, so a conversion that moved the time forward would land on
        // the next day and fail.
        Clock::setForTesting([today] { return QDateTime(today, QTime(23, 59)); });
        const Clock::Period p = Clock::quickPeriod(key);
        QCOMPARE(p.from, from);
        QCOMPARE(p.to, to);
    }

    // The financial year starts on 1 April, so January to March belong to the one begun the year
    // before: 31 March 2026 gives 1 April 2025, and the next day gives 1 April 2026.
    void financialYearStart_data() {
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("start");
        QTest::newRow("15 February") << QDate(2026, 2, 15) << QDate(2025, 4, 1);
        QTest::newRow("31 March") << QDate(2026, 3, 31) << QDate(2025, 4, 1);
        QTest::newRow("1 April") << QDate(2026, 4, 1) << QDate(2026, 4, 1);
        QTest::newRow("31 December") << QDate(2026, 12, 31) << QDate(2026, 4, 1);
    }
    void financialYearStart() {
        QFETCH(QDate, today);
        QFETCH(QDate, start);
        // Midnight is the first moment of the day, so 1 April must already count as the new year
        // at 00:00.
        Clock::setForTesting([today] { return QDateTime(today, QTime(0, 0)); });
        QCOMPARE(Clock::financialYearStart(), start);
    }

    // Zero keeps the ordinary label, and only a balance below zero flips it; -0.01 is enough. A
    // missing type is worded like a customer.
    void closingLabels_data() {
        QTest::addColumn<QString>("closing");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("label");
        QTest::newRow("vendor owed") << "1500"
                                     << "vendor"
                                     << "Payable";
        QTest::newRow("vendor at 0") << "0"
                                     << "vendor"
                                     << "Payable";
        QTest::newRow("vendor overpaid") << "-1500"
                                         << "vendor"
                                         << "Advance / Overpaid";
        QTest::newRow("customer at 0") << "0"
                                       << "customer"
                                       << "Receivable";
        QTest::newRow("customer in credit") << "-0.01"
                                            << "customer"
                                            << "Credit Balance";
        QTest::newRow("no type") << "10"
                                 << ""
                                 << "Receivable";
    }
    void closingLabels() {
        QFETCH(QString, closing);
        QFETCH(QString, type);
        QFETCH(QString, label);
        QCOMPARE(party_ledger::closingLabel(Money::fromString(closing), type), label);
    }

    void texts() {
        QCOMPARE(party_ledger::transactionsText(1), QStringLiteral("1 transaction"));
        QCOMPARE(party_ledger::transactionsText(2), QStringLiteral("2 transactions"));
        QCOMPARE(party_ledger::transactionsText(0), QStringLiteral("0 transactions"));
        QCOMPARE(party_ledger::statementFileName("Statement_", "Dev Stores"),
                 QStringLiteral("Statement_Dev_Stores"));
        // Each space becomes its own underscore, so two spaces give two; runs are not collapsed.
        QCOMPARE(party_ledger::statementFileName("SOA_", "A  B"), QStringLiteral("SOA_A__B"));
        // Day and month are padded to two digits here, unlike the date shown for a journal draft.
        QCOMPARE(party_ledger::dateLabel(QDate(2025, 4, 5)), QStringLiteral("05/04/2025"));
        QCOMPARE(party_ledger::typeLabel("vendor"), QStringLiteral("Purchase"));
        // Everything that isn't "vendor" falls through to Sales, including unknown types.
        QCOMPARE(party_ledger::typeLabel("anything"), QStringLiteral("Sales"));
    }

    // Only a whole number above 0 reaches a URL.
    void partyIds_data() {
        QTest::addColumn<QVariant>("value");
        QTest::addColumn<qint64>("id");  // 0: none
        QTest::newRow("number") << QVariant(12) << qint64(12);
        QTest::newRow("digits") << QVariant("12") << qint64(12);
        // JSON numbers arrive as doubles, so 12.0 has to pass while 12.5 must not be cut to 12.
        QTest::newRow("whole double") << QVariant(12.0) << qint64(12);
        QTest::newRow("fraction") << QVariant(12.5) << qint64(0);
        // The text is refused as a whole. Reading just its leading digits would give 12 and hide
        // the rest.
        QTest::newRow("text with a query") << QVariant("12&type=vendor") << qint64(0);
        QTest::newRow("sign") << QVariant("-3") << qint64(0);
        QTest::newRow("zero") << QVariant(0) << qint64(0);
        QTest::newRow("blank") << QVariant(" ") << qint64(0);
        QTest::newRow("none") << QVariant() << qint64(0);
    }
    void partyIds() {
        QFETCH(QVariant, value);
        QFETCH(qint64, id);
        // An empty result becomes the 0 that the rows use for none.
        QCOMPARE(party_ledger::partyIdOf(value).value_or(0), id);
    }

    void repliesReadLeniently() {
        // The ledger's own keys; page and total as text.
        LedgerPage p = LedgerPage::fromReply(
            {{"entries", QJsonArray{QJsonObject{{"date", "2026-01-10"},
                                                {"type", "debit"},
                                                {"amount", "2000.50"},
                                                {"balance", -12.5},
                                                {"reference_id", 7}},
                                    QJsonObject{{"type", "refund"}, {"amount", "x"}}, 3}},
             {"page", "2"},
             {"total", "51"},
             {"summary", QJsonObject{{"opening_balance", "100"}, {"closing", 50}}}},
            9);
        // The bare 3 in the entries array is not an object and is skipped, leaving two rows.
        QCOMPARE(p.entries.size(), 2);
        // The reply's own page, sent as text, wins over the 9 passed in as the page asked.
        QCOMPARE(p.page, 2);
        QCOMPARE(p.total, 51);
        const LedgerEntry& e = p.entries[0];
        QVERIFY(e.isDebit);
        QCOMPARE(e.amount, Money::fromString(u"2000.50"));
        // A ledger row has one amount and a type; the amount is copied to the matching side and
        // the other side stays zero.
        QCOMPARE(e.debit, e.amount);
        QCOMPARE(e.credit, Money());
        QCOMPARE(e.balance, Money::fromString(u"-12.5"));
        QCOMPARE(e.referenceId, QStringLiteral("7"));
        QVERIFY(!p.entries[1].isDebit);  // any other type is a credit
        QCOMPARE(p.entries[1].amount, Money());
        QCOMPARE(p.summary->opening, Money(100));
        // The summary is read from either spelling, "opening_balance" or plain "closing", and a
        // figure that is absent reads as zero.
        QCOMPARE(p.summary->closing, Money(50));
        QCOMPARE(p.summary->debit, Money());

        // The statement's keys only; no page, no total: the page asked and
        // the rows of this reply.
        p = LedgerPage::fromReply(
            {{"data", QJsonArray{QJsonObject{{"debit", 0}, {"credit", "250"}, {"balance", 5}}}},
             {"total", 1.5}},
            3);
        QCOMPARE(p.page, 3);
        // 1.5 is not a whole number, so it counts as no total and the row count of 1 takes its
        // place. hasTotal keeps the two cases apart, which the page walk depends on.
        QVERIFY(!p.hasTotal);
        QCOMPARE(p.total, 1);
        QVERIFY(!p.summary);
        // Without a type the side comes from the figures: debit is 0 and credit is 250, so this is
        // a credit of 250.
        QVERIFY(!p.entries[0].isDebit);
        QCOMPARE(p.entries[0].amount, Money(250));

        const OutstandingPage o = OutstandingPage::fromReply(
            {{"data", QJsonArray{QJsonObject{{"id", 4}, {"name", "dev"}, {"outstanding", "12.5"}},
                                 QJsonObject{{"name", ""}}}},
             {"summary_total", "abc"}});
        QCOMPARE(o.rows[0].badge(), QStringLiteral("D"));
        QCOMPARE(o.rows[0].id, qint64(4));
        // An empty name has no initial, so the badge falls back to a question mark.
        QCOMPARE(o.rows[1].badge(), QStringLiteral("?"));
        // These stay empty where the ledger page would fall back to the page asked and the row
        // count.
        QVERIFY(!o.total);
        QVERIFY(!o.page);
        // Unreadable text leaves the summary total unset, while a bad entry amount reads as zero.
        QVERIFY(!o.summaryTotal);
    }

    // Every page of a period: up to the total, or the first reply alone when
    // it carries none.
    void wholePeriodWalksThePages_data() {
        QTest::addColumn<int>("rows");
        QTest::addColumn<bool>("withTotal");
        QTest::addColumn<QList<int>>("asked");
        QTest::newRow("450 in pages of 200") << 450 << true << QList<int>{1, 2, 3};
        // Two full pages already reach the total, so no empty third page is requested.
        QTest::newRow("exactly 400") << 400 << true << QList<int>{1, 2};
        QTest::newRow("no total") << 450 << false << QList<int>{1};
        // The first page is always needed, since the total is known only from its reply.
        QTest::newRow("none") << 0 << true << QList<int>{1};
    }
    void wholePeriodWalksThePages() {
        QFETCH(int, rows);
        QFETCH(bool, withTotal);
        QFETCH(QList<int>, asked);
        QList<int> pages;
        // A coroutine lambda's captures live in the lambda object, not in the coroutine. Keeping
        // it in a named local, beside the variables it refers to, keeps them alive until the walk
        // has finished.
        std::function<QCoro::Task<LedgerPage>(int)> read =
            [&](int page) -> QCoro::Task<LedgerPage> {
            pages << page;
            LedgerPage p;
            // Page 3 of 450 rows runs from index 400 up to min(450, 600), which gives 50 rows; a
            // page past the end would be empty.
            for (int i = (page - 1) * 200; i < std::min(rows, page * 200); ++i) {
                LedgerEntry e;
                e.balance = Money(i);
                p.entries << e;
            }
            p.hasTotal = withTotal;
            p.total = withTotal ? rows : int(p.entries.size());
            // Only the first page carries a summary, so the walk must keep it while adding later
            // pages.
            if (page == 1)
                p.summary = LedgerSummary{Money(1), Money(2), Money(3), Money(4)};
            co_return p;
        };
        const LedgerPage all = test::run(AccountingRepository::readWholeLedger(read));
        // The order counts as well as the number: pages are asked one after another from 1, with
        // no repeats.
        QCOMPARE(pages, asked);
        // Without a total just the first 200 of the 450 rows come back.
        QCOMPARE(all.entries.size(), withTotal ? rows : std::min(rows, 200));
        QCOMPARE(all.summary->closing, Money(4));
    }
};

QTEST_GUILESS_MAIN(PartyLedgerTest)
}  // namespace test_party_ledger

#include "test_party_ledger.moc"
