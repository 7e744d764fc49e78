/*
 * Reads users and the answers to user writes, and derives the badge letter, role names and roles
 * on offer. otherRoles filters assignableRoles, so both share one order.
 */
#include "core/models/business_user.h"

#include "core/models/json_fields.h"

BusinessUser BusinessUser::fromJson(const QJsonObject& o) {
    BusinessUser u;
    u.id = jsonfields::textForm(o, QLatin1String("id"));
    u.name = jsonfields::text(o, QLatin1String("name"));
    u.email = jsonfields::text(o, QLatin1String("email"));
    u.role = jsonfields::text(o, QLatin1String("role"), QStringLiteral("staff"));
    return u;
}

QString BusinessUser::initial() const {
    return name.isEmpty() ? QStringLiteral("U") : name.left(1).toUpper();
}

QStringList BusinessUser::assignableRoles() {
    return {QStringLiteral("accountant"), QStringLiteral("manager"), QStringLiteral("staff")};
}

// A role outside the assignable ones, such as "owner", filters nothing out and gives the full
// list, so hasMenu must be asked first.
QStringList BusinessUser::otherRoles() const {
    QStringList out;
    for (const QString& r : assignableRoles()) {
        if (r != role)
            out << r;
    }
    return out;
}

// Only the first letter changes; an empty role stays empty.
QString BusinessUser::roleName(const QString& role) {
    return role.isEmpty() ? role : role.left(1).toUpper() + role.mid(1);
}

UserWriteResult UserWriteResult::fromJson(const QJsonObject& reply) {
    UserWriteResult r;
    r.accepted = reply.value(QStringLiteral("success")) == QJsonValue(true);
    const QJsonValue message = reply.value(QStringLiteral("message"));
    r.message = message.isString() ? message.toString() : QString();
    // The fallback is for refusals alone: an accepted reply without a message keeps "".
    if (!r.accepted && r.message.isEmpty())
        r.message = QStringLiteral("Failed");
    return r;
}
