/*
 * Keeps the table of actions and the checks and records used while one runs. ActionRegistry::add
 * joins each spec with its role table row and body limit, and throws on a duplicate or a missing
 * handler; the find methods then look actions up by module, name and read or write. ActionContext
 * carries the caller: its checks throw ApiError 403, and recordSuccess stores the reply and the
 * audit entry.
 */
#include "http/action_registry.h"

#include "http/body_limits.h"
#include "http/request_values.h"
#include "http/role_policy.h"
#include "http/server_config.h"
#include "store/audit_log.h"
#include "store/idempotency_records.h"
#include "store/server_store.h"

#include <algorithm>
#include <stdexcept>
#include <tuple>

namespace srv {

QString methodText(Method method) {
    switch (method) {
        case Method::Get:
            return QStringLiteral("GET");
        case Method::Post:
            return QStringLiteral("POST");
        case Method::Put:
            return QStringLiteral("PUT");
        case Method::Delete:
            return QStringLiteral("DELETE");
    }
    return {};
}

SqliteDb& ActionContext::db() {
    if (!m_db)
        throw std::logic_error("this action takes the store lock itself");
    return *m_db;
}

// Takes the connection as a parameter, since db() throws for an action that locks the store
// itself. A second call adds nothing: a key already saved is not saved again, and m_auditRecorded,
// set once the entry is written, keeps the audit to one entry.
void ActionContext::recordSuccess(SqliteDb& db, const Reply& reply) {
    if (!m_idempotencyKey.isEmpty() && caller.userId > 0 &&
        !IdempotencyRecords::find(db, caller.userId, caller.businessId, m_idempotencyKey))
        IdempotencyRecords::save(db, caller.userId, caller.businessId, m_idempotencyKey, reply);
    if (!m_action || caller.businessId <= 0 || m_auditRecorded)
        return;
    AuditLog::record(db, caller.businessId, caller.userId,
                     AuditLog::describe(db, caller.businessId, m_action->module, m_action->action,
                                        reply.body, AuditTarget{}),
                     config.now());
    m_auditRecorded = true;
}

void ActionContext::require(Permission permission) const {
    if (!can(caller.role, permission))
        throw ApiError(403, texts::forbidden());
}

void ActionContext::requireOwnCompany() const {
    const auto id = RequestValues::integer(body.value(QStringLiteral("company_id")),
                                           QStringLiteral("Invalid company id"));
    if (id && *id != caller.businessId)
        throw ApiError(403, QStringLiteral("You do not have access to that business."));
}

namespace {

// A read and a write may share one action name (a list and its edits); each
// is kept under its own key.
QString keyOf(const QString& module, const QString& action, bool isRead) {
    // A GET list in parties is kept as "parties/list"; POST, PUT and DELETE share "parties/list
    // write", so one name holds one write at most.
    return module + QLatin1Char('/') + action + (isRead ? QString() : QStringLiteral(" write"));
}

}  // namespace

void ActionRegistry::add(const char* module, std::initializer_list<ActionSpec> actions) {
    for (const ActionSpec& entry : actions) {
        Action action{.module = QString::fromLatin1(module),
                      .action = QString::fromLatin1(entry.action),
                      .method = entry.method,
                      .access = entry.access,
                      .handler = entry.handler,
                      .ownLocking = entry.ownLocking};
        const QString key = keyOf(action.module, action.action, action.isRead());
        if (m_actions.contains(key))
            throw std::logic_error(("action registered twice: " + key).toStdString());
        if (!action.handler)
            throw std::logic_error(("action without handler: " + key).toStdString());
        // Without a row, permission stays unset and listedInRoleTable false, so the flag tells an
        // unlisted action from one open to any role.
        if (const auto row =
                RolePolicy::requirementFor(action.module, action.action, action.method)) {
            action.listedInRoleTable = true;
            action.permission = RolePolicy::centralPermission(*row);
        }
        // Worked out last, so that forAction is given the action with its permission filled in.
        action.maxBodyBytes = body_limits::forAction(action);
        m_actions.insert(key, std::move(action));
    }
}

void ActionRegistry::setDefaultAction(const QString& module, const QString& action) {
    m_defaults.insert(module, action);
}

// The pointer is into the hash and holds only until the next add, which may move the entries.
const Action* ActionRegistry::find(const QString& module, const QString& action) const {
    auto it = m_actions.constFind(keyOf(module, action, true));
    if (it == m_actions.constEnd())
        it = m_actions.constFind(keyOf(module, action, false));
    return it == m_actions.constEnd() ? nullptr : &it.value();
}

// The fallback may return an action of another method, such as the read when a POST has no write
// of that name, so the caller must compare methods.
const Action* ActionRegistry::find(const QString& module, const QString& action,
                                   Method method) const {
    const auto it = m_actions.constFind(keyOf(module, action, method == Method::Get));
    return it == m_actions.constEnd() ? find(module, action) : &it.value();
}

QString ActionRegistry::defaultAction(const QString& module) const {
    return m_defaults.value(module);
}

QList<const Action*> ActionRegistry::actions() const {
    QList<const Action*> out;
    out.reserve(m_actions.size());
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) out.append(&it.value());
    // The hash has no fixed order, so the list is sorted; false sorts before true, which puts a
    // read ahead of the write of its name.
    std::sort(out.begin(), out.end(), [](const Action* a, const Action* b) {
        const bool aWrite = !a->isRead(), bWrite = !b->isRead();
        return std::tie(a->module, a->action, aWrite) < std::tie(b->module, b->action, bWrite);
    });
    return out;
}

}  // namespace srv
