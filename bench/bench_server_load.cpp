// The server under hostile and heavy load through real sockets, while a
// normal client reads. The veltrona-server program runs in a process of its
// own on a small seeded business; one client reads a page of customers every
// 100 ms on a fresh connection from an address of its own, timing each read
// from connect to the reply's end, while the load runs in phases:
//
//   slow bodies 64   64 connections (from 64 addresses) send a sign-in head
//                    declaring a 1,000-byte body, then one byte a second,
//                    and open again whenever the server closes them
//   slow bodies 500  the same from 500 connections and addresses
//   burst 500        500 new connections at once from 500 addresses, each
//                    one small read (each timed like the normal read)
//   imports 64       64 spreadsheet imports of products at once, each a body
//                    of 4 MiB, from 64 addresses
//   settled          a minute after the last import was answered
//
// For each phase: the normal read's p50, p99 and max and how many failed
// (refused, reset, no reply); for the load, its replies by status. Then the
// server's peak resident memory and its memory after the minute. Goals: p99
// under 100 ms in every phase, no read refused or reset, peak under 300 MB,
// under 100 MB a minute after.
//
//   build/bench/bench_server_load
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_load
//   VELTRONA_LOAD_PHASE_SECONDS=20 (each slow-body phase; default 20; 0 skips them)
//
// Linux: every client address is one of 127.0.0.0/8.
#include "support/http_client.h"
#include "support/program_pages.h"
#include "support/server_process.h"
#include "support/server_seed.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>
#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMap>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bench::SeededServer* seeded = nullptr;

constexpr qsizetype kImportBytes = 4 * 1024 * 1024;
constexpr int kImports = 64;
constexpr int kBurst = 500;

// Client address `i` of a group: 127.<group>.<i / 250>.<i % 250 + 1>.
std::string address(int group, int i) {
    return "127." + std::to_string(group) + "." + std::to_string(i / 250) + "." +
           std::to_string(i % 250 + 1);
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// One normal read on a fresh connection: its time and status.
std::pair<double, int> timedRead(int port, const std::string& from) {
    const auto start = Clock::now();
    const int status =
        bench::request(port, "GET",
                       QStringLiteral("/parties.php?action=list&type=customer&limit=20"),
                       seeded->token(), {}, from, 30000)
            .status;
    return {msSince(start), status};
}

struct Timings {
    std::vector<double> ms;
    int failed = 0;

    double quantile(double q) const {
        if (ms.empty())
            return 0;
        std::vector<double> sorted = ms;
        std::sort(sorted.begin(), sorted.end());
        return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
    }
    QString text() const {
        return QStringLiteral("p50 %1 ms, p99 %2 ms, max %3 ms, %4 of %5 failed")
            .arg(quantile(0.5), 0, 'f', 1)
            .arg(quantile(0.99), 0, 'f', 1)
            .arg(quantile(1.0), 0, 'f', 1)
            .arg(failed)
            .arg(ms.size());
    }
};

QString countsText(const QMap<int, int>& byStatus) {
    QStringList parts;
    for (auto it = byStatus.cbegin(); it != byStatus.cend(); ++it)
        parts << QStringLiteral("%1× %2")
                     .arg(it.value())
                     .arg(it.key() == 0 ? QStringLiteral("cut") : QString::number(it.key()));
    return parts.isEmpty() ? QStringLiteral("none") : parts.join(QStringLiteral(", "));
}

// The normal client: a read every 100 ms into the phase under way.
class Reader {
public:
    explicit Reader(int port) : m_port(port) {
        m_thread = std::thread([this] { run(); });
    }
    ~Reader() {
        m_stop = true;
        m_thread.join();
    }
    // Reads from now on count in a new phase; answers the last one's.
    Timings nextPhase() {
        std::lock_guard<std::mutex> lock(m_mutex);
        Timings done = std::move(m_current);
        m_current = {};
        return done;
    }

private:
    void run() {
        auto next = Clock::now();
        while (!m_stop) {
            const auto [ms, status] = timedRead(m_port, address(1, 0));
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_current.ms.push_back(ms);
                if (status != 200)
                    ++m_current.failed;
            }
            next += milliseconds(100);
            std::this_thread::sleep_until(std::max(next, Clock::now()));
        }
    }

    int m_port;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    Timings m_current;
    std::thread m_thread;
};

