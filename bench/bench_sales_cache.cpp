// Page 1 of the sales invoice list, 50 invoices: read from a local server
// with the two page-1 caches written (snapshot and table), the same page
// without caching (page 2) for comparison, and the offline answer read back
// from the caches while the server is down.
#include "core/database/local_database.h"
#include "core/repositories/sales_repository.h"
#include "core/transport/api_service.h"
#include "core/services/session_scope.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <thread>

namespace {

// Used as the page size asked for, the number of invoices generated and the count the offline run
// checks, so these three stay equal.
constexpr int kRows = 50;

// The amounts agree with each other: a line is 2 × 118.5 = 237 taxable, 18% GST on it is 42.66,
// split into 21.33 and 21.33, which gives 279.66; three such lines give the invoice's 711, 63.99,
// 63.99 and 838.98.
std::string invoicePage() {
    QJsonArray rows;
    for (int i = 1; i <= kRows; ++i) {
        QJsonArray items;
        for (int line = 1; line <= 3; ++line) {
            // Line ids stay unique across invoices because there are fewer than ten lines each:
            // invoice 1 has 11 to 13, invoice 50 has 501 to 503.
            items.append(QJsonObject{{"id", i * 10 + line},
                                     {"product_id", line},
                                     {"product_name", QStringLiteral("Product %1").arg(line)},
                                     {"hsn_code", "3401"},
                                     {"quantity", 2},
                                     {"rate", 118.5},
                                     {"gst_rate", 18},
                                     {"taxable_amount", 237},
                                     {"cgst", 21.33},
                                     {"sgst", 21.33},
                                     {"total_amount", 279.66}});
        }
        rows.append(
            QJsonObject{{"id", i},
                        {"invoice_number", QStringLiteral("INV-%1").arg(i, 4, 10, QChar('0'))},
                        {"date", "2024-04-01"},
                        {"party_id", 7},
                        {"party_name", "Ravi Traders"},
                        {"party_state", "Maharashtra"},
                        {"subtotal", 711},
                        {"total_cgst", 63.99},
                        {"total_sgst", 63.99},
                        {"total_amount", 838.98},
                        {"total", 838.98},
                        {"paid_amount", 0},
                        {"due_amount", 838.98},
                        {"payment_status", "UNPAID"},
                        {"items", items}});
    }
    // A total of 500 at 50 a page means ten pages, so page 2 exists by the body's own figures.
    const QJsonObject body{
        {"success", true}, {"data", rows}, {"total", 500}, {"page", 1}, {"limit", kRows}};
    return QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString();
}

// A local server answering every GET with the same page of 50 invoices.
struct LocalServer {
    httplib::Server server;
    // Runs a lambda that holds this object's address, so it must be joined before the members are
    // destroyed; the destructor sees to that through stop().
    std::thread thread;
    int port = 0;

    explicit LocalServer(std::string body) {
        // The query is not looked at, so pages 1 and 2 get the same bytes and their timings differ
        // only by what the app does with them.
        server.Get(".*", [body = std::move(body)](const httplib::Request&, httplib::Response& res) {
            res.set_content(body, "application/json");
        });
        // Without this, small writes could wait for an acknowledgement and that delay would be
        // counted in the timings.
        server.set_tcp_nodelay(true);
        // Bound here rather than on the thread, so the port is known once the constructor returns.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    void stop() {
        // The offline benchmark stops the server and the destructor calls this again; after the
        // join the second call does nothing.
        if (!thread.joinable())
            return;
        // Must come before the join, which would otherwise wait for a listening loop that nothing
        // ends.
        server.stop();
        thread.join();
    }
    ~LocalServer() { stop(); }
};

// Points at benchPage's local server, so that a benchmark function, which receives only its State,
// can stop it.
LocalServer* localServer = nullptr;

void BM_InvoicePage1WithCacheWrite(benchmark::State& state) {
    for (auto _ : state) {
        const InvoicePage page = test::run(SalesRepository::instance().getInvoicesPage(kRows, 1));
        benchmark::DoNotOptimize(page.data.size());
    }
}

void BM_InvoicePage2NoCache(benchmark::State& state) {
    for (auto _ : state) {
        const InvoicePage page = test::run(SalesRepository::instance().getInvoicesPage(kRows, 2));
        benchmark::DoNotOptimize(page.data.size());
    }
}

// The table half of the page-1 cache write alone: 50 invoices as the
// repository stores them, in one transaction.
void BM_TableWrite50Invoices(benchmark::State& state) {
    // Parsing and conversion happen before the timed loop, and going through Invoice gives the
    // rows the model's own JSON form instead of the server's.
    const QJsonArray rows = QJsonDocument::fromJson(QByteArray::fromStdString(invoicePage()))
                                .object()
                                .value("data")
                                .toArray();
    QList<QJsonObject> stored;
    for (const QJsonValue& row : rows) stored.append(Invoice::fromJson(row.toObject()).toJson());
    const QString table = QStringLiteral("sales_invoices");
    const QString scope = QStringLiteral("0123456789abcdef");
    // Each pass hands over the same ids, 1 to 50, under one scope, so later passes repeat the
    // first write instead of bringing new invoices.
    for (auto _ : state) test::run(LocalDatabase::instance().upsertJsonRows(table, stored, scope));
}

// Runs last: the server goes away, its address stays (so the same caches).
void BM_InvoicePage1FromCacheOffline(benchmark::State& state) {
    // Reads the page once while the server is up, so the caches have it even if a filter left out
    // the earlier benchmarks. The library may call this function again with more iterations; the
    // server is then already down.
    test::run(SalesRepository::instance().getInvoicesPage(kRows, 1));
    localServer->stop();
    for (auto _ : state) {
        const InvoicePage page = test::run(SalesRepository::instance().getInvoicesPage(kRows, 1));
        // Checks both the source and the count, so that a quick empty or partial answer is not
        // reported as a good time.
        if (!page.fromCache || page.data.size() != kRows)
            state.SkipWithError("not answered from the cache");
    }
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    // Registration order is the default running order, and nothing restarts the server, so the
    // offline benchmark has to stay last. Real time is used because waiting for the server and
    // other threads would not show in this thread's CPU time.
    benchmark::RegisterBenchmark("BM_InvoicePage1WithCacheWrite", BM_InvoicePage1WithCacheWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_InvoicePage2NoCache", BM_InvoicePage2NoCache)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_TableWrite50Invoices", BM_TableWrite50Invoices)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_InvoicePage1FromCacheOffline", BM_InvoicePage1FromCacheOffline)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestEnv env;
    // The database lives in the test environment's own directory, so env has to exist first.
    LocalDatabase::instance().resetForTesting(env.dir() + QStringLiteral("/veltrona_erp.db"));
    SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("1")});
    LocalServer server(invoicePage());
    localServer = &server;
    test::run(ApiService::instance().init());
    // The port is picked at run time, so the address can be set only after the server is bound.
    ApiService::instance().updateBaseUrl(
        QStringLiteral("http://127.0.0.1:%1/erp/api").arg(server.port));

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
