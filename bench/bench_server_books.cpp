// Server time of the chart of accounts, journal vouchers and bank accounts on
// a large history: the seeded business of bench_server_scale (100,000 sales
// invoices, or VELTRONA_BENCH_INVOICES=1000000) with twenty more accounts,
// 50,000 journal vouchers of two lines and ten bank accounts (the first carrying the books' bank
// movements). Measured: the chart with its balances, the journal list's first, a middle and its
// last page of 200, and the bank list. Each call goes through the dispatcher, without HTTP:
//     build-rel/bench/bench_server_books --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;
constexpr int kEntries = 50'000;
int entries = 0;

void call(benchmark::State& state, const QString& pathAndQuery) {
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(pathAndQuery);
        if (reply.status != 200) {
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

QString journalPage(int page) {
    return QStringLiteral("/accounting.php?action=journal_entries&page=%1&limit=200").arg(page);
}

void addBooks(bench::SeededServer& server) {
    QList<qint64> accounts;
    for (int i = 0; i < 20; ++i) {
        const srv::Reply r = server.post(
            QStringLiteral("/accounting.php?action=create_account"),
            {{"name", QStringLiteral("Head %1").arg(i)},
             {"type", i % 2 ? QStringLiteral("EXPENSE") : QStringLiteral("LIABILITY")}});
        accounts << r.body.value(QStringLiteral("id")).toInteger();
    }
    // The vouchers are written straight to the tables in one transaction
    // (the posting triggers keep the balances), as many as a busy year's
    // worth whatever the invoices seeded, so the list pages deep.
    const bench::SeedPlan& plan = server.plan();
    entries = kEntries;
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT business_id FROM ledger_accounts WHERE id = ?"),
                  {accounts.first()})
            .toLongLong();
    db.transaction([&] {
        for (int i = 0; i < entries; ++i) {
            const QDate day = plan.today.addDays(-(i % plan.days));
            const qint64 paise = (100 + i % 5000) * 100 + 25;
            db.execute(QStringLiteral("INSERT INTO journal_entries (business_id, entry_number, "
                                      "date, narration, total_paise) VALUES (?, ?, ?, ?, ?)"),
                       {business, QStringLiteral("JV-%1").arg(i + 1, 4, 10, QLatin1Char('0')),
                        day.toString(Qt::ISODate), QStringLiteral("Voucher %1").arg(i), paise});
            const qint64 entry = db.lastInsertRowId();
            db.execute(QStringLiteral("INSERT INTO journal_lines (entry_id, account_id, "
                                      "entry_type, amount_paise) VALUES (?, ?, 'DEBIT', ?), "
                                      "(?, ?, 'CREDIT', ?)"),
                       {entry, accounts.at(i % accounts.size()), paise, entry,
                        accounts.at((i + 1) % accounts.size()), paise});
        }
    });
    for (int i = 0; i < 10; ++i)
        server.post(QStringLiteral("/accounting.php?action=add_bank"),
                    {{"name", QStringLiteral("Bank %1").arg(i)},
                     {"bank_name", "State Bank of India"},
                     {"account_number", "30214567891"},
                     {"ifsc_code", "SBIN0001234"},
                     {"opening_balance", "125000"}});
}

void BM_ChartOfAccounts(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=chart_of_accounts"));
}
void BM_JournalFirstPage(benchmark::State& state) {
    call(state, journalPage(1));
}
void BM_JournalMiddlePage(benchmark::State& state) {
    call(state, journalPage(std::max(1, entries / 200 / 2)));
}
void BM_JournalLastPage(benchmark::State& state) {
    call(state, journalPage(std::max(1, (entries + 199) / 200)));
}
void BM_Banks(benchmark::State& state) {
    call(state, QStringLiteral("/accounting.php?action=banks"));
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    QElapsedTimer t;
    t.start();
    addBooks(server);
    std::fprintf(stderr, "posted %d journal vouchers in %.1f s\n", entries, t.elapsed() / 1000.0);
    seeded = &server;
    bench::runAll({
        {"BM_ChartOfAccounts", BM_ChartOfAccounts},
        {"BM_JournalFirstPage", BM_JournalFirstPage},
        {"BM_JournalMiddlePage", BM_JournalMiddlePage},
        {"BM_JournalLastPage", BM_JournalLastPage},
        {"BM_Banks", BM_Banks},
    });
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
