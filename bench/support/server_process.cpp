/*
 * Starts the server program, learns its port from its output, ends it in several ways, and reads a
 * process's memory and processor time from /proc. The constructor launches the program and calls
 * waitForPort(), which can be called again if the port is still 0. The /proc functions take a
 * plain pid, so they work on the server through pid() or on the benchmark itself with 0.
 */
#include "support/server_process.h"

#include <malloc.h>
#include <signal.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <algorithm>

namespace bench {

QString serverProgram() {
    const QString chosen = qEnvironmentVariable("VELTRONA_SERVER");
    // A variable set to the empty string counts as not set.
    return chosen.isEmpty() ? QStringLiteral(VELTRONA_SERVER_PROGRAM) : chosen;
}

namespace {

QString procFile(qint64 pid, const char* name) {
    return pid > 0 ? QStringLiteral("/proc/%1/%2").arg(pid).arg(QLatin1String(name))
                   : QStringLiteral("/proc/self/%1").arg(QLatin1String(name));
}

}  // namespace

double statusMb(qint64 pid, const char* key) {
    QFile file(procFile(pid, "status"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        // For "VmRSS:     2048 kB" the key and the character after it are cut off, the padding is
        // trimmed, and the first word, 2048, becomes 2 MB.
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() /
                   1024.0;
    }
    return 0;
}

double cpuSeconds(qint64 pid) {
    QFile file(procFile(pid, "stat"));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // After the command name in parentheses: state, then 10 fields, then
    // utime and stime in clock ticks.
    const QByteArray stat = file.readAll();
    // The last ')' is sought because a command name may itself hold spaces and parentheses.
    // Skipping two characters puts the state at index 0, so utime and stime are at 11 and 12. At
    // 100 ticks a second, 150 and 50 give 2.0 seconds.
    const QList<QByteArray> fields = stat.mid(stat.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 13)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) / double(sysconf(_SC_CLK_TCK));
}

void resetPeak(qint64 pid) {
    // The new peak starts at the memory in use: heap this process freed but
    // still holds (the replies of a comparison before) would count as used.
    if (pid == 0)
        malloc_trim(0);
    QFile file(procFile(pid, "clear_refs"));
    // The write is buffered and reaches the kernel when the file closes at the end of the
    // function.
    if (file.open(QIODevice::WriteOnly))
        file.write("5");
}

ServerProcess::ServerProcess(const QString& dbPath, const QStringList& extraArguments, int waitMs) {
    m_process.setProgram(serverProgram());
    // Port 0 leaves the choice of port to the system, so it has to be read back from the output.
    m_process.setArguments(
        QStringList{QStringLiteral("--db"), dbPath, QStringLiteral("--port"), QStringLiteral("0")} +
        extraArguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    waitForPort(waitMs);
}

int ServerProcess::waitForPort(int waitMs) {
    static const QRegularExpression listening(QStringLiteral(":(\\d+)/"));
    const QDeadlineTimer deadline(waitMs);
    while (m_port == 0) {
        while (m_port == 0 && m_process.canReadLine()) {
            const auto match = listening.match(QString::fromUtf8(m_process.readLine()));
            if (match.hasMatch())
                m_port = match.captured(1).toInt();
        }
        // The wait is kept to at least 1 ms, as the time left may reach 0 after the check. A false
        // return, on a timeout or when the process has ended, leaves the port at 0.
        if (m_port != 0 || deadline.hasExpired() ||
            !m_process.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
    }
    return m_port;
}

ServerProcess::~ServerProcess() {
    // Nothing is left to do after a completed stop() or killHard().
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
}

double ServerProcess::stop(int waitMs) {
    QElapsedTimer timer;
    timer.start();
    m_process.terminate();
    // On -1 the process is still running, and the destructor ends it later.
    if (!m_process.waitForFinished(waitMs))
        return -1;
    return double(timer.nsecsElapsed()) / 1e6;
}

void ServerProcess::killHard() {
    ::kill(pid_t(m_process.processId()), SIGKILL);
    // Waiting lets QProcess notice the end, so the destructor finds it not running.
    m_process.waitForFinished(60000);
}

QString ServerProcess::baseUrl() const {
    return QStringLiteral("http://127.0.0.1:%1/erp/api").arg(m_port);
}

}  // namespace bench
