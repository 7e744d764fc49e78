#include "store/migrations.h"

#include "core/database/sqlite_db.h"

#include <stdexcept>

namespace srv {

// Conventions for every table:
// - money columns hold whole paise as INTEGER (exact; "…_paise" in the name);
// - text columns are NOT NULL with '' as default, so replies never carry null text;
// - business data carries business_id and every query filters on it;
// - ids of rows the client caches use AUTOINCREMENT, so an id is never reused after a delete;
// - timestamps are UTC ISO-8601 text.
//
// To change the schema, append a step at the end of the list below.
const std::vector<Migration>& Migrations::all() {
    static const std::vector<Migration> steps = {
        {"accounts, businesses, tokens and idempotency records", R"SQL(
CREATE TABLE users (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL,
    email_key TEXT NOT NULL UNIQUE,      -- trimmed, lower-cased e-mail: one account per address
    password_hash TEXT NOT NULL,         -- PasswordHasher text; never the password
    default_business_id INTEGER REFERENCES businesses(id) ON DELETE SET NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE businesses (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    name TEXT NOT NULL DEFAULT '',
    type TEXT NOT NULL DEFAULT '',
    category TEXT NOT NULL DEFAULT '',
    gstin TEXT NOT NULL DEFAULT '',
    state TEXT NOT NULL DEFAULT '',
    city TEXT NOT NULL DEFAULT '',
    address TEXT NOT NULL DEFAULT '',
    pincode TEXT NOT NULL DEFAULT '',
    phone TEXT NOT NULL DEFAULT '',
    email TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE TABLE memberships (
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    role TEXT NOT NULL CHECK (role IN ('owner', 'manager', 'accountant', 'staff')),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (user_id, business_id)
);
CREATE INDEX memberships_business ON memberships(business_id);
CREATE TABLE tokens (
    id INTEGER PRIMARY KEY,
    token_hash TEXT NOT NULL UNIQUE,     -- Secrets::tokenHash; never the token
    user_id INTEGER NOT NULL REFERENCES users(id) ON DELETE CASCADE,
    business_id INTEGER REFERENCES businesses(id) ON DELETE CASCADE,  -- NULL: no business yet
    revoked INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    revoked_at TEXT
);
CREATE INDEX tokens_user ON tokens(user_id);
CREATE TABLE idempotency_records (
    user_id INTEGER NOT NULL,
    business_id INTEGER NOT NULL,        -- 0 when the caller has no business
    idem_key TEXT NOT NULL,
    status INTEGER NOT NULL,
    body TEXT NOT NULL,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (user_id, business_id, idem_key)
);
)SQL"},
        {"parties (customers and vendors)", R"SQL(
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
)SQL"},
        {"password reset codes and their request log", R"SQL(
CREATE TABLE password_resets (
    user_id INTEGER PRIMARY KEY REFERENCES users(id) ON DELETE CASCADE,  -- one live code per user
    code_salt TEXT NOT NULL,
    code_hash TEXT NOT NULL,             -- PasswordResets::codeHash; never the code
    expires_at INTEGER NOT NULL,         -- seconds since the epoch
    tries_left INTEGER NOT NULL
);
CREATE TABLE password_reset_requests (
    email_key TEXT NOT NULL,             -- Accounts::emailKey of the address asked for, known or not
    requested_at INTEGER NOT NULL        -- seconds since the epoch
);
CREATE INDEX password_reset_requests_email ON password_reset_requests(email_key, requested_at);
)SQL"},
        {"general settings of each business", R"SQL(
CREATE TABLE business_settings (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    key TEXT NOT NULL,
    value TEXT NOT NULL,                 -- the JSON text of the value, so types survive
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (business_id, key)
);
)SQL"},
        // Quantities and percentage rates are exact decimals held as INTEGER
        // millionths ("…_micro", Money units); money stays in paise. Stored
        // figures are the shared invoice arithmetic rounded to the paisa.
        {"products, sales documents, payments and document counters", R"SQL(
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
)SQL"},
        // Every change of a product's stock_micro writes one stock_moves row
        // with the signed change, so the moves of a product add up to its
        // stock. Purchase bills raise the vendor's balance by their due;
        // vendor_payments lower it (kind 'bill') or build an advance (kind
        // 'advance') that later bills draw on (kind 'advance_applied', which
        // moves no money: the advance already did).
        {"product details, categories, stock moves, purchases and expenses", R"SQL(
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
)SQL"},
        // A logo or signature sent with the business profile; logo_path is the
        // published path of the stored logo ('' while there is none).
        {"business logo and signature images", R"SQL(
ALTER TABLE businesses ADD COLUMN logo_path TEXT NOT NULL DEFAULT '';
CREATE TABLE business_images (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('logo', 'signature')),
    mime_type TEXT NOT NULL,
    data BLOB NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (business_id, kind)
);
)SQL"},
        {"when each token was last used", R"SQL(
ALTER TABLE tokens ADD COLUMN last_used_at INTEGER;  -- seconds since the epoch; NULL: not since issue
)SQL"},
        // Indexes for lists and sums over large histories, and figures kept
        // running by triggers where a screen shows a total of the whole
        // history: live sales invoices per business, invoice totals per
        // customer and month (period sales, top customers) and the cash and
        // bank books (every movement ever, by book). Triggers keep them right
        // whoever writes the rows.
        {"indexes and running totals for large histories", R"SQL(
CREATE INDEX sales_invoices_live ON sales_invoices(business_id, date DESC, id DESC)
    WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_live_dates ON sales_invoices(business_id, date, customer_id, total_paise)
    WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_due ON sales_invoices(business_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
CREATE INDEX credit_notes_dates ON credit_notes(business_id, date, amount_paise);
CREATE INDEX purchase_bills_live ON purchase_bills(business_id, date, total_paise, tds_amount_paise, paid_paise)
    WHERE deleted_at IS NULL;
CREATE INDEX expenses_live ON expenses(business_id, date, amount_paise) WHERE deleted_at IS NULL;
CREATE INDEX sales_orders_status ON sales_orders(business_id, status);
CREATE INDEX parties_balances ON parties(business_id, type, balance_paise);

CREATE TABLE live_counts (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    sales_invoices INTEGER NOT NULL DEFAULT 0
);
INSERT INTO live_counts (business_id, sales_invoices)
    SELECT business_id, COUNT(*) FROM sales_invoices WHERE deleted_at IS NULL GROUP BY business_id;

CREATE TABLE sales_month_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                  -- 'YYYY-MM' of the invoice date
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,  -- live invoices
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, customer_id)
) WITHOUT ROWID;
INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
    SELECT business_id, substr(date, 1, 7), customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TRIGGER sales_invoices_running_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO live_counts (business_id, sales_invoices) VALUES (NEW.business_id, 1)
        ON CONFLICT (business_id) DO UPDATE SET sales_invoices = sales_invoices + 1;
    INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), NEW.customer_id, 1, NEW.total_paise)
        ON CONFLICT (business_id, month, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER sales_invoices_running_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE live_counts SET sales_invoices = sales_invoices - 1
     WHERE business_id = OLD.business_id;
    UPDATE sales_month_totals SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND customer_id = OLD.customer_id;
END;
CREATE TRIGGER sales_invoices_running_update
AFTER UPDATE OF business_id, customer_id, date, total_paise, deleted_at ON sales_invoices BEGIN
    UPDATE live_counts SET sales_invoices = sales_invoices - 1
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id;
    UPDATE sales_month_totals SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND customer_id = OLD.customer_id;
    INSERT INTO live_counts (business_id, sales_invoices)
        SELECT NEW.business_id, 1 WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id) DO UPDATE SET sales_invoices = sales_invoices + 1;
    INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), NEW.customer_id, 1, NEW.total_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, month, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;

-- Money in (+) and out (−) of the books: "Cash" is cash in hand, every other
-- mode except "Credit" the bank.
CREATE TABLE book_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, is_cash)
) WITHOUT ROWID;
INSERT INTO book_totals (business_id, is_cash, amount_paise)
    SELECT business_id, is_cash, SUM(amount) FROM (
        SELECT business_id, lower(trim(mode)) = 'cash' AS is_cash, amount_paise AS amount
          FROM invoice_payments WHERE deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT business_id, lower(trim(mode)) = 'cash', -amount_paise FROM vendor_payments
         WHERE deleted_at IS NULL AND kind IN ('bill', 'advance') AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT business_id, lower(trim(payment_mode)) = 'cash', -amount_paise FROM expenses
         WHERE deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
    ) GROUP BY business_id, is_cash;

