#include "store/schema/schema_steps.h"

namespace srv::schema {

// What a debit note by value naming a bill takes off the cost of the bill's
// goods (Figures::debitNoteCosts): a stock move of kind 'debit_note' and no
// quantity per product, its cost the product's share of the note's taxable
// value, negative. An index finds a note's moves when it is deleted. The
// notes made before get theirs on their own dates, shared by the same rule:
// each line's share rounded to the paisa, halves away from zero, the first
// line taking what the rounding left.
Migration step61() {
    return {"what debit notes take off the stock's cost", R"SQL(
CREATE INDEX IF NOT EXISTS stock_moves_costs ON stock_moves(ref_id, kind)
    WHERE quantity_micro = 0;
WITH lines AS (
    SELECT d.id AS note, d.business_id, d.date, d.taxable_paise AS t,
           CASE WHEN p.track_stock = 1 THEN i.product_id ELSE 0 END AS product,
           i.taxable_paise AS w,
           SUM(i.taxable_paise) OVER (PARTITION BY d.id) AS whole,
           ROW_NUMBER() OVER (PARTITION BY d.id ORDER BY i.position, i.id) AS k
      FROM debit_notes d
      JOIN purchase_bill_items i ON i.bill_id = d.bill_id
      LEFT JOIN products p ON p.id = i.product_id
     WHERE d.bill_id IS NOT NULL AND d.taxable_paise IS NOT NULL AND d.taxable_paise <> 0),
shared AS (
    SELECT *, CASE WHEN whole = 0 THEN 0
                   WHEN (t * w < 0) = (whole < 0)
                   THEN (2 * abs(t * w) + abs(whole)) / (2 * abs(whole))
                   ELSE -((2 * abs(t * w) + abs(whole)) / (2 * abs(whole))) END AS part
      FROM lines),
fixed AS (
    SELECT *, part + CASE k WHEN 1 THEN t - SUM(part) OVER (PARTITION BY note) ELSE 0 END AS share
      FROM shared)
INSERT INTO stock_moves (business_id, product_id, date, quantity_micro, kind, ref_id, cost_paise)
    SELECT business_id, product, date, 0, 'debit_note', note, -SUM(share)
      FROM fixed WHERE product > 0
     GROUP BY note, product HAVING SUM(share) <> 0
     ORDER BY note, MIN(k);
)SQL"};
}

}  // namespace srv::schema
