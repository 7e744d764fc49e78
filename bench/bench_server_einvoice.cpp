// Server time of the e-invoice reads: on a business with 100,000 sales
// invoices over two years (VELTRONA_BENCH_INVOICES=1000000 seeds a million),
// the first and the last page of a month's candidates (the tab pages through
// a month of thousands of invoices), and the IRP file of 100 invoices. Each
// call goes through the dispatcher, without HTTP.
//     build-rel/bench/bench_server_einvoice --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonObject>
#include <QStringList>
#include <cstdio>

namespace {

// The benchmark functions receive only their state, so benchPage hands them the server and the
// prepared query text through these pointers. They borrow its local variables and own nothing.
bench::SeededServer* seeded = nullptr;
QString* lastPage = nullptr;
QString* hundredIds = nullptr;

// Times one GET per iteration. A status other than 200 marks the benchmark as failed and leaves
// the loop, so a quick refusal is not reported as a good time.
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

// The same February dates are written again in benchPage's queries; change them together, or the
// last page is worked out for another month.
const QString kMonth =
    QStringLiteral("/business_tools.php?action=einvoice_candidates&from=2026-02-01&to=2026-02-28");

void BM_CandidatesMonthFirstPage(benchmark::State& state) {
    call(state, kMonth + QStringLiteral("&page=1&limit=500"));
}

// The page size of 500 is already in this query and must match the divisor that gave its page
// number.
void BM_CandidatesMonthLastPage(benchmark::State& state) {
    call(state, *lastPage);
}

void BM_EInvoiceJson100(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=einvoice_json&ids=") + *hundredIds);
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer history(plan);
    bench::seedAndTell(history, true);
    SqliteDb db;
    db.open(history.dbPath());
    const qint64 month = db.scalar(QStringLiteral("SELECT COUNT(*) FROM sales_invoices WHERE "
                                                  "date BETWEEN '2026-02-01' AND '2026-02-28' "
                                                  "AND deleted_at IS NULL AND invoice_type = "
                                                  "'TAX_INVOICE'"))
                             .toLongLong();
    // Rounds up to whole pages: 1,234 invoices give (1234 + 499) / 500 = 3, and exactly 1,000 give
    // 2. An empty month gives 0, raised to page 1.
    QString last =
        kMonth + QStringLiteral("&limit=500&page=%1").arg(qMax<qint64>(1, (month + 499) / 500));
    QStringList ids;
    // There is no upper date, so a February with fewer than 100 invoices is filled up from later
    // days.
    for (const QVariantMap& r :
         db.query(QStringLiteral("SELECT id FROM sales_invoices WHERE date >= '2026-02-01' "
                                 "ORDER BY date, id LIMIT 100")))
        ids << r.value(QStringLiteral("id")).toString();
    QString idText = ids.join(QLatin1Char(','));
    std::fprintf(stderr, "%lld tax invoices in February 2026\n", static_cast<long long>(month));
    // Set before runAll, because the benchmarks dereference all three without a null check.
    seeded = &history;
    lastPage = &last;
    hundredIds = &idText;
    bench::runAll({
        {"BM_CandidatesMonthFirstPage", BM_CandidatesMonthFirstPage},
        {"BM_CandidatesMonthLastPage", BM_CandidatesMonthLastPage},
        {"BM_EInvoiceJson100", BM_EInvoiceJson100},
    });
    seeded = nullptr;
    lastPage = nullptr;
    hundredIds = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
