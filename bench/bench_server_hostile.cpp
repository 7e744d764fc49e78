// The server under hostile and heavy load from a few free accounts, through
// real sockets: the veltrona-server program runs in a process of its own (a
// fresh one per benchmark), and ordinary users of other businesses sign in
// and write meanwhile (seven of them, in a process of their own, each from an
// address of its own: support/other_users.h), each request timed from
// connect to the reply's end.
//
//   BM_SlowBodies  64 connections from 16 addresses send a sign-in head
//                  declaring 1,000 bytes, then 100 bytes a second, each cut
//                  off after 5 s and opened again at once; and 32 bodies from
//                  8 accounts (4 each, from 4 addresses) trickle 250,000-byte
//                  party imports at 4.3 KB/s, just above the least rate the
//                  server allows, each sent again once answered. Seven other
//                  users sign in and write (a party, an import of five rows,
//                  a Tally party), over and over. Goal: every one of theirs
//                  answered 200.
//   BM_HeavyReads  16 clients read, over and over, the party list of a
//                  business holding the largest values (one party of
//                  VELTRONA_BENCH_VALUE_MB MB, default 60: what a restore took
//                  before its values were bounded; 0 for 500 parties with
//                  64 KB addresses, the most a party's form takes), while four
//                  other businesses each add a party every 50 ms. Goal: the
//                  others' p99 unchanged by the reads.
//   BM_FourWriters four businesses each save invoices of three lines, one
//                  after another with no pause, for VELTRONA_BENCH_SECONDS
//                  (default 300). The worst wait, and how many waited over
//                  0.5 s and 1 s. Goal: none over 0.5 s.
//   BM_LineBurst   one business sends twenty invoices of 5,000 lines at once
//                  (four from each of five of its users: one user may send
//                  four bodies at once) while another adds a party every
//                  10 ms. Goal: the other's worst wait under 0.5 s.
//   BM_OutstandingReaders  64 clients from 16 addresses read, over and over
//                  for 30 s, the outstanding report of a business of
//                  100,000 parties owing (two imports of 50,000) with no
//                  page, as the app asks it: every party in one reply.
//   BM_InvoiceReaders  64 clients from 16 addresses read, over and over for
//                  30 s, the detail of one invoice of 12,000 lines (a reply
//                  of some 4.6 MB).
//                  Both beside seven other users in a process of their own,
//                  each from an address of its own, who sign in, read their
//                  party list and outstanding and add a party, over and over.
//                  Goals: theirs all 200, p99 within 1 s; the server's
//                  resident memory within 1 GB throughout (sampled every
//                  100 ms), and what the readers took given back after.
//   BM_SpreadGuesses  wrong passwords at one login, three from each of ten
//                  new addresses every 30 s for 150 s, while its holder
//                  signs in every 10 s from where they signed in before,
//                  beside the seven other users. Goals: at most 30 of the
//                  login's passwords checked (answered 401, not 429); the
//                  holder's and the others' all 200.
//   BM_OthersAlone the seven other users with nothing else running, to
//                  read the goals below against the machine as it is.
//   BM_HoldingAccounts  8 or 16 free accounts, each from an address of its
//                  own, send four bodies of 4 MiB at once (all but the last
//                  byte) and hold them, each sent again once answered, while
//                  seven other users sign in and write. Goals: theirs all
//                  200, p99 <= 1 s; the server's peak memory <= 1 GB.
//   BM_RefusedBodies eight such accounts, and one more relaying whole 4 MiB
//                  bodies from 16 addresses (eight connections each) as fast
//                  as they go, then a kilobyte every half second on each for
//                  up to a minute, refused or not. Goals as above.
//   BM_OneAccountBusinesses one account makes eight businesses and imports
//                  5,000 parties into each, four at once in each, over and
//                  over. Goals as above.
//
//   build/bench/bench_server_hostile [--benchmark_filter=BM_SlowBodies]
//   VELTRONA_SERVER=/path/to/other/veltrona-server build/bench/bench_server_hostile
//
// Linux: every client address is one of 127.0.0.0/8.
#include "core/database/sqlite_db.h"
#include "support/http_client.h"
#include "support/other_users.h"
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
#include <QProcess>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

bench::SeededServer* seeded = nullptr;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

std::string address(int group, int i) {
    return "127.0." + std::to_string(group) + "." + std::to_string(i + 1);
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// The reply's status; the first refusal of a run is shown, to tell a
// bench's own mistake from the server's.
int statusOf(const bench::HttpReply& reply) {
    static std::atomic_flag shown = ATOMIC_FLAG_INIT;
    if (reply.status != 200 && reply.status != 0 && !shown.test_and_set())
        std::fprintf(stderr, "  (first refusal: %d %s)\n", reply.status,
                     reply.body.left(300).constData());
    return reply.status;
}

using bench::report;
using bench::Tally;

// A body declared `declared` bytes long sent to `target` as `token` from
// `from` at `rate` bytes a second, for up to `cutAfter` (then the connection
// is closed), until the server answers or `stop`. The status; 0 when cut
// off or stopped before an answer.
int trickle(int port, const std::string& from, const QString& token, const char* target,
            qsizetype declared, int rate, milliseconds cutAfter, const std::atomic<bool>& stop) {
    const int fd = bench::connectFrom(from, port, true);
    if (fd < 0)
        return -1;
    QByteArray head = QByteArray("POST /erp/api/") + target +
                      " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\n";
    if (!token.isEmpty())
        head += "Authorization: Bearer " + token.toLatin1() + "\r\n";
    head += "Content-Length: " + QByteArray::number(declared) + "\r\n\r\n";
    int status = 0;
    const auto end = Clock::now() + cutAfter;
    if (bench::sendAll(fd, head + "{")) {
        const QByteArray piece(std::max(1, rate / 10), ' ');
        qsizetype sent = 1;
        auto next = Clock::now();
        while (!stop && Clock::now() < end) {
            pollfd pfd{fd, POLLIN, 0};
            const auto wait = std::chrono::duration_cast<milliseconds>(next - Clock::now());
            if (::poll(&pfd, 1, int(std::max<long long>(0, wait.count()))) > 0) {
                char buf[256];
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n >= 12 && QByteArray(buf, 9) == "HTTP/1.1 ")
                    status = QByteArray(buf + 9, 3).toInt();
                break;
            }
            next += milliseconds(100);
            const QByteArray part = piece.left(std::min(piece.size(), declared - sent));
            if (part.isEmpty())
                continue;
            if (!bench::sendAll(fd, part))
                break;
            sent += part.size();
        }
    }
    ::close(fd);
    return status;
}

