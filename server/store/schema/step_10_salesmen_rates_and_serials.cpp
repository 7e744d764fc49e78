/*
 * Adds three lists kept per business: salesmen, agreed customer prices and single serial numbers.
 * The last two hang off products and go when their product is deleted, and a sold serial also
 * points to its invoice.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Setting a rate for a customer and product that already have one must update the row, since a
// second insert breaks the UNIQUE rule. A serial is unique within its product only, so two
// products may both carry 'A1'. The CHECK looks at status alone, so whoever changes status must
// keep sales_invoice_id in step with it.
Migration step10() {
    return {"salesmen, party-wise rates and serial numbers", R"SQL(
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
)SQL"};
}

}  // namespace srv::schema
