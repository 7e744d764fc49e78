// The ledger and the outstanding report against a running veltrona-server,
// through AccountingRepository into the typed models: a page of the ledger
// with its total and the period's figures, a period of more entries than one
// reply carries read whole, and the outstanding report searched by name.

#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/repositories/accounting_repository.h"
#include "core/transport/api_service.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QtTest>

namespace test_ledger_contract {

// Checks ledger and outstanding reads end to end against a server process whose database file the
// test also writes to directly. Setup creates one signed-in shop with one customer, who opens at
// 1000 and has 620 credit notes of 1. Both tests only read that data, so the expected figures can
// be worked out from the seed, and changing its count, amount or dates means recomputing them all.
class LedgerContractTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    test::Shop m_shop;
    qint64 m_customer = 0;

    AccountingRepository& repo() { return AccountingRepository::instance(); }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        ApiService::instance().setTimeoutsForTesting(10000, 30000);
        LocalDatabase::instance().resetForTesting(m_env->dir() + "/veltrona_erp.db");
        // The shop's token authorises the direct post below, while signInTo() gives the repository
        // calls their session.
        m_shop = test::newShop(*m_server, QStringLiteral("ledger"));
        test::signInTo(*m_env, m_shop);
        m_customer = m_server
                         ->post("/parties.php?action=add",
                                {{"type", "customer"},
                                 {"name", "Asha Stores"},
                                 {"opening_balance", "1000"},
                                 {"balance_type", "to_receive"}},
                                m_shop.token)
                         .json.value("party")
                         .toObject()
                         .value("id")
                         .toInteger();
        // 620 credit notes of 1 each, one a day from 1 January 2025.
        SqliteDb db;
        // Writing to the server's own database file skips its API, so the notes get exactly the
        // numbers and dates the tests count on. One transaction commits all 620 rows together.
        db.open(m_server->dbPath());
        db.transaction([&] {
            // i = 0 gives CN-1 on 2025-01-01 and i = 619 gives CN-620 on 2026-09-12. An amount of
            // 100 paise reads back as Money(1).
            for (int i = 0; i < 620; ++i)
                db.execute(
                    "INSERT INTO credit_notes (business_id, credit_number, customer_id, "
                    "date, amount_paise) VALUES (?, ?, ?, ?, 100)",
                    {m_shop.businessId, QStringLiteral("CN-%1").arg(i + 1), m_customer,
                     QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate)});
        });
    }

    void ledgerPagesAndWholePeriod() {
        // No dates are given, so the whole ledger is paged: page 2 at 50 a page holds entries 51
        // to 100, oldest first.
        const LedgerPage first =
            test::run(repo().ledger(m_customer, QStringLiteral("customer"), 2, 50, {}, {}));
        QCOMPARE(first.page, 2);
        QCOMPARE(first.total, 620);
        QCOMPARE(first.entries.size(), 50);
        const LedgerEntry& e = first.entries.first();
        QVERIFY(!e.isDebit);
        QCOMPARE(e.amount, Money(1));
        QCOMPARE(e.credit, Money(1));
        // The running balance carries on from page 1 instead of starting again: 51 credits of 1
        // off 1000 leave 949.
        QCOMPARE(e.balance, Money(1000 - 51));
        QCOMPARE(e.referenceType, QStringLiteral("credit_note"));
        QCOMPARE(e.reference, QStringLiteral("CN-51"));
        QCOMPARE(first.summary->opening, Money(1000));
        // The summary covers the whole period, not the 50 rows of the page: 1000 - 620 = 380.
        QCOMPARE(first.summary->closing, Money(380));

        // A period past one reply's 500 rows, read whole.
        const LedgerPage year = test::run(repo().wholeLedger(
            m_customer, QStringLiteral("customer"), QDate(2025, 1, 11), QDate(2026, 12, 31), 500));
        // Starting on 11 January leaves out the ten notes of 1 to 10 January, so 610 remain and
        // the opening drops to 990. The end date lies past the last note.
        QCOMPARE(year.entries.size(), 610);
        QCOMPARE(year.summary->opening, Money(990));
        // Both come to 380 only if the replies were joined in order with no row lost or doubled.
        QCOMPARE(year.entries.last().balance, year.summary->closing);
    }

    void outstandingSearched() {
        const OutstandingPage page =
            test::run(repo().outstanding(QStringLiteral("customer"), 1, QStringLiteral("  Asha ")));
        QCOMPARE(page.rows.size(), 1);
        QCOMPARE(page.rows[0].id, m_customer);
        QCOMPARE(page.rows[0].name, QStringLiteral("Asha Stores"));
        // The ledger closes at 380 but this report still shows the opening 1000, as the notes
        // inserted straight into the table do not count in it.
        QCOMPARE(page.rows[0].outstanding, Money(1000));
        QCOMPARE(page.total.value_or(-1), 1);
        QCOMPARE(page.summaryTotal.value_or(Money()), Money(1000));
        const OutstandingPage none =
            test::run(repo().outstanding(QStringLiteral("vendor"), 1, QStringLiteral("Asha")));
        // The same name finds nothing here, because the party type narrows the search too.
        QVERIFY(none.rows.isEmpty());
        // The fallback of -1 keeps a missing total from passing as a real 0.
        QCOMPARE(none.total.value_or(-1), 0);
    }
};

QTEST_GUILESS_MAIN(LedgerContractTest)
}  // namespace test_ledger_contract

#include "test_ledger_contract.moc"
