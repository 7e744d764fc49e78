#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the stock moves of each day did to each product, and how much of it
// was opening stock brought in, so the stock of any day (and its value at
// purchase price, Figures::stockValue) reads the days after it, not the
// history: the cost of goods sold and the closing stock of the statements.
// Kept by store/running/stock_days.cpp.
Migration step45() {
    return {"stock per product and day", R"SQL(
CREATE TABLE stock_day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    product_id INTEGER NOT NULL,
    quantity_micro INTEGER NOT NULL DEFAULT 0,  -- the day's moves, signed
    opening_micro INTEGER NOT NULL DEFAULT 0,   -- of them, opening stock brought in
    PRIMARY KEY (business_id, day, product_id)
) WITHOUT ROWID;
CREATE INDEX stock_day_figures_opening ON stock_day_figures(business_id, product_id, day)
    WHERE opening_micro <> 0;
)SQL"};
}

}  // namespace srv::schema
