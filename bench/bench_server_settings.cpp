// Server time of the settings hub's reads on a business with a large
// history: 100,000 sales invoices seeded through the handlers
// (VELTRONA_BENCH_INVOICES=1000000 seeds a million), 50 branches added on
// top. The branch list reads its own index only; the general and the invoice
// settings read the business's few setting rows. Each call goes through the
// dispatcher.
//     build/bench/bench_server_settings --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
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

void BM_ListBranches(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=list_branches&page=1&limit=500"));
}

void BM_GeneralSettings(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=get_general_settings"));
}

void BM_InvoiceSettings(benchmark::State& state) {
    call(state, QStringLiteral("/settings.php?action=get_invoice_settings"));
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_ListBranches", BM_ListBranches)->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_GeneralSettings", BM_GeneralSettings)
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark("BM_InvoiceSettings", BM_InvoiceSettings)
        ->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    for (int i = 1; i <= 50; ++i) {
        server.post(QStringLiteral("/settings.php?action=save_branch"),
                    {{QStringLiteral("name"), QStringLiteral("Branch %1").arg(i)},
                     {QStringLiteral("address"), QStringLiteral("Road %1, Pune").arg(i)}});
    }
    server.post(QStringLiteral("/settings.php?action=save_invoice_settings"),
                {{QStringLiteral("invoice_prefix"), QStringLiteral("INV/24-25/")},
                 {QStringLiteral("bank_name"), QStringLiteral("HDFC Bank")}});
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
