/*
 * Adds an empty table of branches, each tied to one business by a cascading key.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step26() {
    // The index on (business_id, id) gives a business's branches in id order without a sort.
    return {"branches of a business", R"SQL(
CREATE TABLE branches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX branches_list ON branches(business_id, id);
)SQL"};
}

}  // namespace srv::schema
