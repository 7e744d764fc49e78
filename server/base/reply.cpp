#include "base/reply.h"

#include <memory>

namespace srv {

Reply Reply::ok(const QString& message, const QJsonObject& fields) {
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("message"), message}};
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

Reply Reply::texts(std::vector<std::string> parts) {
    auto held = std::make_shared<std::vector<std::string>>(std::move(parts));
    return streamed([held](const ReplyWriter& out) {
        constexpr size_t kPiece = 64 * 1024;
        for (const std::string& part : *held)
            for (size_t at = 0; at < part.size(); at += kPiece)
                if (!out(std::string_view(part).substr(at, kPiece)))
                    return false;
        return true;
    });
}

}  // namespace srv
