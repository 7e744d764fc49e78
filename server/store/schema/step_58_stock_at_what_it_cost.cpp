#include "store/schema/schema_steps.h"

namespace srv::schema {

// Stock at what it cost: the goods that come in carry their cost, so the
// stock of any day is valued at the weighted average cost of what came in up
// to it (Figures::stockValue), never at the product's price as it stands:
// - stock_moves.cost_paise: what the goods of a move that came in cost
//   (opening stock at its opening price, goods bought at their taxable
//   value, signed with the move); NULL for the moves that leave or come back
//   at the average cost (sales, returns, adjustments);
// - in_micro and in_cost_paise beside each day's and month's moves, and the
//   opening stock's cost of the day (opening_cost_paise), kept by
//   store/running/stock_days.cpp;
// - stock_costs: what came in of each product in all, and its cost.
// Moves made before: opening stock at the product's purchase price as it
// stands (the price it had then is not known), goods bought at their bill's
// taxable value per unit.
Migration step58() {
    return {"stock at what it cost", R"SQL(
ALTER TABLE stock_moves ADD COLUMN cost_paise INTEGER;
ALTER TABLE stock_day_figures ADD COLUMN in_micro INTEGER NOT NULL DEFAULT 0;
ALTER TABLE stock_day_figures ADD COLUMN in_cost_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE stock_day_figures ADD COLUMN opening_cost_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE stock_month_figures ADD COLUMN in_micro INTEGER NOT NULL DEFAULT 0;
ALTER TABLE stock_month_figures ADD COLUMN in_cost_paise INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS stock_costs (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    in_micro INTEGER NOT NULL DEFAULT 0,
    in_cost_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, product_id)
) WITHOUT ROWID;
UPDATE stock_moves SET cost_paise = CAST(ROUND(stock_moves.quantity_micro
                                               * p.purchase_price_paise / 1000000.0) AS INTEGER)
  FROM products p WHERE p.id = stock_moves.product_id AND stock_moves.kind = 'opening';
UPDATE stock_moves SET cost_paise = (
    SELECT CAST(ROUND(1.0 * stock_moves.quantity_micro * SUM(i.taxable_paise)
                      / SUM(i.quantity_micro)) AS INTEGER)
      FROM purchase_bill_items i
     WHERE i.bill_id = stock_moves.ref_id AND i.product_id = stock_moves.product_id
    HAVING SUM(i.quantity_micro) <> 0)
 WHERE kind = 'purchase' AND ref_id IS NOT NULL;
)SQL"};
}

}  // namespace srv::schema