void BM_SlowBodies(benchmark::State& state) {
    constexpr int kSignInAddresses = 16, kSignInsPerAddress = 4;
    constexpr int kAccounts = 8, kBodiesPerAccount = 4, kBodyAddresses = 4;
    constexpr int kOthers = 7;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        QStringList flooders;
        for (int i = 0; i < kAccounts; ++i)
            flooders << bench::newBusiness(port, QStringLiteral("slow%1r%2").arg(i).arg(run));
        bench::OtherUsers others(port, QStringLiteral("slowr%1").arg(run), kOthers, 22);

        std::atomic<bool> stop{false};
        Tally signInFlood, bodyFlood, signIns, writes;
        std::vector<std::thread> threads;
        for (int a = 0; a < kSignInAddresses; ++a)
            for (int i = 0; i < kSignInsPerAddress; ++i)
                threads.emplace_back([&, a] {
                    while (!stop) {
                        const auto start = Clock::now();
                        signInFlood.add(msSince(start),
                                        trickle(port, address(20, a), {}, "auth.php?action=login",
                                                1000, 100, milliseconds(5000), stop));
                    }
                });
        for (int u = 0; u < kAccounts; ++u)
            for (int i = 0; i < kBodiesPerAccount; ++i)
                threads.emplace_back([&, u, i] {
                    while (!stop) {
                        const auto start = Clock::now();
                        bodyFlood.add(msSince(start),
                                      trickle(port, address(21, (u + i) % kBodyAddresses),
                                              flooders[u], "parties.php?action=import_parties",
                                              250000, 4300, milliseconds(70000), stop));
                    }
                });
        // The flood settles in: every place it could take is taken.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        if (!others.start()) {
            state.SkipWithError("the other users did not start");
            stop = true;
            for (auto& t : threads) t.join();
            return;
        }
        std::this_thread::sleep_for(std::chrono::seconds(30));
        others.stop(signIns, writes);
        stop = true;
        for (auto& t : threads) t.join();
        std::fprintf(stderr, "slow bodies, %d sign-in connections and %d bodies:\n",
                     kSignInAddresses * kSignInsPerAddress, kAccounts * kBodiesPerAccount);
        std::fprintf(stderr, "  %-28s %s\n", "sign-in flood (0: cut off)",
                     qPrintable(signInFlood.text()));
        std::fprintf(stderr, "  %-28s %s\n", "body flood (0: stopped)",
                     qPrintable(bodyFlood.text()));
        report(state, "others' sign-ins", signIns);
        report(state, "others' writes", writes);
    }
}

// The seeded business's party list made heavy: one party with a name of
// `mb` MB, or (0) 500 parties with 64 KB addresses.
void makeHeavy(const QString& dbPath, int mb) {
    SqliteDb db;
    db.open(dbPath);
    const qint64 business =
        db.scalar(QStringLiteral("SELECT business_id FROM parties LIMIT 1")).toLongLong();
    db.transaction([&] {
        if (mb > 0) {
            db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name) VALUES (?, "
                                      "'customer', ?)"),
                       {business, QString(mb * 1000 * 1000, QLatin1Char('n'))});
            return;
        }
        for (int i = 0; i < 500; ++i)
            db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, address) "
                                      "VALUES (?, 'customer', ?, ?)"),
                       {business, QStringLiteral("Heavy %1").arg(i),
                        QString(64 * 1024 - 100, QLatin1Char('a'))});
    });
}

