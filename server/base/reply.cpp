/*
 * Builds the replies an action can return: a JSON body made at once, or a function that writes the
 * text later. The writing functions made here hand pieces to a ReplyWriter and stop with false as
 * soon as it returns false. A reply of many rows takes two steps: withRows stores the key and the
 * opener, and rowsWriter later joins them with `body` into one ReadStream.
 */
#include "base/reply.h"

#include <QJsonDocument>
#include <memory>

namespace srv {

Reply Reply::ok(const QString& message, const QJsonObject& fields) {
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("message"), message}};
    // Inserted after the two standard keys, so a field called `message` or `success` replaces the
    // value set above.
    for (auto it = fields.begin(); it != fields.end(); ++it) body.insert(it.key(), it.value());
    Reply reply;
    reply.body = std::move(body);
    return reply;
}

Reply Reply::list(const QJsonArray& data, qint64 total, qint64 page, qint64 limit,
                  const QString& message) {
    Reply reply;
    reply.body =
        QJsonObject{{QStringLiteral("success"), true}, {QStringLiteral("message"), message},
                    {QStringLiteral("data"), data},    {QStringLiteral("total"), total},
                    {QStringLiteral("page"), page},    {QStringLiteral("limit"), limit}};
    return reply;
}

Reply Reply::failure(int status, const QString& message, qint64 retryAfter) {
    Reply reply;
    reply.status = status;
    reply.retryAfter = retryAfter;
    reply.body =
        QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}};
    return reply;
}

Reply Reply::streamed(std::function<bool(const ReplyWriter&)> stream) {
    Reply reply;
    reply.stream = std::move(stream);
    return reply;
}

Reply Reply::streamedFromRead(ReadStream stream) {
    Reply reply;
    reply.readStream = std::move(stream);
    return reply;
}

namespace {

// What a JSON object's member is written as in compact text: "key":value.
QByteArray memberText(const QString& key, const QJsonValue& value) {
    // Wrapping the member in an object leaves quoting and escaping to Qt; mid then drops the outer
    // braces, so {"total":5} becomes "total":5.
    const QByteArray object =
        QJsonDocument(QJsonObject{{key, value}}).toJson(QJsonDocument::Compact);
    return object.mid(1, object.size() - 2);
}

}  // namespace

Reply& Reply::withRows(const QString& key, std::function<NextRow(SqliteDb&)> open) {
    rowsKey = key;
    rows = std::move(open);
    return *this;
}

ReadStream Reply::rowsWriter() const {
    QJsonObject envelope = body;
    // The empty array holds the rows' place, replacing anything `body` has under that key, so the
    // loop below is sure to meet it.
    envelope.insert(rowsKey, QJsonArray());
    // The lambda owns copies of the envelope, key and opener, so it does not need this Reply to
    // stay alive.
    return [envelope, key = rowsKey, open = rows](SqliteDb& db, const ReplyWriter& out) {
        constexpr qsizetype kPiece = 64 * 1024;
        QByteArray piece("{");
        // The members in the order a JSON object keeps them, which is the
        // order of its text; the rows go where their array stands.
        for (auto it = envelope.begin(); it != envelope.end(); ++it) {
            if (it != envelope.begin())
                piece += ',';
            if (it.key() != key) {
                piece += memberText(it.key(), it.value());
                continue;
            }
            piece += memberText(key, QJsonArray()).chopped(1);  // "key":[
            const NextRow next = open(db);
            QJsonObject row;
            // `first` turns false only after a row is written, so no rows at all gives [].
            for (bool first = true; next(row); first = false) {
                if (!first)
                    piece += ',';
                piece += QJsonDocument(row).toJson(QJsonDocument::Compact);
                // A fresh object for the next row, so that no key of this one lingers in it.
                row = QJsonObject();
                // Tested after a whole row, so a piece can exceed 64 KiB by part of the row just
                // added.
                if (piece.size() >= kPiece) {
                    if (!out(std::string_view(piece.constData(), size_t(piece.size()))))
                        return false;
                    piece.clear();
                }
            }
            piece += ']';
        }
        piece += '}';
        return out(std::string_view(piece.constData(), size_t(piece.size())));
    };
}

Reply Reply::texts(std::vector<std::string> parts) {
    // std::function may copy what it holds; sharing the vector makes that a pointer copy, not a
    // copy of the text.
    auto held = std::make_shared<std::vector<std::string>>(std::move(parts));
    return streamed([held](const ReplyWriter& out) {
        constexpr size_t kPiece = 64 * 1024;
        // A part of 150,000 bytes goes out as 65,536, 65,536 and 18,928; an empty part writes
        // nothing.
        for (const std::string& part : *held)
            for (size_t at = 0; at < part.size(); at += kPiece)
                if (!out(std::string_view(part).substr(at, kPiece)))
                    return false;
        return true;
    });
}

}  // namespace srv
