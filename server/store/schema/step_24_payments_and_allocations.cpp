#include "store/schema/schema_steps.h"

namespace srv::schema {

// Payments in and out recorded on their own (the payment form): the
// cash received or paid, the TDS the customer withheld and what was
// left over as the party's advance; their allocations to invoices
// and bills. Their cash reaches the books like any other payment.
// payment_list_totals keeps, per business, direction and party (0:
// a payment by name only), the sum of every payment the payment
// lists show: these, invoice payments, and bill payments and
// advances to vendors, so the lists' totals read a row per party.
Migration step24() {
    return {"payments with allocations and their running totals", R"SQL(
CREATE TABLE payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    direction TEXT NOT NULL CHECK (direction IN ('receipt', 'payment')),
    party_id INTEGER REFERENCES parties(id),      -- NULL: by name only, moves no balance
    party_name TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    amount_paise INTEGER NOT NULL,                -- the money received or paid
    mode TEXT NOT NULL DEFAULT 'Cash',
    reference TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    tds_section TEXT NOT NULL DEFAULT '',
    tds_rate_micro INTEGER NOT NULL DEFAULT 0,
    tds_amount_paise INTEGER NOT NULL DEFAULT 0,  -- withheld by the customer: settles, moves no cash
    advance_paise INTEGER NOT NULL DEFAULT 0,     -- what no invoice took
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX payments_list ON payments(business_id, direction, date);
CREATE INDEX payments_day ON payments(business_id, date);
CREATE INDEX payments_party ON payments(party_id, date);
CREATE INDEX payments_by_name ON payments(business_id, direction, party_name)
    WHERE party_id IS NULL;
CREATE TABLE payment_allocations (
    payment_id INTEGER NOT NULL REFERENCES payments(id) ON DELETE CASCADE,
    doc_type TEXT NOT NULL CHECK (doc_type IN ('sales', 'purchase')),
    doc_id INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL,
    PRIMARY KEY (payment_id, doc_type, doc_id)
) WITHOUT ROWID;
CREATE INDEX invoice_payments_customer ON invoice_payments(customer_id, date);
CREATE INDEX vendor_payments_vendor_date ON vendor_payments(vendor_id, date);
-- The payment lists walk the live payments by date on the index alone.
CREATE INDEX invoice_payments_live ON invoice_payments(business_id, date) WHERE deleted_at IS NULL;
CREATE INDEX vendor_payments_live ON vendor_payments(business_id, date)
    WHERE deleted_at IS NULL AND kind IN ('bill', 'advance');
-- A vendor's open bills, oldest due first.
CREATE INDEX purchase_bills_open_vendor
    ON purchase_bills(vendor_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND (total_paise - tds_amount_paise - paid_paise) > 0;

CREATE TABLE payment_list_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    direction TEXT NOT NULL,
    party_id INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, direction, party_id)
) WITHOUT ROWID;
INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
    SELECT business_id, direction, party_id, SUM(amount) FROM (
        SELECT business_id, 'receipt' AS direction, customer_id AS party_id, amount_paise AS amount
          FROM invoice_payments WHERE deleted_at IS NULL
        UNION ALL
        SELECT business_id, 'payment', vendor_id, amount_paise FROM vendor_payments
         WHERE deleted_at IS NULL AND kind IN ('bill', 'advance')
    ) GROUP BY 1, 2, 3;
)SQL"};
}

}  // namespace srv::schema
