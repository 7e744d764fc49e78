// The offline queue: storing one write made without a connection, and
// replaying 1,000 queued writes into a local veltrona-server.
#include "base/server_config.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonDocument>

namespace {

// Times two uses of OfflineQueueService on throwaway database files: adding writes one at a time,
// and sending a full queue over HTTP. benchPage brings up the test environment and the server,
// signs in and initialises ApiService before it registers and runs anything. The replay benchmark
// puts its rows into the file itself, so it reads the session and base address to stamp on them
// from SessionScope and ApiService, as benchPage left them.
constexpr int kQueued = 1000;

// Both point at locals of benchPage and own nothing, so they are valid only while benchPage is
// running.
test::TestEnv* env = nullptr;
test::TestServer* server = nullptr;
int dbCount = 0;

QString freshQueueFile() {
    // arg() applies to the literal alone, so a percent sign in the directory is left as it is. The
    // counter rises before use, giving queue1.db, then queue2.db, and no run meets rows queued by
    // an earlier one.
    const QString path = env->dir() + QStringLiteral("/queue%1.db").arg(++dbCount);
    LocalDatabase::instance().resetForTesting(path);
    // Opened here because the raw INSERT in the replay benchmark creates no table and needs
    // pending_ops to be there already. It also keeps the opening out of the timed loop in
    // BM_EnqueueOneWrite.
    test::run(LocalDatabase::instance().db());
    return path;
}

const QJsonObject kInvoiceBody{
    {"party_id", "12"},
    {"date", "2024-03-31"},
    {"payment_mode", "Cash"},
    {"is_inter_state", "0"},
    {"round_off", "1"},
    {"items", QJsonArray{QJsonObject{
                  {"product_id", "3"}, {"quantity", "2"}, {"rate", "118.00"}, {"gst_rate", "18"}}}},
};

void BM_EnqueueOneWrite(benchmark::State& state) {
    freshQueueFile();
    auto& queue = OfflineQueueService::instance();
    // Nothing takes writes out during the loop, so later passes add to a longer queue; each
    // repetition starts again on a new file.
    for (auto _ : state) {
        test::run(queue.enqueue(QStringLiteral("POST"),
                                QStringLiteral("/sales.php?action=create_invoice"), kInvoiceBody));
    }
}

// 1,000 new customers queued while offline, replayed in one pass.
void BM_Replay1000Writes(benchmark::State& state) {
    const SessionScope scope = SessionScope::current();
    const QString baseUrl = ApiService::instance().baseUrl();
    auto& queue = OfflineQueueService::instance();
    const ReplaySender sender = [](QString m, QString p, QJsonObject b, QString k) {
        return ApiService::instance().replayRequest(m, p, b, k);
    };
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // Filled straight into the file in one transaction: only the replay is timed.
        const QString path = freshQueueFile();
        LocalDatabase::instance().resetForTesting(path);
        {
            // This second handle lives only in this block, so it is gone before the replay starts.
            SqliteDb db;
            db.open(path);
            db.transaction([&] {
                for (int i = 0; i < kQueued; ++i) {
                    // The server keeps running between rounds, so the round number keeps the names
                    // apart: "Customer 0-5" in the first, "Customer 1-5" in the second.
                    const QJsonObject body{
                        {"type", "customer"},
                        {"name", QStringLiteral("Customer %1-%2").arg(round).arg(i)}};
                    // Ids run from 1 to 1000 in round 0 and from 1000001 to 1001000 in round 1.
                    // created_at is just i, so id and created_at both rise in the order of
                    // insertion.
                    db.execute(
                        QStringLiteral(
                            "INSERT INTO pending_ops (id, method, path, body, created_at, "
                            "retry_count, business_id, user_id, base_url) "
                            "VALUES (?, ?, ?, ?, ?, 0, ?, ?, ?)"),
                        {QString::number(qint64(round) * 1'000'000 + i + 1), QStringLiteral("POST"),
                         QStringLiteral("/parties.php?action=add"),
                         QString::fromUtf8(QJsonDocument(body).toJson(QJsonDocument::Compact)),
                         qint64(i), scope.businessId, scope.userId, baseUrl});
                }
            });
        }
        ++round;
        state.ResumeTiming();

        const int sent = test::run(queue.replay(sender));
        if (sent != kQueued) {
            // Pending rows come before failed ones, so the reason printed is a pending row's if
            // there is one. With both lists empty it stays blank.
            const QList<QVariantMap> left = test::run(LocalDatabase::instance().getPendingOps()) +
                                            test::run(LocalDatabase::instance().getFailedOps());
            const QString why = left.isEmpty()
                                    ? QString()
                                    : left.first().value(QStringLiteral("last_error")).toString();
            qWarning().noquote() << sent << "of" << kQueued << "accepted; first left:" << why;
            state.SkipWithError("not every queued write was accepted");
            break;
        }
    }
    // Two full rounds count as 2 x 1000 = 2000 items, from which the library works out writes per
    // second.
    state.SetItemsProcessed(state.iterations() * kQueued);
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    benchmark::RegisterBenchmark("BM_EnqueueOneWrite", BM_EnqueueOneWrite)
        ->Unit(benchmark::kMicrosecond)
        ->UseRealTime()
        ->Repetitions(5)
        ->ReportAggregatesOnly(true);
    // The fixed count stops the library from searching for one, which would repeat the refill and
    // the replay. Wall time is used because much of a replay can be spent waiting for the server.
    benchmark::RegisterBenchmark("BM_Replay1000Writes", BM_Replay1000Writes)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(2)
        ->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    test::TestEnv testEnv;
    // Connections kept alive as the server keeps them by default (test servers
    // close each after one reply), so the replay is timed as it runs for real.
    test::TestServer testServer([](srv::ServerConfig& config) {
        // Read from a default-constructed config, so the benchmark follows if that default
        // changes.
        config.keepAliveMaxRequests = srv::ServerConfig{}.keepAliveMaxRequests;
    });
    env = &testEnv;
    server = &testServer;

    const QString token =
        server->registerAndLogin(QStringLiteral("Bench Owner"), QStringLiteral("bench@example.in"),
                                 QStringLiteral("bench password 1"));
    // Token, address and session are all in place before init() runs.
    testEnv.secure().values.insert(QStringLiteral("auth_token_secure"), token);
    testEnv.prefs().setString(QStringLiteral("api_base_url"), server->baseUrl());
    SessionScope::setCurrent({QStringLiteral("1"), QStringLiteral("1")});
    test::run(ApiService::instance().init());

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