CREATE TRIGGER invoice_payments_books_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER invoice_payments_books_delete AFTER DELETE ON invoice_payments
WHEN OLD.deleted_at IS NULL AND lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;
CREATE TRIGGER invoice_payments_books_update
AFTER UPDATE OF business_id, amount_paise, mode, deleted_at ON invoice_payments BEGIN
    UPDATE book_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND lower(trim(OLD.mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;

CREATE TRIGGER vendor_payments_books_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
 AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', -NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_books_delete AFTER DELETE ON vendor_payments
WHEN OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
 AND lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;
CREATE TRIGGER vendor_payments_books_update
AFTER UPDATE OF business_id, kind, amount_paise, mode, deleted_at ON vendor_payments BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
       AND lower(trim(OLD.mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
           AND lower(trim(NEW.mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;

CREATE TRIGGER expenses_books_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', -NEW.amount_paise)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER expenses_books_delete AFTER DELETE ON expenses
WHEN OLD.deleted_at IS NULL AND lower(trim(OLD.payment_mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash');
END;
CREATE TRIGGER expenses_books_update
AFTER UPDATE OF business_id, amount_paise, payment_mode, deleted_at ON expenses BEGIN
    UPDATE book_totals SET amount_paise = amount_paise + OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND lower(trim(OLD.payment_mode)) <> 'credit'
       AND business_id = OLD.business_id AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash');
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        SELECT NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit'
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
)SQL"},
        {"salesmen, party-wise rates and serial numbers", R"SQL(
CREATE TABLE salesmen (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    phone TEXT NOT NULL DEFAULT '',
    commission_pct_micro INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX salesmen_list ON salesmen(business_id, name COLLATE NOCASE, id);
-- One agreed unit price (excluding GST) per customer and product.
CREATE TABLE party_rates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    customer_id INTEGER NOT NULL REFERENCES parties(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    rate_micro INTEGER NOT NULL,
    UNIQUE (business_id, customer_id, product_id)
);
-- One row per serial number of a product; a sale marks it SOLD and names the invoice.
CREATE TABLE serial_numbers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL REFERENCES products(id) ON DELETE CASCADE,
    serial_no TEXT NOT NULL,
    status TEXT NOT NULL DEFAULT 'IN_STOCK' CHECK (status IN ('IN_STOCK', 'SOLD')),
    sales_invoice_id INTEGER REFERENCES sales_invoices(id),
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    UNIQUE (business_id, product_id, serial_no)
);
CREATE INDEX serial_numbers_invoice ON serial_numbers(sales_invoice_id);
-- The customer's sale lines newest first, for their last prices.
CREATE INDEX sales_invoices_customer_dates ON sales_invoices(customer_id, date DESC, id DESC)
    WHERE deleted_at IS NULL;
)SQL"},
        {"units of measurement and custom item fields", R"SQL(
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
)SQL"},
        {"recurring invoice templates and their runs", R"SQL(
-- A template raises a sales invoice on every date of its schedule: the first
-- invoice date (start_date) plus runs_done periods, counted from start_date so
-- that a template on the 31st comes back to the 31st after a shorter month.
CREATE TABLE recurring_templates (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    created_by INTEGER NOT NULL DEFAULT 0,
    title TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
    start_date TEXT NOT NULL,
    runs_done INTEGER NOT NULL DEFAULT 0,
    next_date TEXT NOT NULL,
    end_date TEXT NOT NULL DEFAULT '',            -- '' : no end
    payment_mode TEXT NOT NULL DEFAULT 'Credit',
    is_inter_state INTEGER NOT NULL DEFAULT 0,
    is_inter_state_manual INTEGER NOT NULL DEFAULT 0,
    notes TEXT NOT NULL DEFAULT '',
    is_active INTEGER NOT NULL DEFAULT 1,
    total_paise INTEGER NOT NULL DEFAULT 0,       -- one invoice at today's figures
    item_count INTEGER NOT NULL DEFAULT 0,
    last_generated TEXT,                          -- NULL: never
    last_error TEXT NOT NULL DEFAULT '',          -- why the last scheduled run raised nothing
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX recurring_templates_list ON recurring_templates(business_id, id DESC);
CREATE INDEX recurring_templates_due ON recurring_templates(next_date) WHERE is_active = 1;
CREATE TABLE recurring_template_items (
    template_id INTEGER NOT NULL REFERENCES recurring_templates(id) ON DELETE CASCADE,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    position INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL,
    price_micro INTEGER NOT NULL,
    discount_micro INTEGER NOT NULL DEFAULT 0,
    gst_rate_micro INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (template_id, position)
);
-- One row per invoice raised from a template (or refused, with the reason).
-- A scheduled date runs once: the unique index is the guard.
CREATE TABLE recurring_runs (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    template_id INTEGER NOT NULL REFERENCES recurring_templates(id) ON DELETE CASCADE,
    run_date TEXT NOT NULL,
    scheduled INTEGER NOT NULL,                   -- 1: the schedule; 0: generate now
    invoice_id INTEGER,
    error TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX recurring_runs_once ON recurring_runs(template_id, run_date) WHERE scheduled = 1;
)SQL"},
        {"fixed asset register", R"SQL(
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
)SQL"},
        {"godowns, stock transfers, batch sales and serials from purchase bills", R"SQL(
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
CREATE TRIGGER businesses_main_godown AFTER INSERT ON businesses BEGIN
    INSERT INTO godowns (business_id, name, is_default) VALUES (NEW.id, 'Main Godown', 1);
END;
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
)SQL"},
        // Running figures for the reports, kept by triggers in the writing
        // transaction and back-filled here, so a report of any period reads a
        // row per day and a balance a row per party (store/README.md):
        // - day_figures: net sales and net purchases per business and day;
        // - expense_day_figures: live expenses per business, day and category;
        // - unpaid_due_days: how many invoices asking for payment are unpaid,
        //   per business and the day they fall due (the overdue count);
        // - parties.billed_paise: what the party's live documents billed.
        // A credit or debit note's taxable value (NULL: its amount) makes a
        // note against a whole invoice take back the invoice's subtotal, not
        // its total with GST. A proforma asks for no payment: the dues of live
        // proformas leave their customers' balances. Partial indexes on the
        // unpaid invoices serve the overdue search by customer and number.
        {"running figures for reports", R"SQL(
ALTER TABLE credit_notes ADD COLUMN taxable_paise INTEGER;  -- NULL: amount_paise
UPDATE credit_notes SET taxable_paise =
    (SELECT subtotal_paise FROM sales_invoices WHERE id = credit_notes.invoice_id)
 WHERE invoice_id IS NOT NULL;
ALTER TABLE debit_notes ADD COLUMN taxable_paise INTEGER;   -- NULL: amount_paise

UPDATE parties SET balance_paise = balance_paise -
    (SELECT SUM(total_paise - paid_paise) FROM sales_invoices
      WHERE customer_id = parties.id AND deleted_at IS NULL AND invoice_type = 'PROFORMA')
 WHERE id IN (SELECT customer_id FROM sales_invoices
               WHERE deleted_at IS NULL AND invoice_type = 'PROFORMA');

ALTER TABLE parties ADD COLUMN billed_paise INTEGER NOT NULL DEFAULT 0;
UPDATE parties SET billed_paise = CASE type
    WHEN 'customer' THEN (SELECT COALESCE(SUM(total_paise), 0) FROM sales_invoices
                           WHERE customer_id = parties.id AND deleted_at IS NULL
                             AND invoice_type <> 'PROFORMA')
    ELSE (SELECT COALESCE(SUM(total_paise), 0) FROM purchase_bills
           WHERE vendor_id = parties.id AND deleted_at IS NULL) END;

CREATE TABLE day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,                              -- 'YYYY-MM-DD'
    net_sales_paise INTEGER NOT NULL DEFAULT 0,     -- subtotals less credit notes' taxable value
    net_purchase_paise INTEGER NOT NULL DEFAULT 0,  -- subtotals less debit notes' taxable value
    PRIMARY KEY (business_id, day)
) WITHOUT ROWID;
INSERT INTO day_figures (business_id, day, net_sales_paise, net_purchase_paise)
    SELECT business_id, day, SUM(sales), SUM(purchases) FROM (
        SELECT business_id, date AS day, subtotal_paise AS sales, 0 AS purchases
          FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
        UNION ALL
        SELECT business_id, date, -COALESCE(taxable_paise, amount_paise), 0 FROM credit_notes
        UNION ALL
        SELECT business_id, date, 0, subtotal_paise FROM purchase_bills WHERE deleted_at IS NULL
        UNION ALL
        SELECT business_id, date, 0, -COALESCE(taxable_paise, amount_paise) FROM debit_notes
    ) GROUP BY business_id, day;

CREATE TABLE expense_day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    category TEXT NOT NULL,                         -- as stored on the expenses
    amount_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, category)
) WITHOUT ROWID;
INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
    SELECT business_id, date, category, SUM(amount_paise) FROM expenses
     WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TABLE unpaid_due_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    due_day TEXT NOT NULL,                          -- the due date, else the invoice date
    invoices INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, due_day)
) WITHOUT ROWID;
INSERT INTO unpaid_due_days (business_id, due_day, invoices)
    SELECT business_id, COALESCE(NULLIF(due_date, ''), date), COUNT(*) FROM sales_invoices
     WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0
     GROUP BY 1, 2;

CREATE INDEX sales_invoices_unpaid_customer
    ON sales_invoices(customer_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
CREATE INDEX sales_invoices_unpaid_number
    ON sales_invoices(business_id, invoice_number COLLATE NOCASE)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
-- The number at the end of the invoice number ("INV-0042" → 42; 0 for none).
CREATE INDEX sales_invoices_unpaid_counter
    ON sales_invoices(business_id,
        CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER))
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;

CREATE TRIGGER sales_invoices_figures_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO day_figures (business_id, day, net_sales_paise)
        VALUES (NEW.business_id, NEW.date, NEW.subtotal_paise)
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise WHERE id = NEW.customer_id;
    INSERT INTO unpaid_due_days (business_id, due_day, invoices)
        SELECT NEW.business_id, COALESCE(NULLIF(NEW.due_date, ''), NEW.date), 1
         WHERE NEW.total_paise - NEW.paid_paise > 0
        ON CONFLICT (business_id, due_day) DO UPDATE SET invoices = invoices + 1;
END;
CREATE TRIGGER sales_invoices_figures_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise - OLD.subtotal_paise
     WHERE business_id = OLD.business_id AND day = OLD.date;
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise WHERE id = OLD.customer_id;
    UPDATE unpaid_due_days SET invoices = invoices - 1
     WHERE OLD.total_paise - OLD.paid_paise > 0 AND business_id = OLD.business_id
       AND due_day = COALESCE(NULLIF(OLD.due_date, ''), OLD.date);
END;
CREATE TRIGGER sales_invoices_figures_update
AFTER UPDATE OF business_id, customer_id, invoice_type, date, due_date, subtotal_paise,
                total_paise, paid_paise, deleted_at ON sales_invoices BEGIN
    UPDATE day_figures SET net_sales_paise = net_sales_paise - OLD.subtotal_paise
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND day = OLD.date;
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' AND id = OLD.customer_id;
    UPDATE unpaid_due_days SET invoices = invoices - 1
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND OLD.total_paise - OLD.paid_paise > 0 AND business_id = OLD.business_id
       AND due_day = COALESCE(NULLIF(OLD.due_date, ''), OLD.date);
    INSERT INTO day_figures (business_id, day, net_sales_paise)
        SELECT NEW.business_id, NEW.date, NEW.subtotal_paise
         WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise
     WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' AND id = NEW.customer_id;
    INSERT INTO unpaid_due_days (business_id, due_day, invoices)
        SELECT NEW.business_id, COALESCE(NULLIF(NEW.due_date, ''), NEW.date), 1
         WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
           AND NEW.total_paise - NEW.paid_paise > 0
        ON CONFLICT (business_id, due_day) DO UPDATE SET invoices = invoices + 1;
END;

CREATE TRIGGER credit_notes_figures_insert AFTER INSERT ON credit_notes BEGIN
    INSERT INTO day_figures (business_id, day, net_sales_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise;
END;
CREATE TRIGGER credit_notes_figures_delete AFTER DELETE ON credit_notes BEGIN
    UPDATE day_figures
       SET net_sales_paise = net_sales_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER credit_notes_figures_update
AFTER UPDATE OF business_id, date, amount_paise, taxable_paise ON credit_notes BEGIN
    UPDATE day_figures
       SET net_sales_paise = net_sales_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_sales_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_sales_paise = net_sales_paise + excluded.net_sales_paise;
END;

CREATE TRIGGER purchase_bills_figures_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, NEW.subtotal_paise)
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise WHERE id = NEW.vendor_id;
END;
CREATE TRIGGER purchase_bills_figures_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE day_figures SET net_purchase_paise = net_purchase_paise - OLD.subtotal_paise
     WHERE business_id = OLD.business_id AND day = OLD.date;
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise WHERE id = OLD.vendor_id;
END;
CREATE TRIGGER purchase_bills_figures_update
AFTER UPDATE OF business_id, vendor_id, date, subtotal_paise, total_paise, deleted_at
ON purchase_bills BEGIN
    UPDATE day_figures SET net_purchase_paise = net_purchase_paise - OLD.subtotal_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date;
    UPDATE parties SET billed_paise = billed_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND id = OLD.vendor_id;
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        SELECT NEW.business_id, NEW.date, NEW.subtotal_paise WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
    UPDATE parties SET billed_paise = billed_paise + NEW.total_paise
     WHERE NEW.deleted_at IS NULL AND id = NEW.vendor_id;
END;

CREATE TRIGGER debit_notes_figures_insert AFTER INSERT ON debit_notes BEGIN
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;
CREATE TRIGGER debit_notes_figures_delete AFTER DELETE ON debit_notes BEGIN
    UPDATE day_figures
       SET net_purchase_paise = net_purchase_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER debit_notes_figures_update
AFTER UPDATE OF business_id, date, amount_paise, taxable_paise ON debit_notes BEGIN
    UPDATE day_figures
       SET net_purchase_paise = net_purchase_paise + COALESCE(OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, net_purchase_paise)
        VALUES (NEW.business_id, NEW.date, -COALESCE(NEW.taxable_paise, NEW.amount_paise))
        ON CONFLICT (business_id, day) DO UPDATE
        SET net_purchase_paise = net_purchase_paise + excluded.net_purchase_paise;
END;

CREATE TRIGGER expenses_figures_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
        VALUES (NEW.business_id, NEW.date, NEW.category, NEW.amount_paise)
        ON CONFLICT (business_id, day, category) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER expenses_figures_delete AFTER DELETE ON expenses
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE expense_day_figures SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND day = OLD.date AND category = OLD.category;
END;
CREATE TRIGGER expenses_figures_update
AFTER UPDATE OF business_id, date, category, amount_paise, deleted_at ON expenses BEGIN
    UPDATE expense_day_figures SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND category = OLD.category;
    INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
        SELECT NEW.business_id, NEW.date, NEW.category, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, category) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
)SQL"},
        // The run date a recurring template's last refusal was for, shown
        // with its reason.
        {"date of a recurring template's last refused run", R"SQL(
ALTER TABLE recurring_templates ADD COLUMN last_error_date TEXT NOT NULL DEFAULT '';
UPDATE recurring_templates SET last_error_date = COALESCE(
    (SELECT MAX(run_date) FROM recurring_runs r
      WHERE r.template_id = recurring_templates.id AND r.scheduled = 1 AND r.error <> ''), '')
 WHERE last_error <> '';
)SQL"},
        // Running figures for the purchase reports of a period, kept like
        // those of "running figures for reports": per business, day and
        // vendor the live bills and their money; per business, day and item
        // as billed (product, name, unit) the lines of live bills. A bill's
        // lines move with its date and leave with it when it is deleted
        // (before a bill row itself goes, its lines are taken out while they
        // are still there). Rows that fall to nothing stay; the reads skip them.
        {"running figures for purchase reports", R"SQL(
CREATE TABLE purchase_vendor_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    vendor_id INTEGER NOT NULL,
    bills INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    tds_amount_paise INTEGER NOT NULL DEFAULT 0,
    paid_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, vendor_id)
) WITHOUT ROWID;
INSERT INTO purchase_vendor_days
    SELECT business_id, date, vendor_id, COUNT(*), SUM(total_paise), SUM(tds_amount_paise),
           SUM(paid_paise)
      FROM purchase_bills WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TABLE purchase_product_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL,
    unit TEXT NOT NULL,
    lines INTEGER NOT NULL DEFAULT 0,
    quantity_micro INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, product_id, product_name, unit)
) WITHOUT ROWID;
INSERT INTO purchase_product_days
    SELECT b.business_id, b.date, i.product_id, i.product_name, i.unit, COUNT(*),
           SUM(i.quantity_micro), SUM(i.gst_paise), SUM(i.total_paise)
      FROM purchase_bill_items i JOIN purchase_bills b ON b.id = i.bill_id
     WHERE b.deleted_at IS NULL GROUP BY 1, 2, 3, 4, 5;

CREATE TRIGGER purchase_bills_vendor_days_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO purchase_vendor_days (business_id, day, vendor_id, bills, total_paise,
                                      tds_amount_paise, paid_paise)
        VALUES (NEW.business_id, NEW.date, NEW.vendor_id, 1, NEW.total_paise,
                NEW.tds_amount_paise, NEW.paid_paise)
        ON CONFLICT (business_id, day, vendor_id) DO UPDATE
        SET bills = bills + 1, total_paise = total_paise + excluded.total_paise,
            tds_amount_paise = tds_amount_paise + excluded.tds_amount_paise,
            paid_paise = paid_paise + excluded.paid_paise;
END;
CREATE TRIGGER purchase_bills_vendor_days_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE purchase_vendor_days
       SET bills = bills - 1, total_paise = total_paise - OLD.total_paise,
           tds_amount_paise = tds_amount_paise - OLD.tds_amount_paise,
           paid_paise = paid_paise - OLD.paid_paise
     WHERE business_id = OLD.business_id AND day = OLD.date AND vendor_id = OLD.vendor_id;
END;
CREATE TRIGGER purchase_bills_vendor_days_update
AFTER UPDATE OF business_id, vendor_id, date, total_paise, tds_amount_paise, paid_paise,
                deleted_at ON purchase_bills BEGIN
    UPDATE purchase_vendor_days
       SET bills = bills - 1, total_paise = total_paise - OLD.total_paise,
           tds_amount_paise = tds_amount_paise - OLD.tds_amount_paise,
           paid_paise = paid_paise - OLD.paid_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND vendor_id = OLD.vendor_id;
    INSERT INTO purchase_vendor_days (business_id, day, vendor_id, bills, total_paise,
                                      tds_amount_paise, paid_paise)
        SELECT NEW.business_id, NEW.date, NEW.vendor_id, 1, NEW.total_paise,
               NEW.tds_amount_paise, NEW.paid_paise WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, vendor_id) DO UPDATE
        SET bills = bills + 1, total_paise = total_paise + excluded.total_paise,
            tds_amount_paise = tds_amount_paise + excluded.tds_amount_paise,
            paid_paise = paid_paise + excluded.paid_paise;
END;

