#include "support/server_process.h"

#include <QFile>
#include <QRegularExpression>

namespace bench {

QString serverProgram() {
    const QString chosen = qEnvironmentVariable("VELTRONA_SERVER");
    return chosen.isEmpty() ? QStringLiteral(VELTRONA_SERVER_PROGRAM) : chosen;
}

double statusMb(qint64 pid, const char* key) {
    QFile file(QStringLiteral("/proc/%1/status").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(qstrlen(key)) + 1).trimmed().split(' ').first().toDouble() /
                   1024.0;
    }
    return 0;
}

ServerProcess::ServerProcess(const QString& dbPath, const QStringList& extraArguments) {
    m_process.setProgram(serverProgram());
    m_process.setArguments(
        QStringList{QStringLiteral("--db"), dbPath, QStringLiteral("--port"), QStringLiteral("0")} +
        extraArguments);
    m_process.setProcessChannelMode(QProcess::SeparateChannels);
    m_process.setStandardErrorFile(QProcess::nullDevice());
    m_process.start();
    static const QRegularExpression listening(QStringLiteral(":(\\d+)/"));
    while (m_port == 0 && m_process.waitForReadyRead(60000)) {
        const auto match = listening.match(QString::fromUtf8(m_process.readLine()));
        if (match.hasMatch())
            m_port = match.captured(1).toInt();
    }
}

ServerProcess::~ServerProcess() {
    m_process.terminate();
    if (!m_process.waitForFinished(30000))
        m_process.kill();
}

}  // namespace bench
