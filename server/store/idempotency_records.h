#pragma once

#include "base/reply.h"

#include <QString>
#include <optional>

class SqliteDb;

namespace srv {

// The successful answer to a write sent with "X-Idempotency-Key", per (user,
// business, key). Saved in the same transaction as the write's effects, so a
// replay either finds the answer or finds nothing applied. A refusal is not
// saved: it applied nothing, and the retry may well succeed.
class IdempotencyRecords {
public:
    static std::optional<Reply> find(SqliteDb& db, qint64 userId, qint64 businessId,
                                     const QString& key);
    static void save(SqliteDb& db, qint64 userId, qint64 businessId, const QString& key,
                     const Reply& reply);
};

}  // namespace srv
