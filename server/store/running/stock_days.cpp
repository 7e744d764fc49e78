#include "store/running/stock_days.h"

#include "core/database/sqlite_db.h"
#include "store/running/areas.h"

namespace srv::running {

namespace {

// Each table's row is added to as a move comes in: one move (NEW) or the
// summed moves of a document (StockMoves::moveMany), `moves` giving them as
// rows of business_id, date, product_id, quantity_micro, kind and cost_paise.
QString addDay(const QString& moves) {
    return QString::fromUtf8(
               R"SQL(    INSERT INTO stock_day_figures (business_id, day, product_id, quantity_micro, opening_micro,
                                   opening_cost_paise, in_micro, in_cost_paise)
        SELECT m.business_id, m.date, m.product_id, m.quantity_micro,
               CASE m.kind WHEN 'opening' THEN m.quantity_micro ELSE 0 END,
               CASE m.kind WHEN 'opening' THEN COALESCE(m.cost_paise, 0) ELSE 0 END,
               CASE WHEN m.cost_paise IS NULL THEN 0 ELSE m.quantity_micro END,
               COALESCE(m.cost_paise, 0)
          FROM (%1) AS m WHERE true
        ON CONFLICT (business_id, day, product_id) DO UPDATE
        SET quantity_micro = quantity_micro + excluded.quantity_micro,
            opening_micro = opening_micro + excluded.opening_micro,
            opening_cost_paise = opening_cost_paise + excluded.opening_cost_paise,
            in_micro = in_micro + excluded.in_micro,
            in_cost_paise = in_cost_paise + excluded.in_cost_paise;
)SQL")
        .arg(moves);
}

QString addMonth(const QString& moves) {
    return QString::fromUtf8(
               R"SQL(    INSERT INTO stock_month_figures (business_id, month, product_id, quantity_micro, in_micro,
                                     in_cost_paise)
        SELECT m.business_id, substr(m.date, 1, 7), m.product_id, m.quantity_micro,
               CASE WHEN m.cost_paise IS NULL THEN 0 ELSE m.quantity_micro END,
               COALESCE(m.cost_paise, 0)
          FROM (%1) AS m WHERE true
        ON CONFLICT (business_id, month, product_id) DO UPDATE
        SET quantity_micro = quantity_micro + excluded.quantity_micro,
            in_micro = in_micro + excluded.in_micro,
            in_cost_paise = in_cost_paise + excluded.in_cost_paise;
)SQL")
        .arg(moves);
}

QString addCosts(const QString& moves) {
    return QString::fromUtf8(
               R"SQL(    INSERT INTO stock_costs (business_id, product_id, in_micro, in_cost_paise)
        SELECT m.business_id, m.product_id, m.quantity_micro, m.cost_paise
          FROM (%1) AS m WHERE m.cost_paise IS NOT NULL
        ON CONFLICT (business_id, product_id) DO UPDATE
        SET in_micro = in_micro + excluded.in_micro,
            in_cost_paise = in_cost_paise + excluded.in_cost_paise;
)SQL")
        .arg(moves);
}

// The summed moves StockMoves::moveMany hands over.
const QString kSummedMoves = QStringLiteral(
    "SELECT ?1 AS business_id, ?2 AS date, value ->> 0 AS product_id, "
    "value ->> 1 AS quantity_micro, ?3 AS kind, value ->> 2 AS cost_paise FROM json_each(?4)");

}  // namespace

void addStockMoves(SqliteDb& db, qint64 businessId, const QString& date, const QString& kind,
                   const QString& sums) {
    for (const QString& add :
         {addDay(kSummedMoves), addMonth(kSummedMoves), addCosts(kSummedMoves)})
        db.execute(add, {businessId, date, kind, sums});
}

