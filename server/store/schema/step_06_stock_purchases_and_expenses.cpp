/*
 * Lays out the buying side of a business and the history of its stock in one SQL script, which the
 * function hands back with a title and does not run itself. Orders, bills and debit notes each
 * keep a header row with line rows below it. A bill can point back to the order it came from, and
 * a bill line to the order line it received, so goods can be followed from order to bill to
 * return. Payments hang off a bill, or off the vendor alone for an advance. Later steps index and
 * extend these tables, so this one has to run before them.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Every change of a product's stock_micro writes one stock_moves row
// with the signed change, so the moves of a product add up to its
// stock. Purchase bills raise the vendor's balance by their due;
// vendor_payments lower it (kind 'bill') or build an advance (kind
// 'advance') that later bills draw on (kind 'advance_applied', which
// moves no money: the advance already did).
Migration step06() {
    // SQLite needs a constant, non-null default to add a NOT NULL column, so the added products
    // columns use plain literals and old rows read as '' or 0. The NOCASE index makes 'Drinks' and
    // 'drinks' clash within one business. Deleting a category only clears category_id on its
    // products, while deleting a product takes its stock_moves along. Bills and payments are
    // marked through deleted_at, so sums must filter on it. A bill with total_paise 100000,
    // tds_amount_paise 2000 and paid_paise 30000 has 68000 left to settle. Where foreign keys are
    // enforced, a vendor named by a bill cannot be deleted.
    return {"product details, categories, stock moves, purchases and expenses", R"SQL(
CREATE TABLE categories (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX categories_name ON categories(business_id, name COLLATE NOCASE);
ALTER TABLE products ADD COLUMN barcode TEXT NOT NULL DEFAULT '';
ALTER TABLE products ADD COLUMN category_id INTEGER REFERENCES categories(id) ON DELETE SET NULL;
ALTER TABLE products ADD COLUMN alt_unit TEXT NOT NULL DEFAULT '';
ALTER TABLE products ADD COLUMN alt_unit_conversion_micro INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN description TEXT NOT NULL DEFAULT '';
ALTER TABLE products ADD COLUMN track_batch INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN track_serial INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN mrp_paise INTEGER;               -- NULL: none given
ALTER TABLE products ADD COLUMN wholesale_price_paise INTEGER;   -- NULL: none given
ALTER TABLE products ADD COLUMN wholesale_min_qty_micro INTEGER NOT NULL DEFAULT 0;
ALTER TABLE products ADD COLUMN custom_fields TEXT NOT NULL DEFAULT '{}';  -- JSON object text
CREATE INDEX products_category ON products(category_id);
CREATE TABLE stock_moves (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    quantity_micro INTEGER NOT NULL,              -- signed: + in, − out (primary units)
    kind TEXT NOT NULL,                           -- 'opening', 'adjustment', 'sale', 'purchase', …
    ref_id INTEGER,                               -- the document that moved it, if any
    reason TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX stock_moves_product ON stock_moves(product_id, id);
CREATE INDEX stock_moves_business ON stock_moves(business_id, date);
CREATE TABLE purchase_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    order_number TEXT NOT NULL,
    vendor_id INTEGER NOT NULL REFERENCES parties(id),
    vendor_name TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    delivery_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'PENDING'
        CHECK (status IN ('PENDING', 'PARTIAL', 'RECEIVED', 'CANCELLED')),
    subtotal_paise INTEGER NOT NULL DEFAULT 0,
    total_tax_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX purchase_orders_list ON purchase_orders(business_id, date DESC, id DESC);
CREATE TABLE purchase_order_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES purchase_orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL DEFAULT 0,        -- 0: a free-text line
    product_name TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    quantity_micro INTEGER NOT NULL,
    received_micro INTEGER NOT NULL DEFAULT 0,
    returned_micro INTEGER NOT NULL DEFAULT 0,
    price_micro INTEGER NOT NULL,
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX purchase_order_items_order ON purchase_order_items(order_id, position);
CREATE TABLE purchase_bills (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    bill_number TEXT NOT NULL,
    vendor_invoice TEXT NOT NULL DEFAULT '',
    vendor_id INTEGER NOT NULL REFERENCES parties(id),
    party_name TEXT NOT NULL DEFAULT '',          -- the vendor as it stood when saved
    party_phone TEXT NOT NULL DEFAULT '',
    party_gstin TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    due_date TEXT NOT NULL DEFAULT '',
    payment_mode TEXT NOT NULL DEFAULT 'Cash',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    round_off_enabled INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    subtotal_paise INTEGER NOT NULL DEFAULT 0,
    total_tax_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    round_off_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    tds_section TEXT NOT NULL DEFAULT '',
    tds_rate_micro INTEGER NOT NULL DEFAULT 0,
    tds_amount_paise INTEGER NOT NULL DEFAULT 0,  -- withheld: settles part of the total
    paid_paise INTEGER NOT NULL DEFAULT 0,        -- Σ live vendor_payments of the bill
    purchase_order_id INTEGER REFERENCES purchase_orders(id),  -- set: made by receiving goods
    deleted_at TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX purchase_bills_list ON purchase_bills(business_id, date DESC, id DESC);
CREATE INDEX purchase_bills_vendor ON purchase_bills(vendor_id);
CREATE INDEX purchase_bills_order ON purchase_bills(purchase_order_id);
CREATE TABLE purchase_bill_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    bill_id INTEGER NOT NULL REFERENCES purchase_bills(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL DEFAULT '',
    hsn_code TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    quantity_micro INTEGER NOT NULL,              -- primary units: moves stock
    qty_display_micro INTEGER NOT NULL,           -- as entered: priced
    unit_used TEXT NOT NULL DEFAULT '',
    price_micro INTEGER NOT NULL,                 -- per entered unit
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    batch_no TEXT NOT NULL DEFAULT '',
    expiry_date TEXT NOT NULL DEFAULT '',
    serial_nos TEXT NOT NULL DEFAULT '',
    order_item_id INTEGER                         -- the purchase order line received
);
CREATE INDEX purchase_bill_items_bill ON purchase_bill_items(bill_id, position);
CREATE TABLE vendor_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    vendor_id INTEGER NOT NULL REFERENCES parties(id),
    bill_id INTEGER REFERENCES purchase_bills(id),  -- NULL for an advance
    kind TEXT NOT NULL CHECK (kind IN ('bill', 'advance', 'advance_applied')),
    date TEXT NOT NULL,
    amount_paise INTEGER NOT NULL,
    mode TEXT NOT NULL DEFAULT 'Cash',
    notes TEXT NOT NULL DEFAULT '',
    deleted_at TEXT,                              -- set with its bill
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX vendor_payments_bill ON vendor_payments(bill_id);
CREATE INDEX vendor_payments_business ON vendor_payments(business_id, date);
CREATE INDEX vendor_payments_vendor ON vendor_payments(vendor_id, kind);
-- A debit note lowers the vendor's balance by its amount; one made by a
-- purchase return (purchase_order_id set) also took its lines' stock out.
CREATE TABLE debit_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    debit_number TEXT NOT NULL,
    vendor_id INTEGER NOT NULL REFERENCES parties(id),
    vendor_name TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    amount_paise INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    invoice_ref TEXT NOT NULL DEFAULT '',
    purchase_order_id INTEGER REFERENCES purchase_orders(id),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX debit_notes_list ON debit_notes(business_id, date DESC, id DESC);
CREATE TABLE debit_note_items (
    debit_note_id INTEGER NOT NULL REFERENCES debit_notes(id) ON DELETE CASCADE,
    order_item_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL
);
CREATE INDEX debit_note_items_note ON debit_note_items(debit_note_id);
CREATE TABLE expenses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    category TEXT NOT NULL DEFAULT '',
    description TEXT NOT NULL DEFAULT '',
    payment_mode TEXT NOT NULL DEFAULT 'Cash',
    amount_paise INTEGER NOT NULL,
    deleted_at TEXT,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX expenses_business ON expenses(business_id, date);
)SQL"};
}

}  // namespace srv::schema