CREATE TRIGGER purchase_bill_items_product_days_insert AFTER INSERT ON purchase_bill_items BEGIN
    INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                       quantity_micro, gst_paise, total_paise)
        SELECT b.business_id, b.date, NEW.product_id, NEW.product_name, NEW.unit, 1,
               NEW.quantity_micro, NEW.gst_paise, NEW.total_paise
          FROM purchase_bills b WHERE b.id = NEW.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, day, product_id, product_name, unit) DO UPDATE
        SET lines = lines + 1, quantity_micro = quantity_micro + excluded.quantity_micro,
            gst_paise = gst_paise + excluded.gst_paise,
            total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER purchase_bill_items_product_days_delete AFTER DELETE ON purchase_bill_items BEGIN
    UPDATE purchase_product_days
       SET lines = lines - 1, quantity_micro = quantity_micro - OLD.quantity_micro,
           gst_paise = gst_paise - OLD.gst_paise, total_paise = total_paise - OLD.total_paise
     WHERE (business_id, day) = (SELECT business_id, date FROM purchase_bills
                                  WHERE id = OLD.bill_id AND deleted_at IS NULL)
       AND product_id = OLD.product_id AND product_name = OLD.product_name AND unit = OLD.unit;
END;
CREATE TRIGGER purchase_bill_items_product_days_update
AFTER UPDATE OF bill_id, product_id, product_name, unit, quantity_micro, gst_paise, total_paise
ON purchase_bill_items BEGIN
    UPDATE purchase_product_days
       SET lines = lines - 1, quantity_micro = quantity_micro - OLD.quantity_micro,
           gst_paise = gst_paise - OLD.gst_paise, total_paise = total_paise - OLD.total_paise
     WHERE (business_id, day) = (SELECT business_id, date FROM purchase_bills
                                  WHERE id = OLD.bill_id AND deleted_at IS NULL)
       AND product_id = OLD.product_id AND product_name = OLD.product_name AND unit = OLD.unit;
    INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                       quantity_micro, gst_paise, total_paise)
        SELECT b.business_id, b.date, NEW.product_id, NEW.product_name, NEW.unit, 1,
               NEW.quantity_micro, NEW.gst_paise, NEW.total_paise
          FROM purchase_bills b WHERE b.id = NEW.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, day, product_id, product_name, unit) DO UPDATE
        SET lines = lines + 1, quantity_micro = quantity_micro + excluded.quantity_micro,
            gst_paise = gst_paise + excluded.gst_paise,
            total_paise = total_paise + excluded.total_paise;
END;

CREATE TRIGGER purchase_bills_product_days_update
AFTER UPDATE OF business_id, date, deleted_at ON purchase_bills BEGIN
    UPDATE purchase_product_days
       SET lines = lines - s.n, quantity_micro = quantity_micro - s.q, gst_paise = gst_paise - s.g,
           total_paise = total_paise - s.t
      FROM (SELECT product_id AS pid, product_name AS pname, unit AS punit, COUNT(*) AS n,
                   SUM(quantity_micro) AS q, SUM(gst_paise) AS g, SUM(total_paise) AS t
              FROM purchase_bill_items WHERE bill_id = OLD.id
             GROUP BY product_id, product_name, unit) AS s
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND product_id = s.pid AND product_name = s.pname AND unit = s.punit;
    INSERT INTO purchase_product_days (business_id, day, product_id, product_name, unit, lines,
                                       quantity_micro, gst_paise, total_paise)
        SELECT NEW.business_id, NEW.date, product_id, product_name, unit, COUNT(*),
               SUM(quantity_micro), SUM(gst_paise), SUM(total_paise)
          FROM purchase_bill_items WHERE bill_id = NEW.id AND NEW.deleted_at IS NULL
         GROUP BY product_id, product_name, unit
        ON CONFLICT (business_id, day, product_id, product_name, unit) DO UPDATE
        SET lines = lines + excluded.lines,
            quantity_micro = quantity_micro + excluded.quantity_micro,
            gst_paise = gst_paise + excluded.gst_paise,
            total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER purchase_bills_product_days_delete BEFORE DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE purchase_product_days
       SET lines = lines - s.n, quantity_micro = quantity_micro - s.q, gst_paise = gst_paise - s.g,
           total_paise = total_paise - s.t
      FROM (SELECT product_id AS pid, product_name AS pname, unit AS punit, COUNT(*) AS n,
                   SUM(quantity_micro) AS q, SUM(gst_paise) AS g, SUM(total_paise) AS t
              FROM purchase_bill_items WHERE bill_id = OLD.id
             GROUP BY product_id, product_name, unit) AS s
     WHERE business_id = OLD.business_id AND day = OLD.date
       AND product_id = s.pid AND product_name = s.pname AND unit = s.punit;
END;
)SQL"},
        // The salesman commission of a period reads only the invoices that
        // name a salesman, with what it sums in the index.
        {"index of invoices that name a salesman", R"SQL(
CREATE INDEX sales_invoices_salesman
    ON sales_invoices(business_id, date, salesman_id, subtotal_paise, total_paise, paid_paise)
    WHERE deleted_at IS NULL AND salesman_id IS NOT NULL;
)SQL"},
        // The live invoices per business, day and customer, beside the
        // month totals: the dashboard's top customers of a period that does
        // not start on the 1st (a week, a day) read at most a row per
        // customer and day.
        {"sales per day and customer", R"SQL(
CREATE TABLE sales_day_customers (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,  -- live invoices
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, customer_id)
) WITHOUT ROWID;
INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
    SELECT business_id, date, customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TRIGGER sales_invoices_day_customers_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
        VALUES (NEW.business_id, NEW.date, NEW.customer_id, 1, NEW.total_paise)
        ON CONFLICT (business_id, day, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER sales_invoices_day_customers_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE sales_day_customers
       SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE business_id = OLD.business_id AND day = OLD.date AND customer_id = OLD.customer_id;
END;
CREATE TRIGGER sales_invoices_day_customers_update
AFTER UPDATE OF business_id, customer_id, date, total_paise, deleted_at ON sales_invoices BEGIN
    UPDATE sales_day_customers
       SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND customer_id = OLD.customer_id;
    INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
        SELECT NEW.business_id, NEW.date, NEW.customer_id, 1, NEW.total_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
)SQL"},
        // The run dates a catch-up left out because they lay more than 90
        // days back: how many, the first and the last (the card shows them).
        {"run dates a recurring catch-up left out", R"SQL(
ALTER TABLE recurring_templates ADD COLUMN skipped_runs INTEGER NOT NULL DEFAULT 0;
ALTER TABLE recurring_templates ADD COLUMN skipped_from TEXT NOT NULL DEFAULT '';
ALTER TABLE recurring_templates ADD COLUMN skipped_to TEXT NOT NULL DEFAULT '';
)SQL"},
        // Searches of the bill list and the expense register: a trigram index
        // finds a text anywhere in the searched columns without reading every
        // bill or expense. Kept by triggers, so every writer keeps it right.
        {"search indexes of purchase bills and expenses", R"SQL(
CREATE VIRTUAL TABLE purchase_bill_search USING fts5(
    bill_number, vendor_invoice, party_name, tokenize = 'trigram');
INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
    SELECT id, bill_number, vendor_invoice, party_name FROM purchase_bills;
CREATE TRIGGER purchase_bill_search_insert AFTER INSERT ON purchase_bills BEGIN
    INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
        VALUES (NEW.id, NEW.bill_number, NEW.vendor_invoice, NEW.party_name);
END;
CREATE TRIGGER purchase_bill_search_update
AFTER UPDATE OF bill_number, vendor_invoice, party_name ON purchase_bills BEGIN
    DELETE FROM purchase_bill_search WHERE rowid = OLD.id;
    INSERT INTO purchase_bill_search (rowid, bill_number, vendor_invoice, party_name)
        VALUES (NEW.id, NEW.bill_number, NEW.vendor_invoice, NEW.party_name);
END;
CREATE TRIGGER purchase_bill_search_delete AFTER DELETE ON purchase_bills BEGIN
    DELETE FROM purchase_bill_search WHERE rowid = OLD.id;
END;
CREATE VIRTUAL TABLE expense_search USING fts5(category, description, tokenize = 'trigram');
INSERT INTO expense_search (rowid, category, description)
    SELECT id, category, description FROM expenses;
CREATE TRIGGER expense_search_insert AFTER INSERT ON expenses BEGIN
    INSERT INTO expense_search (rowid, category, description)
        VALUES (NEW.id, NEW.category, NEW.description);
END;
CREATE TRIGGER expense_search_update AFTER UPDATE OF category, description ON expenses BEGIN
    DELETE FROM expense_search WHERE rowid = OLD.id;
    INSERT INTO expense_search (rowid, category, description)
        VALUES (NEW.id, NEW.category, NEW.description);
END;
CREATE TRIGGER expense_search_delete AFTER DELETE ON expenses BEGIN
    DELETE FROM expense_search WHERE rowid = OLD.id;
END;
)SQL"},
        // The purchase order list filtered by status, and its search by
        // vendor, by the start of an order number or by the number's counter,
        // each read from an index rather than every order of the business.
        {"indexes of the purchase order list's status filter and search", R"SQL(
CREATE INDEX purchase_orders_status ON purchase_orders(business_id, status, date DESC, id DESC);
CREATE INDEX purchase_orders_vendor ON purchase_orders(business_id, vendor_id);
CREATE INDEX purchase_orders_number ON purchase_orders(business_id, order_number COLLATE NOCASE);
CREATE INDEX purchase_orders_counter ON purchase_orders(
    business_id,
    CAST(substr(order_number, length(rtrim(order_number, '0123456789')) + 1) AS INTEGER));
)SQL"},
        // Running GST figures per business and month ('YYYY-MM'), kept like
        // those of "running figures for reports": per segment the live
        // invoices that ask for payment (b2b: the customer's GSTIN is set;
        // b2cl: no GSTIN, inter-state, a total above ₹1,00,000, the
        // threshold Figures::kB2clThresholdPaise names; b2c: every other
        // one) and the live purchase bills (bills): how many, their taxable
        // value and their IGST, CGST and SGST; per rate the taxable value of
        // the invoices' lines. An invoice's lines move with its month and
        // segment and leave with it (before an invoice row itself goes, its
        // lines are taken out while they are still there). An index on the
        // live invoices' numbers serves the check that a number is used once
        // in a financial year.
        {"running GST figures", R"SQL(
CREATE TABLE gst_month_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                            -- 'YYYY-MM'
    segment TEXT NOT NULL,                          -- 'b2b', 'b2cl', 'b2c' or 'bills'
    documents INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, segment)
) WITHOUT ROWID;
CREATE TABLE gst_month_rates (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    rate_micro INTEGER NOT NULL,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, rate_micro)
) WITHOUT ROWID;

INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7),
           CASE WHEN trim(party_gstin) <> '' THEN 'b2b'
                WHEN is_inter_state <> 0 AND total_paise > 10000000 THEN 'b2cl'
                ELSE 'b2c' END,
           COUNT(*), SUM(subtotal_paise), SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7), 'bills', COUNT(*), SUM(subtotal_paise),
           SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM purchase_bills WHERE deleted_at IS NULL GROUP BY 1, 2;
INSERT INTO gst_month_rates (business_id, month, rate_micro, taxable_paise)
    SELECT i.business_id, substr(i.date, 1, 7), it.gst_rate_micro, SUM(it.taxable_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;

CREATE INDEX sales_invoices_live_number ON sales_invoices(business_id, invoice_number)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';

CREATE TRIGGER sales_invoices_gst_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7),
                CASE WHEN trim(NEW.party_gstin) <> '' THEN 'b2b'
                     WHEN NEW.is_inter_state <> 0 AND NEW.total_paise > 10000000 THEN 'b2cl'
                     ELSE 'b2c' END,
                1, NEW.subtotal_paise, NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise)
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
CREATE TRIGGER sales_invoices_gst_delete BEFORE DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = CASE WHEN trim(OLD.party_gstin) <> '' THEN 'b2b'
                          WHEN OLD.is_inter_state <> 0 AND OLD.total_paise > 10000000
                          THEN 'b2cl' ELSE 'b2c' END;
    UPDATE gst_month_rates SET taxable_paise = taxable_paise -
           (SELECT SUM(taxable_paise) FROM sales_invoice_items
             WHERE invoice_id = OLD.id AND gst_rate_micro = gst_month_rates.rate_micro)
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND rate_micro IN (SELECT gst_rate_micro FROM sales_invoice_items WHERE invoice_id = OLD.id);
END;
CREATE TRIGGER sales_invoices_gst_update
AFTER UPDATE OF business_id, invoice_type, date, party_gstin, is_inter_state, subtotal_paise,
                igst_paise, cgst_paise, sgst_paise, total_paise, deleted_at ON sales_invoices
BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = CASE WHEN trim(OLD.party_gstin) <> '' THEN 'b2b'
                          WHEN OLD.is_inter_state <> 0 AND OLD.total_paise > 10000000
                          THEN 'b2cl' ELSE 'b2c' END;
    UPDATE gst_month_rates SET taxable_paise = taxable_paise -
           (SELECT SUM(taxable_paise) FROM sales_invoice_items
             WHERE invoice_id = OLD.id AND gst_rate_micro = gst_month_rates.rate_micro)
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND rate_micro IN (SELECT gst_rate_micro FROM sales_invoice_items WHERE invoice_id = OLD.id);
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7),
               CASE WHEN trim(NEW.party_gstin) <> '' THEN 'b2b'
                    WHEN NEW.is_inter_state <> 0 AND NEW.total_paise > 10000000 THEN 'b2cl'
                    ELSE 'b2c' END,
               1, NEW.subtotal_paise, NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise
         WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
    INSERT INTO gst_month_rates (business_id, month, rate_micro, taxable_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), gst_rate_micro, SUM(taxable_paise)
          FROM sales_invoice_items
         WHERE invoice_id = NEW.id AND NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
         GROUP BY gst_rate_micro
        ON CONFLICT (business_id, month, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
END;

CREATE TRIGGER sales_invoice_items_gst_insert AFTER INSERT ON sales_invoice_items BEGIN
    INSERT INTO gst_month_rates (business_id, month, rate_micro, taxable_paise)
        SELECT i.business_id, substr(i.date, 1, 7), NEW.gst_rate_micro, NEW.taxable_paise
          FROM sales_invoices i
         WHERE i.id = NEW.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
END;
CREATE TRIGGER sales_invoice_items_gst_delete AFTER DELETE ON sales_invoice_items BEGIN
    UPDATE gst_month_rates SET taxable_paise = taxable_paise - OLD.taxable_paise
     WHERE rate_micro = OLD.gst_rate_micro
       AND (business_id, month) IN (
           SELECT business_id, substr(date, 1, 7) FROM sales_invoices
            WHERE id = OLD.invoice_id AND deleted_at IS NULL AND invoice_type <> 'PROFORMA');
END;
CREATE TRIGGER sales_invoice_items_gst_update
AFTER UPDATE OF invoice_id, gst_rate_micro, taxable_paise ON sales_invoice_items BEGIN
    UPDATE gst_month_rates SET taxable_paise = taxable_paise - OLD.taxable_paise
     WHERE rate_micro = OLD.gst_rate_micro
       AND (business_id, month) IN (
           SELECT business_id, substr(date, 1, 7) FROM sales_invoices
            WHERE id = OLD.invoice_id AND deleted_at IS NULL AND invoice_type <> 'PROFORMA');
    INSERT INTO gst_month_rates (business_id, month, rate_micro, taxable_paise)
        SELECT i.business_id, substr(i.date, 1, 7), NEW.gst_rate_micro, NEW.taxable_paise
          FROM sales_invoices i
         WHERE i.id = NEW.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, rate_micro) DO UPDATE
        SET taxable_paise = taxable_paise + excluded.taxable_paise;
