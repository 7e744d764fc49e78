// The business backup of a large history through real HTTP: a business with
// 100,000 sales invoices (seeded through the create_invoice handler), served
// by the veltrona-server program in a process of its own so that its memory
// is its own. Three backups one after another on one server, each read to
// its end as fast as the client takes it; for each the time, the reply's size
// on the wire, and the server's resident memory before, at its peak during,
// and after it.
//
//   build/bench/bench_server_backup
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_backup
//
// The second form measures another build of the server (an older one, for a
// before/after figure) on the same seeded database.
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
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

bench::SeededServer* seeded = nullptr;

struct Fetched {
    int status = 0;
    qint64 bytes = 0;  // everything after the head, as sent
    double seconds = 0;
};

// One GET of the backup read to its end on a plain socket.
Fetched fetchBackup(int port, bool gzip) {
    Fetched out;
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(quint16(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
        ::close(fd);
        return out;
    }
    QByteArray request =
        "GET /erp/api/settings.php?action=backup HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Connection: close\r\nAuthorization: Bearer " +
        seeded->token().toLatin1() + "\r\n";
    if (gzip)
        request += "Accept-Encoding: gzip, deflate\r\n";
    request += "\r\n";
    QElapsedTimer timer;
    timer.start();
    ::send(fd, request.constData(), size_t(request.size()), MSG_NOSIGNAL);
    std::vector<char> buf(1 << 20);
    QByteArray head;
    bool inBody = false;
    for (;;) {
        const ssize_t n = ::recv(fd, buf.data(), buf.size(), 0);
        if (n <= 0)
            break;
        if (inBody) {
            out.bytes += n;
            continue;
        }
        head.append(buf.data(), n);
        const qsizetype end = head.indexOf("\r\n\r\n");
        if (end >= 0) {
            inBody = true;
            out.status = head.mid(9, 3).toInt();
            out.bytes = head.size() - end - 4;
        }
    }
    out.seconds = double(timer.nsecsElapsed()) / 1e9;
    ::close(fd);
    return out;
}

void BM_Backup(benchmark::State& state, bool gzip) {
    bench::ServerProcess server(seeded->dbPath());
    if (server.port() == 0) {
        state.SkipWithError("the server did not start");
        return;
    }
    const double idle = bench::statusMb(server.pid(), "VmRSS:");
    double peakOfAll = idle;
    double after = idle;
    double bytes = 0;
    int n = 0;
    for (auto _ : state) {
        std::atomic<bool> done{false};
        std::atomic<double> sampled{bench::statusMb(server.pid(), "VmRSS:")};
        std::thread sampler([&] {
            while (!done) {
                sampled = std::max(sampled.load(), bench::statusMb(server.pid(), "VmRSS:"));
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
        });
        const Fetched f = fetchBackup(server.port(), gzip);
        done = true;
        sampler.join();
        const double peak = sampled.load();
        if (f.status != 200) {
            state.SkipWithError("backup refused");
            break;
        }
        after = bench::statusMb(server.pid(), "VmRSS:");
        peakOfAll = std::max(peakOfAll, peak);
        bytes = double(f.bytes);
        std::fprintf(stderr,
                     "backup %d (%s): %.1f s, %.1f MB on the wire; server RSS %.0f MB idle, "
                     "%.0f MB peak during, %.0f MB after\n",
                     ++n, gzip ? "gzip" : "plain", f.seconds, bytes / 1e6, idle, peak, after);
    }
    state.counters["reply_MB"] = bytes / 1e6;
    state.counters["rss_idle_MB"] = idle;
    state.counters["rss_peak_MB"] = peakOfAll;
    state.counters["rss_after_MB"] = after;
}

void registerBenchmarks() {
    for (const bool gzip : {true, false}) {
        benchmark::RegisterBenchmark(gzip ? "BM_Backup/gzip" : "BM_Backup/plain", BM_Backup, gzip)
            ->Unit(benchmark::kSecond)
            ->Iterations(3)
            ->UseRealTime();
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    bench::SeededServer server;
    const double seconds = server.seed();
    std::fprintf(stderr, "%s %d invoices in %.1f s; server %s\n",
                 server.fromCache() ? "copied the seeded" : "seeded", server.plan().invoices,
                 seconds, qPrintable(bench::serverProgram()));
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
