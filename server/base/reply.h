#pragma once

#include "core/utils/app_error.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class SqliteDb;

namespace srv {

// Takes the next piece of a streamed reply's text; false when the client has
// gone and nothing more should be written.
using ReplyWriter = std::function<bool(std::string_view)>;
// Writes a reply's text while reading it from `db`, the request's own read
// transaction; the same answer as a ReplyWriter's.
using ReadStream = std::function<bool(SqliteDb& db, const ReplyWriter&)>;

// One answer of an action: the HTTP status and the JSON object sent back.
// The dispatcher makes sure every body carries `success` (true exactly for a
// 2xx status) and `message`.
struct Reply {
    int status = 200;
    QJsonObject body;
    // A reply too large to hold in memory (a backup): when set, its text is
    // written by this instead of `body`, piece by piece as the connection
    // sends it, envelope included. It runs after the action has returned, so
    // it opens whatever it reads itself. It returns false, or throws, when it
    // stopped short; the connection is then cut before the reply's end, so
    // the client sees an incomplete reply, never a short one.
    std::function<bool(const ReplyWriter&)> stream = nullptr;
    // A streamed reply that reads as it writes: the dispatcher keeps the
    // request's read transaction open for it and makes it `text`, or
    // `stream` when it is long, so it sees what the action saw, fixed before
    // the reply's first byte.
    ReadStream readStream = nullptr;
    // The reply's JSON text, envelope included, made already: sent as it
    // stands instead of `body`.
    QByteArray text;
    // Seconds after which a refused request (429, 503) may be tried again,
    // sent as Retry-After; 0: the transport's default for the status.
    qint64 retryAfter = 0;

    // 200 with `success` true, `message`, and the given extra keys.
    static Reply ok(const QString& message, const QJsonObject& fields = {});
    // 200 list reply: `data`, `total`, `page`, `limit`.
    static Reply list(const QJsonArray& data, qint64 total, qint64 page, qint64 limit,
                      const QString& message = QStringLiteral("OK"));
    // A refusal: non-2xx status, `success` false, a message ready for the user.
    static Reply failure(int status, const QString& message, qint64 retryAfter = 0);
    // 200 with the text `stream` writes (see above).
    static Reply streamed(std::function<bool(const ReplyWriter&)> stream);
    // 200 with the text `stream` writes reading the request's snapshot.
    static Reply streamedFromRead(ReadStream stream);

    // An array of `body` read as it is written, for a reply of many rows:
    // `rowsKey` names it, and `rows` gives its elements one at a time from
    // the request's read transaction, after the action has returned (so it
    // holds nothing of the action's by reference). The dispatcher makes it
    // a readStream writing `body` as it stands then, with the array in its
    // place.
    using NextRow = std::function<bool(QJsonObject& row)>;  // false: no more
    QString rowsKey;
    std::function<NextRow(SqliteDb&)> rows = nullptr;
    // Sets the array above.
    Reply& withRows(const QString& key, std::function<NextRow(SqliteDb&)> open);
    // What writes `body` with the rows of `rows` under `rowsKey`: the very
    // text the body holding them all would have.
    ReadStream rowsWriter() const;
    // 200 with a reply already written as text (its parts one after the
    // other, envelope included), sent piece by piece, never copied whole.
    static Reply texts(std::vector<std::string> parts);
};

// Thrown by handlers to refuse a request; the dispatcher turns it into
// Reply::failure(status, message, retryAfter) and undoes the action's
// database changes.
class ApiError : public AppError {
public:
    ApiError(int status, QString message, qint64 retryAfter = 0)
        : AppError(std::move(message)), m_status(status), m_retryAfter(retryAfter) {}
    int status() const noexcept { return m_status; }
    const QString& message() const noexcept { return text(); }
    qint64 retryAfter() const noexcept { return m_retryAfter; }
    Reply reply() const { return Reply::failure(m_status, text(), m_retryAfter); }

private:
    int m_status;
    qint64 m_retryAfter;
};

// The texts shared by every module.
namespace texts {
inline QString unknownAction() {
    return QStringLiteral("Unknown action");
}
inline QString unauthorized() {
    return QStringLiteral("Unauthorized. Please sign in again.");
}
inline QString forbidden() {
    return QStringLiteral("You do not have permission to do this.");
}
inline QString noBusiness() {
    return QStringLiteral("Set up your business first.");
}
inline QString notFound() {
    return QStringLiteral("Not found");
}
inline QString serverError() {
    return QStringLiteral("Something went wrong on the server. Please try again.");
}
// A read of a business's stock or cost figures while its stock is still
// being worked after a back-dated change or an upgrade.
inline QString stockBeingWorked() {
    return QStringLiteral(
        "Stock figures are being brought up to date. Please try again in a moment.");
}
inline QString serverStopping() {
    return QStringLiteral("The server is stopping. Please try again in a moment.");
}
inline QString diskFull() {
    return QStringLiteral(
        "The server's disk is full, so nothing was saved. Free some space on "
        "the server, then try again.");
}
}  // namespace texts

}  // namespace srv
