#include "store/schema/schema_steps.h"

namespace srv::schema {

// A restore that has begun to move a backup into a business (store/
// restore_jobs.h), so a server stopped half-way finishes it when it starts
// again: what it set aside, where it got to, and what it writes at the end.
// A row lives while its restore runs; it is no business data and no backup
// holds it. And the indexes the restore's switch finds a business's rows by.
Migration step60() {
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
-- A restore's switch takes a business's rows out a few hundred at a time
-- by their business_id: these tables had no index to find them by.
CREATE INDEX IF NOT EXISTS recurring_template_items_business
    ON recurring_template_items(business_id);
CREATE INDEX IF NOT EXISTS recurring_runs_business ON recurring_runs(business_id);
CREATE INDEX IF NOT EXISTS godown_stock_business ON godown_stock(business_id);
CREATE INDEX IF NOT EXISTS batch_allocations_business ON batch_allocations(business_id);
)SQL"};
}

}  // namespace srv::schema
