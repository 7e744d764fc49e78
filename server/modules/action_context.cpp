/*
 * Backs a handler with its connection, two checks on the caller and the closing record of a write.
 * The checks refuse by throwing ApiError 403, so code after them runs only for an admitted caller.
 * recordSuccess and auditedElsewhere share one flag that stops a second audit row.
 */
#include "modules/action_context.h"

#include "base/request_values.h"
#include "base/server_config.h"
#include "store/audit_log.h"
#include "store/idempotency_records.h"
#include "store/server_store.h"

#include <stdexcept>

namespace srv {

SqliteDb& ActionContext::db() {
    if (!m_db)
        throw std::logic_error("this action takes the store lock itself");
    return *m_db;
}

void ActionContext::recordSuccess(SqliteDb& db, const Reply& reply) {
    if (!m_idempotencyKey.isEmpty() && caller.userId > 0 &&
        !IdempotencyRecords::find(db, caller.userId, caller.businessId, m_idempotencyKey))
        IdempotencyRecords::save(db, caller.userId, caller.businessId, m_idempotencyKey, reply);
    // Comes after the key is handled, so a reply is still kept when the audit row was written
    // elsewhere.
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
    // For a caller in business 7, a missing id or 7 passes; 8 or 0 is refused.
    if (id && *id != caller.businessId)
        throw ApiError(403, QStringLiteral("You do not have access to that business."));
}

}  // namespace srv
