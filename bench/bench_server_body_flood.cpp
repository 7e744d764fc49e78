// The server's memory when many large bodies arrive at once: 64 clients (from
// four loopback addresses, within the cap on connections per address) each
// send one 4 MiB body of small JSON values to a write action at the same time.
// The veltrona-server program runs in a process of its own, a fresh one per
// shape, so that its peak resident memory (VmHWM) is that shape's alone.
//
//   build/bench/bench_server_body_flood
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_body_flood
//
// Then slow bodies: 32 signed-in connections from four addresses trickle
// 250,000-byte bodies at 4.6 KB/s to a party's add (a form: refused at once)
// and to the party import (which takes such bodies: each user may be sending
// four at once), while other users sign in and write; none of theirs may be
// answered 503.
//
// Shapes: "numbers", a list of about two million zeros (more values than a
// body may hold), and "objects", a list of half a million {"k":0} (just
// within the cap on values, the costliest to parse). For each: the replies
// by status, the time until all were answered, and the server's resident
// memory idle and at its peak.
#include "support/http_client.h"
#include "support/program_pages.h"
#include "support/server_process.h"
#include "support/server_seed.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

constexpr int kClients = 64;
constexpr qsizetype kBodyBytes = 4 * 1024 * 1024;

bench::SeededServer* seeded = nullptr;
QString liveToken;  // the seeded owner's, for the server program

// {"name":"Flood","pad":[item,item,…]} padded with blanks to kBodyBytes.
QByteArray floodBody(const QByteArray& item, qsizetype items) {
    QByteArray body = R"({"name":"Flood","pad":[)";
    body.reserve(kBodyBytes);
    for (qsizetype i = 0; i < items; ++i) {
        if (i > 0)
            body += ',';
        body += item;
    }
    body += "]}";
    if (body.size() < kBodyBytes)
        body += QByteArray(kBodyBytes - body.size(), ' ');
    body.truncate(kBodyBytes);
    return body;
}

// One POST on a connection of its own from `from`; the reply's status, 0
// when the connection was cut before one came.
int post(int port, const char* from, const QByteArray& head, const QByteArray& body) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    inet_pton(AF_INET, from, &local.sin_addr);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(fd, reinterpret_cast<sockaddr*>(&local), sizeof(local)) != 0 ||
        ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return 0;
    }
    // The server may answer before the whole body is in (a refusal): stop
    // sending then and read the answer.
    for (const QByteArray* part : {&head, &body}) {
        qsizetype sent = 0;
        while (sent < part->size()) {
            const ssize_t n =
                ::send(fd, part->constData() + sent, size_t(part->size() - sent), MSG_NOSIGNAL);
            if (n <= 0)
                break;
            sent += n;
        }
    }
    QByteArray reply;
    char buf[4096];
    while (reply.size() < 12) {
        pollfd pfd{fd, POLLIN, 0};
        if (::poll(&pfd, 1, 120000) <= 0)
            break;
        const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
        if (n <= 0)
            break;
        reply.append(buf, n);
    }
    ::close(fd);
    return reply.startsWith("HTTP/1.1 ") ? reply.mid(9, 3).toInt() : 0;
}

void BM_Flood(benchmark::State& state, const char* shape, const QByteArray& item, qsizetype items) {
    const QByteArray body = floodBody(item, items);
    const QByteArray head =
        "POST /erp/api/inventory.php?action=add HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: close\r\nContent-Type: application/json\r\n"
        "Authorization: Bearer " +
        liveToken.toLatin1() + "\r\nContent-Length: " + QByteArray::number(body.size()) +
        "\r\n\r\n";
    static const char* kFrom[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        const double idle = bench::statusMb(server.pid(), "VmRSS:");
        std::vector<int> statuses(kClients);
        std::vector<std::thread> clients;
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kClients; ++i) {
            clients.emplace_back([&, i, port = server.port()] {
                statuses[size_t(i)] = post(port, kFrom[i % 4], head, body);
            });
        }
        for (auto& t : clients) t.join();
        const double seconds = double(timer.nsecsElapsed()) / 1e9;
        const double peak = bench::statusMb(server.pid(), "VmHWM:");
        QMap<int, int> byStatus;
        for (const int s : statuses) ++byStatus[s];
        QStringList counts;
        for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it)
            counts << QStringLiteral("%1× %2").arg(it.value()).arg(it.key());
        std::fprintf(stderr,
                     "%s: %d bodies of %.1f MiB in %.1f s, replies %s; server RSS %.0f MB idle, "
                     "%.0f MB peak\n",
                     shape, kClients, double(body.size()) / (1 << 20), seconds,
                     qPrintable(counts.join(QStringLiteral(", "))), idle, peak);
        state.counters["rss_idle_MB"] = idle;
        state.counters["rss_peak_MB"] = peak;
        state.counters["answered_200"] = byStatus.value(200);
        state.counters["refused_4xx_5xx"] = kClients - byStatus.value(200) - byStatus.value(0);
        state.counters["cut_off"] = byStatus.value(0);
    }
}

