#pragma once

#include <QList>
#include <QString>

namespace srv {

struct OutgoingMail {
    QString to;
    QString subject;
    QString body;
    qint64 createdAt = 0;  // seconds since the epoch
};

// The mail the server would send. It has no mail transport: each message is
// appended as one JSON line to a file beside the database that only the
// operator's account can read (mode 0600), for the operator to deliver. The
// file is never served over HTTP and its content is never logged.
class MailOutbox {
public:
    // "<database file>-mail-outbox.jsonl".
    static QString pathFor(const QString& dbPath);
    // Appends one message. Throws std::runtime_error when the file cannot be written.
    static void append(const QString& path, const OutgoingMail& mail);
    // Every message in the file, oldest first; none when there is no file.
    static QList<OutgoingMail> read(const QString& path);
};

}  // namespace srv
