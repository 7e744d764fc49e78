// One business's heavy work against another business's writes, through real
// sockets: the veltrona-server program runs in a process of its own on a
// seeded business (20,000 invoices unless VELTRONA_BENCH_INVOICES says
// otherwise), and a second business adds a party every 10 ms throughout,
// timing each write from connect to the reply's end.
//
//   documents   sales invoices, quotations, sales orders, purchase bills and
//               purchase orders of 100, 1,000 and 5,000 lines, one after
//               another, each timed
//   restore     the seeded business's backup (taken before the documents),
//               gzip-compressed, sent in pieces of 2 MB and restored, timed
//               from the first piece to the status "done"
//
// For each document and for the restore: its time, and the other business's
// writes meanwhile (how many, p50, max, and any that failed). Goals: a
// document's time grows about tenfold from 100 to 1,000 lines and from 1,000
// to 5,000 about fivefold; the other business's writes wait under 100 ms
// throughout. Then whether the restore put back every invoice. (Slow bodies
// held open against others' sign-ins and writes are bench_server_body_flood's.)
//
//   build/bench/bench_server_tenants
//   VELTRONA_BENCH_INVOICES=2000 build/bench/bench_server_tenants   # a quick run
//   VELTRONA_BENCH_PHASE=restore build/bench/bench_server_tenants   # the restore alone
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_tenants
#include "support/gzip.h"
#include "support/http_client.h"
#include "support/other_writer.h"
#include "support/program_pages.h"
#include "support/server_process.h"
#include "support/server_seed.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <span>
#include <thread>