void BM_HeavyReads(benchmark::State& state) {
    const int mb = qEnvironmentVariableIsSet("VELTRONA_BENCH_VALUE_MB")
                       ? qEnvironmentVariableIntValue("VELTRONA_BENCH_VALUE_MB")
                       : 60;
    constexpr int kReaders = 16, kWriters = 4;
    for (auto _ : state) {
        makeHeavy(seeded->dbPath(), mb);
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        QStringList writers;
        for (int i = 0; i < kWriters; ++i)
            writers << bench::newBusiness(port, QStringLiteral("calm%1r%2").arg(i).arg(run));
        const QString token = seeded->liveToken();
        std::atomic<bool> stop{false};
        Tally before, during, reads;
        std::atomic<bool> reading{false};
        std::vector<std::thread> threads;
        for (int i = 0; i < kWriters; ++i)
            threads.emplace_back([&, i] {
                for (int n = 0; !stop; ++n) {
                    const auto start = Clock::now();
                    const bool heavy = reading;
                    const int status = statusOf(bench::request(
                        port, "POST", QStringLiteral("/parties.php?action=add"), writers[i],
                        json({{"type", "customer"}, {"name", QStringLiteral("Walk-in %1").arg(n)}}),
                        address(23, i), 120000));
                    (heavy ? during : before).add(msSince(start), status);
                    std::this_thread::sleep_for(milliseconds(50));
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(5));
        reading = true;
        for (int i = 0; i < kReaders; ++i)
            threads.emplace_back([&, i] {
                while (!stop) {
                    const auto start = Clock::now();
                    const bench::HttpReply r = bench::request(
                        port, "GET",
                        QStringLiteral("/parties.php?action=list&type=customer&limit=500"), token,
                        {}, address(24, i), 300000);
                    reads.add(msSince(start), statusOf(r));
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(30));
        stop = true;
        for (auto& t : threads) t.join();
        std::fprintf(stderr, "heavy reads (%s), %d readers, %d other businesses writing:\n",
                     mb > 0 ? qPrintable(QStringLiteral("one party of %1 MB").arg(mb))
                            : "500 parties of 64 KB",
                     kReaders, kWriters);
        std::fprintf(stderr, "  server peak resident memory %.0f MB\n",
                     bench::statusMb(server.pid(), "VmHWM:"));
        report(state, "heavy reads", reads);
        report(state, "others' writes before", before);
        report(state, "others' writes during", during);
    }
}

// A business of its own with a customer and three products; its token and ids.
struct Shop {
    QString token;
    qint64 customer = 0;
    QList<qint64> products;
};

Shop newShop(int port, const QString& tag) {
    Shop shop;
    shop.token = bench::newBusiness(port, tag);
    shop.customer =
        bench::post(port, QStringLiteral("/parties.php?action=add"),
                    {{"type", "customer"}, {"name", tag + QStringLiteral(" Buyer")}}, shop.token)
            .json.value(QStringLiteral("party"))
            .toObject()
            .value(QStringLiteral("id"))
            .toInteger();
    for (int i = 0; i < 3; ++i)
        shop.products << bench::post(port, QStringLiteral("/inventory.php?action=add"),
                                     {{"name", QStringLiteral("%1 item %2").arg(tag).arg(i)},
                                      {"sale_price", "100"},
                                      {"opening_stock", "1000000"}},
                                     shop.token)
                             .json.value(QStringLiteral("product"))
                             .toObject()
                             .value(QStringLiteral("id"))
                             .toInteger();
    return shop;
}

QByteArray invoice(const Shop& shop, int lines) {
    QJsonArray items;
    for (int i = 0; i < lines; ++i)
        items.append(QJsonObject{{"product_id", shop.products[i % shop.products.size()]},
                                 {"quantity", "1"},
                                 {"price", QStringLiteral("%1.50").arg(10 + i % 90)},
                                 {"gst_rate", "18"}});
    return json({{"customer_id", shop.customer},
                 {"date", "2026-03-10"},
                 {"payment_mode", "Cash"},
                 {"items", items}});
}

void BM_FourWriters(benchmark::State& state) {
    const int seconds = qEnvironmentVariableIsSet("VELTRONA_BENCH_SECONDS")
                            ? qEnvironmentVariableIntValue("VELTRONA_BENCH_SECONDS")
                            : 300;
    constexpr int kShops = 4;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        std::vector<Shop> shops;
        for (int i = 0; i < kShops; ++i)
            shops.push_back(newShop(port, QStringLiteral("busy%1r%2").arg(i).arg(run)));
        std::atomic<bool> stop{false};
        Tally writes;
        std::mutex worstMutex;
        std::vector<std::pair<double, double>> slow;  // (seconds into the run, ms)
        const auto begin = Clock::now();
        std::vector<std::thread> threads;
        for (int i = 0; i < kShops; ++i)
            threads.emplace_back([&, i] {
                const QByteArray body = invoice(shops[size_t(i)], 3);
                while (!stop) {
                    const auto start = Clock::now();
                    const int status = statusOf(bench::request(
                        port, "POST", QStringLiteral("/sales.php?action=create_invoice"),
                        shops[size_t(i)].token, body, address(25, i), 120000));
                    const double ms = msSince(start);
                    writes.add(ms, status);
                    if (ms > 300) {
                        std::lock_guard<std::mutex> lock(worstMutex);
                        slow.emplace_back(msSince(begin) / 1000, ms);
                    }
                }
            });
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        stop = true;
        for (auto& t : threads) t.join();
        std::fprintf(stderr, "four writers flat out for %d s: %d invoices\n", seconds,
                     writes.size());
        QStringList marks;
        for (const auto& [at, ms] : slow)
            marks << QStringLiteral("%1 s: %2 ms").arg(at, 0, 'f', 1).arg(ms, 0, 'f', 0);
        if (!marks.isEmpty())
            std::fprintf(stderr, "  waits over 300 ms: %s\n", qPrintable(marks.join(", ")));
        report(state, "writes", writes);
        state.counters["over 0.5 s"] = writes.over500();
        state.counters["over 1 s"] = writes.over1000();
    }
}

void BM_LineBurst(benchmark::State& state) {
    constexpr int kBurst = 20, kLines = 5000;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        const Shop big = newShop(port, QStringLiteral("big%1").arg(run));
        // The owner and four managers of the same business.
        QStringList tokens{big.token};
        for (int i = 0; i < 4; ++i) {
            const QString email = QStringLiteral("big%1m%2@bench.example.in").arg(run).arg(i);
            bench::post(port, QStringLiteral("/settings.php?action=invite_user"),
                        {{"name", QStringLiteral("Manager %1").arg(i)},
                         {"email", email},
                         {"password", "secret1"},
                         {"role", "manager"}},
                        big.token);
            tokens << bench::post(port, QStringLiteral("/auth.php?action=login"),
                                  {{"email", email}, {"password", "secret1"}})
                          .json.value(QStringLiteral("token"))
                          .toString();
        }
        const QString other = bench::newBusiness(port, QStringLiteral("small%1").arg(run));
        const QByteArray body = invoice(big, kLines);
        std::atomic<bool> stop{false};
        Tally before, during, burst;
        std::atomic<bool> bursting{false};
        std::thread writer([&] {
            for (int n = 0; !stop; ++n) {
                const auto start = Clock::now();
                const bool heavy = bursting;
                const int status = statusOf(bench::request(
                    port, "POST", QStringLiteral("/parties.php?action=add"), other,
                    json({{"type", "customer"}, {"name", QStringLiteral("Walk-in %1").arg(n)}}),
                    address(26, 0), 120000));
                (heavy ? during : before).add(msSince(start), status);
                std::this_thread::sleep_for(milliseconds(10));
            }
        });
        std::this_thread::sleep_for(std::chrono::seconds(3));
        bursting = true;
        std::vector<std::thread> senders;
        const auto start = Clock::now();
        for (int i = 0; i < kBurst; ++i)
            senders.emplace_back([&, i] {
                const auto mine = Clock::now();
                const bench::HttpReply r =
                    bench::request(port, "POST", QStringLiteral("/sales.php?action=create_invoice"),
                                   tokens[i % tokens.size()], body, address(27, i), 600000);
                burst.add(msSince(mine), statusOf(r));
            });
        for (auto& t : senders) t.join();
        const double burstMs = msSince(start);
        // A write that began during the burst ends after it.
        std::this_thread::sleep_for(std::chrono::seconds(1));
        stop = true;
        writer.join();
        std::fprintf(stderr, "%d invoices of %d lines at once: all answered in %.0f ms\n", kBurst,
                     kLines, burstMs);
        report(state, "burst", burst);
        report(state, "other's writes before", before);
        report(state, "other's writes during", during);
    }
}

// --- long replies and spread guesses ---------------------------------------

// An ordinary user of the seven that run apart: signs in, reads its party
// list and outstanding report, adds a party, over and over until `until`;
// each answer noted as "<kind> <status> <ms>".
void userApart(int port, const QString& tag, const std::string& from, Clock::time_point until,
               QStringList& noted) {
    const auto note = [&](const char* kind, Clock::time_point start, int status) {
        noted
            << QStringLiteral("%1 %2 %3").arg(QLatin1String(kind)).arg(status).arg(msSince(start));
    };
    for (int round = 0; Clock::now() < until; ++round) {
        auto start = Clock::now();
        const bench::HttpReply in = bench::request(
            port, "POST", QStringLiteral("/auth.php?action=login"), {},
            json({{"email", tag + QStringLiteral("@bench.example.in")}, {"password", "secret1"}}),
            from, 60000);
        note("signin", start, in.status);
        const QString token = in.json.value(QStringLiteral("token")).toString();
        if (token.isEmpty())
            continue;
        for (const char* path :
             {"/parties.php?action=list&type=customer&page=1&limit=50",
              "/accounting.php?action=outstanding&type=customer&page=1&limit=50"}) {
            start = Clock::now();
            note("read", start,
                 bench::request(port, "GET", QLatin1String(path), token, {}, from, 60000).status);
        }
        start = Clock::now();
        note("write", start,
             bench::request(port, "POST", QStringLiteral("/parties.php?action=add"), token,
                            json({{"type", "customer"},
                                  {"name", QStringLiteral("%1 %2").arg(tag).arg(round)}}),
                            from, 60000)
                 .status);
    }
}

// The page's other mode: the seven users apart, in this process, for the
// seconds asked; what they noted goes to stdout once they are done (so no
// pipe fills while they run). Arguments: port, address group, seconds, tags.
int runUsersApart(int argc, char** argv) {
    if (argc < 6)
        return 2;
    const int port = std::atoi(argv[2]);
    const int group = std::atoi(argv[3]);
    const auto until = Clock::now() + std::chrono::seconds(std::atoi(argv[4]));
    std::vector<QStringList> noted(size_t(argc - 5));
    std::vector<std::thread> users;
    for (int i = 5; i < argc; ++i)
        users.emplace_back([&, i] {
            userApart(port, QString::fromLatin1(argv[i]), address(group, i - 5), until,
                      noted[size_t(i - 5)]);
        });
    for (auto& t : users) t.join();
    for (const QStringList& lines : noted)
        for (const QString& line : lines) std::printf("%s\n", qPrintable(line));
    return 0;
}

// Seven ordinary users of businesses of their own, run in a process of their
// own (this program again) from addresses of their own, for `seconds`.
class UsersApart {
public:
    UsersApart(int port, int group, int seconds, const QString& run) {
        QStringList args{QStringLiteral("bench_server_hostile"), QStringLiteral("--users-apart"),
                         QString::number(port), QString::number(group), QString::number(seconds)};
        for (int i = 0; i < 7; ++i) {
            const QString tag = QStringLiteral("apart%1g%2r%3").arg(i).arg(group).arg(run);
            bench::newBusiness(port, tag);
            args << tag;
        }
        m_process.start(QCoreApplication::applicationFilePath(), args);
        m_process.waitForStarted();
    }
    // Waits for them to finish; their answers by kind.
    void finish(Tally& signIns, Tally& reads, Tally& writes) {
        m_process.waitForFinished(-1);
        for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
            const QList<QByteArray> f = line.split(' ');
            if (f.size() != 3)
                continue;
            Tally& t = f[0] == "signin" ? signIns : f[0] == "read" ? reads : writes;
            t.add(f[2].toDouble(), f[1].toInt());
        }
    }

private:
    QProcess m_process;
};

// The server's resident memory sampled every 100 ms until it goes: the
// most seen.
class MemoryWatch {
public:
    explicit MemoryWatch(qint64 pid)
        : m_thread([this, pid] {
              while (!m_stop) {
                  const double mb = bench::statusMb(pid, "VmRSS:");
                  double seen = m_most.load();
                  while (mb > seen && !m_most.compare_exchange_weak(seen, mb)) {
                  }
                  std::this_thread::sleep_for(milliseconds(100));
              }
          }) {}
    ~MemoryWatch() {
        m_stop = true;
        m_thread.join();
    }
    double most() const { return m_most; }

private:
    std::atomic<bool> m_stop{false};
    std::atomic<double> m_most{0};
    std::thread m_thread;
};

// A GET read to its end and dropped (a reply of megabytes is not parsed):
// its status, and the bytes that came.
std::pair<int, qint64> drain(int port, const QString& path, const QString& token,
                             const std::string& from) {
    const int fd = bench::connectFrom(from, port, true);
    if (fd < 0)
        return {0, 0};
    const QByteArray head = "GET /erp/api" + path.toUtf8() +
                            " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n"
                            "Authorization: Bearer " +
                            token.toLatin1() + "\r\n\r\n";
    int status = 0;
    qint64 bytes = 0;
    if (bench::sendAll(fd, head)) {
        char buf[65536];
        for (;;) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 300000) <= 0)
                break;
            const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
            if (n <= 0)
                break;
            if (bytes == 0 && n >= 12 && QByteArray(buf, 9) == "HTTP/1.1 ")
                status = QByteArray(buf + 9, 3).toInt();
            bytes += n;
        }
    }
    ::close(fd);
    return {status, bytes};
}

