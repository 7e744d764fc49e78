// The cash and bank book and the day book against a running veltrona-server,
// through AccountingRepository into the typed models: a page of each book
// (the bank book's mode sent form-encoded), a book of more rows than one
// reply carries read whole, and a day of the day book.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QtTest>

namespace test_cash_book_contract {

class CashBookContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;

    AccountingRepository& repo() { return AccountingRepository::instance(); }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(10000, 30000);
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
        m_shop = test::newShop(*m_server, QStringLiteral("books"));
        test::signInTo(*m_env, m_shop);
        m_server->post("/accounting.php?action=add_bank",
                       {{"name", "Current"}, {"opening_balance", "10000"}}, m_shop.token);
        // 605 cash expenses of 2 each over April 2026, and two by UPI.
        SqliteDb db;
        db.open(m_server->dbPath());
        db.transaction([&] {
            for (int i = 0; i < 607; ++i)
                db.execute(
                    "INSERT INTO expenses (business_id, date, category, payment_mode, "
                    "amount_paise) VALUES (?, ?, 'Tea', ?, 200)",
                    {m_shop.businessId, QDate(2026, 4, 1 + i % 30).toString(Qt::ISODate),
                     i < 605 ? QStringLiteral("Cash") : QStringLiteral("UPI")});
        });
    }

    void booksAndDay() {
        const QDate from(2026, 4, 1), to(2026, 4, 30);
        const BookPage cash = test::run(repo().cashBook(MoneyBook::Cash, from, to, 2));
        QCOMPARE(cash.page, 2);
        QCOMPARE(cash.total, 605);
        QCOMPARE(cash.rows.size(), 50);
        QVERIFY(!cash.rows.first().moneyIn);
        QCOMPARE(cash.rows.first().amount, Money(2));
        QCOMPARE(cash.rows.first().balance, Money(-102));
        QCOMPARE(cash.rows.first().referenceType, QStringLiteral("Expense"));
        QCOMPARE(cash.summary.totalOut, Money(1210));
        QCOMPARE(cash.summary.closing, Money(-1210));

        const BookPage bank = test::run(repo().cashBook(MoneyBook::Bank, from, to, 1));
        QCOMPARE(bank.total, 2);
        QCOMPARE(bank.summary.closing, Money(9996));
        QCOMPARE(bank.rows.last().balance, Money(9996));

        const QList<BookRow> whole = test::run(repo().wholeCashBook(MoneyBook::Cash, from, to));
        QCOMPARE(whole.size(), 605);
        QCOMPARE(whole.last().balance, Money(-1210));

        const BookPage day = test::run(repo().dayBook(QDate(2026, 4, 3), 1));
        QCOMPARE(day.total, 21);  // 20 in cash, one by UPI
        QCOMPARE(day.summary.totalOut, Money(42));
        QCOMPARE(test::run(repo().wholeDayBook(QDate(2026, 4, 3))).size(), 21);
    }
};

QTEST_GUILESS_MAIN(CashBookContractTest)
}  // namespace test_cash_book_contract

#include "test_cash_book_contract.moc"
