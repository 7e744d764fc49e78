/*
 * Supplies the step that stores settings as one row per business and key, so a new setting needs
 * no new column.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step04() {
    // As JSON text the number 5 and the string "5" are stored differently, so a reader gets back
    // the type that was written.
    return {"general settings of each business", R"SQL(
CREATE TABLE business_settings (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,                 -- the JSON text of the value, so types survive
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (business_id, key)
);
)SQL"};
}

}  // namespace srv::schema
