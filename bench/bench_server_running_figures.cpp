// What an upgrade costs when a running figure's definition changes: the
// rebuild of each area of store/running from the documents of the seeded
// business of bench_server_scale (100,000 sales invoices with their
// payments, credit notes, bills and expenses, or VELTRONA_BENCH_INVOICES),
// and of every area at once (what a database whose triggers all differ gets
// at its first start). Each rebuild runs in a transaction rolled back after
// it, so every iteration starts from the same figures. Beside them, what a
// server's start costs when the ledger's posting rules changed:
//     build/bench/bench_server_running_figures --benchmark_repetitions=3
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "store/running/running_figures.h"
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

namespace {

bench::SeededServer* seeded = nullptr;
qint64 business = 0;

void rebuild(benchmark::State& state, const QStringList& areas) {
    seeded->store().locked([&](SqliteDb& db) {
        for (auto _ : state) {
            db.exec(QStringLiteral("BEGIN IMMEDIATE"));
            srv::RunningFigures::rebuild(db, business, areas);
            state.PauseTiming();
            db.exec(QStringLiteral("ROLLBACK"));
            state.ResumeTiming();
        }
    });
}

// A start-up after a change to the ledger's posting rules, as an upgrade
// brings it: every document posted afresh, with the sums of the journal's
// lines, in the start's one transaction. Each iteration starts a copy of the
// seeded file whose ledger postings' digest is an older one.
void BM_StartUpAfterPostingChange(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("upgrade.db"));
        seeded->store().locked(
            [&](SqliteDb& db) { db.execute(QStringLiteral("VACUUM INTO ?"), {copy}); });
        SqliteDb db;
        db.open(copy);
        db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
        db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        db.exec(
            QStringLiteral("UPDATE running_definitions SET digest = 'older' "
                           "WHERE area = 'ledger postings'"));
        state.ResumeTiming();
        const QStringList rebuilt = srv::RunningFigures::sync(db);
        state.PauseTiming();
        if (!rebuilt.contains(QStringLiteral("ledger postings")))
            state.SkipWithError("the ledger postings were not rebuilt");
        db.close();
        state.ResumeTiming();
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    const double seconds = server.seed();
    std::fprintf(stderr, "%s %d invoices in %.1f s%s\n",
                 server.fromCache() ? "copied the seeded" : "seeded", plan.invoices, seconds,
                 server.upgradedFrom() > 0 ? " (upgraded)" : "");
    seeded = &server;
    server.store().locked([](SqliteDb& db) {
        business =
            db.scalar(QStringLiteral("SELECT MAX(business_id) FROM sales_invoices")).toLongLong();
    });

    std::vector<std::pair<std::string, QStringList>> runs;
    for (const srv::RunningArea& area : srv::RunningFigures::areas()) {
        if (!area.rebuild.isEmpty())
            runs.push_back(
                {"BM_Rebuild/" + QString(area.name).replace(' ', '_').toStdString(), {area.name}});
    }
    runs.push_back({"BM_Rebuild/every_area", {}});
    for (const auto& [name, areas] : runs)
        benchmark::RegisterBenchmark(
            name.c_str(), [areas = areas](benchmark::State& state) { rebuild(state, areas); })
            ->Unit(benchmark::kMillisecond)
            ->Iterations(1);
    benchmark::RegisterBenchmark("BM_StartUpAfterPostingChange", BM_StartUpAfterPostingChange)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
