// The books' rules without widgets: the chart's grouping and totals, the
// journal draft (alternating lines, paise totals, the checks and the body)
// and the bank form's body and the bank rows read leniently.

#include "core/models/ledger_books.h"

#include <QJsonArray>
#include <QtTest>

namespace test_ledger_books {

// Drives the accounting models with literal JSON and text and checks what comes back, with no
// widgets involved. Account rows are parsed, grouped by type and laid out as a table, so one list
// of groups feeds both the totals and the table checks. A journal draft is edited in place, then
// asked for its verdict and its request body, which are separate calls. Bank rows are read from
// loosely typed JSON, and one of them is turned back into a form to show that editing keeps its
// values. The slots share no state, so they can run in any order.
class LedgerBooksTest : public QObject {
    Q_OBJECT

private slots:
    // Groups appear in the order their type is first met, not alphabetically: EXPENSE, then OTHER
    // for the row without an account_type, then ASSET. Refund comes after Loose but still joins
    // the EXPENSE group.
    void groupsInFirstMetOrderWithSignedTotals() {
        QList<LedgerAccount> accounts;
        for (const QJsonObject& o : {
                 QJsonObject{{"name", "Rent"}, {"account_type", "EXPENSE"}, {"balance", 100}},
                 QJsonObject{{"name", "Loose"}, {"balance", "12.5"}},
                 QJsonObject{{"name", "Refund"}, {"account_type", "EXPENSE"}, {"balance", "-30"}},
                 QJsonObject{{"name", "Odd"}, {"account_type", "ASSET"}, {"balance", "abc"}},
                 QJsonObject{
                     {"name", "Null"}, {"account_type", "ASSET"}, {"balance", QJsonValue()}},
                 QJsonObject{{"name", "Loose 2"}, {"account_code", 7}, {"parent_group", "Misc"}},
             })
            accounts.append(LedgerAccount::fromJson(o));
        const QList<AccountGroup> groups = chart_of_accounts::groups(accounts);
        QCOMPARE(groups.size(), 3);
        QCOMPARE(groups[0].key, QStringLiteral("EXPENSE"));
        QCOMPARE(groups[1].key, QStringLiteral("OTHER"));
        QCOMPARE(groups[2].key, QStringLiteral("ASSET"));
        QCOMPARE(groups[0].accounts.size(), 2);
        QCOMPARE(groups[0].accounts[1].name, QStringLiteral("Refund"));
        // Totals keep the sign: 100 + (-30) = 70.
        QCOMPARE(groups[0].total, Money(70));
        // The text "abc" and the JSON null both count as zero, so one bad balance doesn't spoil
        // its group.
        QCOMPARE(groups[2].total, Money());
        QCOMPARE(groups[1].accounts[1].subtitle(), QStringLiteral("7 • Misc"));

        // The table shows balances without sign and closes each group.
        TableModel model;
        chart_of_accounts::chartTable(model, groups);
        // Six account rows plus one closing row for each of the three groups.
        QCOMPARE(model.rowCount(), 6 + 3);
        QCOMPARE(model.cell(0, 4), TableCell(Money(100)));
        // Refund's -30 is shown as 30, while the closing row below still says 70. The visible
        // figures of a group therefore need not add up to its total.
        QCOMPARE(model.cell(1, 4), TableCell(Money(30)));
        QCOMPARE(model.text(2, 2), QStringLiteral("Total"));
        QCOMPARE(model.cell(2, 4), TableCell(Money(70)));
        QCOMPARE(chart_of_accounts::accountTypes().at(3).second, chart_of_accounts::kDefaultType);
    }

    // A draft starts with one debit and one credit and never drops below two lines. removeLine
    // returns false at that minimum and changes nothing, which is why the size is checked again
    // after the two successful removals.
    void journalLinesAlternate() {
        JournalDraft d(QDate(2026, 3, 5));
        QCOMPARE(d.lines().size(), 2);
        QCOMPARE(d.lines()[0].type, JournalDraft::kDebit);
        QCOMPARE(d.lines()[1].type, JournalDraft::kCredit);
        QVERIFY(!d.canRemoveLines());
        QVERIFY(!d.removeLine(0));
        d.addLine();
        QCOMPARE(d.lines()[2].type, JournalDraft::kDebit);
        d.addLine();
        QCOMPARE(d.lines()[3].type, JournalDraft::kCredit);
        QVERIFY(d.removeLine(3));
        QVERIFY(d.removeLine(0));
        QCOMPARE(d.lines().size(), 2);
        QVERIFY(!d.canRemoveLines());
        // The shown date is day first without zero padding. The request body uses the ISO form
        // instead.
        QCOMPARE(JournalDraft::shownDate(QDate(2026, 3, 5)), QStringLiteral("5/3/2026"));
    }

