#include "store/schema/schema_steps.h"

namespace srv::schema {

// The stock moves of each month and product summed beside those of each
// day, so the stock of a day long past (the start of a financial year) reads
// a row per product and month after it, not one per product and day.
// Kept by store/running/stock_days.cpp with the days.
Migration step48() {
    return {"stock per product and month", R"SQL(
CREATE TABLE IF NOT EXISTS stock_month_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,  -- 'YYYY-MM'
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, product_id)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
