// Server time of the purchase order screen's reads on a large history: the
// seeded business of bench_server_scale (100,000 sales invoices, or
// VELTRONA_BENCH_INVOICES=1000000) with one purchase order per twenty
// invoices added through the handlers, every tenth of them partly received
// (a bill each). Measured: the list's first and a middle page, filtered by
// status, by a month and by a search with and without a match; an order's
// detail; the vendor and product lookups of the order form (200 rows a
// page). Each call goes through the dispatcher, without HTTP:
//     build-rel/bench/bench_server_purchase_orders --benchmark_repetitions=11
//         --benchmark_report_aggregates_only=true
#include "support/program_pages.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <cstdio>

namespace {

bench::SeededServer* seeded = nullptr;
int orders = 0;
// The last order that addOrders partly received: of 5,000 orders, the one made at i = 4993. It
// stays 0 with fewer than four orders, that is, below 80 invoices.
qint64 receivedOrder = 0;

void call(benchmark::State& state, const QString& pathAndQuery) {
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(pathAndQuery);
        if (reply.status != 200) {
            // SkipWithError only marks the run as failed; the loop has to be left by hand.
            state.SkipWithError("request refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

// The filter must start with "&" and be percent-encoded already. It is joined after arg() has run,
// so a "%20" in it is never taken for a place marker.
QString ordersPage(int page, const QString& filter = {}) {
    return QStringLiteral("/purchase.php?action=purchase_orders&page=%1&limit=50").arg(page) +
           filter;
}

// One order per twenty invoices, dated over the seeded span; every tenth
// partly received.
void addOrders(bench::SeededServer& server) {
    const bench::SeedPlan& plan = server.plan();
    orders = plan.invoices / 20;
    // One page of at most 200 vendors; the orders take them in turn. This list and the products
    // must not be empty, since the loop takes i modulo their sizes.
    const QJsonArray vendors =
        bench::SeededServer::json(
            server.get(QStringLiteral("/parties.php?action=list&type=vendor&page=1&limit=200")))
            .value(QStringLiteral("data"))
            .toArray();
    const QJsonArray products =
        bench::SeededServer::json(
            server.get(QStringLiteral("/inventory.php?action=products&page=1&limit=200")))
            .value(QStringLiteral("data"))
            .toArray();
    for (int i = 0; i < orders; ++i) {
        // Dates step back a day per order from the plan's today and start over after plan.days
        // orders.
        const QDate day = plan.today.addDays(-(i % plan.days));
        const QJsonObject product = products.at(i % products.size()).toObject();
        // Quantities run from 5 to 24 and prices from 20 to 419, both sent as text: order 123 asks
        // for "8.0" at "143.0".
        const srv::Reply created = server.post(
            QStringLiteral("/purchase.php?action=create_purchase_order"),
            {{"vendor_id", QString::number(vendors.at(i % vendors.size())
                                               .toObject()
                                               .value(QStringLiteral("id"))
                                               .toInteger())},
             {"date", day.toString(Qt::ISODate)},
             {"delivery_date", ""},
             {"notes", ""},
             {"items",
              QJsonArray{QJsonObject{
                  {"product_id", QString::number(product.value(QStringLiteral("id")).toInteger())},
                  {"description", ""},
                  {"quantity", QString::number(5 + i % 20) + QStringLiteral(".0")},
                  {"price", QString::number(20 + i % 400) + QStringLiteral(".0")},
                  {"gst_rate", "18.0"}}}}});
        // benchPage does not catch this, so no benchmark runs on a half-built history.
        if (created.status != 200)
            throw std::runtime_error("create purchase order refused");
        if (i % 10 != 3)
            continue;
        const qint64 id = created.body.value(QStringLiteral("order"))
                              .toObject()
                              .value(QStringLiteral("id"))
                              .toInteger();
        // Goods are received against an order's line, not its product, so the line's id is read
        // back from the detail first.
        const QJsonObject detail = bench::SeededServer::json(
            server.get(QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1").arg(id)));
        const qint64 line = detail.value(QStringLiteral("items"))
                                .toArray()
                                .first()
                                .toObject()
                                .value(QStringLiteral("id"))
                                .toInteger();
        // Orders that get here have i % 20 equal to 3 or 13, so they asked for 8 or 18. Receiving
        // 2 leaves 6 or 16 open, which is what gives the PARTIAL filter rows to find. A change to
        // the quantities must keep them above 2.
        const srv::Reply received = server.post(
            QStringLiteral("/purchase.php?action=receive_goods"),
            {{"order_id", id},
             {"date", day.toString(Qt::ISODate)},
             {"vendor_invoice", ""},
             {"payment_mode", "Credit"},
             {"payment_date", day.toString(Qt::ISODate)},
             {"notes", ""},
             {"amount_paid", 0},
             {"items", QJsonArray{QJsonObject{{"order_item_id", line}, {"quantity", 2}}}}});
        if (received.status != 200)
            throw std::runtime_error("receive goods refused");
        receivedOrder = id;
    }
}

// Paths are passed as functions because benchPage registers before it seeds, when the order count
// and the received order's id are still 0. Each is called as its benchmark starts, ahead of the
// timed loop, so building the text is not measured.
void registerBenchmarks() {
    const auto add = [](const char* name, std::function<QString()> path) {
        benchmark::RegisterBenchmark(name, [path](benchmark::State& state) {
            call(state, path());
        })->Unit(benchmark::kMillisecond);
    };
    add("BM_PurchaseOrderListFirstPage", [] { return ordersPage(1); });
    // With 50 orders a page, orders / 100 is half the number of pages: 5,000 orders fill 100 pages
    // and this reads page 50. Below 100 orders the division gives 0, hence the floor of 1.
    add("BM_PurchaseOrderListMiddlePage", [] { return ordersPage(std::max(1, orders / 100)); });
    add("BM_PurchaseOrderListPartial",
        [] { return ordersPage(1, QStringLiteral("&status=PARTIAL")); });
    // The month is fixed while the orders are dated back from the plan's today, so a changed plan
    // must still cover February 2026 for this to find rows.
    add("BM_PurchaseOrderListMonth",
        [] { return ordersPage(1, QStringLiteral("&from=2026-02-01&to=2026-02-28")); });
    add("BM_PurchaseOrderSearchVendor",
        [] { return ordersPage(1, QStringLiteral("&query=Vendor%2017")); });
    add("BM_PurchaseOrderSearchNoMatch",
        [] { return ordersPage(1, QStringLiteral("&query=Nobody%20Here")); });
    add("BM_PurchaseOrderDetail", [] {
        return QStringLiteral("/purchase.php?action=purchase_order_detail&id=%1")
            .arg(receivedOrder);
    });
    add("BM_VendorLookupPage",
        [] { return QStringLiteral("/parties.php?action=list&type=vendor&page=1&limit=200"); });
    add("BM_ProductLookupPage",
        [] { return QStringLiteral("/inventory.php?action=products&page=1&limit=200"); });
}

}  // namespace

// Initialize comes before the seeding, so benchmark options are read before the long work starts.
// The orders must be in place before the benchmarks run, since the list, search and detail paths
// depend on them.
static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    QElapsedTimer timer;
    timer.start();
    addOrders(server);
    std::fprintf(stderr, "added %d purchase orders in %.1f s\n", orders,
                 double(timer.elapsed()) / 1000.0);
    // Points at a local of this function, so it is valid only until the return and is cleared once
    // the benchmarks are done. addOrders gets the server as an argument and does not need it.
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
