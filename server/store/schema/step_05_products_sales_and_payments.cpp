/*
 * Supplies the step that creates products and the sales side: invoices with their lines and
 * payments, quotations, orders, delivery challans and credit notes. Lines and payments are deleted
 * with their parent document, and everything goes with its business. Documents refer to their
 * party without a cascade, so a party named on one cannot be deleted while foreign keys are
 * enforced. Document lines hold product_id without a reference, so they can outlive the product;
 * invoice, quotation and order lines also carry its name, HSN code and unit.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Quantities and percentage rates are exact decimals held as INTEGER
// millionths ("…_micro", Money units); money stays in paise. Stored
// figures are the shared invoice arithmetic rounded to the paisa.
Migration step05() {
    // A quantity of 2.5 is stored as 2500000 and a rate of 18 percent as 18000000. Invoice lines
    // hold two quantities: 2 boxes of 12 pieces give qty_display_micro 2000000, which price_micro
    // applies to, and quantity_micro 24000000, which moves stock. An invoice is deleted by setting
    // deleted_at, so its row remains, and queries for live invoices or payments have to test that
    // column. Document numbers have no UNIQUE constraint here. The list indexes run by date and
    // then id, both descending, so documents of one day keep a fixed order, newest first.
    return {"products, sales documents, payments and document counters", R"SQL(
CREATE TABLE products (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    hsn_code TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    sale_price_paise INTEGER NOT NULL DEFAULT 0,
    purchase_price_paise INTEGER NOT NULL DEFAULT 0,  -- per primary unit
    gst_rate_micro INTEGER NOT NULL DEFAULT 18000000,
    stock_micro INTEGER NOT NULL DEFAULT 0,            -- in primary units
    track_stock INTEGER NOT NULL DEFAULT 1,           -- 0: sales and returns do not move stock
    low_stock_alert_micro INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX products_business ON products(business_id, name COLLATE NOCASE);
-- The last number handed out per business and document kind; never goes back.
CREATE TABLE document_counters (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    last_value INTEGER NOT NULL,
    PRIMARY KEY (business_id, kind)
);
CREATE TABLE sales_invoices (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    invoice_number TEXT NOT NULL,
    invoice_type TEXT NOT NULL DEFAULT 'TAX_INVOICE',
    customer_id INTEGER NOT NULL REFERENCES parties(id),
    party_name TEXT NOT NULL DEFAULT '',          -- the customer as it stood when saved
    party_phone TEXT NOT NULL DEFAULT '',
    party_gstin TEXT NOT NULL DEFAULT '',
    party_address TEXT NOT NULL DEFAULT '',
    party_state TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    due_date TEXT NOT NULL DEFAULT '',
    payment_mode TEXT NOT NULL DEFAULT 'Cash',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    salesman_id INTEGER,
    round_off_enabled INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    flat_discount_paise INTEGER NOT NULL DEFAULT 0,
    tcs_section TEXT NOT NULL DEFAULT '',
    tcs_rate_micro INTEGER NOT NULL DEFAULT 0,
    tcs_amount_paise INTEGER NOT NULL DEFAULT 0,
    gross_paise INTEGER NOT NULL DEFAULT 0,
    total_discount_paise INTEGER NOT NULL DEFAULT 0,
    subtotal_paise INTEGER NOT NULL DEFAULT 0,
    total_tax_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    round_off_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    paid_paise INTEGER NOT NULL DEFAULT 0,        -- Σ live payments
    deleted_at TEXT,                              -- set: deleted (kept for restoring)
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX sales_invoices_list ON sales_invoices(business_id, date DESC, id DESC);
CREATE INDEX sales_invoices_customer ON sales_invoices(customer_id);
CREATE TABLE sales_invoice_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    invoice_id INTEGER NOT NULL REFERENCES sales_invoices(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL DEFAULT '',
    hsn_code TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    quantity_micro INTEGER NOT NULL,              -- primary units: moves stock
    qty_display_micro INTEGER NOT NULL,           -- as entered: priced
    unit_used TEXT NOT NULL DEFAULT '',
    price_micro INTEGER NOT NULL,                 -- per entered unit
    discount_micro INTEGER NOT NULL DEFAULT 0,    -- percent
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    discount_amount_paise INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    purchase_price_paise INTEGER NOT NULL DEFAULT 0,  -- the product's, when saved
    serial_nos TEXT NOT NULL DEFAULT '',          -- comma-separated
    description TEXT NOT NULL DEFAULT ''
);
CREATE INDEX sales_invoice_items_invoice ON sales_invoice_items(invoice_id, position);
CREATE TABLE invoice_payments (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    invoice_id INTEGER NOT NULL REFERENCES sales_invoices(id) ON DELETE CASCADE,
    customer_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    amount_paise INTEGER NOT NULL,
    mode TEXT NOT NULL DEFAULT 'Cash',
    deleted_at TEXT,                              -- set with its invoice
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX invoice_payments_invoice ON invoice_payments(invoice_id);
CREATE INDEX invoice_payments_business ON invoice_payments(business_id, date);
-- Quotations and proforma invoices (is_proforma 1), and sales orders: lines
-- without discounts, totals without TCS.
CREATE TABLE quotations (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    quotation_number TEXT NOT NULL,
    is_proforma INTEGER NOT NULL DEFAULT 0,
    status TEXT NOT NULL DEFAULT 'PENDING',
    customer_id INTEGER NOT NULL REFERENCES parties(id),
    party_name TEXT NOT NULL DEFAULT '',
    party_phone TEXT NOT NULL DEFAULT '',
    party_gstin TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    valid_until TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    round_off_enabled INTEGER NOT NULL DEFAULT 0,
    subtotal_paise INTEGER NOT NULL DEFAULT 0,
    total_tax_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    round_off_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX quotations_list ON quotations(business_id, is_proforma, date DESC, id DESC);
CREATE TABLE quotation_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    quotation_id INTEGER NOT NULL REFERENCES quotations(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL DEFAULT '',
    hsn_code TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    quantity_micro INTEGER NOT NULL,
    price_micro INTEGER NOT NULL,
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX quotation_items_quotation ON quotation_items(quotation_id, position);
CREATE TABLE sales_orders (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    order_number TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'PENDING',
    customer_id INTEGER NOT NULL REFERENCES parties(id),
    party_name TEXT NOT NULL DEFAULT '',
    party_phone TEXT NOT NULL DEFAULT '',
    party_gstin TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    delivery_date TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    round_off_enabled INTEGER NOT NULL DEFAULT 0,
    subtotal_paise INTEGER NOT NULL DEFAULT 0,
    total_tax_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    round_off_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    invoice_id INTEGER,                           -- the invoice that billed it
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX sales_orders_list ON sales_orders(business_id, date DESC, id DESC);
CREATE TABLE sales_order_items (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    order_id INTEGER NOT NULL REFERENCES sales_orders(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL DEFAULT '',
    hsn_code TEXT NOT NULL DEFAULT '',
    unit TEXT NOT NULL DEFAULT 'Pcs',
    quantity_micro INTEGER NOT NULL,
    price_micro INTEGER NOT NULL,
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX sales_order_items_order ON sales_order_items(order_id, position);
CREATE TABLE delivery_challans (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    challan_number TEXT NOT NULL,
    customer_id INTEGER NOT NULL REFERENCES parties(id),
    customer_name TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    invoice_ref TEXT NOT NULL DEFAULT '',
    notes TEXT NOT NULL DEFAULT '',
    status TEXT NOT NULL DEFAULT 'PENDING' CHECK (status IN ('PENDING', 'DELIVERED', 'CANCELLED')),
    invoice_id INTEGER,                           -- the invoice that billed it
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX delivery_challans_list ON delivery_challans(business_id, date DESC, id DESC);
-- A credit note raised against an invoice (invoice_id set) puts back the
-- stock of its lines; credit_note_items records what it put back.
CREATE TABLE credit_notes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    credit_number TEXT NOT NULL,
    customer_id INTEGER NOT NULL REFERENCES parties(id),
    customer_name TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL,
    amount_paise INTEGER NOT NULL,
    reason TEXT NOT NULL DEFAULT '',
    invoice_ref TEXT NOT NULL DEFAULT '',
    invoice_id INTEGER REFERENCES sales_invoices(id),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX credit_notes_list ON credit_notes(business_id, date DESC, id DESC);
CREATE INDEX credit_notes_invoice ON credit_notes(invoice_id);
CREATE TABLE credit_note_items (
    credit_note_id INTEGER NOT NULL REFERENCES credit_notes(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL
);
CREATE INDEX credit_note_items_note ON credit_note_items(credit_note_id);
)SQL"};
}

}  // namespace srv::schema
