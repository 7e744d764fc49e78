#include "store/schema/schema_steps.h"

namespace srv::schema {

// A restore that has begun to move a backup into a business (store/
// restore_jobs.h), so a server stopped half-way finishes it when it starts
// again: what it set aside, where it got to, and what it writes at the end.
// A row lives while its restore runs; it is no business data and no backup
// holds it.
Migration step54() {
    return {"restores under way", R"SQL(
CREATE TABLE IF NOT EXISTS restore_jobs (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    user_id INTEGER NOT NULL,
    phase TEXT NOT NULL,                -- 'loading', 'deleting' or 'copying'
    scratch TEXT NOT NULL DEFAULT '',   -- the restored data's file, beside the database
    ids TEXT NOT NULL DEFAULT '{}',     -- per table, the ids set aside: [first, last]
    settings TEXT NOT NULL DEFAULT '{}',
    audit TEXT NOT NULL DEFAULT '',     -- what the audit row says once it is done
    progress TEXT NOT NULL DEFAULT '',  -- copying: the table and the last row copied
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
)SQL"};
}

}  // namespace srv::schema
