/*
 * Keeps outgoing messages as JSON lines in a file, one append per message, and reads them back in
 * file order. append uses the system calls directly, which lets it set the file's mode and report
 * each failed step, while read returns whatever it can parse. No state is held between calls.
 */
#include "store/mail_outbox.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace srv {

namespace {
// Reads errno, so it must run before any call that may change it; append therefore builds the
// error first and closes the descriptor after.
std::runtime_error writeError(const QString& path) {
    return std::runtime_error(QStringLiteral("Cannot write the mail outbox %1: %2")
                                  .arg(path, QString::fromLocal8Bit(std::strerror(errno)))
                                  .toStdString());
}
}  // namespace

QString MailOutbox::pathFor(const QString& dbPath) {
    return dbPath + QStringLiteral("-mail-outbox.jsonl");
}

void MailOutbox::append(const QString& path, const OutgoingMail& mail) {
    QByteArray line = QJsonDocument(QJsonObject{{QStringLiteral("to"), mail.to},
                                                {QStringLiteral("subject"), mail.subject},
                                                {QStringLiteral("body"), mail.body},
                                                {QStringLiteral("created_at"), mail.createdAt}})
                          .toJson(QJsonDocument::Compact);
    // Compact JSON escapes line breaks inside strings, so this is the record's only newline and
    // read can split on it.
    line.append('\n');

    // Created 0600 from the start, and narrowed again should someone have
    // widened it: the messages carry reset codes.
    const QByteArray file = QFile::encodeName(path);
    const int fd = ::open(file.constData(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0)
        throw writeError(path);
    if (::fchmod(fd, 0600) != 0) {
        const auto error = writeError(path);
        ::close(fd);
        throw error;
    }
    // write may take only part of the line, so the loop continues from done. An interrupted call
    // is repeated; a return of 0 counts as a failure, or the loop might never end.
    qsizetype done = 0;
    while (done < line.size()) {
        const ssize_t n = ::write(fd, line.constData() + done, size_t(line.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const auto error = writeError(path);
            ::close(fd);
            throw error;
        }
        done += n;
    }
    if (::close(fd) != 0)
        throw writeError(path);
}

QList<OutgoingMail> MailOutbox::read(const QString& path) {
    QList<OutgoingMail> out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    while (!file.atEnd()) {
        // A blank or unparsable line gives an empty object and is skipped; the lines after it are
        // still read.
        const QJsonObject o = QJsonDocument::fromJson(file.readLine()).object();
        if (o.isEmpty())
            continue;
        out.append({o.value(QStringLiteral("to")).toString(),
                    o.value(QStringLiteral("subject")).toString(),
                    o.value(QStringLiteral("body")).toString(),
                    o.value(QStringLiteral("created_at")).toInteger()});
    }
    return out;
}

}  // namespace srv