END;

CREATE TRIGGER purchase_bills_gst_insert AFTER INSERT ON purchase_bills
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), 'bills', 1, NEW.subtotal_paise,
                NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise)
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
CREATE TRIGGER purchase_bills_gst_delete AFTER DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND segment = 'bills';
END;
CREATE TRIGGER purchase_bills_gst_update
AFTER UPDATE OF business_id, date, subtotal_paise, igst_paise, cgst_paise, sgst_paise,
                deleted_at ON purchase_bills BEGIN
    UPDATE gst_month_figures
       SET documents = documents - 1, taxable_paise = taxable_paise - OLD.subtotal_paise,
           igst_paise = igst_paise - OLD.igst_paise, cgst_paise = cgst_paise - OLD.cgst_paise,
           sgst_paise = sgst_paise - OLD.sgst_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND segment = 'bills';
    INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                                   igst_paise, cgst_paise, sgst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), 'bills', 1, NEW.subtotal_paise,
               NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, month, segment) DO UPDATE
        SET documents = documents + 1, taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise;
END;
)SQL"},
        // Payments in and out recorded on their own (the payment form): the
        // cash received or paid, the TDS the customer withheld and what was
        // left over as the party's advance; their allocations to invoices
        // and bills. Their cash reaches the books like any other payment.
        // payment_list_totals keeps, per business, direction and party (0:
        // a payment by name only), the sum of every payment the payment
        // lists show: these, invoice payments, and bill payments and
        // advances to vendors, so the lists' totals read a row per party.
        {"payments with allocations and their running totals", R"SQL(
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

CREATE TRIGGER payments_books_insert AFTER INSERT ON payments
WHEN lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_totals (business_id, is_cash, amount_paise)
        VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash',
                CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END)
        ON CONFLICT (business_id, is_cash) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER payments_books_delete AFTER DELETE ON payments
WHEN lower(trim(OLD.mode)) <> 'credit' BEGIN
    UPDATE book_totals SET amount_paise = amount_paise -
        CASE OLD.direction WHEN 'receipt' THEN OLD.amount_paise ELSE -OLD.amount_paise END
     WHERE business_id = OLD.business_id AND is_cash = (lower(trim(OLD.mode)) = 'cash');
END;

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

CREATE TRIGGER payments_list_insert AFTER INSERT ON payments BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, NEW.direction, COALESCE(NEW.party_id, 0), NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER payments_list_delete AFTER DELETE ON payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = OLD.direction
       AND party_id = COALESCE(OLD.party_id, 0);
END;
CREATE TRIGGER invoice_payments_list_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, 'receipt', NEW.customer_id, NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER invoice_payments_list_delete AFTER DELETE ON invoice_payments
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = 'receipt' AND party_id = OLD.customer_id;
END;
CREATE TRIGGER invoice_payments_list_update
AFTER UPDATE OF business_id, customer_id, amount_paise, deleted_at ON invoice_payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND direction = 'receipt'
       AND party_id = OLD.customer_id;
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        SELECT NEW.business_id, 'receipt', NEW.customer_id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_list_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance') BEGIN
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        VALUES (NEW.business_id, 'payment', NEW.vendor_id, NEW.amount_paise)
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER vendor_payments_list_delete AFTER DELETE ON vendor_payments
WHEN OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance') BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND direction = 'payment' AND party_id = OLD.vendor_id;
END;
CREATE TRIGGER vendor_payments_list_update
AFTER UPDATE OF business_id, vendor_id, kind, amount_paise, deleted_at ON vendor_payments BEGIN
    UPDATE payment_list_totals SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND OLD.kind IN ('bill', 'advance')
       AND business_id = OLD.business_id AND direction = 'payment' AND party_id = OLD.vendor_id;
    INSERT INTO payment_list_totals (business_id, direction, party_id, amount_paise)
        SELECT NEW.business_id, 'payment', NEW.vendor_id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
        ON CONFLICT (business_id, direction, party_id) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
)SQL"},
        // The margin on sales per business and day, beside the net sales of
        // day_figures, so the profit of a period reads a row per day:
        // - sales_invoices.cost_paise: what the goods of an invoice cost, each
        //   line's purchase price as saved times its quantity in primary
        //   units (rounded per line), kept by triggers on the lines;
        // - day_figures.sales_margin_paise: the sale value of the live
        //   invoices asking for payment, less the cost of their goods, less
        //   what the credit notes took back. The sale value is the subtotal
        //   less the share of the flat discount that falls on it (the
        //   discount × subtotal ÷ (subtotal + GST)), so neither GST nor TCS
        //   enters it. A note against an invoice brings its goods back: it
        //   takes back the invoice's margin. A standalone note returns no
        //   goods: it takes back its taxable value (else its amount).
        // An invoice with a credit note can be neither edited nor deleted, so
        // the margin a note took back stays the invoice's.
        {"margin on sales per day", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN cost_paise INTEGER NOT NULL DEFAULT 0;
UPDATE sales_invoices SET cost_paise = (
    SELECT COALESCE(SUM(CAST(ROUND(purchase_price_paise * quantity_micro / 1000000.0)
                             AS INTEGER)), 0)
      FROM sales_invoice_items WHERE invoice_id = sales_invoices.id)
 WHERE id IN (SELECT invoice_id FROM sales_invoice_items WHERE purchase_price_paise <> 0);

ALTER TABLE day_figures ADD COLUMN sales_margin_paise INTEGER NOT NULL DEFAULT 0;
INSERT INTO day_figures (business_id, day, sales_margin_paise)
    SELECT business_id, day, SUM(margin) FROM (
        SELECT business_id, date AS day,
               subtotal_paise - cost_paise
               - CASE WHEN subtotal_paise + total_tax_paise > 0
                      THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                      / (subtotal_paise + total_tax_paise)) AS INTEGER)
                      ELSE 0 END AS margin
          FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
        UNION ALL
        SELECT n.business_id, n.date,
               -CASE WHEN i.id IS NULL THEN COALESCE(n.taxable_paise, n.amount_paise)
                     ELSE i.subtotal_paise - i.cost_paise
                          - CASE WHEN i.subtotal_paise + i.total_tax_paise > 0
                                 THEN CAST(ROUND(1.0 * i.flat_discount_paise * i.subtotal_paise
                                                 / (i.subtotal_paise + i.total_tax_paise))
                                           AS INTEGER)
                                 ELSE 0 END END
          FROM credit_notes n LEFT JOIN sales_invoices i ON i.id = n.invoice_id
    ) WHERE true GROUP BY business_id, day
    ON CONFLICT (business_id, day) DO UPDATE SET sales_margin_paise = excluded.sales_margin_paise;

CREATE TRIGGER sales_invoice_items_cost_insert AFTER INSERT ON sales_invoice_items
WHEN NEW.purchase_price_paise <> 0 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        + CAST(ROUND(NEW.purchase_price_paise * NEW.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_delete AFTER DELETE ON sales_invoice_items
WHEN OLD.purchase_price_paise <> 0 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        - CAST(ROUND(OLD.purchase_price_paise * OLD.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_update
AFTER UPDATE OF invoice_id, purchase_price_paise, quantity_micro ON sales_invoice_items BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        - CAST(ROUND(OLD.purchase_price_paise * OLD.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = OLD.invoice_id;
    UPDATE sales_invoices SET cost_paise = cost_paise
        + CAST(ROUND(NEW.purchase_price_paise * NEW.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = NEW.invoice_id;
END;

CREATE TRIGGER sales_invoices_margin_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO day_figures (business_id, day, sales_margin_paise)
        VALUES (NEW.business_id, NEW.date, NEW.subtotal_paise - NEW.cost_paise
                - CASE WHEN NEW.subtotal_paise + NEW.total_tax_paise > 0
                       THEN CAST(ROUND(1.0 * NEW.flat_discount_paise * NEW.subtotal_paise
                                       / (NEW.subtotal_paise + NEW.total_tax_paise)) AS INTEGER)
                       ELSE 0 END)
        ON CONFLICT (business_id, day) DO UPDATE
        SET sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
CREATE TRIGGER sales_invoices_margin_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
    UPDATE day_figures SET sales_margin_paise = sales_margin_paise
        - (OLD.subtotal_paise - OLD.cost_paise
           - CASE WHEN OLD.subtotal_paise + OLD.total_tax_paise > 0
                  THEN CAST(ROUND(1.0 * OLD.flat_discount_paise * OLD.subtotal_paise
                                  / (OLD.subtotal_paise + OLD.total_tax_paise)) AS INTEGER)
                  ELSE 0 END)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER sales_invoices_margin_update
AFTER UPDATE OF business_id, invoice_type, date, subtotal_paise, total_tax_paise,
                flat_discount_paise, cost_paise, deleted_at ON sales_invoices BEGIN
    UPDATE day_figures SET sales_margin_paise = sales_margin_paise
        - (OLD.subtotal_paise - OLD.cost_paise
           - CASE WHEN OLD.subtotal_paise + OLD.total_tax_paise > 0
                  THEN CAST(ROUND(1.0 * OLD.flat_discount_paise * OLD.subtotal_paise
                                  / (OLD.subtotal_paise + OLD.total_tax_paise)) AS INTEGER)
                  ELSE 0 END)
     WHERE OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
       AND business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, sales_margin_paise)
        SELECT NEW.business_id, NEW.date, NEW.subtotal_paise - NEW.cost_paise
               - CASE WHEN NEW.subtotal_paise + NEW.total_tax_paise > 0
                      THEN CAST(ROUND(1.0 * NEW.flat_discount_paise * NEW.subtotal_paise
                                      / (NEW.subtotal_paise + NEW.total_tax_paise)) AS INTEGER)
                      ELSE 0 END
         WHERE NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, day) DO UPDATE
        SET sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;

CREATE TRIGGER credit_notes_margin_insert AFTER INSERT ON credit_notes BEGIN
    INSERT INTO day_figures (business_id, day, sales_margin_paise)
        SELECT NEW.business_id, NEW.date,
               -COALESCE((SELECT subtotal_paise - cost_paise
                                 - CASE WHEN subtotal_paise + total_tax_paise > 0
                                        THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                                        / (subtotal_paise + total_tax_paise))
                                                  AS INTEGER)
                                        ELSE 0 END
                            FROM sales_invoices WHERE id = NEW.invoice_id),
                         NEW.taxable_paise, NEW.amount_paise)
         WHERE true
        ON CONFLICT (business_id, day) DO UPDATE
        SET sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
CREATE TRIGGER credit_notes_margin_delete AFTER DELETE ON credit_notes BEGIN
    UPDATE day_figures SET sales_margin_paise = sales_margin_paise
        + COALESCE((SELECT subtotal_paise - cost_paise
                           - CASE WHEN subtotal_paise + total_tax_paise > 0
                                  THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                                  / (subtotal_paise + total_tax_paise)) AS INTEGER)
                                  ELSE 0 END
                      FROM sales_invoices WHERE id = OLD.invoice_id),
                   OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER credit_notes_margin_update
AFTER UPDATE OF business_id, date, amount_paise, taxable_paise, invoice_id ON credit_notes BEGIN
    UPDATE day_figures SET sales_margin_paise = sales_margin_paise
        + COALESCE((SELECT subtotal_paise - cost_paise
                           - CASE WHEN subtotal_paise + total_tax_paise > 0
                                  THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                                  / (subtotal_paise + total_tax_paise)) AS INTEGER)
                                  ELSE 0 END
                      FROM sales_invoices WHERE id = OLD.invoice_id),
                   OLD.taxable_paise, OLD.amount_paise)
     WHERE business_id = OLD.business_id AND day = OLD.date;
    INSERT INTO day_figures (business_id, day, sales_margin_paise)
        SELECT NEW.business_id, NEW.date,
               -COALESCE((SELECT subtotal_paise - cost_paise
                                 - CASE WHEN subtotal_paise + total_tax_paise > 0
                                        THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                                        / (subtotal_paise + total_tax_paise))
                                                  AS INTEGER)
                                        ELSE 0 END
                            FROM sales_invoices WHERE id = NEW.invoice_id),
                         NEW.taxable_paise, NEW.amount_paise)
         WHERE true
        ON CONFLICT (business_id, day) DO UPDATE
        SET sales_margin_paise = sales_margin_paise + excluded.sales_margin_paise;