// 64 readers from 16 addresses read `path` as `token`, over and over for
// 30 s, beside the seven users apart; what the server held, and what the
// others met.
void manyReaders(benchmark::State& state, bench::ServerProcess& server, const QString& token,
                 const QString& path, const char* what, const QString& run) {
    constexpr int kReaders = 64, kAddresses = 16, kSeconds = 30;
    const int port = server.port();
    const auto [status, bytes] = drain(port, path, token, address(30, 0));
    std::fprintf(stderr, "%s: one reply %d, %.1f MB; server %.0f MB resident before\n", what,
                 status, double(bytes) / 1e6, bench::statusMb(server.pid(), "VmRSS:"));
    UsersApart others(port, 31, kSeconds + 10, run);
    MemoryWatch memory(server.pid());
    std::this_thread::sleep_for(std::chrono::seconds(5));
    std::atomic<bool> stop{false};
    std::atomic<qint64> bytesRead{0};
    Tally reads;
    std::vector<std::thread> readers;
    for (int i = 0; i < kReaders; ++i)
        readers.emplace_back([&, i] {
            while (!stop) {
                const auto start = Clock::now();
                const auto [s, n] = drain(port, path, token, address(32, i % kAddresses));
                reads.add(msSince(start), s);
                bytesRead += n;
            }
        });
    std::this_thread::sleep_for(std::chrono::seconds(kSeconds));
    stop = true;
    for (auto& t : readers) t.join();
    const double after = bench::statusMb(server.pid(), "VmRSS:");
    Tally signIns, theirReads, writes;
    others.finish(signIns, theirReads, writes);
    std::fprintf(stderr,
                 "  server resident memory: at most %.0f MB while read (sampled), peak %.0f MB, "
                 "%.0f MB once the readers stopped\n",
                 memory.most(), bench::statusMb(server.pid(), "VmHWM:"), after);
    std::fprintf(stderr, "  %-28s %s; %.0f MB read\n", "heavy reads", qPrintable(reads.text()),
                 double(bytesRead.load()) / 1e6);
    state.counters["server MB most"] = memory.most();
    state.counters["server MB after"] = after;
    report(state, "others' sign-ins", signIns);
    report(state, "others' reads", theirReads);
    report(state, "others' writes", writes);
}

