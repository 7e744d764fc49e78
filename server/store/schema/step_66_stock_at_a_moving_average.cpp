#include "store/schema/schema_steps.h"

namespace srv::schema {

// Stock at a moving average cost: each product's stock moves in date order,
// each with what it took in or out of the value held and what it left
// (Figures::stockValue), kept by store/running/stock_values.cpp:
// - stock_move_values: a row a stock move, keyed by its product's order
//   (date, then the move's id); `invoice_id` names the invoice whose goods a
//   sale move took out or brought back, so an invoice's cost is what its
//   goods left at. The index on it finds an invoice's moves and the sale a
//   return brings goods back from.
// - stock_value_days: what each day's moves changed the value of all the
//   stock held by, so the stock of any day is a sum over days, whatever the
//   number of products.
// - sales_invoice_items.cost_paise: what a line cost as it was saved, for
//   goods that move no stock (the purchase price of the time times the
//   quantity, 0 a real 0); NULL for goods that left the stock, whose cost is
//   what the moving average says. Lines saved before this step keep the
//   purchase price they were saved with: their moves name no invoice.
// - sale moves name their invoice from now on (stock_moves.ref_id), and a
//   purchase return carries what its goods went back at: returns made
//   before get their order line's price.
// The all-time average's figures go (stock per day and month, what came in
// per product), their triggers first; so do the partial indexes of the
// lines saved without a purchase price, which no longer cost at the
// product's price as it stands (unpriced_lines is no longer kept).
Migration step66() {
    return {"stock at a moving average", R"SQL(
DROP TRIGGER IF EXISTS stock_moves_days_insert;
DROP TRIGGER IF EXISTS stock_moves_days_delete;
DROP TRIGGER IF EXISTS stock_moves_days_update;
DROP TABLE IF EXISTS stock_day_figures;
DROP TABLE IF EXISTS stock_month_figures;
DROP TABLE IF EXISTS stock_costs;
DELETE FROM running_definitions WHERE area = 'stock days';
DROP INDEX IF EXISTS sales_invoice_items_unpriced;
DROP INDEX IF EXISTS sales_invoices_unpriced_dates;
CREATE TABLE IF NOT EXISTS stock_move_values (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    move_id INTEGER NOT NULL,
    invoice_id INTEGER,                      -- a sale move's invoice
    quantity_micro INTEGER NOT NULL,         -- the move's, signed
    cost_paise INTEGER,                      -- the move's own cost, signed; NULL: at the average
    value_paise INTEGER NOT NULL DEFAULT 0,  -- what it changed the value held by
    held_micro INTEGER NOT NULL DEFAULT 0,   -- the stock after it
    held_paise INTEGER NOT NULL DEFAULT 0,   -- and its value
    base_micro INTEGER NOT NULL DEFAULT 0,   -- the last stock other than none
    base_paise INTEGER NOT NULL DEFAULT 0,   -- and its value: the average cost
    PRIMARY KEY (business_id, product_id, date, move_id)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS stock_value_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    value_paise INTEGER NOT NULL DEFAULT 0,  -- what the day's moves changed the value held by
    PRIMARY KEY (business_id, day)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS stock_move_values_invoices
    ON stock_move_values(invoice_id, product_id, date, move_id) WHERE invoice_id IS NOT NULL;
CREATE INDEX IF NOT EXISTS stock_moves_opening ON stock_moves(business_id, date)
    WHERE kind = 'opening';
CREATE INDEX IF NOT EXISTS stock_moves_returns ON stock_moves(ref_id)
    WHERE kind = 'purchase_return';
ALTER TABLE sales_invoice_items ADD COLUMN cost_paise INTEGER;
UPDATE sales_invoice_items
   SET cost_paise = CAST(ROUND(purchase_price_paise * quantity_micro / 1000000.0) AS INTEGER);
UPDATE stock_moves SET cost_paise = (
    SELECT CAST(ROUND(1.0 * stock_moves.quantity_micro * o.price_micro / 10000000000.0)
                AS INTEGER)
      FROM debit_note_items i JOIN purchase_order_items o ON o.id = i.order_item_id
     WHERE i.debit_note_id = stock_moves.ref_id AND i.product_id = stock_moves.product_id
     ORDER BY i.rowid LIMIT 1)
 WHERE kind = 'purchase_return' AND cost_paise IS NULL;
)SQL"};
}

}  // namespace srv::schema
