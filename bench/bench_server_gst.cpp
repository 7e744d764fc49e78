// Server time of the reports hub and the GST returns: on a business with
// 100,000 sales invoices over two years (VELTRONA_BENCH_INVOICES=1000000
// seeds a million), the overview of the financial year, the GSTR-1 and
// GSTR-3B figures of a month and the GSTR-1 file of that month; then, on a
// business whose 20,000 invoices all fall in one month, each to a customer
// with a GSTIN (the heaviest return: one entry per invoice), that month's
// GSTR-1 file. Each call goes through the dispatcher, without HTTP; a
// streamed reply is written out to nowhere.
//     build-rel/bench/bench_server_gst --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;     // 100,000 invoices over two years
bench::SeededServer* busyMonth = nullptr;  // 20,000 invoices in March 2026

void call(benchmark::State& state, bench::SeededServer* server, const QString& pathAndQuery) {
    for (auto _ : state) {
        const srv::Reply reply = server->get(pathAndQuery);
        // A streamed reply (the return file) counts with its writing.
        size_t bytes = 0;
        if (reply.status != 200 || (reply.stream && !reply.stream([&](std::string_view piece) {
                bytes += piece.size();
                return true;
            }))) {
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
        benchmark::DoNotOptimize(bytes);
    }
}

void BM_Summary(benchmark::State& state) {
    call(state, seeded, QStringLiteral("/accounting.php?action=summary"));
}

void BM_GstReportsMonth(benchmark::State& state) {
    call(state, seeded, QStringLiteral("/accounting.php?action=gst_reports&month=2&year=2026"));
}

void BM_Gstr1JsonMonth(benchmark::State& state) {
    call(state, seeded, QStringLiteral("/accounting.php?action=gstr1_json&month=2&year=2026"));
}

void BM_GstReportsBusyMonth(benchmark::State& state) {
    call(state, busyMonth, QStringLiteral("/accounting.php?action=gst_reports&month=3&year=2026"));
}

void BM_Gstr1JsonBusyMonth(benchmark::State& state) {
    call(state, busyMonth, QStringLiteral("/accounting.php?action=gstr1_json&month=3&year=2026"));
}

// The business and every invoice of the month carry a valid GSTIN, as a
// wholesaler's would.
void everySaleB2b(bench::SeededServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    db.exec(
        QStringLiteral("UPDATE businesses SET gstin = '27AAPFU0939F1ZV', state = "
                       "'Maharashtra'"));
    db.exec(
        QStringLiteral("UPDATE sales_invoices SET party_gstin = '27AAPFU0939F1ZV' "
                       "WHERE date BETWEEN '2026-03-01' AND '2026-03-31'"));
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer history(plan);
    bench::seedAndTell(history, true);
    bench::SeedPlan busy;
    busy.invoices = 20'000;
    busy.days = 15;  // 2026-03-01 to 2026-03-15
    bench::SeededServer month(busy);
    bench::seedAndTell(month, true);
    everySaleB2b(month);
    seeded = &history;
    busyMonth = &month;
    bench::runAll({
        {"BM_Summary", BM_Summary},
        {"BM_GstReportsMonth", BM_GstReportsMonth},
        {"BM_Gstr1JsonMonth", BM_Gstr1JsonMonth},
        {"BM_GstReportsBusyMonth", BM_GstReportsBusyMonth},
        {"BM_Gstr1JsonBusyMonth", BM_Gstr1JsonBusyMonth},
    });
    seeded = nullptr;
    busyMonth = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