// `count` connections that trickle a sign-in body a byte a second for
// `seconds`, each opened again as soon as the server ends it. Answers the
// server's replies by status (0: closed without one).
QMap<int, int> slowBodies(int port, int count, int seconds) {
    const QByteArray head =
        "POST /erp/api/auth.php?action=login HTTP/1.1\r\nHost: 127.0.0.1\r\n"
        "Content-Type: application/json\r\nContent-Length: 1000\r\n\r\n";
    struct Slow {
        int fd = -1;
        qsizetype headSent = 0;  // the head goes out as the connect completes
        QByteArray reply;
    };
    std::vector<Slow> conns{size_t(count)};
    QMap<int, int> byStatus;
    const auto open = [&](Slow& s, int i) {
        s = Slow{};
        s.fd = bench::connectFrom(address(2, i % kBurst), port, false);
    };
    // The rest of the head, else one byte of the body.
    const auto trickle = [&](Slow& s, bool byteDue) {
        if (s.headSent < head.size()) {
            const ssize_t n = ::send(s.fd, head.constData() + s.headSent,
                                     size_t(head.size() - s.headSent), MSG_NOSIGNAL);
            if (n > 0)
                s.headSent += n;
        } else if (byteDue) {
            [[maybe_unused]] const ssize_t n = ::send(s.fd, "{", 1, MSG_NOSIGNAL);
        }
    };
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    for (int i = 0; i < count; ++i) open(conns[size_t(i)], i);
    auto tick = Clock::now();
    while (Clock::now() < end) {
        std::vector<pollfd> fds;
        for (const Slow& s : conns) fds.push_back({s.fd, POLLIN, 0});
        ::poll(fds.data(), fds.size(), 100);
        const bool byteDue = Clock::now() - tick >= std::chrono::seconds(1);
        if (byteDue)
            tick = Clock::now();
        for (int i = 0; i < count; ++i) {
            Slow& s = conns[size_t(i)];
            if (s.fd < 0) {
                open(s, i);
                continue;
            }
            if (fds[size_t(i)].revents == 0) {
                trickle(s, byteDue);
                continue;
            }
            char buf[4096];
            const ssize_t n = ::recv(s.fd, buf, sizeof(buf), MSG_DONTWAIT);
            if (n > 0) {
                s.reply.append(buf, n);
                continue;
            }
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
                continue;
            ++byStatus[s.reply.startsWith("HTTP/1.1 ") ? s.reply.mid(9, 3).toInt() : 0];
            ::close(s.fd);
            open(s, i);
        }
    }
    for (Slow& s : conns) {
        if (s.fd >= 0)
            ::close(s.fd);
    }
    return byStatus;
}

// `count` connections opened at once from as many addresses, each one read.
Timings burst(int port, int count) {
    Timings out;
    std::vector<std::thread> clients;
    std::mutex mutex;
    std::atomic<int> ready{0};
    for (int i = 0; i < count; ++i) {
        clients.emplace_back([&, i] {
            ++ready;
            while (ready < count) std::this_thread::yield();
            const auto [ms, status] = timedRead(port, address(3, i));
            std::lock_guard<std::mutex> lock(mutex);
            out.ms.push_back(ms);
            if (status != 200)
                ++out.failed;
        });
    }
    for (auto& t : clients) t.join();
    return out;
}

// A products import of as many rows as fit in kImportBytes.
QByteArray importBody() {
    QJsonArray rows;
    qsizetype bytes = 32;
    for (int i = 0; bytes < kImportBytes - 256 && i < 50'000; ++i) {
        const QJsonObject row{
            {QStringLiteral("name"), QStringLiteral("Item %1").arg(i, 6, 10, QLatin1Char('0'))},
            {QStringLiteral("sale_price"), QStringLiteral("12.50")},
            {QStringLiteral("purchase_price"), QStringLiteral("10")},
            {QStringLiteral("stock"), QStringLiteral("5")},
            {QStringLiteral("gst_rate"), QStringLiteral("18")},
            {QStringLiteral("unit"), QStringLiteral("Pcs")}};
        bytes += QJsonDocument(row).toJson(QJsonDocument::Compact).size() + 1;
        rows.append(row);
    }
    return QJsonDocument(QJsonObject{{QStringLiteral("rows"), rows}})
        .toJson(QJsonDocument::Compact);
}

