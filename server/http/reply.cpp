#include "http/reply.h"

namespace srv {

Reply Reply::ok(const QString& message, const QJsonObject& fields) {
    QJsonObject body{{QStringLiteral("success"), true}, {QStringLiteral("message"), message}};
    for (auto it = fields.begin(); it != fields.end(); ++it) body.insert(it.key(), it.value());
    return {200, body};
}

Reply Reply::list(const QJsonArray& data, qint64 total, qint64 page, qint64 limit,
                  const QString& message) {
    return {200, QJsonObject{{QStringLiteral("success"), true},
                             {QStringLiteral("message"), message},
                             {QStringLiteral("data"), data},
                             {QStringLiteral("total"), total},
                             {QStringLiteral("page"), page},
                             {QStringLiteral("limit"), limit}}};
}

Reply Reply::failure(int status, const QString& message) {
    return {status,
            QJsonObject{{QStringLiteral("success"), false}, {QStringLiteral("message"), message}}};
}

}  // namespace srv
