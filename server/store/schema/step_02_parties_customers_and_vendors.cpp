/*
 * Supplies the step that puts customers and vendors in one table, told apart by type, so that
 * documents can refer to either through a single id.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step02() {
    // The sign of a balance depends on type: 50000 on a customer means they owe us 500 rupees, the
    // same on a vendor means we owe them. parties_list serves a business's parties of one type in
    // name order, and NOCASE folds only ASCII letters.
    return {"parties (customers and vendors)", R"SQL(
CREATE TABLE parties (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    type TEXT NOT NULL CHECK (type IN ('customer', 'vendor')),
    name TEXT NOT NULL,
    email TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    gstin TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    pincode TEXT NOT NULL DEFAULT '',
    opening_balance_paise INTEGER NOT NULL DEFAULT 0,  -- signed as balance_paise
    balance_paise INTEGER NOT NULL DEFAULT 0,          -- customer > 0: owes us; vendor > 0: we owe
    credit_limit_paise INTEGER NOT NULL DEFAULT 0,     -- customers; 0 = no limit
    price_level TEXT NOT NULL DEFAULT 'RETAIL' CHECK (price_level IN ('RETAIL', 'WHOLESALE')),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX parties_list ON parties(business_id, type, name COLLATE NOCASE);
)SQL"};
}

}  // namespace srv::schema
