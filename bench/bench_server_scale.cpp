// Server time of the screens that read a large history: a business with
// 100,000 sales invoices (seeded through the create_invoice handler), the
// invoice list's first, 1,000th and 2,000th page of 50, the dashboard for each
// period and the overdue list. Each call goes through the dispatcher (token,
// routing, queries, reply object), without HTTP.
#include "support/server_seed.h"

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
BENCHMARK(BM_InvoiceListFirstPage)->Unit(benchmark::kMillisecond);

void BM_InvoiceListPage2000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=2000&limit=50"));
}
BENCHMARK(BM_InvoiceListPage2000)->Unit(benchmark::kMillisecond);

// The middle page: the most rows a page number can make the server skip.
void BM_InvoiceListPage1000(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=invoices&page=1000&limit=50"));
}
BENCHMARK(BM_InvoiceListPage1000)->Unit(benchmark::kMillisecond);

void BM_Dashboard(benchmark::State& state, const char* period) {
    call(state, QStringLiteral("/dashboard.php?period=%1").arg(QLatin1String(period)));
}
BENCHMARK_CAPTURE(BM_Dashboard, today, "today")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dashboard, week, "week")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dashboard, month, "month")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Dashboard, year, "year")->Unit(benchmark::kMillisecond);

void BM_OverdueFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue&page=1&limit=50"));
}
BENCHMARK(BM_OverdueFirstPage)->Unit(benchmark::kMillisecond);

// As the dashboard asks for it: no page or limit.
void BM_OverdueAsDashboardAsks(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=overdue"));
}
BENCHMARK(BM_OverdueAsDashboardAsks)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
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