void BM_OutstandingReaders(benchmark::State& state) {
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        const QString token = bench::newBusiness(port, QStringLiteral("owing%1").arg(run));
        // Two imports of 50,000 parties, each owing something.
        for (int half = 0; half < 2; ++half) {
            QJsonArray rows;
            for (int i = 0; i < 50000; ++i)
                rows.append(QJsonObject{
                    {"name", QStringLiteral("Debtor %1-%2").arg(half).arg(i)},
                    {"phone",
                     QStringLiteral("98%1").arg(half * 50000 + i, 8, 10, QLatin1Char('0'))},
                    {"opening_balance", QStringLiteral("%1.%2").arg(100 + i % 9000).arg(i % 100)}});
            const bench::HttpReply imported = bench::request(
                port, "POST", QStringLiteral("/parties.php?action=import_parties"), token,
                json({{"type", "customer"}, {"rows", rows}}), address(30, 1), 600000);
            if (imported.status != 200) {
                state.SkipWithError("the import was refused");
                return;
            }
        }
        manyReaders(state, server, token,
                    QStringLiteral("/accounting.php?action=outstanding&type=customer"),
                    "outstanding of 100,000 parties, no page", QString::number(run));
    }
}

void BM_InvoiceReaders(benchmark::State& state) {
    constexpr int kLines = 12000;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        const Shop shop = newShop(port, QStringLiteral("lines%1").arg(run));
        const bench::HttpReply created =
            bench::request(port, "POST", QStringLiteral("/sales.php?action=create_invoice"),
                           shop.token, invoice(shop, kLines), address(30, 2), 600000);
        const qint64 id = created.json.value(QStringLiteral("invoice"))
                              .toObject()
                              .value(QStringLiteral("id"))
                              .toInteger();
        if (created.status != 200 || id == 0) {
            state.SkipWithError("the invoice was refused");
            return;
        }
        manyReaders(state, server, shop.token,
                    QStringLiteral("/sales.php?action=invoice_detail&id=%1").arg(id),
                    "an invoice of 12,000 lines", QString::number(run));
    }
}

