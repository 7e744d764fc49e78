#pragma once

// The business's audit trail: one row for every accepted write, made by the
// dispatcher in the write's own transaction, so a refused or failed write
// leaves none. A row says who (the user), what kind of change (`action_type`:
// create, update, delete, restore, login, …), to what (`entity_type` and the
// record's id) and a description made from the saved record ("Invoice INV-7
// deleted"). It is made from the action's name and the saved record only:
// never from the request body, so no password, token or other secret can
// reach it.

#include <QHash>
#include <QJsonObject>
#include <QString>
#include <QStringList>
#include <optional>

class SqliteDb;

namespace srv {

struct AuditEvent {
    QString actionType;
    QString entityType;
    std::optional<qint64> entityId;
    QString description;
};

// The record a write names, by its id in the body or query.
struct AuditTarget {
    std::optional<qint64> entityId;
    QString label;  // read before the write, for records a delete takes away
};

class AuditLog {
public:
    // The keys a write to `module`/`action` names its record by, in its body
    // or query, in the order they count: "id", then "<record>_id".
    static QStringList targetKeys(const QString& module, const QString& action);
    // What a write to `module`/`action` is about, before it runs: the id it
    // names (RequestValues::namedRecordId under targetKeys; none: none) and,
    // for a delete, the record's label while it still exists.
    static AuditTarget before(SqliteDb& db, qint64 businessId, const QString& module,
                              const QString& action, std::optional<qint64> entityId);
    // The event of an accepted write, from the action's name, the saved
    // record in `reply` (or in the database) and what `before` found.
    static AuditEvent describe(SqliteDb& db, qint64 businessId, const QString& module,
                               const QString& action, const QJsonObject& reply,
                               const AuditTarget& target);
    // Stores the event as the business's next one (its `seq`); `createdAt`
    // in seconds since the epoch (UTC).
    static void record(SqliteDb& db, qint64 businessId, qint64 userId, const AuditEvent& event,
                       qint64 createdAt);
    // The number of events of the business, which is also the newest one's
    // `seq` (kept by record, no count).
    static qint64 count(SqliteDb& db, qint64 businessId);
};

}  // namespace srv
