#include "store/schema/schema_steps.h"
#include "store/stock_moves.h"

namespace srv::schema {

// Stock at cost worked a day at a time, in C++ (store/stock_rule.h,
// store/stock_chain.h), from the moves of the documents that stand:
// - the recursive triggers that worked the moving average go, with the
//   triggers that summed each move's value into its day: a day's value is
//   now its products' days (stock_chain_days) added up, with what of it no
//   move carried (stock_value_days.difference_paise: shortfalls filled, the
//   bounds kept);
// - stock_chain_days: what each product's day left and changed;
// - stock_rework: the products whose days wait to be worked again, from a
//   date on; the running figures' start puts every product there;
// - a database from before the moving average gets its moves' rows of
//   stock_move_values here (the start works their values);
// - stock_moves.price_paise: the product's purchase price a unit when the
//   move was written, what goods leave at if no average was ever held
//   (adjustments and returns made before get the price as it stands; sales
//   take their line's saved price);
// - the history: the moves an edit or delete added the other way round are
//   gone, each document's moves of a product added up into one at its date,
//   the goods a credit note brought back a move of their own (kind
//   'return', naming the note; StockMoves::standingMovesSql). The stock
//   of every product stays what it was. The books lock's guard on deleting
//   moves goes first (the running figures make it again): a closed period's
//   moves are added up too.
// stock_move_values keeps its held_micro, held_paise, base_micro and
// base_paise, no longer kept: dropping them rewrites the table, which at a
// million invoices would hold the first start.
Migration step67() {
    static const QByteArray sql = QStringLiteral(R"SQL(
DROP TRIGGER IF EXISTS stock_moves_values_insert;
DROP TRIGGER IF EXISTS stock_moves_values_delete;
DROP TRIGGER IF EXISTS stock_moves_values_update;
DROP TRIGGER IF EXISTS document_writes_stock_values;
DROP TRIGGER IF EXISTS stock_move_values_days_insert;
DROP TRIGGER IF EXISTS stock_move_values_days_delete;
DROP TRIGGER IF EXISTS stock_move_values_days_update;
DROP TRIGGER IF EXISTS stock_moves_books_lock_delete;
ALTER TABLE stock_moves ADD COLUMN price_paise INTEGER;
CREATE TABLE IF NOT EXISTS stock_chain_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    date TEXT NOT NULL,
    held_micro INTEGER NOT NULL DEFAULT 0,        -- the stock after the day
    held_paise INTEGER NOT NULL DEFAULT 0,        -- and its value
    last_micro INTEGER NOT NULL DEFAULT 0,        -- the last stock other than none
    last_paise INTEGER NOT NULL DEFAULT 0,        -- and its value: the average to fall back on
    cheapest_paise INTEGER NOT NULL DEFAULT 0,    -- the cheapest unit price of the units held
    cheapest_micro INTEGER NOT NULL DEFAULT 0,
    dearest_paise INTEGER NOT NULL DEFAULT 0,     -- the dearest
    dearest_micro INTEGER NOT NULL DEFAULT 0,
    change_paise INTEGER NOT NULL DEFAULT 0,      -- what the day changed the value by
    difference_paise INTEGER NOT NULL DEFAULT 0,  -- of it, what no move carried
    PRIMARY KEY (business_id, product_id, date)
) WITHOUT ROWID;
CREATE TABLE IF NOT EXISTS stock_rework (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    product_id INTEGER NOT NULL,
    from_date TEXT NOT NULL,  -- '': from the first day
    PRIMARY KEY (business_id, product_id)
) WITHOUT ROWID;
ALTER TABLE stock_value_days ADD COLUMN difference_paise INTEGER NOT NULL DEFAULT 0;
DELETE FROM stock_value_days;
INSERT INTO stock_move_values (business_id, product_id, date, move_id, invoice_id, quantity_micro,
                               cost_paise)
    SELECT business_id, product_id, date, id, CASE WHEN kind = 'sale' THEN ref_id END,
           quantity_micro, cost_paise FROM stock_moves
     WHERE NOT EXISTS (SELECT 1 FROM stock_move_values);
)SQL")
                                      .append(StockMoves::standingMovesSql(false))
                                      .toUtf8();
    return {"stock worked day by day", sql.constData()};
}

}  // namespace srv::schema
