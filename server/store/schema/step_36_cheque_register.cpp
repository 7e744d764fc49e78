#include "store/schema/schema_steps.h"

namespace srv::schema {

// The cheque register: cheques received from customers and issued
// to vendors, each "pending" until it is cleared or bounces. A cheque
// posts nothing to the books (the payment forms record the money), so
// it has no trigger beyond its running totals: count and amount per
// business, register and status, which answer a register's total and
// its number of rows without reading the cheques. A search scans a
// covering index of the register instead.
Migration step36() {
    return {"cheque register", R"SQL(
CREATE TABLE cheques (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    type TEXT NOT NULL CHECK (type IN ('received', 'issued')),
    party_id INTEGER REFERENCES parties(id) ON DELETE SET NULL,
    party_name TEXT NOT NULL,
    cheque_no TEXT NOT NULL,
    bank_name TEXT NOT NULL DEFAULT '',
    branch TEXT NOT NULL DEFAULT '',
    amount_paise INTEGER NOT NULL CHECK (amount_paise > 0),
    cheque_date TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'pending'
        CHECK (status IN ('pending', 'cleared', 'bounced', 'cancelled')),
    clearance_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX cheques_register ON cheques(business_id, type, cheque_date, id);
CREATE INDEX cheques_by_status ON cheques(business_id, type, status, cheque_date, id);
CREATE INDEX cheques_party ON cheques(party_id) WHERE party_id IS NOT NULL;
-- A search reads the texts it matches, the date it orders by and the amount
-- it adds up from this index alone, never the cheques' rows.
CREATE INDEX cheques_search ON cheques(
    business_id, type, status, party_name, cheque_no, cheque_date, amount_paise);
CREATE TABLE cheque_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    type TEXT NOT NULL,
    status TEXT NOT NULL,
    count INTEGER NOT NULL DEFAULT 0,
    paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, type, status)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
