// Server time of the screens that read a large history: a business with
// 100,000 sales invoices (seeded through the create_invoice handler), the
// invoice list's first, 1,000th and 2,000th page of 50, the dashboard for each
// period and the overdue list. Each call goes through the dispatcher (token,
// routing, queries, reply object), without HTTP.
#include "support/server_seed.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;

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

void BM_InvoiceListFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=1&limit=50"));
}

void BM_InvoiceListPage2000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=2000&limit=50"));
}

// The middle page: the most rows a page number can make the server skip.
void BM_InvoiceListPage1000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=1000&limit=50"));
}

void BM_Dashboard(benchmark::State& state, const char* period) {
    call(state, QStringLiteral("/dashboard.php?period=%1").arg(QLatin1String(period)));
}

void BM_OverdueFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=50"));
}

// As the dashboard asks for it: no page or limit.
void BM_OverdueAsDashboardAsks(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue"));
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_InvoiceListFirstPage", BM_InvoiceListFirstPage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InvoiceListPage2000", BM_InvoiceListPage2000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InvoiceListPage1000", BM_InvoiceListPage1000)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/today", BM_Dashboard, "today")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/week", BM_Dashboard, "week")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/month", BM_Dashboard, "month")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_Dashboard/year", BM_Dashboard, "year")->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueFirstPage", BM_OverdueFirstPage)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_OverdueAsDashboardAsks", BM_OverdueAsDashboardAsks)->Unit(benchmark::kMillisecond);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeededServer server;
    const double seconds = server.seed();
    std::fprintf(stderr, "%s %d invoices in %.1f s\n",
                 server.fromCache() ? "copied the seeded" : "seeded", server.plan().invoices,
                 seconds);
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
