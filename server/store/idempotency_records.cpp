/*
 * Keeps a reply as one row, its status a number and its body compact JSON text, and rebuilds the
 * reply from that row.
 */
#include "store/idempotency_records.h"

#include "core/database/sqlite_db.h"

#include <QJsonDocument>

namespace srv {

std::optional<Reply> IdempotencyRecords::find(SqliteDb& db, qint64 userId, qint64 businessId,
                                              const QString& key) {
    const auto rows =
        db.query(QStringLiteral("SELECT status, body FROM idempotency_records "
                                "WHERE user_id = ? AND business_id = ? AND idem_key = ?"),
                 {userId, businessId, key});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantMap& row = rows.first();
    // Body text that does not parse to a JSON object gives an empty body here, with no error.
    return Reply{
        row.value(QStringLiteral("status")).toInt(),
        QJsonDocument::fromJson(row.value(QStringLiteral("body")).toString().toUtf8()).object()};
}

// Begins no transaction and looks for no earlier row: the caller runs find first and calls this
// inside the write's own transaction.
void IdempotencyRecords::save(SqliteDb& db, qint64 userId, qint64 businessId, const QString& key,
                              const Reply& reply) {
    db.execute(QStringLiteral("INSERT INTO idempotency_records (user_id, business_id, idem_key, "
                              "status, body) VALUES (?, ?, ?, ?, ?)"),
               {userId, businessId, key, reply.status,
                QString::fromUtf8(QJsonDocument(reply.body).toJson(QJsonDocument::Compact))});
}

}  // namespace srv
