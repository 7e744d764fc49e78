// Writes dated in the past on a business with stock on hand, and what they
// cost the server's other businesses, on the seeded business of
// bench_server_scale (100,000 sales invoices over 730 days, or
// VELTRONA_BENCH_INVOICES=1000000). The seeding sells more than it buys, so
// its products stand below none for most of their history, where a write
// before them re-values nothing. Here each product is first bought on the
// day before the history starts, as much as keeps it above none throughout
// (on this run's copy of the seeded file; the kept one stays as it is), so
// that a write dated back re-values every move of its product after it.
//
//   BM_BillDetail        a purchase bill's detail (its lines, the vendor's
//                        advance left), read in-process
//   BM_BackDatedBill     a purchase bill of one product dated 729 days back
//                        (the history's first day), its edit (more goods,
//                        dearer) and its delete
//   BM_BackDatedSale     a sales invoice of it dated the same day, its edit
//                        and its delete
//       Each write in-process, with two counters: *_lock_ms, the longest the
//       write lock was held at one time from the call until the business's
//       stock summary has been read after it (the write itself, or a turn of
//       work it left to do after its reply), and *_ms, the call's time.
//   BM_OtherBusinessBeside  the server program in a process of its own,
//                        another business adding a party every 10 ms through
//                        a client of its own: its writes' p50, p99 and max
//                        with nothing else (quiet_*), then while the six
//                        writes above go over HTTP, round after round
//                        (other_*; write_max_ms: the slowest of the six)
//   BM_FirstStartAfterUpgrade  a copy whose stock values were worked out by
//                        older definitions (their digest differs), as after
//                        an upgrade: seconds from the program's start until
//                        it answers a request (answer_s); then a second such
//                        start sent the stop signal once it answers, or 3 s
//                        after it started, and seconds until it ended (stop_s)
//
// Goals: each write holds the lock ≤ 50 ms, the other business's p99 ≤
// 100 ms beside them, answer_s ≤ 5 and stop_s ≤ 2, a bill's detail < 1 ms.
//
//   VELTRONA_BENCH_INVOICES=1000000 build-rel/bench/bench_server_back_dated
//   build-rel/bench/bench_server_back_dated --benchmark_filter=BackDated
//   VELTRONA_SERVER=/other/build/server/veltrona-server ...   # another server program
#include "core/database/sqlite_db.h"
#include "support/http_client.h"
#include "support/machine_note.h"
#include "support/other_writer.h"
#include "support/program_pages.h"
#include "support/run_benchmarks.h"
#include "support/server_process.h"
#include "support/server_seed.h"
#include "support/shop_requests.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

using bench::idOf;
using Clock = std::chrono::steady_clock;

bench::SeededServer* seeded = nullptr;
qint64 vendorId = 0;
qint64 customerId = 0;
qint64 productId = 0;
qint64 seededBillId = 0;  // a bill of the seeding, for its detail

