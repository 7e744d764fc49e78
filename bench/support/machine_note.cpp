/*
 * Describes the state of the machine in one line from two probes: the load averages the kernel
 * publishes and a timed run of small flushed writes in the given folder. A failed probe shows in
 * the line, as "?" for the load or -1.00 for the flush, and does not stop the benchmark.
 */
#include "support/machine_note.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace bench {

namespace {

QString loadAverages() {
    QFile file(QStringLiteral("/proc/loadavg"));
    if (!file.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    // Of "0.52 0.58 0.59 1/389 1234" this keeps "0.52 0.58 0.59".
    return QString::fromLatin1(file.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Milliseconds, median of `rounds` writes of one page each followed by fsync.
double fsyncMedian(const QString& folder, int rounds) {
    const QByteArray path = QDir(folder).filePath(QStringLiteral(".fsync-probe")).toLocal8Bit();
    const int fd = ::open(path.constData(), O_CREAT | O_WRONLY | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return -1;
    char page[4096] = {};
    std::vector<double> times;
    for (int i = 0; i < rounds; ++i) {
        // Each round changes the page's contents, while the offset stays 0, so the file never
        // outgrows one page.
        page[0] = char(i);
        QElapsedTimer timer;
        timer.start();
        if (::pwrite(fd, page, sizeof(page), 0) != ssize_t(sizeof(page)) || ::fsync(fd) != 0)
            break;
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    ::close(fd);
    ::unlink(path.constData());
    if (times.empty())
        return -1;
    // Only the middle element has to be in its place: index 10 of 21. After an early break with an
    // even count it is the upper of the middle two.
    std::nth_element(times.begin(), times.begin() + std::ptrdiff_t(times.size() / 2), times.end());
    return times[times.size() / 2];
}

}  // namespace

QString machineNote(const QString& folder) {
    constexpr int kRounds = 21;
    return QStringLiteral("load %1, fsync %2 ms (median of %3 in %4)")
        .arg(loadAverages())
        .arg(fsyncMedian(folder, kRounds), 0, 'f', 2)
        .arg(kRounds)
        .arg(folder);
}

void printMachineNote(const char* what, const QString& folder) {
    std::fprintf(stderr, "%s: %s\n", what, qPrintable(machineNote(folder)));
}

}  // namespace bench
