// Server time of the cheque register on a large history: the seeded business
// of bench_server_scale (100,000 sales invoices, or
// VELTRONA_BENCH_INVOICES=1000000) with 100,000 cheques, half received and
// half issued, over the seeded days, a fifth of them cleared and one in
// fifty bounced. Measured: a register's first page (with its total and
// due-today count), the pending filter, a search by party, and the last page
// of a register. Each call goes through the dispatcher, without HTTP:
//     build-rel/bench/bench_server_cheques --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;
constexpr int kCheques = 100'000;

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

QString listPath(const QString& extra) {
    return QStringLiteral("/cheques.php?action=list&type=received&limit=50") + extra;
}

void addCheques(bench::SeededServer& server) {
    // One cheque through the handler, so the business is the bench's; the
    // rest straight into the table in one transaction (the triggers keep the
    // running totals).
    const srv::Reply first =
        server.post(QStringLiteral("/cheques.php?action=add"),
                    {{"type", "received"},
                     {"party_name", "Customer 0"},
                     {"amount", 1500},
                     {"cheque_no", "100000"},
                     {"cheque_date", server.plan().today.toString(Qt::ISODate)}});
    const qint64 id = first.body.value(QStringLiteral("id")).toInteger();
    const bench::SeedPlan& plan = server.plan();
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT business_id FROM cheques WHERE id = ?"), {id})
            .toLongLong();
    db.transaction([&] {
        for (int i = 1; i < kCheques; ++i) {
            const QDate day = plan.today.addDays(-(i % plan.days));
            const QString status = i % 50 == 0  ? QStringLiteral("bounced")
                                   : i % 5 == 0 ? QStringLiteral("cleared")
                                                : QStringLiteral("pending");
            db.execute(
                QStringLiteral("INSERT INTO cheques (business_id, type, party_name, cheque_no, "
                               "bank_name, amount_paise, cheque_date, status, clearance_date) "
                               "VALUES (?, ?, ?, ?, 'State Bank of India', ?, ?, ?, ?)"),
                {business, i % 2 ? QStringLiteral("issued") : QStringLiteral("received"),
                 QStringLiteral("Customer %1").arg(i % plan.customers), QString::number(100000 + i),
                 qint64(100 + i % 5000) * 100, day.toString(Qt::ISODate), status,
                 status == QLatin1String("cleared") ? day.toString(Qt::ISODate) : QString()});
        }
    });
}

void BM_ChequesFirstPage(benchmark::State& state) {
    call(state, listPath(QStringLiteral("&page=1")));
}
void BM_ChequesPendingFirstPage(benchmark::State& state) {
    call(state, listPath(QStringLiteral("&page=1&status=pending")));
}
void BM_ChequesSearch(benchmark::State& state) {
    call(state, listPath(QStringLiteral("&page=1&query=Customer%2012")));
}
void BM_ChequesLastPage(benchmark::State& state) {
    call(state, listPath(QStringLiteral("&page=%1").arg((kCheques / 2 + 49) / 50)));
}
void BM_ChequesMiddlePage(benchmark::State& state) {
    call(state, listPath(QStringLiteral("&page=%1").arg(kCheques / 2 / 50 / 2)));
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
    addCheques(server);
    std::fprintf(stderr, "added %d cheques in %.1f s\n", kCheques, t.elapsed() / 1000.0);
    seeded = &server;
    bench::runAll({
        {"BM_ChequesFirstPage", BM_ChequesFirstPage},
        {"BM_ChequesPendingFirstPage", BM_ChequesPendingFirstPage},
        {"BM_ChequesSearch", BM_ChequesSearch},
        {"BM_ChequesMiddlePage", BM_ChequesMiddlePage},
        {"BM_ChequesLastPage", BM_ChequesLastPage},
    });
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