// The stock moves of each business, day and product summed (stock moves are
// the single way stock changes, store/stock_moves.h, each dated as the
// document that made it), with the part that was opening stock brought in
// rather than bought and its cost, and what came in at a cost of its own
// (stock_moves.cost_paise: opening stock and goods bought) with that cost;
// per month; and per product in all (stock_costs): Figures::stockValue reads
// them for the stock of a day and what it cost.
RunningArea stockDays() {
    // A move into its day's, month's and product's rows (NEW), or out of
    // them (OLD). Moves written many at once (their rows from the marked id
    // on) are added by StockMoves::moveMany, summed (addStockMoves).
    const QString newMove = QStringLiteral(
        "SELECT NEW.business_id AS business_id, NEW.date AS date, NEW.product_id AS product_id, "
        "NEW.quantity_micro AS quantity_micro, NEW.kind AS kind, NEW.cost_paise AS cost_paise");
    const QString addNew = addDay(newMove) + addMonth(newMove) + addCosts(newMove);
    const QString takeOld = QString::fromUtf8(R"SQL(    UPDATE stock_day_figures
       SET quantity_micro = quantity_micro - OLD.quantity_micro,
           opening_micro = opening_micro
               - CASE OLD.kind WHEN 'opening' THEN OLD.quantity_micro ELSE 0 END,
           opening_cost_paise = opening_cost_paise
               - CASE OLD.kind WHEN 'opening' THEN COALESCE(OLD.cost_paise, 0) ELSE 0 END,
           in_micro = in_micro - CASE WHEN OLD.cost_paise IS NULL THEN 0 ELSE OLD.quantity_micro END,
           in_cost_paise = in_cost_paise - COALESCE(OLD.cost_paise, 0)
     WHERE business_id = OLD.business_id AND day = OLD.date AND product_id = OLD.product_id;
    UPDATE stock_month_figures
       SET quantity_micro = quantity_micro - OLD.quantity_micro,
           in_micro = in_micro - CASE WHEN OLD.cost_paise IS NULL THEN 0 ELSE OLD.quantity_micro END,
           in_cost_paise = in_cost_paise - COALESCE(OLD.cost_paise, 0)
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND product_id = OLD.product_id;
    UPDATE stock_costs
       SET in_micro = in_micro - OLD.quantity_micro, in_cost_paise = in_cost_paise - OLD.cost_paise
     WHERE OLD.cost_paise IS NOT NULL AND business_id = OLD.business_id
       AND product_id = OLD.product_id;
)SQL");
    return {
        QStringLiteral("stock days"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER stock_moves_days_insert AFTER INSERT ON stock_moves
WHEN NOT EXISTS (SELECT 1 FROM document_writes WHERE source = '%3' AND source_id <= NEW.id) BEGIN
%1END;
CREATE TRIGGER stock_moves_days_delete AFTER DELETE ON stock_moves BEGIN
%2END;
CREATE TRIGGER stock_moves_days_update
AFTER UPDATE OF business_id, product_id, date, quantity_micro, kind, cost_paise ON stock_moves BEGIN
%2%1END;
)SQL")
            .arg(addNew, takeOld, QLatin1String(DocumentWrite::kStockMoves)),
        QString::fromUtf8(R"SQL(
DELETE FROM stock_day_figures WHERE business_id = ?1;
INSERT INTO stock_day_figures (business_id, day, product_id, quantity_micro, opening_micro,
                               opening_cost_paise, in_micro, in_cost_paise)
    SELECT business_id, date, product_id, SUM(quantity_micro),
           SUM(CASE kind WHEN 'opening' THEN quantity_micro ELSE 0 END),
           SUM(CASE kind WHEN 'opening' THEN COALESCE(cost_paise, 0) ELSE 0 END),
           SUM(CASE WHEN cost_paise IS NULL THEN 0 ELSE quantity_micro END),
           SUM(COALESCE(cost_paise, 0))
      FROM stock_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
DELETE FROM stock_month_figures WHERE business_id = ?1;
INSERT INTO stock_month_figures (business_id, month, product_id, quantity_micro, in_micro,
                                 in_cost_paise)
    SELECT business_id, substr(date, 1, 7), product_id, SUM(quantity_micro),
           SUM(CASE WHEN cost_paise IS NULL THEN 0 ELSE quantity_micro END),
           SUM(COALESCE(cost_paise, 0))
      FROM stock_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
DELETE FROM stock_costs WHERE business_id = ?1;
INSERT INTO stock_costs (business_id, product_id, in_micro, in_cost_paise)
    SELECT business_id, product_id, SUM(quantity_micro), SUM(cost_paise)
      FROM stock_moves WHERE business_id = ?1 AND cost_paise IS NOT NULL GROUP BY 1, 2;
)SQL"),
        {
            {QStringLiteral("stock_day_figures"), QStringLiteral("stock_day_figures"),
             QStringLiteral("day, product_id, quantity_micro, opening_micro, opening_cost_paise, "
                            "in_micro, in_cost_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral(
                 "quantity_micro, opening_micro, opening_cost_paise, in_micro, in_cost_paise")},
            {QStringLiteral("stock_month_figures"), QStringLiteral("stock_month_figures"),
             QStringLiteral("month, product_id, quantity_micro, in_micro, in_cost_paise"),
             QStringLiteral("business_id = ?1"),
             QStringLiteral("quantity_micro, in_micro, in_cost_paise")},
            {QStringLiteral("stock_costs"), QStringLiteral("stock_costs"),
             QStringLiteral("product_id, in_micro, in_cost_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("in_micro, in_cost_paise")},
        },
    };
}

}  // namespace srv::running
