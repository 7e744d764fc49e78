#include "store/running/areas.h"

namespace srv::running {

// The stock moves of each business, day and product summed (stock moves are
// the single way stock changes, store/stock_moves.h, each dated as the
// document that made it), with the part that was opening stock brought in
// rather than bought and its cost, and what came in at a cost of its own
// (stock_moves.cost_paise: opening stock and goods bought) with that cost;
// per month; and per product in all (stock_costs): Figures::stockValue reads
// them for the stock of a day and what it cost.
RunningArea stockDays() {
    // Each table's row is added to as a move comes in (per row, or summed).
    const QString dayInto = QStringLiteral(
        "    INSERT INTO stock_day_figures (business_id, day, product_id, quantity_micro, "
        "opening_micro, opening_cost_paise, in_micro, in_cost_paise)\n");
    const QString dayAdd = QStringLiteral(
        "        ON CONFLICT (business_id, day, product_id) DO UPDATE\n"
        "        SET quantity_micro = quantity_micro + excluded.quantity_micro,\n"
        "            opening_micro = opening_micro + excluded.opening_micro,\n"
        "            opening_cost_paise = opening_cost_paise + excluded.opening_cost_paise,\n"
        "            in_micro = in_micro + excluded.in_micro,\n"
        "            in_cost_paise = in_cost_paise + excluded.in_cost_paise;\n");
    const QString monthInto = QStringLiteral(
        "    INSERT INTO stock_month_figures (business_id, month, product_id, quantity_micro, "
        "in_micro, in_cost_paise)\n");
    const QString monthAdd = QStringLiteral(
        "        ON CONFLICT (business_id, month, product_id) DO UPDATE\n"
        "        SET quantity_micro = quantity_micro + excluded.quantity_micro,\n"
        "            in_micro = in_micro + excluded.in_micro,\n"
        "            in_cost_paise = in_cost_paise + excluded.in_cost_paise;\n");
    const QString costsInto = QStringLiteral(
        "    INSERT INTO stock_costs (business_id, product_id, in_micro, in_cost_paise)\n");
    const QString costsAdd = QStringLiteral(
        "        ON CONFLICT (business_id, product_id) DO UPDATE\n"
        "        SET in_micro = in_micro + excluded.in_micro,\n"
        "            in_cost_paise = in_cost_paise + excluded.in_cost_paise;\n");
    // The moves that `where` (with its WHERE) picks, summed per row of each
    // table.
    const auto daySums = [](const QString& where) {
        return QStringLiteral(
                   "    SELECT business_id, date, product_id, SUM(quantity_micro),\n"
                   "           SUM(CASE kind WHEN 'opening' THEN quantity_micro ELSE 0 END),\n"
                   "           SUM(CASE kind WHEN 'opening' THEN COALESCE(cost_paise, 0) "
                   "ELSE 0 END),\n"
                   "           SUM(CASE WHEN cost_paise IS NULL THEN 0 ELSE quantity_micro END),\n"
                   "           SUM(COALESCE(cost_paise, 0))\n"
                   "      FROM stock_moves%1 GROUP BY 1, 2, 3\n")
            .arg(where);
    };
    const auto monthSums = [](const QString& where) {
        return QStringLiteral(
                   "    SELECT business_id, substr(date, 1, 7), product_id, SUM(quantity_micro),\n"
                   "           SUM(CASE WHEN cost_paise IS NULL THEN 0 ELSE quantity_micro END),\n"
                   "           SUM(COALESCE(cost_paise, 0))\n"
                   "      FROM stock_moves%1 GROUP BY 1, 2, 3\n")
            .arg(where);
    };
    const auto costSums = [](const QString& where) {
        return QStringLiteral(
                   "    SELECT business_id, product_id, SUM(quantity_micro), SUM(cost_paise)\n"
                   "      FROM stock_moves%1 AND cost_paise IS NOT NULL GROUP BY 1, 2\n")
            .arg(where);
    };
    // A move into its day's, month's and product's rows (NEW), or out of
    // them (OLD).
    const QString addNew =
        dayInto +
        QStringLiteral(
            R"SQL(        VALUES (NEW.business_id, NEW.date, NEW.product_id, NEW.quantity_micro,
                CASE NEW.kind WHEN 'opening' THEN NEW.quantity_micro ELSE 0 END,
                CASE NEW.kind WHEN 'opening' THEN COALESCE(NEW.cost_paise, 0) ELSE 0 END,
                CASE WHEN NEW.cost_paise IS NULL THEN 0 ELSE NEW.quantity_micro END,
                COALESCE(NEW.cost_paise, 0))
)SQL") + dayAdd +
        monthInto +
        QStringLiteral(
            R"SQL(        VALUES (NEW.business_id, substr(NEW.date, 1, 7), NEW.product_id, NEW.quantity_micro,
                CASE WHEN NEW.cost_paise IS NULL THEN 0 ELSE NEW.quantity_micro END,
                COALESCE(NEW.cost_paise, 0))
)SQL") + monthAdd +
        costsInto +
        QStringLiteral(
            R"SQL(        SELECT NEW.business_id, NEW.product_id, NEW.quantity_micro, NEW.cost_paise
         WHERE NEW.cost_paise IS NOT NULL
)SQL") + costsAdd;
    // The moves written many at once (StockMoves::moveMany), from the first
    // of their rows on, each row of each table added to once. Read by id
    // alone: an index that spares the grouping's sort would read them all.
    const QString written = QStringLiteral(" NOT INDEXED WHERE id >= OLD.source_id");
    const QString addWritten = dayInto + daySums(written) + dayAdd + monthInto +
                               monthSums(written) + monthAdd + costsInto + costSums(written) +
                               costsAdd;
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
    const QString business = QStringLiteral(" WHERE business_id = ?1");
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
CREATE TRIGGER document_writes_stock_days AFTER DELETE ON document_writes
WHEN OLD.source = '%3' BEGIN
%4END;
)SQL")
            .arg(addNew, takeOld, QLatin1String(DocumentWrite::kStockMoves), addWritten),
        QStringLiteral("DELETE FROM stock_day_figures WHERE business_id = ?1;\n") + dayInto +
            daySums(business) +
            QStringLiteral(";\nDELETE FROM stock_month_figures WHERE business_id = ?1;\n") +
            monthInto + monthSums(business) +
            QStringLiteral(";\nDELETE FROM stock_costs WHERE business_id = ?1;\n") + costsInto +
            costSums(business) + QStringLiteral(";\n"),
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
