#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

class SqliteDb;

namespace srv {

// The general settings of a business: JSON values by key, so a list stays a
// list and "1" stays text. Every function runs on a connection the caller has
// locked.
class BusinessSettings {
public:
    // The settings the client reads, with a new business's values: every key
    // that may be saved, and only those.
    static const QJsonObject& defaults();

    // The stored keys over the defaults.
    static QJsonObject effective(SqliteDb& db, qint64 businessId);
    // The stored keys only.
    static QJsonObject stored(SqliteDb& db, qint64 businessId);
    // One stored key (saved here or by another part of the server, such as
    // the numbering prefixes); Undefined when it was never stored.
    static QJsonValue storedValue(SqliteDb& db, qint64 businessId, const QString& key);

    // Checks every key and value of a save and returns them in their stored
    // form (trimmed texts, "1"/"0" flags, rate lists as numbers). Refuses with
    // ApiError 422 an unknown key or a value of the wrong type; nothing is
    // taken from a refused save.
    static QJsonObject validated(const QJsonObject& values);
    // A known setting's name in words ("UPI ID" for upi_id); empty for any other key.
    static QString label(const QString& key);
    // Stores the given keys; other keys keep their values.
    static void merge(SqliteDb& db, qint64 businessId, const QJsonObject& values);
};

}  // namespace srv
