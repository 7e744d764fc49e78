// The customer list as entry forms read it: every customer (1000, five
// pages of 200) from a local server with the snapshot and table written,
// the same list read back from the table while the server is down, and a
// store paging through it 50 rows at a time.
#include "core/database/local_database.h"
#include "core/providers/customers_provider.h"
#include "core/repositories/parties_repository.h"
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

// Measures how long PartiesRepository and CustomersProvider take to deliver a full customer list,
// online and offline. LocalServer answers from its own thread with generated rows, and ApiService
// is pointed at its port once that is known. The benchmarks share one local database file and one
// server, so their order matters: the offline one shuts the server down for good and relies on
// what an earlier read stored. Each of them checks that all 1000 customers arrived.
constexpr int kCustomers = 1000;

// A local server paging through kCustomers customers.
struct LocalServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;

    LocalServer() {
        // The pattern matches every path, so any GET gets customers back, whatever endpoint it
        // asks for.
        server.Get(".*", [](const httplib::Request& req, httplib::Response& res) {
            // A missing parameter reads as an empty string, which atoi turns into 0 and max into
            // 1. A request with neither parameter therefore gets page 1 with a single row.
            const int page = std::max(1, std::atoi(req.get_param_value("page").c_str()));
            const int limit = std::max(1, std::atoi(req.get_param_value("limit").c_str()));
            QJsonArray rows;
            // Page 5 with a limit of 200 covers i from 800 to 999, ids 801 to 1000. Page 6 would
            // start at 1000 and come back empty.
            for (int i = (page - 1) * limit; i < std::min(kCustomers, page * limit); ++i)
                rows.append(QJsonObject{{"id", i + 1},
                                        {"name", QStringLiteral("Customer %1").arg(i + 1)},
                                        {"email", "buyer@example.in"},
                                        {"phone", "9822000000"},
                                        {"gstin", "27AAPFU0939F1ZV"},
                                        {"address", "12 Market Road"},
                                        {"city", "Pune"},
                                        {"state", "Maharashtra"},
                                        {"pincode", "411001"},
                                        {"balance", 1250.5},
                                        {"credit_limit", 50000},
                                        {"price_level", "RETAIL"}});
            // total is the size of the whole list on every page, not the number of rows in this
            // reply.
            const QJsonObject body{{"success", true},
                                   {"data", rows},
                                   {"total", kCustomers},
                                   {"page", page},
                                   {"limit", limit}};
            res.set_content(QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                            "application/json");
        });
        // Set before the socket is made, so that small replies go out at once instead of being
        // held back to be merged, which would distort the timings.
        server.set_tcp_nodelay(true);
        // Bound on the calling thread, so port is filled in by the time the constructor returns;
        // only the accept loop runs in the new thread.
        port = server.bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server.listen_after_bind(); });
    }
    void stop() {
        // Makes a second call harmless: the offline benchmark stops the server and the destructor
        // calls stop() again.
        if (!thread.joinable())
            return;
        // Must come before join(), since the thread is inside listen_after_bind() until the server
        // is told to stop.
        server.stop();
        thread.join();
    }
    // Destroying a std::thread that is still joinable ends the program, so the thread has to be
    // joined here at the latest.
    ~LocalServer() { stop(); }
};

LocalServer* localServer = nullptr;

void BM_WholeCustomerListWithCacheWrite(benchmark::State& state) {
    for (auto _ : state) {
        const QList<Customer> all = test::run(PartiesRepository::instance().getCustomers());
        if (all.size() != kCustomers)
            state.SkipWithError("not every customer");
    }
}

void BM_StorePagesThroughTheList(benchmark::State& state) {
    for (auto _ : state) {
        // A new store for each pass, so paging begins at the first page every time: at 50 rows a
        // page, one load() and 19 loadMore() calls.
        CustomersProvider store;
        test::run(store.load());
        while (store.hasMore()) test::run(store.loadMore());
        if (store.customers().size() != kCustomers)
            state.SkipWithError("not every customer");
    }
}

// Runs last: the server goes away, its address stays (so the same caches).
void BM_WholeCustomerListOffline(benchmark::State& state) {
    // Untimed read that fills the table while the server is up, so this benchmark also works when
    // a filter selects it alone. The library may enter this function several times to settle on an
    // iteration count; from the second entry on, this read is itself offline and stop() does
    // nothing.
    test::run(PartiesRepository::instance().getCustomers());
    localServer->stop();
    for (auto _ : state) {
        const QList<Customer> all = test::run(PartiesRepository::instance().getCustomers());
        if (all.size() != kCustomers)
            state.SkipWithError("not answered from the table");
    }
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    // Benchmarks run in the order they are registered, so the offline one has to stay last. Wall
    // time counts the waiting for the server's thread, which this thread's CPU time would leave
    // out.
    benchmark::RegisterBenchmark("BM_WholeCustomerListWithCacheWrite", BM_WholeCustomerListWithCacheWrite)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_StorePagesThroughTheList", BM_StorePagesThroughTheList)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_WholeCustomerListOffline", BM_WholeCustomerListOffline)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestEnv env;
    LocalDatabase::instance().resetForTesting(env.dir() + QStringLiteral("/veltrona_erp.db"));
    SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("1")});
    LocalServer server;
    localServer = &server;
    test::run(ApiService::instance().init());
    // Needs the port, so the server is constructed first; it is set after init() so that this
    // address is the one in force when the benchmarks start.
    ApiService::instance().updateBaseUrl(
        QStringLiteral("http://127.0.0.1:%1/erp/api").arg(server.port));

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
