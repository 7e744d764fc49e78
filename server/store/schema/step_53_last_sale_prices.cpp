#include "store/schema/schema_steps.h"

namespace srv::schema {

// The price and unit of each customer's latest live sale of each product,
// what the invoice form offers when the customer is picked, without reading
// the customer's every invoice. Kept by store/running/last_prices.cpp; the
// index finds the row a line removed may have been.
Migration step53() {
    return {"last sale price per customer and product", R"SQL(
CREATE TABLE IF NOT EXISTS customer_last_prices (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    customer_id INTEGER NOT NULL,
    product_id INTEGER NOT NULL,
    date TEXT NOT NULL,          -- the invoice's
    invoice_id INTEGER NOT NULL,
    position INTEGER NOT NULL,   -- the line's in its invoice
    price_micro INTEGER NOT NULL,
    unit_used TEXT NOT NULL DEFAULT '',
    PRIMARY KEY (customer_id, product_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS customer_last_prices_line ON customer_last_prices(invoice_id, position);
)SQL"};
}

}  // namespace srv::schema
