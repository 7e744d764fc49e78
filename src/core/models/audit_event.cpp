/*
 * Turns one audit entry's JSON into plain texts and builds from them the two lines that describe
 * it.
 */
#include "core/models/audit_event.h"

#include "core/models/json_fields.h"
#include "core/utils/date_utils.h"

AuditEvent AuditEvent::fromJson(const QJsonObject& o) {
    AuditEvent e;
    e.description = jsonfields::textForm(o, QLatin1String("description"));
    e.actionType = jsonfields::textForm(o, QLatin1String("action_type"));
    e.entityType = jsonfields::textForm(o, QLatin1String("entity_type"));
    // hasUser records whether a value came at all, since userName is empty without one; subtitle()
    // tests the flag, not the text.
    const auto user = jsonfields::optionalTextForm(o, QLatin1String("user_name"));
    e.hasUser = user.has_value();
    e.userName = user.value_or(QString());
    e.createdAt = jsonfields::textForm(o, QLatin1String("created_at"));
    return e;
}

QString AuditEvent::title() const {
    if (!description.isEmpty())
        return description;
    return actionType + QLatin1Char(' ') + entityType;
}

QString AuditEvent::subtitle() const {
    return (hasUser ? userName : QStringLiteral("System")) + QStringLiteral(" • ") +
           showLocalDateTime(createdAt);
}
