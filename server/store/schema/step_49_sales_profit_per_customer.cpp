#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the live sales of each customer earned, per month and per day, so the
// profit reports of a period read a row per customer and month (and per day
// at its ragged ends), not every invoice. Kept by
// store/running/sales_profit.cpp. The partial index finds the few invoices
// with lines saved without a purchase price, whose cost is read when asked.
Migration step49() {
    return {"sales profit per customer", R"SQL(
CREATE TABLE IF NOT EXISTS profit_month_customers (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,  -- 'YYYY-MM' of the invoice date
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    sale_paise INTEGER NOT NULL DEFAULT 0,
    cost_paise INTEGER NOT NULL DEFAULT 0,
    unpriced_lines INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, customer_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS profit_day_customers (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    sale_paise INTEGER NOT NULL DEFAULT 0,
    cost_paise INTEGER NOT NULL DEFAULT 0,
    unpriced_lines INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, customer_id)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sales_invoices_unpriced_dates
    ON sales_invoices(business_id, date, customer_id)
    WHERE unpriced_lines > 0 AND returned = 0 AND deleted_at IS NULL
      AND invoice_type <> 'PROFORMA';
)SQL"};
}

}  // namespace srv::schema