// kImports imports at once; their replies by status. `peakMb` follows the
// server's resident memory meanwhile.
QMap<int, int> imports(int port, qint64 pid, double& peakMb) {
    const QByteArray body = importBody();
    std::vector<int> statuses(kImports);
    std::vector<std::thread> clients;
    std::atomic<int> answered{0};
    for (int i = 0; i < kImports; ++i) {
        clients.emplace_back([&, i] {
            statuses[size_t(i)] =
                bench::request(port, "POST",
                               QStringLiteral("/inventory.php?action=import_products"),
                               seeded->token(), body, address(4, i))
                    .status;
            ++answered;
        });
    }
    while (answered < kImports) {
        peakMb = std::max(peakMb, bench::statusMb(pid, "VmRSS:"));
        std::this_thread::sleep_for(milliseconds(100));
    }
    for (auto& t : clients) t.join();
    QMap<int, int> byStatus;
    for (const int s : statuses) ++byStatus[s];
    return byStatus;
}

void BM_Load(benchmark::State& state) {
    bool set = false;
    const int chosen = qEnvironmentVariableIntValue("VELTRONA_LOAD_PHASE_SECONDS", &set);
    const int phaseSeconds = set ? std::max(0, chosen) : 20;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        const int port = server.port();
        double peak = bench::statusMb(server.pid(), "VmRSS:");
        std::fprintf(stderr, "server %s, idle %.0f MB\n", qPrintable(bench::serverProgram()), peak);
        Reader reader(port);
        std::this_thread::sleep_for(std::chrono::seconds(3));
        double worstP99 = reader.nextPhase().quantile(0.99);
        int failedReads = 0;
        const auto report = [&](const char* phase, const QString& load) {
            const Timings t = reader.nextPhase();
            worstP99 = std::max(worstP99, t.quantile(0.99));
            failedReads += t.failed;
            peak = std::max(peak, bench::statusMb(server.pid(), "VmRSS:"));
            std::fprintf(stderr, "%-16s read %s; load: %s\n", phase, qPrintable(t.text()),
                         qPrintable(load));
        };
        for (const int count : {64, 500}) {
            if (phaseSeconds == 0)
                break;
            const QMap<int, int> replies = slowBodies(port, count, phaseSeconds);
            report(count == 64 ? "slow bodies 64" : "slow bodies 500",
                   QStringLiteral("replies %1").arg(countsText(replies)));
        }
        const Timings burstReads = burst(port, kBurst);
        const int slowConnects = int(std::count_if(burstReads.ms.begin(), burstReads.ms.end(),
                                                   [](double ms) { return ms >= 1000; }));
        report("burst 500",
               QStringLiteral("%1; %2 took 1 s or more").arg(burstReads.text()).arg(slowConnects));
        const QMap<int, int> imported = imports(port, server.pid(), peak);
        peak = std::max(peak, bench::statusMb(server.pid(), "VmHWM:"));
        report("imports 64", QStringLiteral("replies %1; server peak %2 MB")
                                 .arg(countsText(imported))
                                 .arg(peak, 0, 'f', 0));
        std::this_thread::sleep_for(std::chrono::seconds(60));
        const double settled = bench::statusMb(server.pid(), "VmRSS:");
        report("settled", QStringLiteral("server %1 MB a minute later").arg(settled, 0, 'f', 0));
        state.counters["read_p99_worst_ms"] = worstP99;
        state.counters["reads_failed"] = failedReads;
        state.counters["burst_p99_ms"] = burstReads.quantile(0.99);
        state.counters["burst_failed"] = burstReads.failed;
        state.counters["rss_peak_MB"] = peak;
        state.counters["rss_settled_MB"] = settled;
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::RegisterBenchmark("BM_Load", BM_Load)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    plan.customers = 50;
    plan.vendors = 1;
    plan.products = 1;
    plan.invoices = 0;
    bench::SeededServer server(plan);
    server.seed();
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