void BM_SpreadGuesses(benchmark::State& state) {
    constexpr int kRounds = 5, kAddresses = 10, kGuesses = 3, kRoundSeconds = 30;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        ++run;
        const QString victim = QStringLiteral("guessed%1").arg(run);
        bench::newBusiness(port, victim);
        const QByteArray right = json(
            {{"email", victim + QStringLiteral("@bench.example.in")}, {"password", "secret1"}});
        const QByteArray wrong =
            json({{"email", victim + QStringLiteral("@bench.example.in")}, {"password", "guess"}});
        const std::string home = address(33, 0);
        const auto signIn = [&](const QByteArray& body, const std::string& from) {
            return bench::request(port, "POST", QStringLiteral("/auth.php?action=login"), {}, body,
                                  from, 60000);
        };
        // The holder has signed in from home before.
        if (signIn(right, home).status != 200) {
            state.SkipWithError("the holder could not sign in");
            return;
        }
        UsersApart others(port, 35, kRounds * kRoundSeconds + 5, QString::number(run));
        std::atomic<bool> stop{false};
        Tally holder, guesses;
        std::thread holding([&] {
            while (!stop) {
                const auto start = Clock::now();
                holder.add(msSince(start), statusOf(signIn(right, home)));
                for (int i = 0; i < 100 && !stop; ++i)
                    std::this_thread::sleep_for(milliseconds(100));
            }
        });
        QString refusal;
        std::mutex refusalMutex;
        const auto begin = Clock::now();
        for (int round = 0; round < kRounds; ++round) {
            std::vector<std::thread> guessers;
            for (int a = 0; a < kAddresses; ++a)
                guessers.emplace_back([&, round, a] {
                    const std::string from = address(34, round * kAddresses + a);
                    for (int g = 0; g < kGuesses; ++g) {
                        const auto start = Clock::now();
                        const bench::HttpReply r = signIn(wrong, from);
                        guesses.add(msSince(start), r.status);
                        if (r.status == 429) {
                            std::lock_guard<std::mutex> lock(refusalMutex);
                            refusal = r.json.value(QStringLiteral("message")).toString();
                        }
                    }
                });
            for (auto& t : guessers) t.join();
            std::this_thread::sleep_until(begin +
                                          std::chrono::seconds((round + 1) * kRoundSeconds));
        }
        stop = true;
        holding.join();
        Tally signIns, reads, writes;
        others.finish(signIns, reads, writes);
        std::fprintf(stderr,
                     "%d guesses at one login from %d new addresses over %d s: %d checked "
                     "(401), %d refused unchecked (429)\n  a refusal: %s\n",
                     kRounds * kAddresses * kGuesses, kRounds * kAddresses, kRounds * kRoundSeconds,
                     guesses.count(401), guesses.count(429), qPrintable(refusal));
        state.counters["passwords checked"] = guesses.count(401);
        report(state, "holder's sign-ins", holder);
        report(state, "others' sign-ins", signIns);
        report(state, "others' reads", reads);
        report(state, "others' writes", writes);
    }
}

// ---- Body bytes shared fairly: accounts that hold bodies, refused bodies,
// one account's businesses.

constexpr qsizetype kLargestBody = 4 * 1024 * 1024;

QByteArray bodyHead(const char* target, const QString& token, qsizetype declared) {
    return QByteArray("POST /erp/api/") + target +
           " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: application/json\r\nAuthorization: "
           "Bearer " +
           token.toLatin1() + "\r\nContent-Length: " + QByteArray::number(declared) + "\r\n\r\n";
}

// The status at the start of what the server sent; 0 when none.
int statusIn(const char* bytes, ssize_t n) {
    return n >= 12 && QByteArray(bytes, 9) == "HTTP/1.1 " ? QByteArray(bytes + 9, 3).toInt() : 0;
}

// A body of the largest size sent at once but for as many bytes as its head
// takes (so that four, heads and all, fill exactly the 16 MiB one address
// may send at once), then held until the server answers or closes, or
// `stop`. The status; 0 when none.
int sendAndHold(int port, const std::string& from, const QString& token,
                const std::atomic<bool>& stop) {
    const int fd = bench::connectFrom(from, port, true);
    if (fd < 0)
        return -1;
    const QByteArray head = bodyHead("parties.php?action=import_parties", token, kLargestBody);
    int status = 0;
    if (bench::sendAll(fd, head + "{" + QByteArray(kLargestBody - head.size() - 1, ' '))) {
        while (!stop) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 100) == 0)
                continue;
            char buf[256];
            status = statusIn(buf, ::recv(fd, buf, sizeof(buf), 0));
            break;
        }
    }
    ::close(fd);
    return status;
}

