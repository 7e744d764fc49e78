// Server time of the financial statements over a large history: a business
// with 100,000 sales invoices (VELTRONA_BENCH_INVOICES sets another count;
// seeded through the handlers as bench_server_scale seeds them, with their
// payments, bills and expenses, so every one of them is posted to the books),
// the trial balance, the balance sheet, this year's cash flow, the profit and
// loss of a financial year and of a month, and the chart of accounts. They
// read the accounts' running totals (per day for a period) and the fixed
// asset register, never the documents, so their cost does not grow with the
// number of invoices: compare a run at 10,000 with one at 100,000.
//     build/bench/bench_server server_statements --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;

void call(benchmark::State& state, const char* query) {
    const QString path = QStringLiteral("/accounting.php?action=") + QLatin1String(query);
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(path);
        if (reply.status != 200) {
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

void registerBenchmarks() {
    for (const auto& [name, query] : {
             std::pair{"BM_TrialBalance", "trial_balance"},
             std::pair{"BM_BalanceSheet", "balance_sheet"},
             std::pair{"BM_CashFlow", "cash_flow"},
             std::pair{"BM_ProfitLossYear", "profit_loss&from=2025-04-01&to=2026-03-31"},
             std::pair{"BM_ProfitLossMonth", "profit_loss&from=2026-03-01&to=2026-03-15"},
             std::pair{"BM_ChartOfAccounts", "chart_of_accounts"},
         })
        benchmark::RegisterBenchmark(name, call, query)->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    const double seconds = server.seed();
    std::fprintf(stderr, "%s %d invoices in %.1f s\n",
                 server.upgradedFrom() > 0 ? "upgraded"
                 : server.fromCache()      ? "copied the seeded"
                                           : "seeded",
                 server.plan().invoices, seconds);
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
