#pragma once

#include "http/reply.h"

#include <QString>
#include <optional>

class SqliteDb;

namespace srv {

// The first completed answer to a write sent with "X-Idempotency-Key", per
// (user, business, key). Saved in the same transaction as the write's effects,
// so a replay either finds the answer or finds nothing applied.
class IdempotencyRecords {
public:
    static std::optional<Reply> find(SqliteDb& db, qint64 userId, qint64 businessId,
                                     const QString& key);
    static void save(SqliteDb& db, qint64 userId, qint64 businessId, const QString& key,
                     const Reply& reply);
    // Whether an answer with this status is final and is replayed as it stands.
    // Server faults and "try again later" statuses are not: the client retries
    // those, and the retry must run the write again.
    static bool isFinal(int status);
};

}  // namespace srv
