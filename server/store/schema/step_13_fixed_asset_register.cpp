/*
 * Keeps one row per asset with the inputs that depreciation is worked out from: cost, method,
 * rate, salvage value and the dates of purchase and disposal. Changing one of these inputs
 * therefore changes the figures for past dates as well.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step13() {
    // An empty disposed_date sorts before every real date, so a test such as disposed_date <= some
    // day must rule out '' first, or assets still held would count as disposed. The CHECK lists
    // compare case exactly: 'bank' is refused where 'Bank' is accepted.
    return {"fixed asset register", R"SQL(
-- What the business owns for long-term use. Depreciation is never stored: it
-- is worked out for whatever date the register is asked for.
CREATE TABLE fixed_assets (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT '',
    purchase_date TEXT NOT NULL,
    cost_paise INTEGER NOT NULL,
    paid_from TEXT NOT NULL DEFAULT 'Bank' CHECK (paid_from IN ('Bank', 'Cash', 'Capital')),
    depreciation_method TEXT NOT NULL DEFAULT 'WDV'
        CHECK (depreciation_method IN ('WDV', 'SLM', 'NONE')),
    depreciation_rate_micro INTEGER NOT NULL DEFAULT 0,   -- percent per year
    salvage_paise INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    disposed_date TEXT NOT NULL DEFAULT '',               -- '' : still held
    disposal_amount_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX fixed_assets_register ON fixed_assets(business_id, purchase_date, id);
)SQL"};
}

}  // namespace srv::schema