// A whole body of the largest size sent as fast as the socket takes it,
// whatever the server answers meanwhile, then a kilobyte more every half
// second for up to a minute, as a client relaying a stream would, until the
// server closes or `stop`. The status; 0 when none came.
int relay(int port, const std::string& from, const QString& token, const std::atomic<bool>& stop) {
    const int fd = bench::connectFrom(from, port, true);
    if (fd < 0)
        return -1;
    const QByteArray body = "{" + QByteArray(kLargestBody - 2, ' ') + "}";
    int status = 0;
    if (bench::sendAll(fd,
                       bodyHead("parties.php?action=import_parties", token, kLargestBody) + body)) {
        const QByteArray more(1024, ' ');
        for (const auto end = Clock::now() + std::chrono::seconds(60);
             !stop && Clock::now() < end;) {
            pollfd pfd{fd, POLLIN, 0};
            if (::poll(&pfd, 1, 500) > 0) {
                char buf[4096];
                const ssize_t n = ::recv(fd, buf, sizeof(buf), 0);
                if (n <= 0)
                    break;
                if (status == 0)
                    status = statusIn(buf, n);
                continue;
            }
            if (!bench::sendAll(fd, more))
                break;
        }
    }
    ::close(fd);
    return status;
}

// `accounts` free accounts, each from an address of its own, sending four
// bodies at once (the most one user may) over and over.
struct Holders {
    Holders(int port, const QString& tag, int accounts) : port(port) {
        for (int i = 0; i < accounts; ++i)
            tokens << bench::newBusiness(port, QStringLiteral("%1h%2").arg(tag).arg(i));
    }
    void start() {
        for (int a = 0; a < tokens.size(); ++a)
            for (int i = 0; i < 4; ++i)
                threads.emplace_back([this, a] {
                    while (!stop) {
                        const auto start = Clock::now();
                        held.add(msSince(start),
                                 sendAndHold(port, address(30, a), tokens[a], stop));
                    }
                });
    }
    void join() {
        stop = true;
        for (auto& t : threads) t.join();
    }
    int port;
    QStringList tokens;
    std::atomic<bool> stop{false};
    Tally held;
    std::vector<std::thread> threads;
};

// Seven ordinary users sign in and write for `seconds` beside whatever runs
// now; their answers and the server's peak resident memory are reported.
void measureOthers(benchmark::State& state, const bench::ServerProcess& server,
                   bench::OtherUsers& others, int seconds) {
    Tally signIns, writes;
    if (!others.start()) {
        state.SkipWithError("the other users did not start");
        return;
    }
    const double cpuBefore = bench::cpuSeconds(server.pid());
    std::this_thread::sleep_for(std::chrono::seconds(seconds));
    const double busy = (bench::cpuSeconds(server.pid()) - cpuBefore) / seconds;
    others.stop(signIns, writes);
    const double peak = bench::statusMb(server.pid(), "VmHWM:");
    std::fprintf(stderr,
                 "  server peak resident memory %.0f MB, now %.0f MB; %.2f cores busy meanwhile\n",
                 peak, bench::statusMb(server.pid(), "VmRSS:"), busy);
    state.counters["server peak MB"] = peak;
    state.counters["server cores"] = busy;
    report(state, "others' sign-ins", signIns);
    report(state, "others' writes", writes);
}

// The seven ordinary users with nothing else running: what the goals below
// are measured against on the machine as it is.
void BM_OthersAlone(benchmark::State& state) {
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        bench::OtherUsers others(server.port(), QStringLiteral("aloner%1").arg(++run), 7, 22);
        measureOthers(state, server, others, 30);
    }
}

// 8 or 16 free accounts each send four bodies of 4 MiB at once from an
// address of their own, then hold them, again as soon as each is answered.
// Goal: others' writes and sign-ins all 200, p99 <= 1 s; server <= 1 GB.
void BM_HoldingAccounts(benchmark::State& state) {
    const int accounts = int(state.range(0));
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        const QString tag = QStringLiteral("hold%1r%2").arg(accounts).arg(++run);
        Holders holders(server.port(), tag, accounts);
        bench::OtherUsers others(server.port(), tag, 7, 22);
        holders.start();
        // The bodies arrive: every byte they may take is taken.
        std::this_thread::sleep_for(std::chrono::seconds(8));
        measureOthers(state, server, others, 30);
        holders.join();
        std::fprintf(stderr, "  %d accounts holding 4 MiB bodies: %s\n", accounts,
                     qPrintable(holders.held.text()));
    }
}

