#pragma once

// The veltrona-server program in a process of its own, for benchmarks that
// measure what the server holds (its memory is its own) or what reaches it
// over real sockets.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace bench {

// The server program to measure: $VELTRONA_SERVER when set (another build,
// for a before/after figure), else the one built with the benchmarks.
QString serverProgram();

// A line of /proc/<pid>/status in MB ("VmRSS:", "VmHWM:"); 0 when unreadable.
// pid 0: this process.
double statusMb(qint64 pid, const char* key);
// The processor time a process has taken so far, user and system, in
// seconds; 0 when unreadable.
double cpuSeconds(qint64 pid);
// Starts a new peak for VmHWM (a process of this user; pid 0: this process,
// after giving its free heap back).
void resetPeak(qint64 pid);

// The server program on a database, on a free port of 127.0.0.1, stopped
// when this goes. port() is 0 when it did not start, or did not listen
// within `waitMs` (opening a large database may migrate it first: minutes
// on a busy machine); waitForPort() waits on.
class ServerProcess {
public:
    explicit ServerProcess(const QString& dbPath, const QStringList& extraArguments = {},
                           int waitMs = 300000);
    ~ServerProcess();
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    // Ends it with SIGKILL, as a crash or a power cut would, and waits.
    void killHard();
    // Sends it the stop signal (SIGTERM) and waits up to `waitMs` for it to
    // end; returns the milliseconds it took, or -1 when it had not ended.
    double stop(int waitMs);
    // Reads its output for the port it listens on, for up to `waitMs`.
    int waitForPort(int waitMs);
    int port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    QString baseUrl() const;

private:
    QProcess m_process;
    int m_port = 0;
};

}  // namespace bench
