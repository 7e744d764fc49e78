// What HTTP adds to the server's own time: the same requests answered
// in-process by the dispatcher ("inside") and by the veltrona-server program
// over a kept-alive connection on 127.0.0.1 ("http", as the app sends them:
// gzip accepted, JSON bodies), one after the other in one run, on the seeded
// business of bench_server_scale (100,000 sales invoices, or
// VELTRONA_BENCH_INVOICES=1000000). The writes: a sales invoice of two lines,
// a receipt settling a rupee of an invoice, a journal voucher of two lines
// and a thousand invoices one after another (items_per_second is invoices a
// second); the reads with large replies: a customer's statement of account
// for a year (500 rows) and the whole year's bill-wise profit in one reply.
// The load and the disk's fsync time are printed before and after.
//     build-rel/bench/bench_server_http --benchmark_repetitions=5
//         --benchmark_report_aggregates_only=true
#include "support/machine_note.h"
#include "support/program_pages.h"
#include "support/server_process.h"
#include "support/server_seed.h"
#include "support/shop_requests.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <QCoreApplication>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <cstdio>
#include <memory>

namespace {

using bench::idOf;

bench::SeededServer* seeded = nullptr;
std::unique_ptr<httplib::Client> client;  // kept alive, to the server program
std::string bearer;                       // "Bearer <token>" for the server program

qint64 customerId = 0;
qint64 productId = 1;
qint64 openInvoiceId = 0;
qint64 debitAccount = 0;
qint64 creditAccount = 0;

const QString kYear = QStringLiteral("&from=2025-04-01&to=2026-03-15");

// The status and the bytes of the body (inflated), over HTTP.
std::pair<int, size_t> overHttp(const char* method, const QString& pathAndQuery,
                                const QJsonObject& body = {}) {
    const std::string path = ("/erp/api" + pathAndQuery).toStdString();
    const httplib::Headers headers{{"Authorization", bearer}, {"Accept-Encoding", "gzip"}};
    const httplib::Result res =
        std::string_view(method) == "GET"
            ? client->Get(path, headers)
            : client->Post(path, headers,
                           QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString(),
                           "application/json");
    if (!res)
        return {0, 0};
    return {res->status, res->body.size()};
}

// The status and the bytes of the reply (a streamed one written to nowhere), inside.
std::pair<int, size_t> inside(const char* method, const QString& pathAndQuery,
                              const QJsonObject& body = {}) {
    const srv::Reply reply = std::string_view(method) == "GET" ? seeded->get(pathAndQuery)
                                                               : seeded->post(pathAndQuery, body);
    size_t bytes = 0;
    if (reply.stream && !reply.stream([&](std::string_view piece) {
            bytes += piece.size();
            return true;
        }))
        return {0, 0};
    if (!reply.stream)
        bytes = size_t(reply.text.isNull()
                           ? QJsonDocument(reply.body).toJson(QJsonDocument::Compact).size()
                           : reply.text.size());
    return {reply.status, bytes};
}

using Way = std::pair<int, size_t> (*)(const char*, const QString&, const QJsonObject&);

Way wayOf(const benchmark::State& state) {
    return state.range(0) == 0 ? &inside : &overHttp;
}

QJsonObject salesInvoice(const QString& price) {
    return bench::salesInvoiceBody(customerId, productId, seeded->plan().today, price);
}

void run(benchmark::State& state, const char* method, const QString& pathAndQuery,
         const QJsonObject& body = {}) {
    const Way way = wayOf(state);
    size_t bytes = 0;
    for (auto _ : state) {
        const auto [status, size] = way(method, pathAndQuery, body);
        if (status != 200) {
            state.SkipWithError("request refused");
            break;
        }
        bytes = size;
    }
    state.counters["reply_KB"] = double(bytes) / 1024.0;
}

void BM_CreateInvoice(benchmark::State& state) {
    run(state, "POST", QStringLiteral("/sales.php?action=create_invoice"),
        salesInvoice(QStringLiteral("120.00")));
}

void BM_AddPayment(benchmark::State& state) {
    run(state, "POST", QStringLiteral("/accounting.php?action=add_payment"),
        bench::rupeeReceiptBody(customerId, openInvoiceId, seeded->plan().today));
}

void BM_JournalEntry(benchmark::State& state) {
    run(state, "POST", QStringLiteral("/accounting.php?action=create_journal_entry"),
        bench::rentJournalBody(debitAccount, creditAccount, seeded->plan().today));
}

// A thousand invoices one after another, as a busy counter makes them.
void BM_ThousandInvoices(benchmark::State& state) {
    const Way way = wayOf(state);
    const QJsonObject body = salesInvoice(QStringLiteral("99.00"));
    for (auto _ : state) {
        for (int i = 0; i < 1000; ++i) {
            if (way("POST", QStringLiteral("/sales.php?action=create_invoice"), body).first !=
                200) {
                state.SkipWithError("write refused");
                return;
            }
        }
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}

void BM_PartyStatementYear(benchmark::State& state) {
    run(state, "GET",
        QStringLiteral("/accounting.php?action=ledger&party_id=%1&type=customer&page=1&limit=500"
                       "&from=2025-04-01")
            .arg(customerId));
}

void BM_BillWiseExportYear(benchmark::State& state) {
    run(state, "GET", QStringLiteral("/business_plus.php?action=bill_wise_pl&all=1") + kYear);
}

// The customer, open invoice and accounts the requests use.
bool prepare() {
    customerId =
        bench::SeededServer::json(
            seeded->get(QStringLiteral("/parties.php?action=list&type=customer&page=1&limit=1")))
            .value(QStringLiteral("data"))
            .toArray()
            .at(0)
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    openInvoiceId = idOf(seeded->post(QStringLiteral("/sales.php?action=create_invoice"),
                                      salesInvoice(QStringLiteral("5000000"))),
                         "invoice");
    debitAccount = idOf(seeded->post(QStringLiteral("/accounting.php?action=create_account"),
                                     {{"name", "Shop Rent Http"}, {"type", "EXPENSE"}}),
                        "id");
    creditAccount = idOf(seeded->post(QStringLiteral("/accounting.php?action=create_account"),
                                      {{"name", "Landlord Http"}, {"type", "LIABILITY"}}),
                         "id");
    return customerId > 0 && openInvoiceId > 0 && debitAccount > 0 && creditAccount > 0;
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
    if (!prepare()) {
        std::fprintf(stderr, "could not prepare the requests\n");
        return 1;
    }
    const QString folder = QFileInfo(server.dbPath()).absolutePath();
    bench::ServerProcess program(server.dbPath());
    if (program.port() == 0) {
        std::fprintf(stderr, "the server program did not start\n");
        return 1;
    }
    bearer = "Bearer " + server.liveToken().toStdString();
    client = std::make_unique<httplib::Client>("127.0.0.1", program.port());
    client->set_keep_alive(true);
    // As the app sends: headers and body without waiting for an acknowledgement.
    client->set_tcp_nodelay(true);
    client->set_read_timeout(600, 0);
    bench::printMachineNote("before", folder);
    for (const auto& [name, fn] :
         std::initializer_list<std::pair<const char*, void (*)(benchmark::State&)>>{
             {"BM_CreateInvoice", BM_CreateInvoice},
             {"BM_AddPayment", BM_AddPayment},
             {"BM_JournalEntry", BM_JournalEntry},
             {"BM_ThousandInvoices", BM_ThousandInvoices},
             {"BM_PartyStatementYear", BM_PartyStatementYear},
             {"BM_BillWiseExportYear", BM_BillWiseExportYear}})
        // 0: inside, 1: over HTTP, one right after the other.
        benchmark::RegisterBenchmark(name, fn)
            ->ArgName("http")
            ->Arg(0)
            ->Arg(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    bench::printMachineNote("after", folder);
    client.reset();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