// The history's first day: 729 days back.
QString backDay() {
    return seeded->plan().today.addDays(-(seeded->plan().days - 1)).toString(Qt::ISODate);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// The writes, as the client sends them; `id` 0 for a new document.
QJsonObject billBody(qint64 id, const char* quantity, const char* price) {
    QJsonObject body{{"vendor_id", vendorId},
                     {"date", backDay()},
                     {"payment_mode", "Credit"},
                     {"items", QJsonArray{QJsonObject{{"product_id", productId},
                                                      {"quantity", quantity},
                                                      {"price", price},
                                                      {"gst_rate", "18"}}}}};
    if (id != 0)
        body.insert("id", id);
    return body;
}

QJsonObject saleBody(qint64 id, const char* quantity) {
    QJsonObject body{{"customer_id", customerId},
                     {"date", backDay()},
                     {"due_date", seeded->plan().today.addDays(-699).toString(Qt::ISODate)},
                     {"payment_mode", "Credit"},
                     {"items", QJsonArray{QJsonObject{{"product_id", productId},
                                                      {"quantity", quantity},
                                                      {"price", "180.00"},
                                                      {"gst_rate", "18"}}}}};
    if (id != 0)
        body.insert("id", id);
    return body;
}

struct Kind {
    const char* name;
    const char* module;
    QJsonObject (*body)(qint64 id, bool edit);
};

const Kind kBill{"bill", "purchase", [](qint64 id, bool edit) {
                     return edit ? billBody(id, "12", "43") : billBody(id, "10", "41");
                 }};
const Kind kSale{"sale", "sales", [](qint64 id, bool edit) {
                     return saleBody(id, edit ? "3" : "2");
                 }};

// The three steps of a document: made, edited (more goods), deleted.
const char* const kSteps[] = {"create", "edit", "delete"};

// A step's request, as the client sends it: POST with a body, or DELETE.
struct Request {
    QString path;
    QJsonObject body;  // empty for a DELETE
};

Request stepRequest(const Kind& kind, int step, qint64 id) {
    const QString base = QStringLiteral("/%1.php?action=").arg(QLatin1String(kind.module));
    if (step == 0)
        return {base + QStringLiteral("create_invoice"), kind.body(0, false)};
    if (step == 1)
        return {base + QStringLiteral("update_invoice"), kind.body(id, true)};
    return {base + QStringLiteral("delete_invoice&id=%1").arg(id), {}};
}

// Until the business's stock summary has been read after a write. Stock
// reads wait for any work a write left to do after its reply (none is read
// half done), so the longest hold read after this counts every turn of it.
bool settle() {
    return seeded->get(QStringLiteral("/inventory.php?action=stock_summary")).status == 200;
}

// Makes, edits and deletes one document dated back, in-process, each step
// timed.
void backDated(benchmark::State& state, const Kind& kind) {
    srv::WriteTurns& turns = seeded->store().mutex();
    double lockMs[3] = {};
    double callMs[3] = {};
    for (auto _ : state) {
        qint64 id = 0;
        for (int s = 0; s < 3; ++s) {
            const Request request = stepRequest(kind, s, id);
            turns.resetLongestHold();
            const auto start = Clock::now();
            const srv::Reply reply = request.body.isEmpty()
                                         ? seeded->remove(request.path)
                                         : seeded->post(request.path, request.body);
            const double ms = msSince(start);
            if (reply.status != 200 || !settle()) {
                state.SkipWithError(
                    qPrintable(QStringLiteral("%1 %2 refused: %3")
                                   .arg(QLatin1String(kind.name), QLatin1String(kSteps[s]),
                                        reply.body.value("message").toString())));
                return;
            }
            if (s == 0)
                id = idOf(reply, "invoice");
            const double lock = double(turns.longestHold().count()) / 1e6;
            lockMs[s] += lock;
            callMs[s] += ms;
            std::fprintf(stderr, "%s %s dated %s: lock held %.1f ms at most, call %.1f ms\n",
                         kind.name, kSteps[s], qPrintable(backDay()), lock, ms);
        }
    }
    for (int s = 0; s < 3; ++s) {
        const std::string step(kSteps[s]);
        state.counters[step + "_lock_ms"] =
            benchmark::Counter(lockMs[s], benchmark::Counter::kAvgIterations);
        state.counters[step + "_ms"] =
            benchmark::Counter(callMs[s], benchmark::Counter::kAvgIterations);
    }
}

void BM_BackDatedBill(benchmark::State& state) {
    backDated(state, kBill);
}

void BM_BackDatedSale(benchmark::State& state) {
    backDated(state, kSale);
}

void BM_BillDetail(benchmark::State& state) {
    const QString detail =
        QStringLiteral("/purchase.php?action=invoice_detail&id=%1").arg(seededBillId);
    for (auto _ : state) {
        const srv::Reply reply = seeded->get(detail);
        if (reply.status != 200) {
            state.SkipWithError("bill detail refused");
            break;
        }
        benchmark::DoNotOptimize(reply.body);
    }
}

// The six writes of BM_BackDatedBill and BM_BackDatedSale over HTTP; the
// slowest one's time, or -1 when one was refused.
double backDatedOverHttp(int port, const QString& token) {
    double slowest = 0;
    for (const Kind* kind : {&kBill, &kSale}) {
        qint64 id = 0;
        for (int s = 0; s < 3; ++s) {
            const Request request = stepRequest(*kind, s, id);
            const auto start = Clock::now();
            const bench::HttpReply reply =
                request.body.isEmpty() ? bench::request(port, "DELETE", request.path, token)
                                       : bench::post(port, request.path, request.body, token);
            slowest = std::max(slowest, msSince(start));
            if (reply.status != 200)
                return -1;
            if (s == 0)
                id = reply.json.value("invoice").toObject().value("id").toInteger();
        }
    }
    return slowest;
}

void BM_OtherBusinessBeside(benchmark::State& state) {
    constexpr int kRounds = 10;
    for (auto _ : state) {
        const QString token = seeded->liveToken();
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server program did not start");
            return;
        }
        const QString other = bench::newBusiness(
            port, QStringLiteral("beside%1").arg(Clock::now().time_since_epoch().count()));
        bench::OtherWriter writer(port, other);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        writer.mark();
        std::this_thread::sleep_for(std::chrono::seconds(5));
        const bench::OtherWriter::Window quiet = writer.window();
        bench::reportBeside("(nothing else)", 5000, quiet);

        writer.mark();
        const auto start = Clock::now();
        double slowest = 0;
        for (int round = 0; round < kRounds; ++round) {
            const double ms = backDatedOverHttp(port, token);
            if (ms < 0) {
                slowest = -1;
                break;
            }
            slowest = std::max(slowest, ms);
        }
        const double ms = msSince(start);
        const bench::OtherWriter::Window beside = writer.window();
        bench::reportBeside(
            qPrintable(QStringLiteral("%1 rounds of six back-dated writes").arg(kRounds)), ms,
            beside);
        if (slowest < 0 || quiet.failed > 0 || beside.failed > 0) {
            state.SkipWithError("a write was refused");
            return;
        }
        state.counters["quiet_p50_ms"] = quiet.p50;
        state.counters["quiet_p99_ms"] = quiet.p99;
        state.counters["other_p50_ms"] = beside.p50;
        state.counters["other_p99_ms"] = beside.p99;
        state.counters["other_max_ms"] = beside.max;
        state.counters["other_writes"] = beside.writes;
        state.counters["write_max_ms"] = slowest;
    }
}

