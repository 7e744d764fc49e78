/*
 * Supplies one schema migration, a title paired with SQL text, that creates the audit table and
 * the per-business counter its seq numbers follow.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// With events at 41, the next row is seq 42, and the unique index refuses a second 42 in that
// business. Removing a user blanks user_id but keeps the row.
Migration step31() {
    return {"audit log of accepted writes", R"SQL(
-- One row per accepted write: who, what kind of change, to which record, and
-- a description made from the saved record. Never a request body or secret.
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    action_type TEXT NOT NULL DEFAULT '',
    entity_type TEXT NOT NULL DEFAULT '',
    entity_id INTEGER,
    description TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    seq INTEGER NOT NULL              -- 1, 2, … within the business: any page is a range
);
CREATE UNIQUE INDEX audit_log_business_seq ON audit_log(business_id, seq);
-- The number of events per business, kept by the writer: the last seq.
CREATE TABLE audit_log_counts (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    events INTEGER NOT NULL DEFAULT 0
);
)SQL"};
}

}  // namespace srv::schema