END;
)SQL"},
        {"branches of a business", R"SQL(
CREATE TABLE branches (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    address TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX branches_list ON branches(business_id, id);
)SQL"},
        // The GST tools: the 2B match finds a supplier's live bills by GSTIN;
        // the TDS registers walk only the bills and payments in that
        // withheld TDS, by date.
        {"indexes of the GST and TDS tools", R"SQL(
CREATE INDEX purchase_bills_gstin ON purchase_bills(business_id, party_gstin)
    WHERE deleted_at IS NULL;
CREATE INDEX purchase_bills_tds ON purchase_bills(business_id, date)
    WHERE deleted_at IS NULL AND tds_section <> '';
CREATE INDEX payments_tds ON payments(business_id, date)
    WHERE direction = 'receipt' AND tds_amount_paise <> 0;
)SQL"},
        // The annual return's HSN summaries read these running figures: per
        // month, the invoice lines (out) and the bill lines (in) summed by
        // HSN, unit and rate, and for bills whether they crossed states.
        // Kept by the triggers below the same way as the GST figures: a
        // document's lines move with its month and leave with it; an upsert
        // of the negated sums takes them out.
        {"running HSN figures", R"SQL(
CREATE TABLE hsn_month_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                   -- 'YYYY-MM'
    direction TEXT NOT NULL,               -- 'out': invoice lines; 'in': bill lines
    hsn TEXT NOT NULL,
    unit TEXT NOT NULL,
    rate_micro INTEGER NOT NULL,
    inter INTEGER NOT NULL,                -- bills across states (their GST is IGST); 0 for 'out'
    qty_micro INTEGER NOT NULL DEFAULT 0,  -- primary units
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,  -- 'out' only
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, direction, hsn, unit, rate_micro, inter)
) WITHOUT ROWID;

INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
    SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, 0, SUM(it.quantity_micro), SUM(it.taxable_paise), SUM(it.igst_paise),
           SUM(it.cgst_paise), SUM(it.sgst_paise), SUM(it.gst_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 4, 5, 6;
INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
    SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, b.is_inter_state <> 0, SUM(it.quantity_micro), SUM(it.taxable_paise),
           0, 0, 0, SUM(it.gst_paise)
      FROM purchase_bill_items it JOIN purchase_bills b ON b.id = it.bill_id
     WHERE b.deleted_at IS NULL
     GROUP BY 1, 2, 4, 5, 6, 7;

CREATE TRIGGER sales_invoices_hsn_delete BEFORE DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA' BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT OLD.business_id, substr(OLD.date, 1, 7), 'out', trim(hsn_code), unit,
               gst_rate_micro, 0, -SUM(quantity_micro), -SUM(taxable_paise),
               -SUM(igst_paise), -SUM(cgst_paise), -SUM(sgst_paise), -SUM(gst_paise)
          FROM sales_invoice_items
         WHERE invoice_id = OLD.id AND OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER sales_invoices_hsn_update
AFTER UPDATE OF business_id, invoice_type, date, deleted_at ON sales_invoices BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT OLD.business_id, substr(OLD.date, 1, 7), 'out', trim(hsn_code), unit,
               gst_rate_micro, 0, -SUM(quantity_micro), -SUM(taxable_paise),
               -SUM(igst_paise), -SUM(cgst_paise), -SUM(sgst_paise), -SUM(gst_paise)
          FROM sales_invoice_items
         WHERE invoice_id = OLD.id AND OLD.deleted_at IS NULL AND OLD.invoice_type <> 'PROFORMA'
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), 'out', trim(hsn_code), unit,
               gst_rate_micro, 0, SUM(quantity_micro), SUM(taxable_paise),
               SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise), SUM(gst_paise)
          FROM sales_invoice_items
         WHERE invoice_id = NEW.id AND NEW.deleted_at IS NULL AND NEW.invoice_type <> 'PROFORMA'
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER sales_invoice_items_hsn_insert AFTER INSERT ON sales_invoice_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(NEW.hsn_code), NEW.unit,
               NEW.gst_rate_micro, 0, NEW.quantity_micro, NEW.taxable_paise,
               NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise, NEW.gst_paise
          FROM sales_invoices i
         WHERE i.id = NEW.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER sales_invoice_items_hsn_delete AFTER DELETE ON sales_invoice_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(OLD.hsn_code), OLD.unit,
               OLD.gst_rate_micro, 0, -OLD.quantity_micro, -OLD.taxable_paise,
               -OLD.igst_paise, -OLD.cgst_paise, -OLD.sgst_paise, -OLD.gst_paise
          FROM sales_invoices i
         WHERE i.id = OLD.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER sales_invoice_items_hsn_update
AFTER UPDATE OF invoice_id, hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise,
                igst_paise, cgst_paise, sgst_paise, gst_paise ON sales_invoice_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(OLD.hsn_code), OLD.unit,
               OLD.gst_rate_micro, 0, -OLD.quantity_micro, -OLD.taxable_paise,
               -OLD.igst_paise, -OLD.cgst_paise, -OLD.sgst_paise, -OLD.gst_paise
          FROM sales_invoices i
         WHERE i.id = OLD.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(NEW.hsn_code), NEW.unit,
               NEW.gst_rate_micro, 0, NEW.quantity_micro, NEW.taxable_paise,
               NEW.igst_paise, NEW.cgst_paise, NEW.sgst_paise, NEW.gst_paise
          FROM sales_invoices i
         WHERE i.id = NEW.invoice_id AND i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;

CREATE TRIGGER purchase_bills_hsn_delete BEFORE DELETE ON purchase_bills
WHEN OLD.deleted_at IS NULL BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT OLD.business_id, substr(OLD.date, 1, 7), 'in', trim(hsn_code), unit,
               gst_rate_micro, OLD.is_inter_state <> 0, -SUM(quantity_micro),
               -SUM(taxable_paise), 0, 0, 0, -SUM(gst_paise)
          FROM purchase_bill_items
         WHERE bill_id = OLD.id AND OLD.deleted_at IS NULL
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER purchase_bills_hsn_update
AFTER UPDATE OF business_id, date, is_inter_state, deleted_at ON purchase_bills BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT OLD.business_id, substr(OLD.date, 1, 7), 'in', trim(hsn_code), unit,
               gst_rate_micro, OLD.is_inter_state <> 0, -SUM(quantity_micro),
               -SUM(taxable_paise), 0, 0, 0, -SUM(gst_paise)
          FROM purchase_bill_items
         WHERE bill_id = OLD.id AND OLD.deleted_at IS NULL
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), 'in', trim(hsn_code), unit,
               gst_rate_micro, NEW.is_inter_state <> 0, SUM(quantity_micro),
               SUM(taxable_paise), 0, 0, 0, SUM(gst_paise)
          FROM purchase_bill_items
         WHERE bill_id = NEW.id AND NEW.deleted_at IS NULL
         GROUP BY trim(hsn_code), unit, gst_rate_micro
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER purchase_bill_items_hsn_insert AFTER INSERT ON purchase_bill_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(NEW.hsn_code), NEW.unit,
               NEW.gst_rate_micro, b.is_inter_state <> 0, NEW.quantity_micro,
               NEW.taxable_paise, 0, 0, 0, NEW.gst_paise
          FROM purchase_bills b
         WHERE b.id = NEW.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER purchase_bill_items_hsn_delete AFTER DELETE ON purchase_bill_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(OLD.hsn_code), OLD.unit,
               OLD.gst_rate_micro, b.is_inter_state <> 0, -OLD.quantity_micro,
               -OLD.taxable_paise, 0, 0, 0, -OLD.gst_paise
          FROM purchase_bills b
         WHERE b.id = OLD.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
CREATE TRIGGER purchase_bill_items_hsn_update
AFTER UPDATE OF bill_id, hsn_code, unit, gst_rate_micro, quantity_micro, taxable_paise, gst_paise
ON purchase_bill_items BEGIN
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(OLD.hsn_code), OLD.unit,
               OLD.gst_rate_micro, b.is_inter_state <> 0, -OLD.quantity_micro,
               -OLD.taxable_paise, 0, 0, 0, -OLD.gst_paise
          FROM purchase_bills b
         WHERE b.id = OLD.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
    INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
        SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(NEW.hsn_code), NEW.unit,
               NEW.gst_rate_micro, b.is_inter_state <> 0, NEW.quantity_micro,
               NEW.taxable_paise, 0, 0, 0, NEW.gst_paise
          FROM purchase_bills b
         WHERE b.id = NEW.bill_id AND b.deleted_at IS NULL
        ON CONFLICT (business_id, month, direction, hsn, unit, rate_micro, inter) DO UPDATE
        SET qty_micro = qty_micro + excluded.qty_micro,
            taxable_paise = taxable_paise + excluded.taxable_paise,
            igst_paise = igst_paise + excluded.igst_paise,
            cgst_paise = cgst_paise + excluded.cgst_paise,
            sgst_paise = sgst_paise + excluded.sgst_paise,
            gst_paise = gst_paise + excluded.gst_paise;
