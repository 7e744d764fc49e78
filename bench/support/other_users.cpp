/*
 * Runs sign-ins and writes from a second copy of the benchmark program and brings their timings
 * back. OtherUsers registers the users, starts the copy with their tags as arguments, and ends it
 * by closing its standard input. In the copy, otherUsersMain() gives each tag a thread running
 * ordinaryUser(), which prints a line per answer. OtherUsers::stop() reads those lines into two
 * Tally objects, which report() turns into figures.
 */
#include "support/other_users.h"

#include "support/http_client.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>

namespace bench {

namespace {

using Clock = std::chrono::steady_clock;

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

QByteArray json(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact);
}

// One answer as the users' process writes it: "<s|w> <ms> <status>".
void tell(char kind, double ms, int status) {
    // The users' threads share this lock and standard output. OtherUsers::stop() splits each line
    // at its spaces and expects exactly three parts, with 's' for a sign-in and anything else
    // counted as a write, so a change of format must be made in both places.
    static std::mutex mutex;
    std::lock_guard<std::mutex> lock(mutex);
    std::printf("%c %.3f %d\n", kind, ms, status);
}

// The first refusal the users meet, on stderr: it tells a benchmark's own
// mistake from the server's.
int shown(const HttpReply& reply) {
    // The flag is tested last, so only a real refusal uses it up: a 200 or a missing reply (0)
    // leaves it for later. The status is passed through so that the call can sit inside tell().
    static std::atomic_flag told = ATOMIC_FLAG_INIT;
    if (reply.status != 200 && reply.status != 0 && !told.test_and_set())
        std::fprintf(stderr, "  (others' first refusal: %d %s)\n", reply.status,
                     reply.body.left(300).constData());
    return reply.status;
}

void ordinaryUser(int port, const QString& tag, const std::string& from,
                  const std::atomic<bool>& stop) {
    // The stop flag is read only between rounds, so a user always finishes the requests of the
    // round it has begun.
    for (int round = 0; !stop; ++round) {
        auto start = Clock::now();
        const HttpReply in = request(
            port, "POST", QStringLiteral("/auth.php?action=login"), {},
            json({{"email", tag + QStringLiteral("@bench.example.in")}, {"password", "secret1"}}),
            from, 60000);
        tell('s', msSince(start), shown(in));
        const QString token = in.json.value(QStringLiteral("token")).toString();
        // Without a token the writes would go out unauthenticated, so the round ends here and the
        // next one signs in again. The failed sign-in has already been told.
        if (token.isEmpty())
            continue;
        // The round number keeps names apart: for tag "xu0", round 3 adds "xu0 3" and imports "xu0
        // 3 row 0" to "xu0 3 row 4".
        const QString name = QStringLiteral("%1 %2").arg(tag).arg(round);
        QJsonArray rows;
        for (int i = 0; i < 5; ++i)
            rows.append(QJsonObject{{"name", QStringLiteral("%1 row %2").arg(name).arg(i)}});
        const std::pair<QString, QJsonObject> work[] = {
            {QStringLiteral("/parties.php?action=add"), {{"type", "customer"}, {"name", name}}},
            {QStringLiteral("/parties.php?action=import_parties"),
             {{"type", "vendor"}, {"rows", rows}}},
            {QStringLiteral("/parties.php?action=upsert_from_tally"),
             {{"type", "vendor"}, {"name", name + QStringLiteral(" (Tally)")}}},
        };
        for (const auto& [path, body] : work) {
            start = Clock::now();
            const HttpReply r = request(port, "POST", path, token, json(body), from, 60000);
            tell('w', msSince(start), shown(r));
        }
    }
}

}  // namespace

void Tally::add(double ms, int status) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_ms.push_back(ms);
    ++m_byStatus[status];
    // The limits are exclusive and overlap: 1200 ms counts in both, exactly 500 ms in neither.
    if (ms > 500)
        ++m_over500;
    if (ms > 1000)
        ++m_over1000;
}

double Tally::quantile(double q) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_ms.empty())
        return 0;
    // Sorting a copy leaves m_ms in order of arrival and lets the method stay const.
    std::vector<double> sorted = m_ms;
    std::sort(sorted.begin(), sorted.end());
    // With 200 times, q 0.99 picks index 198. q 1.0 gives 200, one past the end, which is held to
    // 199, the maximum.
    return sorted[std::min(sorted.size() - 1, size_t(q * double(sorted.size())))];
}

