#pragma once

#include <QJsonObject>
#include <QString>

// One event of the business's audit trail, as the audit log lists it. Every
// key is read in its text form; what the server leaves out reads empty,
// except the user, whose absence means the system did it.
struct AuditEvent {
    QString description;
    QString actionType;
    QString entityType;
    QString userName;  // empty: no user was named
    bool hasUser = false;
    QString createdAt;  // as sent (the server's moments are in UTC)

    static AuditEvent fromJson(const QJsonObject& o);

    // The description, else "<action_type> <entity_type>".
    QString title() const;
    // "<user_name or System> • <created_at>", the moment in local time.
    QString subtitle() const;
};