END;
)SQL"},
        // A party's ledger reads its documents by party and date, from the
        // index alone: what the ledger sums and orders is in each index.
        {"party ledger indexes", R"SQL(
CREATE INDEX sales_invoices_ledger ON sales_invoices(customer_id, date, created_at, id,
    total_paise, invoice_type, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_proforma ON sales_invoices(customer_id, id)
    WHERE invoice_type = 'PROFORMA';
CREATE INDEX invoice_payments_ledger ON invoice_payments(customer_id, date, created_at, id,
    amount_paise, invoice_id, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX credit_notes_customer ON credit_notes(customer_id, date, created_at, id,
    amount_paise);
CREATE INDEX payments_ledger ON payments(party_id, date, created_at, id, amount_paise,
    tds_amount_paise);
CREATE INDEX purchase_bills_ledger ON purchase_bills(vendor_id, date, created_at, id,
    total_paise, tds_amount_paise, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX vendor_payments_ledger ON vendor_payments(vendor_id, date, created_at, id,
    amount_paise, kind, deleted_at) WHERE deleted_at IS NULL;
CREATE INDEX debit_notes_vendor ON debit_notes(vendor_id, date, created_at, id, amount_paise);
)SQL"},
        // Vouchers and payments imported from Tally, by the identity that
        // makes a second import of the same file change nothing.
        {"tally import identities", R"SQL(
CREATE TABLE tally_imports (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,      -- sales_invoice, credit_note, debit_note, purchase_bill, receipt, payment
    identity TEXT NOT NULL,  -- the record's key fields joined by U+001F
    doc_id INTEGER NOT NULL,
    PRIMARY KEY (business_id, kind, identity)
) WITHOUT ROWID;
)SQL"},
        {"audit log of accepted writes", R"SQL(
-- One row per accepted write: who, what kind of change, to which record, and
-- a description made from the saved record. Never a request body or secret.
CREATE TABLE audit_log (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    user_id INTEGER REFERENCES users(id) ON DELETE SET NULL,
    action_type TEXT NOT NULL DEFAULT '',
    entity_type TEXT NOT NULL DEFAULT '',
    entity_id INTEGER,
    description TEXT NOT NULL DEFAULT '',
    created_at TEXT NOT NULL,
    seq INTEGER NOT NULL              -- 1, 2, … within the business: any page is a range
);
CREATE UNIQUE INDEX audit_log_business_seq ON audit_log(business_id, seq);
-- The number of events per business, kept by the writer: the last seq.
CREATE TABLE audit_log_counts (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    events INTEGER NOT NULL DEFAULT 0
);
)SQL"},
        // The ledger accounts of a business, its journal entries with their
        // lines, and its bank accounts. Every business starts with a default
        // chart; `system_key` names the heads the books post to on their own
        // (documents post through journal entries whose `source` names the
        // document, so a manual voucher is `source` 'manual'). An account's
        // debit and credit totals run with its lines, so the chart reads no
        // lines.
        {"chart of accounts, journal entries and bank accounts", R"SQL(
CREATE TABLE ledger_accounts (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL
        CHECK (account_type IN ('ASSET', 'LIABILITY', 'INCOME', 'EXPENSE', 'EQUITY')),
    account_code TEXT NOT NULL DEFAULT '',
    parent_group TEXT NOT NULL DEFAULT '',
    system_key TEXT,
    debit_paise INTEGER NOT NULL DEFAULT 0,
    credit_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE UNIQUE INDEX ledger_accounts_name ON ledger_accounts(business_id, name COLLATE NOCASE);
CREATE UNIQUE INDEX ledger_accounts_key ON ledger_accounts(business_id, system_key)
    WHERE system_key IS NOT NULL;
CREATE INDEX ledger_accounts_chart ON ledger_accounts(business_id, account_code, id);

CREATE TABLE journal_entries (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    entry_number TEXT NOT NULL,
    date TEXT NOT NULL,
    narration TEXT NOT NULL DEFAULT '',
    total_paise INTEGER NOT NULL,           -- the debit total (= the credit total)
    source TEXT NOT NULL DEFAULT 'manual',  -- 'manual', or the kind of document posted
    source_id INTEGER,                      -- that document's id
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX journal_entries_list ON journal_entries(business_id, source, date DESC, id DESC);
CREATE INDEX journal_entries_source ON journal_entries(source, source_id)
    WHERE source_id IS NOT NULL;

CREATE TABLE journal_lines (
    id INTEGER PRIMARY KEY,
    entry_id INTEGER NOT NULL REFERENCES journal_entries(id) ON DELETE CASCADE,
    account_id INTEGER NOT NULL REFERENCES ledger_accounts(id),
    entry_type TEXT NOT NULL CHECK (entry_type IN ('DEBIT', 'CREDIT')),
    amount_paise INTEGER NOT NULL CHECK (amount_paise > 0)
);
CREATE INDEX journal_lines_entry ON journal_lines(entry_id);
CREATE INDEX journal_lines_account ON journal_lines(account_id);

CREATE TRIGGER journal_lines_post AFTER INSERT ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise + CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
           credit_paise = credit_paise + CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
     WHERE id = NEW.account_id;
END;
CREATE TRIGGER journal_lines_unpost AFTER DELETE ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE id = OLD.account_id;
END;
CREATE TRIGGER journal_lines_repost AFTER UPDATE OF account_id, entry_type, amount_paise
ON journal_lines BEGIN
    UPDATE ledger_accounts
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE id = OLD.account_id;
    UPDATE ledger_accounts
       SET debit_paise = debit_paise + CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
           credit_paise = credit_paise + CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
     WHERE id = NEW.account_id;
END;

-- The default chart, for every business there is and every one created.
CREATE TABLE default_ledger_accounts (
    system_key TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    account_type TEXT NOT NULL,
    account_code TEXT NOT NULL,
    parent_group TEXT NOT NULL
) WITHOUT ROWID;
INSERT INTO default_ledger_accounts (system_key, name, account_type, account_code, parent_group)
VALUES ('cash', 'Cash in Hand', 'ASSET', '1001', 'Current Assets'),
       ('bank', 'Bank Accounts', 'ASSET', '1002', 'Current Assets'),
       ('debtors', 'Sundry Debtors', 'ASSET', '1003', 'Current Assets'),
       ('creditors', 'Sundry Creditors', 'LIABILITY', '2001', 'Current Liabilities'),
       ('duties_taxes', 'Duties and Taxes', 'LIABILITY', '2002', 'Current Liabilities'),
       ('capital', 'Capital Account', 'EQUITY', '3001', 'Capital'),
       ('sales', 'Sales Account', 'INCOME', '4001', 'Revenue'),
       ('purchases', 'Purchase Account', 'EXPENSE', '5001', 'Direct Expenses'),
       ('rent', 'Rent', 'EXPENSE', '5101', 'Indirect Expenses'),
       ('salaries', 'Salaries and Wages', 'EXPENSE', '5102', 'Indirect Expenses'),
       ('electricity', 'Electricity', 'EXPENSE', '5103', 'Indirect Expenses'),
       ('office_expenses', 'Office Expenses', 'EXPENSE', '5104', 'Indirect Expenses'),
       ('bank_charges', 'Bank Charges', 'EXPENSE', '5105', 'Indirect Expenses');
INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
    SELECT b.id, d.name, d.account_type, d.account_code, d.parent_group, d.system_key
      FROM businesses b CROSS JOIN default_ledger_accounts d ORDER BY b.id, d.account_code;
CREATE TRIGGER businesses_default_chart AFTER INSERT ON businesses BEGIN
    INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
        SELECT NEW.id, name, account_type, account_code, parent_group, system_key
          FROM default_ledger_accounts ORDER BY account_code;
END;

CREATE TABLE bank_accounts (
    id INTEGER PRIMARY KEY,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    bank_name TEXT NOT NULL DEFAULT '',
    account_number TEXT NOT NULL DEFAULT '',
    ifsc_code TEXT NOT NULL DEFAULT '',
    upi_id TEXT NOT NULL DEFAULT '',
    opening_paise INTEGER NOT NULL DEFAULT 0,
    created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX bank_accounts_business ON bank_accounts(business_id, id, opening_paise);
)SQL"},
        // The registers and profit reports of a period read the live
        // invoices and bills of the period from these alone: the page in
        // date order, the period's sums from covering indexes; the lines
        // saved without a purchase price (priced at the product's current one)
        // and the invoices that collected TCS are few, each found by its own
        // partial index.
        // - sales_invoices.unpriced_lines: how many of an invoice's lines
        //   were saved without a purchase price, kept by triggers on the
        //   lines, so only those invoices look for their lines' cost.
        {"indexes for registers and profit reports", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN unpriced_lines INTEGER NOT NULL DEFAULT 0;
UPDATE sales_invoices SET unpriced_lines = (
    SELECT COUNT(*) FROM sales_invoice_items
     WHERE invoice_id = sales_invoices.id AND purchase_price_paise = 0)
 WHERE id IN (SELECT invoice_id FROM sales_invoice_items WHERE purchase_price_paise = 0);
CREATE TRIGGER sales_invoice_items_unpriced_insert AFTER INSERT ON sales_invoice_items
WHEN NEW.purchase_price_paise = 0 BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines + 1 WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_unpriced_delete AFTER DELETE ON sales_invoice_items
WHEN OLD.purchase_price_paise = 0 BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines - 1 WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_unpriced_update
AFTER UPDATE OF invoice_id, purchase_price_paise ON sales_invoice_items BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines - 1
     WHERE id = OLD.invoice_id AND OLD.purchase_price_paise = 0;
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines + 1
     WHERE id = NEW.invoice_id AND NEW.purchase_price_paise = 0;
END;
CREATE INDEX sales_invoices_register ON sales_invoices(business_id, date DESC, id DESC)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';
CREATE INDEX sales_invoices_register_sums ON sales_invoices(
    business_id, date, total_paise, paid_paise, cgst_paise, sgst_paise, igst_paise,
    subtotal_paise, total_tax_paise, flat_discount_paise, cost_paise, unpriced_lines,
    customer_id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';
CREATE INDEX sales_invoices_tcs ON sales_invoices(business_id, date, id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND tcs_section <> '';
CREATE INDEX sales_invoice_items_unpriced
    ON sales_invoice_items(invoice_id, product_id, quantity_micro)
    WHERE purchase_price_paise = 0;
CREATE INDEX purchase_bills_register_sums ON purchase_bills(
    business_id, date, total_paise, tds_amount_paise, paid_paise, cgst_paise, sgst_paise,
    igst_paise) WHERE deleted_at IS NULL;
)SQL"},
        // One ledger for the statements: every live document posts its
        // balanced lines to the chart as a journal entry whose `source` and
        // `source_id` name it, written by triggers in the writing transaction
        // (a document changed or deleted is posted again or taken out), so
        // the chart's running totals, the trial balance, the balance sheet,
        // the profit and loss and the cash flow read one set of postings.
        // - ledger_post_queue: a row asks for one document to be posted
        //   afresh; the trigger of its kind takes out the old entry, writes the
        //   new one (none when the document is gone or asks for none) and
        //   drops the row. Document triggers and the fill below use it alike.
        // - ledger_account_days: each account's debits and credits per day,
        //   kept by triggers on journal_lines, for the figures of a period.
        // - journal_entries.cash_activity: 'operating', 'investing' or
        //   'financing' when the entry moves Cash or Bank against another
        //   kind of account; ledger_cash_days keeps that money per day and
        //   activity. Lines are taken out before their entry.
        // Amounts in the posting subqueries are signed: above 0 a debit,
        // below 0 a credit; zero lines are not written.
        {"one ledger for the financial statements", R"SQL(
INSERT INTO default_ledger_accounts (system_key, name, account_type, account_code, parent_group)
VALUES ('input_cgst', 'Input CGST', 'ASSET', '1004', 'Duties and Taxes'),
       ('input_sgst', 'Input SGST', 'ASSET', '1005', 'Duties and Taxes'),
       ('input_igst', 'Input IGST', 'ASSET', '1006', 'Duties and Taxes'),
       ('tds_receivable', 'TDS Receivable', 'ASSET', '1007', 'Current Assets'),
       ('fixed_assets', 'Fixed Assets', 'ASSET', '1101', 'Fixed Assets'),
       ('accumulated_depreciation', 'Accumulated Depreciation', 'ASSET', '1102', 'Fixed Assets'),
       ('output_cgst', 'Output CGST', 'LIABILITY', '2003', 'Duties and Taxes'),
       ('output_sgst', 'Output SGST', 'LIABILITY', '2004', 'Duties and Taxes'),
       ('output_igst', 'Output IGST', 'LIABILITY', '2005', 'Duties and Taxes'),
       ('tcs_payable', 'TCS Payable', 'LIABILITY', '2006', 'Duties and Taxes'),
       ('tds_payable', 'TDS Payable', 'LIABILITY', '2007', 'Duties and Taxes'),
       ('opening_equity', 'Opening Balance Equity', 'EQUITY', '3002', 'Capital'),
       ('round_off', 'Round Off', 'INCOME', '4002', 'Indirect Income'),
       ('asset_sale', 'Profit on Sale of Assets', 'INCOME', '4003', 'Indirect Income'),
       ('other_expenses', 'Other Expenses', 'EXPENSE', '5106', 'Indirect Expenses'),
       ('depreciation', 'Depreciation', 'EXPENSE', '5107', 'Indirect Expenses');
-- Existing businesses: an account the owner already made under the same name
-- and type becomes the head; otherwise a new one (its code added to the name
-- when the name is taken by another kind of account).
UPDATE ledger_accounts SET system_key = (
    SELECT d.system_key FROM default_ledger_accounts d
     WHERE d.name = ledger_accounts.name COLLATE NOCASE
       AND d.account_type = ledger_accounts.account_type)
 WHERE system_key IS NULL AND EXISTS (
    SELECT 1 FROM default_ledger_accounts d
     WHERE d.name = ledger_accounts.name COLLATE NOCASE
       AND d.account_type = ledger_accounts.account_type
       AND NOT EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = ledger_accounts.business_id
                          AND o.system_key = d.system_key));
INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group, system_key)
    SELECT b.id,
           CASE WHEN EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = b.id
                                AND o.name = d.name COLLATE NOCASE)
                THEN d.name || ' (' || d.account_code || ')' ELSE d.name END,
           d.account_type, d.account_code, d.parent_group, d.system_key
      FROM businesses b CROSS JOIN default_ledger_accounts d
     WHERE NOT EXISTS (SELECT 1 FROM ledger_accounts o WHERE o.business_id = b.id
                          AND o.system_key = d.system_key)
     ORDER BY b.id, d.account_code;

ALTER TABLE journal_entries ADD COLUMN cash_activity TEXT;

CREATE TABLE ledger_account_days (
    account_id INTEGER NOT NULL REFERENCES ledger_accounts(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    debit_paise INTEGER NOT NULL DEFAULT 0,
    credit_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (account_id, date)
) WITHOUT ROWID;
CREATE TABLE ledger_cash_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    date TEXT NOT NULL,
    activity TEXT NOT NULL,
    in_paise INTEGER NOT NULL DEFAULT 0,
    out_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, date, activity)
) WITHOUT ROWID;

CREATE TRIGGER journal_lines_days_post AFTER INSERT ON journal_lines BEGIN
    INSERT INTO ledger_account_days (account_id, date, debit_paise, credit_paise)
        SELECT NEW.account_id, e.date,
               CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
               CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
          FROM journal_entries e WHERE e.id = NEW.entry_id
    ON CONFLICT (account_id, date) DO UPDATE
       SET debit_paise = debit_paise + excluded.debit_paise,
           credit_paise = credit_paise + excluded.credit_paise;
    INSERT INTO ledger_cash_days (business_id, date, activity, in_paise, out_paise)
        SELECT e.business_id, e.date, e.cash_activity,
               CASE NEW.entry_type WHEN 'DEBIT' THEN NEW.amount_paise ELSE 0 END,
               CASE NEW.entry_type WHEN 'CREDIT' THEN NEW.amount_paise ELSE 0 END
          FROM journal_entries e JOIN ledger_accounts a ON a.id = NEW.account_id
         WHERE e.id = NEW.entry_id AND e.cash_activity IS NOT NULL
           AND a.system_key IN ('cash', 'bank')
    ON CONFLICT (business_id, date, activity) DO UPDATE
       SET in_paise = in_paise + excluded.in_paise, out_paise = out_paise + excluded.out_paise;
END;
CREATE TRIGGER journal_lines_days_unpost AFTER DELETE ON journal_lines BEGIN
    UPDATE ledger_account_days
       SET debit_paise = debit_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           credit_paise = credit_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE account_id = OLD.account_id
       AND date = (SELECT date FROM journal_entries WHERE id = OLD.entry_id);
    UPDATE ledger_cash_days
       SET in_paise = in_paise - CASE OLD.entry_type WHEN 'DEBIT' THEN OLD.amount_paise ELSE 0 END,
           out_paise = out_paise - CASE OLD.entry_type WHEN 'CREDIT' THEN OLD.amount_paise ELSE 0 END
     WHERE (business_id, date, activity) =
           (SELECT e.business_id, e.date, e.cash_activity FROM journal_entries e
              JOIN ledger_accounts a ON a.id = OLD.account_id
             WHERE e.id = OLD.entry_id AND a.system_key IN ('cash', 'bank'));
END;
-- An entry's activity set or changed after its lines: its cash lines move.
CREATE TRIGGER journal_entries_cash_activity AFTER UPDATE OF cash_activity ON journal_entries
WHEN OLD.cash_activity IS NOT NEW.cash_activity BEGIN
    UPDATE ledger_cash_days
       SET in_paise = in_paise - (SELECT COALESCE(SUM(l.amount_paise), 0) FROM journal_lines l
                                    JOIN ledger_accounts a ON a.id = l.account_id
                                   WHERE l.entry_id = NEW.id AND l.entry_type = 'DEBIT'
                                     AND a.system_key IN ('cash', 'bank')),
           out_paise = out_paise - (SELECT COALESCE(SUM(l.amount_paise), 0) FROM journal_lines l
                                      JOIN ledger_accounts a ON a.id = l.account_id
                                     WHERE l.entry_id = NEW.id AND l.entry_type = 'CREDIT'
                                       AND a.system_key IN ('cash', 'bank'))
     WHERE business_id = OLD.business_id AND date = OLD.date AND activity = OLD.cash_activity;
    INSERT INTO ledger_cash_days (business_id, date, activity, in_paise, out_paise)
        SELECT NEW.business_id, NEW.date, NEW.cash_activity,
               COALESCE(SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise END), 0),
               COALESCE(SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise END), 0)
          FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
         WHERE NEW.cash_activity IS NOT NULL AND l.entry_id = NEW.id
           AND a.system_key IN ('cash', 'bank')
        HAVING COUNT(*) > 0
    ON CONFLICT (business_id, date, activity) DO UPDATE
       SET in_paise = in_paise + excluded.in_paise, out_paise = out_paise + excluded.out_paise;
END;

-- The manual vouchers there are already.
INSERT INTO ledger_account_days (account_id, date, debit_paise, credit_paise)
    SELECT l.account_id, e.date,
           SUM(CASE l.entry_type WHEN 'DEBIT' THEN l.amount_paise ELSE 0 END),
           SUM(CASE l.entry_type WHEN 'CREDIT' THEN l.amount_paise ELSE 0 END)
      FROM journal_lines l JOIN journal_entries e ON e.id = l.entry_id
     GROUP BY l.account_id, e.date;
UPDATE journal_entries SET cash_activity = (CASE
    WHEN NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id AND a.system_key IN ('cash', 'bank'))
      OR NOT EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                      WHERE l.entry_id = journal_entries.id
                        AND a.system_key IS NOT 'cash' AND a.system_key IS NOT 'bank') THEN NULL
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id AND a.parent_group = 'Fixed Assets') THEN 'investing'
    WHEN EXISTS (SELECT 1 FROM journal_lines l JOIN ledger_accounts a ON a.id = l.account_id
                  WHERE l.entry_id = journal_entries.id
                    AND (a.account_type = 'EQUITY' OR a.parent_group LIKE '%loan%')) THEN 'financing'
    ELSE 'operating' END) WHERE source = 'manual';

