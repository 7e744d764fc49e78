#include "store/schema/schema_steps.h"

namespace srv::schema {

// The live invoices per business, day and customer, beside the
// month totals: the dashboard's top customers of a period that does
// not start on the 1st (a week, a day) read at most a row per
// customer and day.
Migration step19() {
    return {"sales per day and customer", R"SQL(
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
)SQL"};
}

}  // namespace srv::schema
