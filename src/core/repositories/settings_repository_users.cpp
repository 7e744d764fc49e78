/*
 * Manages the users of a business and reads its audit log through "/settings.php". The user list
 * is read one page at a time, for a screen that pages and searches. Inviting, changing a role and
 * removing all go through userWrite, which turns a server's refusal into a result and lets a lost
 * connection through as an exception.
 */
#include "core/repositories/settings_repository.h"

#include <QUrl>

namespace {

const QString kSettings = QStringLiteral("/settings.php");

}  // namespace

QString SettingsRepository::listUsersPath(int page, const QString& query) {
    // The search text is percent-encoded so that it cannot break up the query: "A & B" becomes
    // "A%20%26%20B". It is joined on after both arg calls, since arg would take a "%20" inside the
    // text for a place marker.
    return kSettings +
           QStringLiteral("?action=list_users&page=%1&limit=%2&query=")
               .arg(page)
               .arg(kUsersPerPage) +
           QString::fromLatin1(QUrl::toPercentEncoding(query));
}

QCoro::Task<PaginatedResult<BusinessUser>> SettingsRepository::listUsers(int page, QString query) {
    const QString path = listUsersPath(page, query);
    const QJsonObject reply = co_await api().get(path);
    // The requested page and limit go along with the reply, but the page and total given to the
    // caller are those readPage returns.
    const RawPage raw = readPage(reply, page, kUsersPerPage);
    PaginatedResult<BusinessUser> result;
    for (const QJsonObject& row : raw.rows) result.data.append(BusinessUser::fromJson(row));
    result.page = raw.page;
    result.total = raw.total;
    result.limit = kUsersPerPage;
    co_return result;
}

QCoro::Task<UserWriteResult> SettingsRepository::userWrite(QString action, QJsonObject body) {
    const QString path = actionPath(kSettings, action);
    // Declared outside the try so that only the post is covered by the handler; an error while
    // reading the reply goes to the caller.
    QJsonObject reply;
    try {
        reply = co_await api().post(path, body);
    } catch (const ApiError& e) {
        // The server answered and said no: its reason is the result.
        if (e.noReply())
            throw;
        co_return UserWriteResult{false, e.text().isEmpty() ? QStringLiteral("Failed") : e.text()};
    }
    co_return UserWriteResult::fromJson(reply);
}

QCoro::Task<UserWriteResult> SettingsRepository::inviteUser(QString name, QString email,
                                                            QString password, QString role) {
    // Name and email lose their outer spaces, but the password is sent exactly as typed, since a
    // space may be part of it.
    const QJsonObject body{{QStringLiteral("name"), name.trimmed()},
                           {QStringLiteral("email"), email.trimmed()},
                           {QStringLiteral("password"), password},
                           {QStringLiteral("role"), role}};
    co_return co_await userWrite(QStringLiteral("invite_user"), body);
}

QCoro::Task<UserWriteResult> SettingsRepository::updateUserRole(QString userId, QString role) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}, {QStringLiteral("role"), role}};
    co_return co_await userWrite(QStringLiteral("update_user_role"), body);
}

QCoro::Task<UserWriteResult> SettingsRepository::removeUser(QString userId) {
    const QJsonObject body{{QStringLiteral("user_id"), userId}};
    co_return co_await userWrite(QStringLiteral("remove_user"), body);
}

QCoro::Task<QList<AuditEvent>> SettingsRepository::auditLog() {
    // Asks for the first page only, with kAuditEvents as its limit; there is no paging through
    // older events.
    const QString path =
        kSettings + QStringLiteral("?action=audit_log&page=1&limit=%1").arg(kAuditEvents);
    const QJsonObject reply = co_await api().get(path);
    QList<AuditEvent> events;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Missing or null data means no events. Any other value goes on to objectRows, which expects a
    // list of objects.
    if (data.isUndefined() || data.isNull())
        co_return events;
    for (const QJsonObject& row : objectRows(data, "list of audit events"))
        events.append(AuditEvent::fromJson(row));
    co_return events;
}