// Eight accounts hold bodies as above, and one more account relays whole
// 4 MiB bodies from 16 addresses, eight connections each, and keeps sending
// on them once refused. Goal as above: what is refused is not kept.
void BM_RefusedBodies(benchmark::State& state) {
    constexpr int kAddresses = 16, kPerAddress = 8;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        if (server.port() == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        const QString tag = QStringLiteral("refusedr%1").arg(++run);
        Holders holders(server.port(), tag, 8);
        const QString relayer = bench::newBusiness(server.port(), tag + QStringLiteral("relay"));
        bench::OtherUsers others(server.port(), tag, 7, 22);
        holders.start();
        std::atomic<bool> stop{false};
        Tally relayed;
        std::vector<std::thread> relays;
        for (int a = 0; a < kAddresses; ++a)
            for (int i = 0; i < kPerAddress; ++i)
                relays.emplace_back([&, a] {
                    while (!stop) {
                        const auto start = Clock::now();
                        relayed.add(msSince(start),
                                    relay(server.port(), address(31, a), relayer, stop));
                    }
                });
        std::this_thread::sleep_for(std::chrono::seconds(8));
        measureOthers(state, server, others, 30);
        stop = true;
        for (auto& t : relays) t.join();
        holders.join();
        std::fprintf(stderr, "  8 accounts holding: %s\n", qPrintable(holders.held.text()));
        std::fprintf(stderr, "  one account relaying from %d addresses: %s\n", kAddresses,
                     qPrintable(relayed.text()));
    }
}

// One account makes eight businesses and imports 5,000 parties into each,
// four imports at once in each, over and over. Goal: others' writes and
// sign-ins all 200, p99 <= 1 s.
void BM_OneAccountBusinesses(benchmark::State& state) {
    constexpr int kBusinesses = 8, kImports = 4, kRows = 5000;
    for (auto _ : state) {
        bench::ServerProcess server(seeded->dbPath());
        const int port = server.port();
        if (port == 0) {
            state.SkipWithError("the server did not start");
            return;
        }
        static int run = 0;
        const QString tag = QStringLiteral("manyr%1").arg(++run);
        const QString email = tag + QStringLiteral("@bench.example.in");
        // Each business made from a fresh sign-in: making one moves the
        // session's token to it, and the token of the one before stays live.
        QStringList tokens{bench::newBusiness(port, tag)};
        while (tokens.size() < kBusinesses) {
            const QString session = bench::post(port, QStringLiteral("/auth.php?action=login"),
                                                {{"email", email}, {"password", "secret1"}})
                                        .json.value(QStringLiteral("token"))
                                        .toString();
            tokens << bench::post(
                          port, QStringLiteral("/settings.php?action=setup_business"),
                          {{"name", QStringLiteral("%1 Branch %2").arg(tag).arg(tokens.size())},
                           {"state", "Maharashtra"},
                           {"create_new", true}},
                          session)
                          .json.value(QStringLiteral("token"))
                          .toString();
        }
        bench::OtherUsers others(port, tag, 7, 22);
        std::atomic<bool> stop{false};
        Tally imports;
        std::vector<std::thread> importers;
        for (int b = 0; b < kBusinesses; ++b)
            for (int i = 0; i < kImports; ++i)
                importers.emplace_back([&, b, i] {
                    for (int round = 0; !stop; ++round) {
                        QJsonArray rows;
                        for (int r = 0; r < kRows; ++r)
                            rows.append(QJsonObject{{"name", QStringLiteral("B%1 I%2 R%3 #%4")
                                                                 .arg(b)
                                                                 .arg(i)
                                                                 .arg(round)
                                                                 .arg(r)}});
                        const auto start = Clock::now();
                        imports.add(
                            msSince(start),
                            statusOf(bench::request(
                                port, "POST", QStringLiteral("/parties.php?action=import_parties"),
                                tokens[b], json({{"type", "customer"}, {"rows", rows}}),
                                address(32, b), 120000)));
                    }
                });
        std::this_thread::sleep_for(std::chrono::seconds(5));
        measureOthers(state, server, others, 30);
        stop = true;
        for (auto& t : importers) t.join();
        std::fprintf(stderr,
                     "  one account's %d businesses importing %d parties, %d at once each: %s\n",
                     kBusinesses, kRows, kImports, qPrintable(imports.text()));
    }
}

}  // namespace

static int benchPage(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc >= 2 && std::strcmp(argv[1], "--users-apart") == 0)
        return runUsersApart(argc, argv);
    using Bench = void (*)(benchmark::State&);
    const std::pair<const char*, Bench> benches[] = {
        {"BM_SlowBodies", BM_SlowBodies},
        {"BM_HeavyReads", BM_HeavyReads},
        {"BM_FourWriters", BM_FourWriters},
        {"BM_LineBurst", BM_LineBurst},
        {"BM_OutstandingReaders", BM_OutstandingReaders},
        {"BM_InvoiceReaders", BM_InvoiceReaders},
        {"BM_SpreadGuesses", BM_SpreadGuesses}};
    for (const auto& [name, fn] : benches)
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::RegisterBenchmark("BM_HoldingAccounts", BM_HoldingAccounts)
        ->ArgName("accounts")
        ->Arg(8)
        ->Arg(16)
        ->Unit(benchmark::kSecond)
        ->Iterations(1)
        ->UseRealTime();
    for (const auto& [name, fn] : {std::pair<const char*, Bench>{"BM_OthersAlone", BM_OthersAlone},
                                   {"BM_RefusedBodies", BM_RefusedBodies},
                                   {"BM_OneAccountBusinesses", BM_OneAccountBusinesses}})
        benchmark::RegisterBenchmark(name, fn)
            ->Unit(benchmark::kSecond)
            ->Iterations(1)
            ->UseRealTime();
    benchmark::Initialize(&argc, argv);
    bench::SeedPlan plan;
    plan.customers = 5;
    plan.vendors = 1;
    plan.products = 5;
    plan.invoices = 0;
    bench::SeededServer server(plan);
    server.seed();
    std::fprintf(stderr, "server %s\n", qPrintable(bench::serverProgram()));
    seeded = &server;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    seeded = nullptr;
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
