#include "store/schema/schema_steps.h"

namespace srv::schema {

// A restore used to write a backup's copy of the audit log over the live
// one, so a business's events could be numbered with gaps or twice and its
// count could differ from its rows (its pages then showed other events than
// it counted). Each business's events are numbered 1, 2, … afresh in the
// order they were numbered and written, and its count is its number of
// events. The log's guards (store/running), if there, step aside for it; the
// start-up puts them back.
Migration step47() {
    return {"audit log numbered afresh", R"SQL(
DROP TRIGGER IF EXISTS audit_log_never_changed;
DROP TRIGGER IF EXISTS audit_log_counts_never_lowered;
DROP TRIGGER IF EXISTS audit_log_counts_never_removed;
UPDATE audit_log SET seq = -n FROM (
    SELECT id AS event, ROW_NUMBER() OVER (PARTITION BY business_id ORDER BY seq, id) AS n
      FROM audit_log) AS numbered
 WHERE audit_log.id = numbered.event;
UPDATE audit_log SET seq = -seq;
DELETE FROM audit_log_counts;
INSERT INTO audit_log_counts (business_id, events)
    SELECT business_id, COUNT(*) FROM audit_log GROUP BY business_id;
)SQL"};
}

}  // namespace srv::schema
