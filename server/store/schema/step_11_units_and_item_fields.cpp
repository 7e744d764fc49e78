/*
 * Gives each business its own list of units and its own ordered list of extra product fields.
 * Products hold no key to units, so the two indexes on products let a rename find the rows that
 * carry the old text.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// 'Pcs' and 'PCS' count as the same unit name within a business. Position is part of the
// item_fields key and SQLite checks it row by row, so swapping fields 1 and 2 needs a free
// position in between or a delete and reinsert.
Migration step11() {
    return {"units of measurement and custom item fields", R"SQL(
-- The units a business offers for its products. Products keep their unit as
-- text: removing a unit leaves them as they are, renaming one renames it on them.
CREATE TABLE units (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    symbol TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX units_name ON units(business_id, name COLLATE NOCASE);
CREATE INDEX products_unit ON products(business_id, unit);
CREATE INDEX products_alt_unit ON products(business_id, alt_unit);
-- The extra fields every product of a business carries, in their order.
CREATE TABLE item_fields (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    name TEXT NOT NULL,
    show_on_invoice INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, position)
);
)SQL"};
}

}  // namespace srv::schema
