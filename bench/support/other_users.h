#pragma once

// Ordinary users beside a hostile load, for benchmarks that measure what
// others get from a server under it: each of them signs in, then writes, over
// and over, from an address of its own, in a process of its own (the
// benchmark program started again), so that the load's own threads in the
// benchmark's process never slow them. Each request is timed from connect to
// the reply's end.

#include <benchmark/benchmark.h>

#include <QMap>
#include <QProcess>
#include <QString>
#include <QStringList>

#include <atomic>
#include <mutex>
#include <vector>

namespace bench {

// Answers timed, by status.
class Tally {
public:
    void add(double ms, int status);
    double quantile(double q) const;
    int count(int status) const;
    int size() const;
    int over500() const { return m_over500; }
    int over1000() const { return m_over1000; }
    // "822× 200; p50 2.1 ms, p99 80.0 ms, max 90.2 ms, 0 over 0.5 s, 0 over 1 s"
    QString text() const;

private:
    mutable std::mutex m_mutex;
    std::vector<double> m_ms;
    QMap<int, int> m_byStatus;
    std::atomic<int> m_over500{0};
    std::atomic<int> m_over1000{0};
};

// The tally on stderr and as the benchmark's counters ("<what> p99 ms", "max
// ms", "not 200").
void report(benchmark::State& state, const char* what, const Tally& t);

// `count` users of businesses of their own ("<tag>u<i>", registered here),
// sending from 127.0.<addressGroup>.<i + 1>: each signs in, then adds a
// party, imports five and sends a Tally party, over and over until stop().
class OtherUsers {
public:
    OtherUsers(int port, const QString& tag, int count, int addressGroup);
    ~OtherUsers();
    OtherUsers(const OtherUsers&) = delete;
    OtherUsers& operator=(const OtherUsers&) = delete;

    // False when their process did not start.
    bool start();
    // Stops them and adds their answers to the tallies.
    void stop(Tally& signIns, Tally& writes);

private:
    int m_port;
    int m_addressGroup;
    QStringList m_tags;
    QProcess m_process;
};

// The main of the users' own process: the benchmark program started as
// "<program> --other-users PORT ADDRESS_GROUP TAG…". Runs them until its
// standard input closes, then writes their answers to standard output.
int otherUsersMain(int argc, char** argv);

}  // namespace bench
