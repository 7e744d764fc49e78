// Server time of the application's update check, /update.php, on the seeded
// business of bench_server_scale (100,000 sales invoices, or
// VELTRONA_BENCH_INVOICES=1000000): the reply comes from the manifest file
// beside the database and reads nothing of the books, so it stays the same
// whatever their size. Each call goes through the dispatcher, without HTTP:
//     build-rel/bench/bench_server_update --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;

void BM_UpdateCheck(benchmark::State& state) {
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(QStringLiteral("/update.php?platform=windows"));
        if (reply.status != 200) {
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_UpdateCheck", BM_UpdateCheck)->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    QFile manifest(QFileInfo(server.dbPath()).absoluteDir().filePath("update_manifest.json"));
    if (!manifest.open(QIODevice::WriteOnly))
        return 1;
    manifest.write(
        "{\"build_number\": 58, \"latest_version\": \"1.2.0\", \"mandatory\": false,"
        " \"changelog\": \"Faster reports\", \"released_at\": \"2026-12-01\","
        " \"download_url\": \"https://updates.example.in/Veltrona_ERP_Update.exe\","
        " \"sha256\": \"" +
        QByteArray(64, 'a') + "\"}");
    manifest.close();
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
