// A spreadsheet import of 10,000 customers (every column filled, an opening
// balance on each) through real HTTP, while another business adds a customer
// every 50 ms. The veltrona-server program runs in a process of its own on a
// fresh database. Reported: the import's time, then the same import again
// (every row an update), and the other business's writes meanwhile (p50,
// p99, max). Goals: the import under 3 s, the other business's writes under
// 100 ms.
//
//   build/bench/bench_server_import
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_import
#include "support/http_client.h"
#include "support/program_pages.h"
#include "support/server_process.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 10'000;

QByteArray importBody() {
    QJsonArray rows;
    for (int i = 0; i < kRows; ++i) {
        const QString n = QStringLiteral("%1").arg(i, 5, 10, QLatin1Char('0'));
        rows.append(QJsonObject{{QStringLiteral("name"), QStringLiteral("Customer ") + n},
                                {QStringLiteral("phone"), QStringLiteral("98200") + n},
                                {QStringLiteral("email"), QStringLiteral("c%1@example.in").arg(n)},
                                {QStringLiteral("gstin"), QString()},
                                {QStringLiteral("address"), n + QStringLiteral(", MG Road")},
                                {QStringLiteral("city"), QStringLiteral("Pune")},
                                {QStringLiteral("state"), QStringLiteral("Maharashtra")},
                                {QStringLiteral("opening_balance"), QString::number(i % 500)}});
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("type"), QStringLiteral("customer")},
                                     {QStringLiteral("rows"), rows}})
        .toJson(QJsonDocument::Compact);
}

// Nearest-rank quantile on a sorted copy, which leaves the caller's samples in the order they were
// taken. With 40 samples, 0.5 picks index 20 and 0.99 picks index 39; 1.0 gives index 40, one past
// the end, and is held to 39, the maximum.
double quantile(std::vector<double> ms, double q) {
    // Without this, size() - 1 would wrap round to a huge unsigned number and index 0 of an empty
    // vector would be read.
    if (ms.empty())
        return 0;
    std::sort(ms.begin(), ms.end());
    return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))];
}

// The benchmark's own time covers starting the server, creating both businesses and both rounds;
// the import alone is in the counters. The body is built once before the loop, so it is outside
// every measured time and the second round sends exactly the same rows.
void BM_ImportParties(benchmark::State& state) {
    QTemporaryDir dir;
    const QByteArray body = importBody();
    for (auto _ : state) {
        bench::ServerProcess server(
            dir.filePath(QStringLiteral("import.db")),
            {QStringLiteral("--pbkdf2-iterations"), QStringLiteral("1000")});
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        const int port = server.port();
        const QString importer = bench::newBusiness(port, QStringLiteral("importer"));
        const QString other = bench::newBusiness(port, QStringLiteral("other"));
        // The round's name goes into the other business's customer names ("new 0", "again 0"), so
        // its second round does not repeat names from the first, and it also prefixes the
        // counters.
        for (const char* round : {"new", "again"}) {
            std::atomic<bool> done{false};
            std::vector<double> writes;
            int failed = 0;
            // Only the stop flag is atomic. The samples and the failure count are plain variables
            // that belong to this thread until join() returns, so nothing else may read them
            // before then.
            std::thread writer([&] {
                for (int i = 0; !done; ++i) {
                    const auto start = Clock::now();
                    const bench::HttpReply r = bench::post(
                        port, QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("customer")},
                         {QStringLiteral("name"), QStringLiteral("%1 %2").arg(round).arg(i)}},
                        other);
                    writes.push_back(
                        std::chrono::duration<double, std::milli>(Clock::now() - start).count());
                    if (r.status != 200)
                        ++failed;
                    // The pause starts after the reply, so a write that takes 30 ms is followed by
                    // the next about 80 ms after it began. A long stall therefore counts as one
                    // slow sample, not as many, and shows best in the maximum.
                    std::this_thread::sleep_for(std::chrono::milliseconds(50));
                }
            });
            const auto start = Clock::now();
            const bench::HttpReply imported = bench::request(
                port, "POST", QStringLiteral("/parties.php?action=import_parties"), importer, body);
            // Taken before the writer is stopped, because join() may still wait for a write in
            // flight and its 50 ms pause, which are no part of the import.
            const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
            done = true;
            writer.join();
            std::fprintf(stderr,
                         "import %-5s %d rows: %.2f s, %d \"%s\"; other business's writes: %zu, "
                         "p50 %.1f ms, p99 %.1f ms, max %.1f ms, %d failed\n",
                         round, kRows, seconds, imported.status,
                         qPrintable(imported.json.value(QStringLiteral("message")).toString()),
                         writes.size(), quantile(writes, 0.5), quantile(writes, 0.99),
                         quantile(writes, 1.0), failed);
            // A std::string, so that + joins it to the literals below: the counters come out as
            // "new_import_s" and "again_import_s".
            const std::string prefix = round;
            state.counters[prefix + "_import_s"] = seconds;
            state.counters[prefix + "_other_write_max_ms"] = quantile(writes, 1.0);
        }
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // One iteration, as each pass of the loop opens the same import.db by name and the "new" round
    // needs a database without these customers.
    benchmark::RegisterBenchmark("BM_ImportParties", BM_ImportParties)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    std::fprintf(stderr, "server %s\n", qPrintable(bench::serverProgram()));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