    // Amounts are taken to the paisa before they are compared and sent.
    void journalChecksInPaise_data() {
        QTest::addColumn<QString>("debit");
        QTest::addColumn<QString>("credit");
        QTest::addColumn<bool>("withAccounts");
        QTest::addColumn<int>("check");
        QTest::addColumn<double>("sentDebit");
        using C = JournalDraft::Check;
        // 100.004 rounds to 10000 paise, the same as 100, so the entry balances.
        QTest::newRow("100.004 against 100") << "100.004"
                                             << "100" << true << int(C::Ready) << 100.0;
        QTest::newRow("blanks around 250") << " 250 "
                                           << "250" << true << int(C::Ready) << 250.0;
        // The half paisa rounds up: 100.005 becomes 10001 paise against 10000. Rounding half to
        // even would give 10000 and let the entry pass.
        QTest::newRow("100.005 against 100") << "100.005"
                                             << "100" << true << int(C::Unbalanced) << 100.01;
        QTest::newRow("100.01 against 100") << "100.01"
                                            << "100" << true << int(C::Unbalanced) << 100.01;
        // Equal sides are not enough; a zero amount makes the draft Incomplete, not Ready.
        QTest::newRow("zero") << "0"
                              << "0" << true << int(C::Incomplete) << 0.0;
        // The sign survives into the body as -5.0, so only the check turns a negative amount away.
        QTest::newRow("negative") << "-5"
                                  << "-5" << true << int(C::Incomplete) << -5.0;
        QTest::newRow("not a number") << "abc"
                                      << "abc" << true << int(C::Incomplete) << 0.0;
        QTest::newRow("below a paisa") << "0.004"
                                       << "0.004" << true << int(C::Incomplete) << 0.0;
        // The amounts match here, but the credit line has no account, and that alone makes the
        // draft Incomplete.
        QTest::newRow("no account") << "10"
                                    << "10" << false << int(C::Incomplete) << 10.0;
    }
    void journalChecksInPaise() {
        QFETCH(QString, debit);
        QFETCH(QString, credit);
        QFETCH(bool, withAccounts);
        QFETCH(int, check);
        QFETCH(double, sentDebit);
        JournalDraft d(QDate(2026, 3, 5));
        d.line(0).accountId = 1;
        d.line(1).accountId = withAccounts ? std::optional<qint64>(2) : std::nullopt;
        d.line(0).amountText = debit;
        d.line(1).amountText = credit;
        d.narration = QStringLiteral("  rent ");
        QCOMPARE(int(d.check()), check);
        // body() answers for drafts that check() rejects too, so a caller has to look at the check
        // before sending.
        const QJsonObject body = d.body();
        QCOMPARE(body.value("date").toString(), QStringLiteral("2026-03-05"));
        QCOMPARE(body.value("narration").toString(), QStringLiteral("rent"));
        const QJsonArray lines = body.value("lines").toArray();
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0].toObject().value("entry_type").toString(), QStringLiteral("DEBIT"));
        QCOMPARE(lines[0].toObject().value("account_id").toInteger(), 1);
        QVERIFY(lines[0].toObject().value("amount").isDouble());
        QCOMPARE(lines[0].toObject().value("amount").toDouble(), sentDebit);
        QCOMPARE(lines[1].toObject().value("entry_type").toString(), QStringLiteral("CREDIT"));
    }

    void bankRowsAndForm() {
        const BankAccount withBalance = BankAccount::fromJson({{"id", "7"},
                                                               {"name", "SBI"},
                                                               {"balance", "-20"},
                                                               {"opening_balance", "500"},
                                                               {"bank_name", ""},
                                                               {"account_number", "123"},
                                                               {"upi_id", "a@b"}});
        QCOMPARE(withBalance.id, std::optional<qint64>(7));
        // The row has both balance and opening_balance; the current balance wins.
        QCOMPARE(withBalance.balance, Money(-20));
        QVERIFY(withBalance.isOverdrawn());
        // The empty bank_name adds no line, and the account number comes before the UPI id.
        QCOMPARE(withBalance.detailLines(),
                 QStringList({QStringLiteral("A/C: 123"), QStringLiteral("UPI: a@b")}));
        const BankAccount openingOnly =
            BankAccount::fromJson({{"id", 8.5}, {"name", "HDFC"}, {"opening_balance", 250}});
        // 8.5 is not a whole number, so the id is left empty instead of being cut to 8.
        QCOMPARE(openingOnly.id, std::nullopt);
        // Without a balance key the opening balance stands in; with neither key the balance is
        // zero, which does not count as overdrawn.
        QCOMPARE(openingOnly.balance, Money(250));
        QCOMPARE(BankAccount::fromJson({{"name", "X"}}).balance, Money());
        QVERIFY(!BankAccount::fromJson({{"name", "X"}}).isOverdrawn());
        QVERIFY(BankAccount::fromJson({{"name", "X"}}).detailLines().isEmpty());

        BankForm form{QStringLiteral(" SBI "),   QStringLiteral(" State Bank "),
                      QStringLiteral(" 123 "),   QStringLiteral(" sbin0001234 "),
                      QStringLiteral(" a@sbi "), QStringLiteral("  ")};
        const QJsonObject body = form.body();
        QCOMPARE(body.size(), 6);
        QCOMPARE(body.value("name").toString(), QStringLiteral("SBI"));
        QCOMPARE(body.value("bank_name").toString(), QStringLiteral("State Bank"));
        QCOMPARE(body.value("account_number").toString(), QStringLiteral("123"));
        // The IFSC code is put in capitals as well as trimmed; the other fields keep their case.
        QCOMPARE(body.value("ifsc_code").toString(), QStringLiteral("SBIN0001234"));
        QCOMPARE(body.value("upi_id").toString(), QStringLiteral("a@sbi"));
        // A blank opening balance is sent as the text "0", so the key is present in the body.
        QCOMPARE(body.value("opening_balance").toString(), QStringLiteral("0"));
        QVERIFY(!BankForm{QStringLiteral("  ")}.hasName());
        // Editing starts from the row's values.
        QCOMPARE(BankForm::of(withBalance).body().value("opening_balance").toString(),
                 QStringLiteral("500"));
    }
};

QTEST_GUILESS_MAIN(LedgerBooksTest)
}  // namespace test_ledger_books

#include "test_ledger_books.moc"
