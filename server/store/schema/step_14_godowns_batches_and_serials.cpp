/*
 * Splits stock by storage place and by batch, and ties serials to the bill they came in on. The
 * product's own stock stays the total, and only the quantities outside the main godown are stored.
 * Batches have no table of their own: what is left of one comes from bill lines less allocations.
 * It builds on serial_numbers, purchase_bills and purchase_bill_items, so the steps that create
 * those must have run.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step14() {
    // With 100 in stock and 30 and 20 in two other godowns, the main one holds 50; deleting the
    // godown with 30 removes its godown_stock row and the main one then holds 80. The INSERT
    // reaches only businesses present now, so one created later needs its main row added then. To
    // move is_default, clear the old row before setting the new one, or godowns_main refuses it.
    // Transfers keep names and plain ids, so they outlive a deleted godown. A batch is matched on
    // product, number and expiry together: 50 bought less 20 allocated leaves 30.
    return {"godowns, stock transfers, batch sales and serials from purchase bills", R"SQL(
-- The storage places of a business. One is the main godown (is_default 1):
-- it holds whatever of a product's stock no other godown holds, so sales,
-- purchases and adjustments post there without touching this table.
CREATE TABLE godowns (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    is_default INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX godowns_main ON godowns(business_id) WHERE is_default = 1;
CREATE INDEX godowns_list ON godowns(business_id, is_default DESC, id);
-- Every business has its main godown from the start.
INSERT INTO godowns (business_id, name, is_default) SELECT id, 'Main Godown', 1 FROM businesses;
-- What the other godowns hold, per product (primary units).
CREATE TABLE godown_stock (
    godown_id INTEGER NOT NULL REFERENCES godowns(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    quantity_micro INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (godown_id, product_id)
);
CREATE INDEX godown_stock_product ON godown_stock(product_id);
CREATE TABLE stock_transfers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    from_godown_id INTEGER NOT NULL,
    to_godown_id INTEGER NOT NULL,
    from_name TEXT NOT NULL,                      -- the godowns as they were named
    to_name TEXT NOT NULL,
    quantity_micro INTEGER NOT NULL,
    notes TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX stock_transfers_list ON stock_transfers(business_id, id DESC);
-- Which purchased batches a sales invoice took its goods from, earliest
-- expiry first. A batch holds what live purchase bills brought in under its
-- number and expiry less what invoices took.
CREATE TABLE batch_allocations (
    invoice_id INTEGER NOT NULL REFERENCES sales_invoices(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    batch_no TEXT NOT NULL,
    expiry_date TEXT NOT NULL,
    quantity_micro INTEGER NOT NULL
);
CREATE INDEX batch_allocations_invoice ON batch_allocations(invoice_id);
CREATE INDEX batch_allocations_batch ON batch_allocations(product_id, batch_no, expiry_date);
CREATE INDEX purchase_bill_items_batch ON purchase_bill_items(product_id, batch_no, expiry_date)
    WHERE batch_no <> '' OR expiry_date <> '';
-- Serials that came in on a purchase bill name it.
ALTER TABLE serial_numbers ADD COLUMN purchase_bill_id INTEGER REFERENCES purchase_bills(id);
CREATE INDEX serial_numbers_bill ON serial_numbers(purchase_bill_id);
CREATE INDEX serial_numbers_list ON serial_numbers(business_id, product_id, status);
)SQL"};
}

}  // namespace srv::schema