CREATE TABLE ledger_post_queue (
    source TEXT NOT NULL,
    source_id INTEGER NOT NULL
);
CREATE TRIGGER ledger_post_sales_invoice AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'sales_invoice' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.invoice_number, d.date, 'Sales Invoice ' || d.invoice_number, 0, NEW.source, d.id, NULL
          FROM sales_invoices d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA';
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, d.total_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'sales') AS account, -(d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.tcs_amount_paise - d.round_off_paise) AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_cgst') AS account, -d.cgst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_sgst') AS account, -d.sgst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_igst') AS account, -d.igst_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tcs_payable') AS account, -d.tcs_amount_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'round_off') AS account, -d.round_off_paise AS amount FROM sales_invoices d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER sales_invoices_ledger_insert AFTER INSERT ON sales_invoices BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', NEW.id);
END;
CREATE TRIGGER sales_invoices_ledger_update AFTER UPDATE ON sales_invoices
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.invoice_number IS NOT NEW.invoice_number OR OLD.invoice_type IS NOT NEW.invoice_type OR OLD.date IS NOT NEW.date OR OLD.total_paise IS NOT NEW.total_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.tcs_amount_paise IS NOT NEW.tcs_amount_paise OR OLD.round_off_paise IS NOT NEW.round_off_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', NEW.id);
END;
CREATE TRIGGER sales_invoices_ledger_delete AFTER DELETE ON sales_invoices BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('sales_invoice', OLD.id);
END;
CREATE TRIGGER ledger_post_credit_note AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'credit_note' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.credit_number, d.date, 'Credit Note ' || d.credit_number, 0, NEW.source, d.id, NULL
          FROM credit_notes d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, -d.amount_paise AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'sales') AS account, COALESCE(d.taxable_paise, d.amount_paise) AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_igst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) ELSE 0 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_cgst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN 0 ELSE (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'output_sgst') AS account, CASE WHEN COALESCE((SELECT is_inter_state FROM sales_invoices WHERE id = d.invoice_id), 0) THEN 0 ELSE (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) - (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2 END AS amount FROM credit_notes d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER credit_notes_ledger_insert AFTER INSERT ON credit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', NEW.id);
END;
CREATE TRIGGER credit_notes_ledger_update AFTER UPDATE ON credit_notes
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.credit_number IS NOT NEW.credit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise OR OLD.invoice_id IS NOT NEW.invoice_id BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', NEW.id);
END;
CREATE TRIGGER credit_notes_ledger_delete AFTER DELETE ON credit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('credit_note', OLD.id);
END;
CREATE TRIGGER ledger_post_purchase_bill AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'purchase_bill' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.bill_number, d.date, 'Purchase Bill ' || d.bill_number, 0, NEW.source, d.id, NULL
          FROM purchase_bills d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'purchases') AS account, d.total_paise - d.cgst_paise - d.sgst_paise - d.igst_paise - d.round_off_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_cgst') AS account, d.cgst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_sgst') AS account, d.sgst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_igst') AS account, d.igst_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'round_off') AS account, d.round_off_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, -(d.total_paise - d.tds_amount_paise) AS amount FROM purchase_bills d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_payable') AS account, -d.tds_amount_paise AS amount FROM purchase_bills d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER purchase_bills_ledger_insert AFTER INSERT ON purchase_bills BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', NEW.id);
END;
CREATE TRIGGER purchase_bills_ledger_update AFTER UPDATE ON purchase_bills
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.bill_number IS NOT NEW.bill_number OR OLD.date IS NOT NEW.date OR OLD.total_paise IS NOT NEW.total_paise OR OLD.cgst_paise IS NOT NEW.cgst_paise OR OLD.sgst_paise IS NOT NEW.sgst_paise OR OLD.igst_paise IS NOT NEW.igst_paise OR OLD.round_off_paise IS NOT NEW.round_off_paise OR OLD.tds_amount_paise IS NOT NEW.tds_amount_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', NEW.id);
END;
CREATE TRIGGER purchase_bills_ledger_delete AFTER DELETE ON purchase_bills BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('purchase_bill', OLD.id);
END;
CREATE TRIGGER ledger_post_debit_note AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'debit_note' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, d.debit_number, d.date, 'Debit Note ' || d.debit_number, 0, NEW.source, d.id, NULL
          FROM debit_notes d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, d.amount_paise AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'purchases') AS account, -COALESCE(d.taxable_paise, d.amount_paise) AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_cgst') AS account, -((d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2) AS amount FROM debit_notes d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'input_sgst') AS account, -((d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) - (d.amount_paise - COALESCE(d.taxable_paise, d.amount_paise)) / 2) AS amount FROM debit_notes d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER debit_notes_ledger_insert AFTER INSERT ON debit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', NEW.id);
END;
CREATE TRIGGER debit_notes_ledger_update AFTER UPDATE ON debit_notes
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.debit_number IS NOT NEW.debit_number OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.taxable_paise IS NOT NEW.taxable_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', NEW.id);
END;
CREATE TRIGGER debit_notes_ledger_delete AFTER DELETE ON debit_notes BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('debit_note', OLD.id);
END;
CREATE TRIGGER ledger_post_invoice_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'invoice_payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'RCPT-' || d.id, d.date, 'Payment received for ' || COALESCE((SELECT invoice_number FROM sales_invoices WHERE id = d.invoice_id), ''), 0, NEW.source, d.id, 'operating'
          FROM invoice_payments d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = d.invoice_id AND i.invoice_type = 'PROFORMA');
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, d.amount_paise AS amount FROM invoice_payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'debtors') AS account, -d.amount_paise AS amount FROM invoice_payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER invoice_payments_ledger_insert AFTER INSERT ON invoice_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', NEW.id);
END;
CREATE TRIGGER invoice_payments_ledger_update AFTER UPDATE ON invoice_payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.invoice_id IS NOT NEW.invoice_id OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', NEW.id);
END;
CREATE TRIGGER invoice_payments_ledger_delete AFTER DELETE ON invoice_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('invoice_payment', OLD.id);
END;
CREATE TRIGGER ledger_post_vendor_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'vendor_payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'VPAY-' || d.id, d.date, CASE d.kind WHEN 'advance' THEN 'Advance paid' ELSE 'Payment made for bill' END, 0, NEW.source, d.id, 'operating'
          FROM vendor_payments d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND d.kind IN ('bill', 'advance');
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'creditors') AS account, d.amount_paise AS amount FROM vendor_payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, -d.amount_paise AS amount FROM vendor_payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER vendor_payments_ledger_insert AFTER INSERT ON vendor_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', NEW.id);
END;
CREATE TRIGGER vendor_payments_ledger_update AFTER UPDATE ON vendor_payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.kind IS NOT NEW.kind OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', NEW.id);
END;
CREATE TRIGGER vendor_payments_ledger_delete AFTER DELETE ON vendor_payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('vendor_payment', OLD.id);
END;
CREATE TRIGGER ledger_post_payment AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'payment' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, CASE d.direction WHEN 'receipt' THEN 'PIN-' ELSE 'POUT-' END || d.id, d.date, CASE d.direction WHEN 'receipt' THEN 'Payment received' ELSE 'Payment made' END || CASE WHEN d.party_name <> '' THEN ' - ' || d.party_name ELSE '' END, 0, NEW.source, d.id, 'operating'
          FROM payments d WHERE d.id = NEW.source_id AND 1;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, CASE WHEN d.direction = 'receipt' THEN d.amount_paise ELSE -d.amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_receivable') AS account, CASE WHEN d.direction = 'receipt' THEN d.tds_amount_paise ELSE 0 END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'tds_payable') AS account, CASE WHEN d.direction = 'receipt' THEN 0 ELSE -d.tds_amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE COALESCE((SELECT type FROM parties WHERE id = d.party_id), CASE d.direction WHEN 'receipt' THEN 'customer' ELSE 'vendor' END) WHEN 'customer' THEN 'debtors' ELSE 'creditors' END) AS account, CASE WHEN d.direction = 'receipt' THEN -(d.amount_paise + d.tds_amount_paise) ELSE d.amount_paise + d.tds_amount_paise END AS amount FROM payments d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER payments_ledger_insert AFTER INSERT ON payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', NEW.id);
END;
CREATE TRIGGER payments_ledger_update AFTER UPDATE ON payments
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.direction IS NOT NEW.direction OR OLD.party_id IS NOT NEW.party_id OR OLD.date IS NOT NEW.date OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.mode IS NOT NEW.mode OR OLD.tds_amount_paise IS NOT NEW.tds_amount_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', NEW.id);
END;
CREATE TRIGGER payments_ledger_delete AFTER DELETE ON payments BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('payment', OLD.id);
END;
CREATE TRIGGER ledger_post_expense AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'expense' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO ledger_accounts (business_id, name, account_type, account_code, parent_group)
        SELECT d.business_id, trim(d.category), 'EXPENSE',
               (SELECT COALESCE(MAX(CAST(account_code AS INTEGER)), 5000) + 1 FROM ledger_accounts
                 WHERE business_id = d.business_id AND account_type = 'EXPENSE'
                   AND CAST(account_code AS INTEGER) BETWEEN 5000 AND 5999),
               'Indirect Expenses'
          FROM expenses d
         WHERE d.id = NEW.source_id AND d.deleted_at IS NULL AND trim(d.category) <> ''
           AND NOT EXISTS (SELECT 1 FROM ledger_accounts WHERE business_id = d.business_id
                              AND name = trim(d.category) COLLATE NOCASE);
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'EXP-' || d.id, d.date, CASE WHEN d.description <> '' THEN d.description ELSE d.category END, 0, NEW.source, d.id, 'operating'
          FROM expenses d WHERE d.id = NEW.source_id AND d.deleted_at IS NULL;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT COALESCE((SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND name = trim(d.category) COLLATE NOCASE AND account_type = 'EXPENSE'), (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'other_expenses')) AS account, d.amount_paise AS amount FROM expenses d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE WHEN lower(trim(d.payment_mode)) = 'cash' THEN 'cash' ELSE 'bank' END) AS account, -d.amount_paise AS amount FROM expenses d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER expenses_ledger_insert AFTER INSERT ON expenses BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', NEW.id);
END;
CREATE TRIGGER expenses_ledger_update AFTER UPDATE ON expenses
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.date IS NOT NEW.date OR OLD.category IS NOT NEW.category OR OLD.description IS NOT NEW.description OR OLD.payment_mode IS NOT NEW.payment_mode OR OLD.amount_paise IS NOT NEW.amount_paise OR OLD.deleted_at IS NOT NEW.deleted_at BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', NEW.id);
END;
CREATE TRIGGER expenses_ledger_delete AFTER DELETE ON expenses BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('expense', OLD.id);
END;
CREATE TRIGGER ledger_post_party_opening AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'party_opening' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'OB-' || d.id, substr(d.created_at, 1, 10), 'Opening balance - ' || d.name, 0, NEW.source, d.id, NULL
          FROM parties d WHERE d.id = NEW.source_id AND d.opening_balance_paise <> 0;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = CASE d.type WHEN 'customer' THEN 'debtors' ELSE 'creditors' END) AS account, CASE d.type WHEN 'customer' THEN d.opening_balance_paise ELSE -d.opening_balance_paise END AS amount FROM parties d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'opening_equity') AS account, CASE d.type WHEN 'customer' THEN -d.opening_balance_paise ELSE d.opening_balance_paise END AS amount FROM parties d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER parties_ledger_insert AFTER INSERT ON parties BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', NEW.id);
END;
CREATE TRIGGER parties_ledger_update AFTER UPDATE ON parties
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.type IS NOT NEW.type OR OLD.name IS NOT NEW.name OR OLD.opening_balance_paise IS NOT NEW.opening_balance_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', NEW.id);
END;
CREATE TRIGGER parties_ledger_delete AFTER DELETE ON parties BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('party_opening', OLD.id);
END;
CREATE TRIGGER ledger_post_bank_opening AFTER INSERT ON ledger_post_queue
WHEN NEW.source = 'bank_opening' BEGIN
    DELETE FROM journal_lines WHERE entry_id IN (
        SELECT id FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id);
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id;
    INSERT INTO journal_entries (business_id, entry_number, date, narration, total_paise,
                                 source, source_id, cash_activity)
        SELECT d.business_id, 'OB-BANK-' || d.id, substr(d.created_at, 1, 10), 'Opening balance - ' || d.name, 0, NEW.source, d.id, NULL
          FROM bank_accounts d WHERE d.id = NEW.source_id AND d.opening_paise <> 0;
    INSERT INTO journal_lines (entry_id, account_id, entry_type, amount_paise)
        SELECT e.id, x.account, CASE WHEN x.amount > 0 THEN 'DEBIT' ELSE 'CREDIT' END, abs(x.amount)
          FROM journal_entries e,
               (SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'bank') AS account, d.opening_paise AS amount FROM bank_accounts d WHERE d.id = NEW.source_id
                UNION ALL SELECT (SELECT id FROM ledger_accounts WHERE business_id = d.business_id AND system_key = 'opening_equity') AS account, -d.opening_paise AS amount FROM bank_accounts d WHERE d.id = NEW.source_id) x
         WHERE e.source = NEW.source AND e.source_id = NEW.source_id AND x.amount <> 0;
    UPDATE journal_entries
       SET total_paise = (SELECT COALESCE(SUM(amount_paise), 0) FROM journal_lines
                           WHERE entry_id = journal_entries.id AND entry_type = 'DEBIT')
     WHERE source = NEW.source AND source_id = NEW.source_id;
    DELETE FROM journal_entries WHERE source = NEW.source AND source_id = NEW.source_id
       AND total_paise = 0;
    DELETE FROM ledger_post_queue WHERE rowid = NEW.rowid;
