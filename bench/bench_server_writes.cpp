// Server time of the writes a shop makes all day, on the seeded business of
// bench_server_scale (100,000 sales invoices, or VELTRONA_BENCH_INVOICES=1000000):
// a sales invoice of two lines on credit, a purchase bill, a receipt settling
// part of an invoice, a journal voucher of two lines, and a thousand invoices
// one after another (items_per_second is invoices a second); a bill dated 0,
// 30, 365 and 729 days back, whose product's stock values after it are
// worked out again (the seed's history is 730 days); then long
// documents, a sales invoice and a purchase bill of 100, 1,000 and 5,000
// lines over the seeded products (each product on many lines), as a
// wholesaler's or an import's are: the whole write holds the write lock, so
// every other business waits that long. Each call goes
// through the dispatcher (token, routing, one write transaction committed to
// disk, reply), without HTTP:
//     build-rel/bench/bench_server_writes --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_seed.h"
#include "support/shop_requests.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <cstdio>

namespace {

using bench::idOf;

bench::SeededServer* seeded = nullptr;
qint64 customerId = 0;
qint64 vendorId = 0;
qint64 productId = 0;
QList<qint64> productIds;  // the seeded products, for long documents
qint64 openInvoiceId = 0;  // a large credit invoice the receipts settle a rupee at a time
qint64 debitAccount = 0;
qint64 creditAccount = 0;

QString today() {
    return seeded->plan().today.toString(Qt::ISODate);
}

srv::Reply post(const char* pathAndQuery, const QJsonObject& body) {
    return seeded->post(QString::fromLatin1(pathAndQuery), body);
}

QJsonObject salesInvoice(const QString& price) {
    return bench::salesInvoiceBody(customerId, productId, seeded->plan().today, price);
}

void write(benchmark::State& state, const char* pathAndQuery, const QJsonObject& body) {
    for (auto _ : state) {
        const srv::Reply reply = post(pathAndQuery, body);
        if (reply.status != 200) {
            state.SkipWithError("write refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

void BM_CreateInvoice(benchmark::State& state) {
    write(state, "/sales.php?action=create_invoice", salesInvoice(QStringLiteral("120.00")));
}

void BM_CreatePurchaseBill(benchmark::State& state) {
    write(state, "/purchase.php?action=create_invoice",
          {{"vendor_id", vendorId},
           {"date", today()},
           {"payment_mode", "Credit"},
           {"items", QJsonArray{QJsonObject{{"product_id", productId},
                                            {"quantity", "10"},
                                            {"price", "40"},
                                            {"gst_rate", "18"}}}}});
}

void BM_AddPayment(benchmark::State& state) {
    write(state, "/accounting.php?action=add_payment",
          bench::rupeeReceiptBody(customerId, openInvoiceId, seeded->plan().today));
}

void BM_JournalEntry(benchmark::State& state) {
    write(state, "/accounting.php?action=create_journal_entry",
          bench::rentJournalBody(debitAccount, creditAccount, seeded->plan().today));
}

// A thousand invoices one after another, as a busy counter makes them.
void BM_ThousandInvoices(benchmark::State& state) {
    const QJsonObject body = salesInvoice(QStringLiteral("99.00"));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (post("/sales.php?action=create_invoice", body).status != 200) {
                state.SkipWithError("write refused");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

// A purchase bill of one product dated `days` back: the product's moves
// from that day on are worked out again at their moving average (a year of
// them at a day's end is half the product's history), and the invoices
// among them get their new cost. Each call adds another such bill.
void BM_BackDatedBill(benchmark::State& state) {
    write(state, "/purchase.php?action=create_invoice",
          {{"vendor_id", vendorId},
           {"date", seeded->plan().today.addDays(-state.range(0)).toString(Qt::ISODate)},
           {"payment_mode", "Credit"},
           {"items", QJsonArray{QJsonObject{{"product_id", productIds.value(1, productId)},
                                            {"quantity", "10"},
                                            {"price", "41"},
                                            {"gst_rate", "18"}}}}});
}

// A document of `lines` lines cycling over the seeded products, quantities
// and prices varied.
QJsonObject longDocument(const char* partyKey, qint64 party, int lines) {
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject{{"product_id", productIds[i % productIds.size()]},
                                 {"quantity", QString::number(1 + i % 3)},
                                 {"price", QStringLiteral("%1.25").arg(10 + i % 90)},
                                 {"gst_rate", "18"}});
    return {{partyKey, party}, {"date", today()}, {"payment_mode", "Credit"}, {"items", items}};
}

void BM_LongInvoice(benchmark::State& state) {
    write(state, "/sales.php?action=create_invoice",
          longDocument("customer_id", customerId, int(state.range(0))));
}

void BM_LongBill(benchmark::State& state) {
    write(state, "/purchase.php?action=create_invoice",
          longDocument("vendor_id", vendorId, int(state.range(0))));
}

// The parties, products, open invoice and accounts the writes use.
void prepare() {
    const auto firstParty = [](const char* type) {
        return bench::SeededServer::json(
                   seeded->get(QStringLiteral("/parties.php?action=list&type=%1&page=1&limit=10")
                                   .arg(QLatin1String(type))))
            .value(QStringLiteral("data"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    };
    customerId = firstParty("customer");
    vendorId = firstParty("vendor");
    productId = 1;
    for (const QJsonValue& p :
         bench::SeededServer::json(
             seeded->get(QStringLiteral("/inventory.php?action=products&limit=200")))
             .value(QStringLiteral("data"))
             .toArray())
        productIds << p.toObject().value(QStringLiteral("id")).toInteger();
    openInvoiceId =
        idOf(post("/sales.php?action=create_invoice", salesInvoice(QStringLiteral("5000000"))),
             "invoice");
    debitAccount = idOf(post("/accounting.php?action=create_account",
                             {{"name", "Shop Rent Bench"}, {"type", "EXPENSE"}}),
                        "id");
    creditAccount = idOf(post("/accounting.php?action=create_account",
                              {{"name", "Landlord Bench"}, {"type", "LIABILITY"}}),
                         "id");
    if (customerId == 0 || vendorId == 0 || productIds.isEmpty() || openInvoiceId == 0 ||
        debitAccount == 0 || creditAccount == 0)
        std::fprintf(stderr, "could not prepare the writes\n");
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    seeded = &server;
    prepare();
    // Wall-clock time throughout: a write's commit waits for the disk, and
    // invoices a second is what a person at the counter sees.
    for (const auto& [name, fn] : std::initializer_list<std::pair<const char*, bench::BenchFn>>{
             {"BM_CreateInvoice", BM_CreateInvoice},
             {"BM_CreatePurchaseBill", BM_CreatePurchaseBill},
             {"BM_AddPayment", BM_AddPayment},
             {"BM_JournalEntry", BM_JournalEntry},
             {"BM_ThousandInvoices", BM_ThousandInvoices}})
        benchmark::RegisterBenchmark(name, fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_BackDatedBill", BM_BackDatedBill)
        ->Unit(benchmark::kMillisecond)
        ->UseRealTime()
        ->Arg(0)
        ->Arg(30)
        ->Arg(365)
        ->Arg(729);
    for (const auto& [name, fn] : std::initializer_list<std::pair<const char*, bench::BenchFn>>{
             {"BM_LongInvoice", BM_LongInvoice}, {"BM_LongBill", BM_LongBill}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Arg(100)
            ->Arg(1000)
            ->Arg(5000);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