// The running figures' area that holds the stock values.
const QString kStockArea = QStringLiteral("stock values");

// Marks the stock values of the file at `path` as worked out by older
// definitions, as a file written by an earlier release is; false when
// there is no such area.
bool makeOlder(const QString& path) {
    SqliteDb db;
    db.open(path);
    return db.execute(QStringLiteral("UPDATE running_definitions SET digest = 'older' "
                                     "WHERE area = ?"),
                      {kStockArea}) == 1;
}

// The status of a request answered by the server program, 0 while none is.
int answer(int port, const QString& token) {
    return bench::request(port, "GET",
                          QStringLiteral("/parties.php?action=list&type=customer&limit=1"), token,
                          {}, "127.0.0.1", 10000)
        .status;
}

void BM_FirstStartAfterUpgrade(benchmark::State& state) {
    for (auto _ : state) {
        QTemporaryDir dir;
        const QString copy = dir.filePath(QStringLiteral("upgrade.db"));
        const QString token = seeded->liveToken();
        seeded->store().locked(
            [&](SqliteDb& db) { db.execute(QStringLiteral("VACUUM INTO ?"), {copy}); });
        if (!makeOlder(copy)) {
            state.SkipWithError("no stock values to mark as older");
            return;
        }
        // Until it answers, however long its start takes.
        double answerMs = -1;
        int status = 0;
        {
            const auto start = Clock::now();
            bench::ServerProcess server(copy, {}, 1800000);
            while (server.port() != 0 && status == 0 && msSince(start) < 1800000) {
                status = answer(server.port(), token);
                if (status == 0)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            answerMs = msSince(start);
        }
        // A stop signal once it answers, or while it still starts.
        if (!makeOlder(copy)) {
            state.SkipWithError("no stock values to mark as older");
            return;
        }
        double stopMs = -1;
        bool answeredFirst = false;
        {
            const auto start = Clock::now();
            bench::ServerProcess server(copy, {}, 3000);
            while (!answeredFirst && msSince(start) < 3000) {
                if (server.port() == 0)
                    server.waitForPort(int(std::max(1.0, 3000 - msSince(start))));
                else if (answer(server.port(), token) != 0)
                    answeredFirst = true;
                else
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            stopMs = server.stop(1800000);
        }
        std::fprintf(stderr,
                     "first start after an upgrade: answered after %.1f s; stopped %.1f s after "
                     "the signal, sent %s\n",
                     answerMs / 1000, stopMs / 1000,
                     answeredFirst ? "once it answered" : "3 s after it started, not answering");
        if (status != 200 || stopMs < 0) {
            state.SkipWithError("the server program did not answer or did not stop");
            return;
        }
        state.counters["answer_s"] = answerMs / 1000;
        state.counters["stop_s"] = stopMs / 1000;
    }
}

// Buys each product, on the day before the history starts, as much as
// keeps it above none throughout (and a thousand more, for the writes
// timed here), in one bill.
bool primeStock(qint64 business) {
    QList<QVariantMap> shortfalls;
    seeded->store().locked([&](SqliteDb& db) {
        shortfalls = db.query(
            QStringLiteral("SELECT product_id, MIN(held) AS lowest FROM (SELECT product_id, "
                           "SUM(quantity_micro) OVER (PARTITION BY product_id ORDER BY date, id) "
                           "AS held FROM stock_moves WHERE business_id = ?) GROUP BY product_id"),
            {business});
    });
    QJsonArray items;
    for (const QVariantMap& row : shortfalls) {
        const qint64 lowest = row.value(QStringLiteral("lowest")).toLongLong() / 1'000'000;
        items.append(
            QJsonObject{{"product_id", row.value(QStringLiteral("product_id")).toLongLong()},
                        {"quantity", QString::number(std::max<qint64>(0, -lowest) + 1000)},
                        {"price", "100"},
                        {"gst_rate", "18"}});
    }
    const auto start = Clock::now();
    const srv::Reply reply = seeded->post(
        QStringLiteral("/purchase.php?action=create_invoice"),
        {{"vendor_id", vendorId},
         {"date", seeded->plan().today.addDays(-seeded->plan().days).toString(Qt::ISODate)},
         {"payment_mode", "Credit"},
         {"items", items}});
    // The bill re-values every move after it: worked whole before anything
    // is timed, as the store's own turns would after its reply.
    seeded->store().workStockDays();
    std::fprintf(stderr, "stock bought for %lld products before the history in %.1f s%s\n",
                 qlonglong(items.size()), msSince(start) / 1000,
                 reply.status == 200 ? "" : " (REFUSED)");
    return reply.status == 200;
}

qint64 firstId(const QString& list) {
    return bench::SeededServer::json(seeded->get(list))
        .value(QStringLiteral("data"))
        .toArray()
        .at(0)
        .toObject()
        .value(QStringLiteral("id"))
        .toInteger();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server, true);
    seeded = &server;
    vendorId = firstId(QStringLiteral("/parties.php?action=list&type=vendor&limit=1"));
    customerId = firstId(QStringLiteral("/parties.php?action=list&type=customer&limit=1"));
    productId = firstId(QStringLiteral("/inventory.php?action=products&limit=1"));
    seededBillId = firstId(QStringLiteral("/purchase.php?action=invoices&limit=1"));
    qint64 business = 0;
    server.store().locked([&](SqliteDb& db) {
        business =
            db.scalar(QStringLiteral("SELECT MAX(business_id) FROM sales_invoices")).toLongLong();
    });
    if (vendorId == 0 || customerId == 0 || productId == 0 || seededBillId == 0 || business == 0) {
        std::fprintf(stderr, "the seeded business has no vendor, customer, product or bill\n");
        return 1;
    }
    if (!primeStock(business))
        return 1;
    bench::printMachineNote("machine", QFileInfo(server.dbPath()).absolutePath());

    benchmark::RegisterBenchmark("BM_BillDetail", BM_BillDetail)->Unit(benchmark::kMicrosecond);
    for (const auto& [name, fn] : std::initializer_list<std::pair<const char*, bench::BenchFn>>{
             {"BM_BackDatedBill", BM_BackDatedBill}, {"BM_BackDatedSale", BM_BackDatedSale}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(5);
    for (const auto& [name, fn] : std::initializer_list<std::pair<const char*, bench::BenchFn>>{
             {"BM_OtherBusinessBeside", BM_OtherBusinessBeside},
             {"BM_FirstStartAfterUpgrade", BM_FirstStartAfterUpgrade}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime()
            ->Iterations(1);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