END;
CREATE TRIGGER bank_accounts_ledger_insert AFTER INSERT ON bank_accounts BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', NEW.id);
END;
CREATE TRIGGER bank_accounts_ledger_update AFTER UPDATE ON bank_accounts
WHEN OLD.business_id IS NOT NEW.business_id OR OLD.name IS NOT NEW.name OR OLD.opening_paise IS NOT NEW.opening_paise BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', NEW.id);
END;
CREATE TRIGGER bank_accounts_ledger_delete AFTER DELETE ON bank_accounts BEGIN
    INSERT INTO ledger_post_queue (source, source_id) VALUES ('bank_opening', OLD.id);
END;
-- Post what the books already hold.
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'sales_invoice', d.id FROM sales_invoices d WHERE d.deleted_at IS NULL AND d.invoice_type <> 'PROFORMA';
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'credit_note', d.id FROM credit_notes d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'purchase_bill', d.id FROM purchase_bills d WHERE d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'debit_note', d.id FROM debit_notes d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'invoice_payment', d.id FROM invoice_payments d WHERE d.deleted_at IS NULL AND NOT EXISTS (SELECT 1 FROM sales_invoices i WHERE i.id = d.invoice_id AND i.invoice_type = 'PROFORMA');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'vendor_payment', d.id FROM vendor_payments d WHERE d.deleted_at IS NULL AND d.kind IN ('bill', 'advance');
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'payment', d.id FROM payments d WHERE 1;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'expense', d.id FROM expenses d WHERE d.deleted_at IS NULL;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'party_opening', d.id FROM parties d WHERE d.opening_balance_paise <> 0;
INSERT INTO ledger_post_queue (source, source_id)
    SELECT 'bank_opening', d.id FROM bank_accounts d WHERE d.opening_paise <> 0;
)SQL"},
        // The TDS register pages its bills by date and sums the period per
        // section from the same entries: one index serves both, the sums
        // and the skipped rows of a deep page without reading a bill
        // (deleted_at, NULL in every entry, is there so the index covers the
        // register's WHERE).
        {"TDS register index with its sums", R"SQL(
DROP INDEX purchase_bills_tds;
CREATE INDEX purchase_bills_tds ON purchase_bills(
    business_id, date, id, tds_section, tds_amount_paise, deleted_at)
    WHERE deleted_at IS NULL AND tds_section <> '';
)SQL"},
        // The cheque register: cheques received from customers and issued
        // to vendors, each "pending" until it is cleared or bounces. A cheque
        // posts nothing to the books (the payment forms record the money), so
        // it has no trigger beyond its running totals: count and amount per
        // business, register and status, which answer a register's total and
        // its number of rows without reading the cheques. A search scans a
        // covering index of the register instead.
        {"cheque register", R"SQL(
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
CREATE TRIGGER cheques_totals_insert AFTER INSERT ON cheques BEGIN
    INSERT INTO cheque_totals (business_id, type, status, count, paise)
        VALUES (NEW.business_id, NEW.type, NEW.status, 1, NEW.amount_paise)
        ON CONFLICT (business_id, type, status)
        DO UPDATE SET count = count + 1, paise = paise + excluded.paise;
END;
CREATE TRIGGER cheques_totals_delete AFTER DELETE ON cheques BEGIN
    UPDATE cheque_totals SET count = count - 1, paise = paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND type = OLD.type AND status = OLD.status;
END;
CREATE TRIGGER cheques_totals_update
AFTER UPDATE OF business_id, type, status, amount_paise ON cheques BEGIN
    UPDATE cheque_totals SET count = count - 1, paise = paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND type = OLD.type AND status = OLD.status;
    INSERT INTO cheque_totals (business_id, type, status, count, paise)
        VALUES (NEW.business_id, NEW.type, NEW.status, 1, NEW.amount_paise)
        ON CONFLICT (business_id, type, status)
        DO UPDATE SET count = count + 1, paise = paise + excluded.paise;
END;
)SQL"},
        // Every movement of money through the cash book (is_cash 1: mode
        // "Cash") or the bank book (is_cash 0: every other mode but
        // "Credit"), one row each, + in and − out, kept by triggers on the
        // four tables that move money: invoice payments ('a'), payments to
        // vendors for bills and advances ('b'; an applied advance moves no
        // money again), expenses ('c') and payments recorded on their own
        // ('d'; the TDS a customer withheld moves none). The key orders a
        // book by date, then entry order, so a page of a period is a range
        // of it; book_day_figures keeps per day and book the count and the
        // money in and out, so balances and the period's sums cost a row a
        // day whatever the history.
        {"cash and bank book movements", R"SQL(
CREATE TABLE book_moves (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    date TEXT NOT NULL,
    created_at TEXT NOT NULL,
    source TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL,
    PRIMARY KEY (business_id, is_cash, date, created_at, source, source_id)
) WITHOUT ROWID;
CREATE TABLE book_day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    date TEXT NOT NULL,
    moves INTEGER NOT NULL DEFAULT 0,
    in_paise INTEGER NOT NULL DEFAULT 0,
    out_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, is_cash, date)
) WITHOUT ROWID;
CREATE TRIGGER book_moves_day_insert AFTER INSERT ON book_moves BEGIN
    INSERT INTO book_day_figures (business_id, is_cash, date, moves, in_paise, out_paise)
        VALUES (NEW.business_id, NEW.is_cash, NEW.date, 1, MAX(NEW.amount_paise, 0),
                MAX(-NEW.amount_paise, 0))
        ON CONFLICT (business_id, is_cash, date) DO UPDATE
        SET moves = moves + 1, in_paise = in_paise + excluded.in_paise,
            out_paise = out_paise + excluded.out_paise;
END;
CREATE TRIGGER book_moves_day_delete AFTER DELETE ON book_moves BEGIN
    UPDATE book_day_figures SET moves = moves - 1,
           in_paise = in_paise - MAX(OLD.amount_paise, 0),
           out_paise = out_paise - MAX(-OLD.amount_paise, 0)
     WHERE business_id = OLD.business_id AND is_cash = OLD.is_cash AND date = OLD.date;
END;

INSERT INTO book_moves (business_id, is_cash, date, created_at, source, source_id, amount_paise)
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'a', id, amount_paise
      FROM invoice_payments WHERE deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'b', id, -amount_paise
      FROM vendor_payments WHERE deleted_at IS NULL AND kind IN ('bill', 'advance')
       AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(payment_mode)) = 'cash', date, created_at, 'c', id,
           -amount_paise
      FROM expenses WHERE deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'd', id,
           CASE direction WHEN 'receipt' THEN amount_paise ELSE -amount_paise END
      FROM payments WHERE lower(trim(mode)) <> 'credit';

CREATE TRIGGER invoice_payments_moves_insert AFTER INSERT ON invoice_payments
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
                                   NEW.created_at, 'a', NEW.id, NEW.amount_paise);
END;
CREATE TRIGGER invoice_payments_moves_delete AFTER DELETE ON invoice_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'a' AND source_id = OLD.id;
END;
CREATE TRIGGER invoice_payments_moves_update AFTER UPDATE ON invoice_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'a' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'a',
               NEW.id, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.mode)) <> 'credit';
END;

CREATE TRIGGER vendor_payments_moves_insert AFTER INSERT ON vendor_payments
WHEN NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
 AND lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
                                   NEW.created_at, 'b', NEW.id, -NEW.amount_paise);
END;
CREATE TRIGGER vendor_payments_moves_delete AFTER DELETE ON vendor_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'b' AND source_id = OLD.id;
END;
CREATE TRIGGER vendor_payments_moves_update AFTER UPDATE ON vendor_payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'b' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'b',
               NEW.id, -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND NEW.kind IN ('bill', 'advance')
           AND lower(trim(NEW.mode)) <> 'credit';
END;

CREATE TRIGGER expenses_moves_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash',
                                   NEW.date, NEW.created_at, 'c', NEW.id, -NEW.amount_paise);
END;
CREATE TRIGGER expenses_moves_delete AFTER DELETE ON expenses BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'c' AND source_id = OLD.id;
END;
CREATE TRIGGER expenses_moves_update AFTER UPDATE ON expenses BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.payment_mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'c' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.payment_mode)) = 'cash', NEW.date,
               NEW.created_at, 'c', NEW.id, -NEW.amount_paise
         WHERE NEW.deleted_at IS NULL AND lower(trim(NEW.payment_mode)) <> 'credit';
END;

CREATE TRIGGER payments_moves_insert AFTER INSERT ON payments
WHEN lower(trim(NEW.mode)) <> 'credit' BEGIN
    INSERT INTO book_moves VALUES (NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date,
        NEW.created_at, 'd', NEW.id,
        CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END);
END;
CREATE TRIGGER payments_moves_delete AFTER DELETE ON payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'd' AND source_id = OLD.id;
END;
CREATE TRIGGER payments_moves_update AFTER UPDATE ON payments BEGIN
    DELETE FROM book_moves WHERE business_id = OLD.business_id
       AND is_cash = (lower(trim(OLD.mode)) = 'cash') AND date = OLD.date
       AND created_at = OLD.created_at AND source = 'd' AND source_id = OLD.id;
    INSERT INTO book_moves
        SELECT NEW.business_id, lower(trim(NEW.mode)) = 'cash', NEW.date, NEW.created_at, 'd',
               NEW.id,
               CASE NEW.direction WHEN 'receipt' THEN NEW.amount_paise ELSE -NEW.amount_paise END
         WHERE lower(trim(NEW.mode)) <> 'credit';
END;
)SQL"},
        // E-invoice and e-way bill details the portals issued for an invoice,
        // stored as the user pasted or typed them, and the index the period's
        // live tax invoices are listed and counted by.
        {"e-invoice and e-way bill details on sales invoices", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN irn TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ack_no TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ack_date TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN signed_qr TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN ewb_no TEXT NOT NULL DEFAULT '';
ALTER TABLE sales_invoices ADD COLUMN valid_upto TEXT NOT NULL DEFAULT '';
CREATE INDEX sales_invoices_einvoice ON sales_invoices(business_id, date, id)
    WHERE deleted_at IS NULL AND invoice_type = 'TAX_INVOICE';
)SQL"},
        // The books lock: nothing dated on or before a business's
        // locked_until is added, changed, deleted or restored, nor moved onto
        // or before it. Enforced here, under every write of every module; the
        // dispatcher turns the abort into the refusal a person reads
        // (store/books_lock.h). Updates that only settle or annotate a
        // document (amounts paid, costs, links) stay allowed, and the journal
        // entries a document posts follow their document: only manual entries
        // are checked for themselves.
        {"books lock and deleted invoices", R"SQL(
ALTER TABLE businesses ADD COLUMN locked_until TEXT NOT NULL DEFAULT '';
CREATE INDEX sales_invoices_deleted ON sales_invoices(business_id, deleted_at DESC, id DESC)
    WHERE deleted_at IS NOT NULL;
CREATE TRIGGER sales_invoices_books_lock_insert BEFORE INSERT ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER sales_invoices_books_lock_update BEFORE UPDATE OF date, deleted_at, customer_id, invoice_type, total_paise ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER sales_invoices_books_lock_delete BEFORE DELETE ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_insert BEFORE INSERT ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_delete BEFORE DELETE ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_insert BEFORE INSERT ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_update BEFORE UPDATE OF date, customer_id ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_delete BEFORE DELETE ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_insert BEFORE INSERT ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_update BEFORE UPDATE OF date, customer_id, amount_paise ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_delete BEFORE DELETE ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_insert BEFORE INSERT ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_update BEFORE UPDATE OF date, deleted_at, vendor_id, total_paise ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_delete BEFORE DELETE ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_insert BEFORE INSERT ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_delete BEFORE DELETE ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_insert BEFORE INSERT ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_update BEFORE UPDATE OF date, vendor_id, amount_paise ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_delete BEFORE DELETE ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_insert BEFORE INSERT ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_delete BEFORE DELETE ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_insert BEFORE INSERT ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_update BEFORE UPDATE OF date, party_id, amount_paise ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_delete BEFORE DELETE ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_insert BEFORE INSERT ON journal_entries
WHEN NEW.source = 'manual' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_update BEFORE UPDATE OF date, total_paise ON journal_entries
WHEN OLD.source = 'manual' AND (EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until))
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_delete BEFORE DELETE ON journal_entries
WHEN OLD.source = 'manual' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_transfers_books_lock_insert BEFORE INSERT ON stock_transfers
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_transfers_books_lock_update BEFORE UPDATE OF date, quantity_micro ON stock_transfers
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_moves_books_lock_insert BEFORE INSERT ON stock_moves
WHEN NEW.kind = 'adjustment' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
)SQL"},
        // Next step goes here.
    };
    return steps;
}

int Migrations::latestVersion() {
    return static_cast<int>(all().size());
}

int Migrations::versionWith(const char* name) {
    const std::vector<Migration>& steps = all();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        if (qstrcmp(steps[i].name, name) == 0)
            return static_cast<int>(i) + 1;
    }
    return 0;
}

void Migrations::apply(SqliteDb& db) {
    const auto& steps = all();
    const int current = db.userVersion();
    if (current > latestVersion()) {
        throw std::runtime_error(
            QStringLiteral("The database is at schema version %1, newer than this server (%2).")
                .arg(current)
                .arg(latestVersion())
                .toStdString());
    }
    for (int v = current; v < latestVersion(); ++v) {
        try {
            db.transaction([&] {
                db.exec(QString::fromUtf8(steps[size_t(v)].sql));
                db.setUserVersion(v + 1);
            });
        } catch (const std::exception& e) {
            throw std::runtime_error(
                QStringLiteral("Schema step %1 (%2) failed: %3")
                    .arg(v + 1)
                    .arg(QString::fromUtf8(steps[size_t(v)].name), QString::fromUtf8(e.what()))
                    .toStdString());
        }
    }
}

}  // namespace srv
