#include "store/running/areas.h"

namespace srv::running {

// The audit log only grows (store/audit_log.h): no write of any module, a
// restore included, takes an event out or changes one, nor lowers a
// business's count of events, whose pages would then no longer hold what it
// counts. Only a business's own removal takes its log with it. A guard keeps
// no figure: nothing to rebuild.
RunningArea auditLogGuard() {
    return {
        QStringLiteral("audit log guard"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER audit_log_never_changed BEFORE UPDATE ON audit_log
BEGIN SELECT RAISE(ABORT, 'AUDIT_LOG_ONLY_GROWS'); END;
CREATE TRIGGER audit_log_never_removed BEFORE DELETE ON audit_log
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id)
BEGIN SELECT RAISE(ABORT, 'AUDIT_LOG_ONLY_GROWS'); END;
CREATE TRIGGER audit_log_counts_never_lowered BEFORE UPDATE ON audit_log_counts
WHEN NEW.events < OLD.events OR NEW.business_id IS NOT OLD.business_id
BEGIN SELECT RAISE(ABORT, 'AUDIT_LOG_ONLY_GROWS'); END;
CREATE TRIGGER audit_log_counts_never_removed BEFORE DELETE ON audit_log_counts
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id)
BEGIN SELECT RAISE(ABORT, 'AUDIT_LOG_ONLY_GROWS'); END;
)SQL"),
        {},
        {},
    };
}

}  // namespace srv::running