namespace {

using bench::OtherWriter;
using Clock = std::chrono::steady_clock;

bench::SeededServer* seeded = nullptr;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Kind {
    const char* name;
    const char* path;
    const char* partyKey;  // customer_id or vendor_id
};

QJsonObject document(const Kind& kind, int lines, qint64 party, const QList<qint64>& products) {
    QJsonArray items;
    for (int i = 0; i < lines; ++i) {
        items.append(QJsonObject{
            {QStringLiteral("product_id"), products[i % products.size()]},
            {QStringLiteral("quantity"), QString::number(1 + i % 3)},
            {QStringLiteral("price"), QStringLiteral("%1.25").arg(10 + i % 90)},
            {QStringLiteral("gst_rate"), QStringLiteral("18")},
        });
    }
    return {{QLatin1String(kind.partyKey), party},
            {QStringLiteral("date"), QStringLiteral("2026-03-10")},
            {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
            {QStringLiteral("items"), items}};
}

QList<qint64> idsOf(int port, const QString& token, const QString& path, const char* key) {
    QList<qint64> out;
    const bench::HttpReply r = bench::request(port, "GET", path, token);
    for (const QJsonValue& row : r.json.value(QLatin1String(key)).toArray())
        out << row.toObject().value(QStringLiteral("id")).toInteger();
    return out;
}

qint64 invoiceCount(int port, const QString& token) {
    return bench::request(port, "GET", QStringLiteral("/sales.php?action=invoices&limit=1"), token)
        .json.value(QStringLiteral("total"))
        .toInteger();
}

void BM_Tenants(benchmark::State& state) {
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        const QString token = seeded->token();
        const QString other = bench::newBusiness(port, QStringLiteral("other"));

        // The backup streams in chunks: read by a client that joins them.
        httplib::Client client("127.0.0.1", port);
        client.set_read_timeout(600, 0);
        const auto backup = client.Get("/erp/api/settings.php?action=backup",
                                       {{"Authorization", "Bearer " + token.toStdString()}});
        const QByteArray file =
            QJsonDocument(QJsonDocument::fromJson(
                              QByteArray::fromStdString(backup ? backup->body : std::string()))
                              .object()
                              .value(QStringLiteral("backup"))
                              .toObject())
                .toJson(QJsonDocument::Compact);
        const qint64 invoicesBefore = invoiceCount(port, token);

        const QList<qint64> products =
            idsOf(port, token, QStringLiteral("/inventory.php?action=products&limit=200"), "data");
        const QList<qint64> customers = idsOf(
            port, token, QStringLiteral("/parties.php?action=list&type=customer&limit=5"), "data");
        const QList<qint64> vendors = idsOf(
            port, token, QStringLiteral("/parties.php?action=list&type=vendor&limit=5"), "data");
        if (products.isEmpty() || customers.isEmpty() || vendors.isEmpty()) {
            state.SkipWithError("the seeded business has no products or parties");
            return;
        }

        OtherWriter writer(port, other);
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        writer.mark();
        std::this_thread::sleep_for(std::chrono::seconds(10));
        bench::reportBeside("(nothing else)", 10000, writer.window());

        static const Kind kinds[] = {
            {"sales invoice", "/sales.php?action=create_invoice", "customer_id"},
            {"quotation", "/sales.php?action=create_quotation", "customer_id"},
            {"sales order", "/sales.php?action=create_order", "customer_id"},
            {"purchase bill", "/purchase.php?action=create_invoice", "vendor_id"},
            {"purchase order", "/purchase.php?action=create_purchase_order", "vendor_id"},
        };
        double worst = 0;
        const bool documents = qEnvironmentVariable("VELTRONA_BENCH_PHASE") != "restore";
        for (const Kind& kind :
             documents ? std::span<const Kind>(kinds) : std::span<const Kind>()) {
            for (const int lines : {100, 1000, 5000}) {
                const qint64 party = QLatin1String(kind.partyKey) == QLatin1String("vendor_id")
                                         ? vendors.first()
                                         : customers.first();
                const QByteArray body = QJsonDocument(document(kind, lines, party, products))
                                            .toJson(QJsonDocument::Compact);
                writer.mark();
                const auto start = Clock::now();
                const bench::HttpReply r =
                    bench::request(port, "POST", QLatin1String(kind.path), token, body);
                const double ms = msSince(start);
                const OtherWriter::Window w = writer.window();
                worst = std::max(worst, w.max);
                const QString what =
                    QStringLiteral("%1, %2 lines%3")
                        .arg(QLatin1String(kind.name))
                        .arg(lines)
                        .arg(r.status == 200 ? QString() : QStringLiteral(" (%1)").arg(r.status));
                bench::reportBeside(qPrintable(what), ms, w);
                state.counters[QStringLiteral("%1 %2 ms").arg(kind.name).arg(lines).toStdString()] =
                    ms;
            }
        }
        state.counters["documents_other_max_ms"] = worst;

        // The restore of the backup taken before the documents.
        const QByteArray zipped = test::gzipped(file);
        writer.mark();
        const auto start = Clock::now();
        QString id;
        constexpr qsizetype kPiece = 2 * 1024 * 1024;
        for (qsizetype offset = 0; offset < zipped.size(); offset += kPiece) {
            QJsonObject body{{QStringLiteral("offset"), offset},
                             {QStringLiteral("data"),
                              QString::fromLatin1(zipped.mid(offset, kPiece).toBase64())}};
            if (id.isEmpty())
                body.insert(QStringLiteral("encoding"), QStringLiteral("gzip"));
            else
                body.insert(QStringLiteral("upload_id"), id);
            id = bench::post(port, QStringLiteral("/settings.php?action=restore_upload"), body,
                             token)
                     .json.value(QStringLiteral("upload_id"))
                     .toString();
        }
        bench::post(port, QStringLiteral("/settings.php?action=restore_start"),
                    {{QStringLiteral("upload_id"), id}, {QStringLiteral("size"), zipped.size()}},
                    token);
        QString stateText;
        QString error;
        while (stateText != QLatin1String("done") && stateText != QLatin1String("failed")) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            const bench::HttpReply status = bench::request(
                port, "GET", QStringLiteral("/settings.php?action=restore_status&upload_id=") + id,
                token);
            stateText = status.json.value(QStringLiteral("state")).toString();
            error = status.json.value(QStringLiteral("error")).toString();
            if (status.status != 200 && status.status != 0)
                break;
        }
        const double restoreMs = msSince(start);
        const OtherWriter::Window w = writer.window();
        bench::reportBeside(qPrintable(QStringLiteral("restore of %1 invoices (%2 MB sent)")
                                           .arg(invoicesBefore)
                                           .arg(double(zipped.size()) / 1e6, 0, 'f', 1)),
                            restoreMs, w);
        const qint64 invoicesAfter = invoiceCount(port, token);
        std::fprintf(stderr, "restore: %s%s; %lld invoices before, %lld after\n",
                     qPrintable(stateText), error.isEmpty() ? "" : qPrintable(": " + error),
                     invoicesBefore, invoicesAfter);
        state.counters["restore_s"] = restoreMs / 1000;
        state.counters["restore_other_max_ms"] = w.max;
        state.counters["restore_other_p99_ms"] = w.p99;
        state.counters["restore_exact"] =
            stateText == QLatin1String("done") && invoicesAfter == invoicesBefore ? 1 : 0;
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_Tenants", BM_Tenants)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    plan.invoices = 20'000;
    bench::takeInvoicesFromEnvironment(plan);
    bench::SeededServer server(plan);
    bench::seedAndTell(server);
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
