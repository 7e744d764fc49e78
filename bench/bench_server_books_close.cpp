// Server time of the books lock and the deleted invoices: on a business with
// 100,000 sales invoices over two years (VELTRONA_BENCH_INVOICES=1000000
// seeds a million), one in a hundred of them deleted, the lock read, the
// first and a deep page of the deleted invoices, and a new invoice saved
// while the books are closed up to a year back (every write runs the lock's
// check). Each call goes through the dispatcher, without HTTP.
//     build-rel/bench/bench_server_books_close --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "core/database/sqlite_db.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonObject>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;
QJsonObject* invoiceBody = nullptr;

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

void BM_BooksLock(benchmark::State& state) {
    call(state, QStringLiteral("/business_tools.php?action=books_lock"));
}

void BM_DeletedInvoicesFirstPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=deleted_invoices&page=1&limit=50"));
}

void BM_DeletedInvoicesDeepPage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=deleted_invoices&page=10&limit=50"));
}

void BM_DeletedInvoicesWholePage(benchmark::State& state) {
    call(state, QStringLiteral("/sales.php?action=deleted_invoices"));
}

void BM_CreateInvoiceWhileClosed(benchmark::State& state) {
    for (auto _ : state) {
        const srv::Reply reply =
            seeded->post(QStringLiteral("/sales.php?action=create_invoice"), *invoiceBody);
        if (reply.status != 200) {
            state.SkipWithError("invoice refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

// Marks one invoice in a hundred deleted (as deleting it would, without its
// stock and balance moves, which the reads do not look at), closes the books
// a year back and makes the body of a cash sale dated on the seed's last day.
QJsonObject prepare(bench::SeededServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM businesses")).toLongLong();
    db.execute(QStringLiteral("UPDATE sales_invoices SET deleted_at = "
                              "strftime('%Y-%m-%dT%H:%M:%SZ', '2026-01-01', '+' || (id % 5000) "
                              "|| ' minutes') WHERE business_id = ? AND id % 100 = 0 "
                              "AND deleted_at IS NULL"),
               {business});
    const QString today = server.plan().today.toString(Qt::ISODate);
    db.execute(QStringLiteral("UPDATE businesses SET locked_until = ? WHERE id = ?"),
               {server.plan().today.addYears(-1).toString(Qt::ISODate), business});
    const qint64 customer =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM parties WHERE business_id = ? AND "
                                 "type = 'customer'"),
                  {business})
            .toLongLong();
    const qint64 product =
        db.scalar(QStringLiteral("SELECT MIN(id) FROM products WHERE business_id = ?"), {business})
            .toLongLong();
    return {{"customer_id", QString::number(customer)},
            {"date", today},
            {"payment_mode", "Cash"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                             {"quantity", "1"},
                                             {"price", "100"},
                                             {"gst_rate", "18"}}}}};
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer history(plan);
    bench::seedAndTell(history, true);
    QJsonObject body = prepare(history);
    seeded = &history;
    invoiceBody = &body;
    bench::runAll({
        {"BM_BooksLock", BM_BooksLock},
        {"BM_DeletedInvoicesFirstPage", BM_DeletedInvoicesFirstPage},
        {"BM_DeletedInvoicesDeepPage", BM_DeletedInvoicesDeepPage},
        {"BM_DeletedInvoicesWholePage", BM_DeletedInvoicesWholePage},
        {"BM_CreateInvoiceWhileClosed", BM_CreateInvoiceWhileClosed},
    });
    seeded = nullptr;
    invoiceBody = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