int Tally::count(int status) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_byStatus.value(status);
}

int Tally::size() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return int(m_ms.size());
}

QString Tally::text() const {
    QStringList parts;
    {
        // The lock must be gone before the quantile() calls below, which take the same
        // non-recursive mutex and would deadlock. The map runs in order of status, so "none" (0)
        // comes first.
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto it = m_byStatus.cbegin(); it != m_byStatus.cend(); ++it)
            parts << QStringLiteral("%1× %2")
                         .arg(it.value())
                         .arg(it.key() == 0 ? QStringLiteral("none") : QString::number(it.key()));
    }
    return QStringLiteral("%1; p50 %2 ms, p99 %3 ms, max %4 ms, %5 over 0.5 s, %6 over 1 s")
        .arg(parts.join(QStringLiteral(", ")))
        .arg(quantile(0.5), 0, 'f', 1)
        .arg(quantile(0.99), 0, 'f', 1)
        .arg(quantile(1.0), 0, 'f', 1)
        .arg(m_over500.load())
        .arg(m_over1000.load());
}

void report(benchmark::State& state, const char* what, const Tally& t) {
    std::fprintf(stderr, "  %-28s %s\n", what, qPrintable(t.text()));
    const std::string name(what);
    state.counters[name + " p99 ms"] = t.quantile(0.99);
    state.counters[name + " max ms"] = t.quantile(1.0);
    // Missing replies count here too: 50 answers of which 48 are 200 give 2.
    state.counters[name + " not 200"] = t.size() - t.count(200);
}

OtherUsers::OtherUsers(int port, const QString& tag, int count, int addressGroup)
    : m_port(port), m_addressGroup(addressGroup) {
    for (int i = 0; i < count; ++i) {
        // Tag "x" with a count of 2 gives "xu0" and "xu1". They are registered here, before
        // start(), because the users' process only signs in.
        m_tags << QStringLiteral("%1u%2").arg(tag).arg(i);
        newBusiness(port, m_tags.back());
    }
}

OtherUsers::~OtherUsers() {
    if (m_process.state() == QProcess::NotRunning)
        return;
    // Reached when the users are still running, because stop() was not called or its wait ran out.
    m_process.kill();
    m_process.waitForFinished(30000);
}

bool OtherUsers::start() {
    // The order of the arguments is the one otherUsersMain() reads: flag, port, address group,
    // then the tags.
    m_process.setProgram(QCoreApplication::applicationFilePath());
    m_process.setArguments(QStringList{QStringLiteral("--other-users"), QString::number(m_port),
                                       QString::number(m_addressGroup)} +
                           m_tags);
    // Standard error goes straight through, so the first refusal shows beside the benchmark's
    // output, while standard output stays readable for stop().
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_process.start();
    return m_process.waitForStarted(60000);
}

void OtherUsers::stop(Tally& signIns, Tally& writes) {
    // This is the end of input that otherUsersMain() waits for.
    m_process.closeWriteChannel();
    // They end the round they are in: a write may wait up to a minute.
    m_process.waitForFinished(300000);
    for (const QByteArray& line : m_process.readAllStandardOutput().split('\n')) {
        const QList<QByteArray> parts = line.split(' ');
        // Also skips the empty piece after the last newline.
        if (parts.size() != 3)
            continue;
        (parts[0] == "s" ? signIns : writes).add(parts[1].toDouble(), parts[2].toInt());
    }
}

int otherUsersMain(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // The program, the flag, the port, the group and at least one tag make five.
    if (argc < 5)
        return 2;
    const int port = std::atoi(argv[2]);
    const int group = std::atoi(argv[3]);
    std::atomic<bool> stop{false};
    std::vector<std::thread> users;
    // The index is captured by value because the loop goes on changing it. The rest is captured by
    // reference and lives until the joins below. The first tag, at i = 4, sends from
    // 127.0.<group>.1.
    for (int i = 4; i < argc; ++i)
        users.emplace_back([&, i] {
            ordinaryUser(port, QString::fromLocal8Bit(argv[i]),
                         "127.0." + std::to_string(group) + "." + std::to_string(i - 3), stop);
        });
    // Until the benchmark closes our standard input.
    char byte = 0;
    while (::read(STDIN_FILENO, &byte, 1) > 0) {
    }
    // Every thread is joined before the flush, so the last answers are in the buffer when it is
    // written out.
    stop = true;
    for (auto& t : users) t.join();
    std::fflush(stdout);
    return 0;
}

}  // namespace bench