// A body declared `declared` bytes long sent to `target` at `rate` bytes a
// second from `from` until `stop`, or until the server answers (its status
// then; 0 when it had not answered).
int trickle(int port, const char* from, const QString& token, const char* target,
            qsizetype declared, int rate, const std::atomic<bool>& stop) {
    const int fd = bench::connectFrom(from, port, true);
    if (fd < 0)
        return -1;
    const QByteArray head = QByteArray("POST /erp/api/") + target +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n"
                            "Authorization: Bearer " +
                            token.toLatin1() +
                            "\r\nContent-Length: " + QByteArray::number(declared) + "\r\n\r\n";
    int status = 0;
    if (bench::sendAll(fd, head + "{")) {
        const QByteArray piece(rate / 10, ' ');
        while (!stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) > 0) {
                char buf[256];
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n >= 12 && QByteArray(buf, 9) == "HTTP/1.1 ")
                    status = QByteArray(buf + 9, 3).toInt();
                break;
            }
            if (!bench::sendAll(fd, piece))
                break;
        }
    }
    ::close(fd);
    return status;
}

// 32 signed-in connections from four addresses (one user each) trickle
// 250,000-byte bodies at 4.6 KB/s, just above the least rate the server
// allows, to `target`, while seven other users sign in and make twelve
// small writes from addresses of their own. Counted: the flood's answers
// by status, and the others' (none may be 503), with the slowest of theirs.
void BM_SlowBodies(benchmark::State& state, const char* target) {
    constexpr int kFlooders = 32, kOthers = 7, kWrites = 12;
    static const char* kFrom[] = {"127.0.0.1", "127.0.0.2", "127.0.0.3", "127.0.0.4"};
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        // Accounts of their own for each run: the database is the same.
        static int run = 0;
        ++run;
        QStringList flooders, others;
        for (int i = 0; i < 4; ++i)
            flooders << bench::newBusiness(port, QStringLiteral("flood%1r%2").arg(i).arg(run));
        for (int i = 0; i < kOthers; ++i)
            others << bench::newBusiness(port, QStringLiteral("other%1r%2").arg(i).arg(run));
        std::atomic<bool> stop{false};
        std::vector<int> flood(kFlooders);
        std::vector<std::thread> threads;
        for (int i = 0; i < kFlooders; ++i)
            threads.emplace_back([&, i] {
                flood[size_t(i)] =
                    trickle(port, kFrom[i % 4], flooders[i % 4], target, 250000, 4600, stop);
            });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        // The others, while the flood goes on.
        std::vector<int> theirs(kOthers + kWrites);
        std::vector<qint64> took(kOthers + kWrites);
        std::vector<std::thread> work;
        for (int i = 0; i < kOthers + kWrites; ++i)
            work.emplace_back([&, i] {
                const std::string from = "127.0.0." + std::to_string(10 + i % kOthers);
                QElapsedTimer t;
                t.start();
                const QByteArray body =
                    i < kOthers
                        ? QJsonDocument(
                              QJsonObject{
                                  {"email",
                                   QStringLiteral("other%1r%2@bench.example.in").arg(i).arg(run)},
                                  {"password", "secret1"}})
                              .toJson(QJsonDocument::Compact)
                        : QJsonDocument(QJsonObject{{"type", "customer"},
                                                    {"name", QStringLiteral("Walk %1").arg(i)}})
                              .toJson(QJsonDocument::Compact);
                theirs[size_t(i)] =
                    bench::request(port, "POST",
                                   i < kOthers ? QStringLiteral("/auth.php?action=login")
                                               : QStringLiteral("/parties.php?action=add"),
                                   i < kOthers ? QString() : others[i % kOthers], body, from, 60000)
                        .status;
                took[size_t(i)] = t.elapsed();
            });
        for (auto& t : work) t.join();
        stop = true;
        for (auto& t : threads) t.join();
        QMap<int, int> floodBy, theirsBy;
        for (const int s : flood) ++floodBy[s];
        for (const int s : theirs) ++theirsBy[s];
        const auto text = [](const QMap<int, int>& by) {
            QStringList out;
            for (auto it = by.cbegin(); it != by.cend(); ++it)
                out << QStringLiteral("%1× %2").arg(it.value()).arg(it.key());
            return out.join(QStringLiteral(", "));
        };
        const qint64 slowest = *std::max_element(took.begin(), took.end());
        std::fprintf(stderr,
                     "slow bodies to %s: flood answered %s (0: still reading when stopped); "
                     "%d sign-ins and %d writes of others answered %s, the slowest in %lld ms\n",
                     target, qPrintable(text(floodBy)), kOthers, kWrites,
                     qPrintable(text(theirsBy)), qlonglong(slowest));
        state.counters["others_503"] = theirsBy.value(503);
        state.counters["others_ok"] = theirsBy.value(200);
        state.counters["others_slowest_ms"] = double(slowest);
    }
}

void registerBenchmarks() {
    for (const char* target : {"parties.php?action=add", "parties.php?action=import_parties"})
        benchmark::RegisterBenchmark((std::string("BM_SlowBodies/") + target).c_str(),
                                     BM_SlowBodies, target)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    // About 2.1 million zeros: past the cap on values.
    benchmark::RegisterBenchmark("BM_Flood/numbers", BM_Flood, "numbers", QByteArray("0"),
                                 (kBodyBytes - 32) / 2)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    // 499,998 objects of one member: 999,999 values with the root, the name
    // and the list, just within what a body may hold.
    benchmark::RegisterBenchmark("BM_Flood/objects", BM_Flood, "objects", QByteArray(R"({"k":0})"),
                                 qsizetype(499'998))
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    plan.customers = 1;
    plan.vendors = 1;
    plan.products = 1;
    plan.invoices = 0;
    bench::SeededServer server(plan);
    server.seed();
    std::fprintf(stderr, "server %s\n", qPrintable(bench::serverProgram()));
    seeded = &server;
    liveToken = server.liveToken();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
