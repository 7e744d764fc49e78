#include "store/running/areas.h"

namespace srv::running {

namespace {

// The moving average, move by move. Figures::stockValue states the rule; in
// short, with Q held worth V before a move:
// - goods in or out at a cost of their own (opening stock, bills and goods
//   receipts in at their taxable value, purchase returns and bills undone
//   out at theirs) change the value by that cost: the average becomes
//   (V + cost) ÷ (Q + quantity);
// - a cost on goods held (a debit note by value, no quantity) changes V by
//   it while any are held, and nothing when none are;
// - goods out at the average (sales, adjustments) take their share of V;
//   the last of the stock takes all of it;
// - goods brought back from a sale come in at what that sale took them out
//   at; other goods in without a cost at the average;
// - no stock is worth nothing, stock is never worth below nothing, and a
//   shortfall (stock below none) never above.
// An average of a stock of none is the last one held.
//
// A row of the walk holds the state before its move (pq held, worth pv; pbq
// and pbv the last stock other than none and its worth), the move's
// quantity `x` and what it carries (`moved`), whether it is a sale some
// goods come back from (`sold`, its invoice `inv`), and `sales`: what such
// sales before it took out. The state after a row's move, in SQL over the
// row `w`:
const QString kHeld = QStringLiteral("(%1.pq + %1.x)");
QString held(const char* w) {
    return kHeld.arg(QLatin1String(w));
}
QString worth(const char* w) {
    return QStringLiteral(
               "(CASE WHEN %2 = 0 THEN 0 WHEN %2 > 0 THEN MAX(0, %1.pv + %1.moved) "
               "ELSE MIN(0, %1.pv + %1.moved) END)")
        .arg(QLatin1String(w), held(w));
}
QString baseHeld(const char* w) {
    return QStringLiteral("(CASE WHEN %2 <> 0 THEN %2 WHEN %1.pq <> 0 THEN %1.pq ELSE %1.pbq END)")
        .arg(QLatin1String(w), held(w));
}
QString baseWorth(const char* w) {
    return QStringLiteral("(CASE WHEN %2 <> 0 THEN %3 WHEN %1.pq <> 0 THEN %1.pv ELSE %1.pbv END)")
        .arg(QLatin1String(w), held(w), worth(w));
}

// The columns of the walk's row for move `n` after the row `w`.
QString nextRow() {
    const QString q = held("w"), v = worth("w"), bq = baseHeld("w"), bv = baseWorth("w");
    // What the sales the walk passed took out, the one just passed among them.
    const QString sales = QStringLiteral(
                              "(CASE WHEN w.sold THEN json_set(COALESCE(w.sales, '{}'), "
                              "'$.i' || w.inv, json_array(w.pv - %1, -w.x)) ELSE w.sales END)")
                              .arg(v);
    // Units at the average held before `n`, halves away from zero.
    const QString baseQ = QStringLiteral("(CASE WHEN %1 <> 0 THEN %1 ELSE %2 END)").arg(q, bq);
    const QString baseV = QStringLiteral("(CASE WHEN %1 <> 0 THEN %2 ELSE %3 END)").arg(q, v, bv);
    const QString atAverage = QStringLiteral(
                                  "(CASE WHEN %1 = 0 THEN 0 ELSE "
                                  "CAST(ROUND(1.0 * %2 * n.quantity_micro / %1) AS INTEGER) END)")
                                  .arg(baseQ, baseV);
    // What the sale took out whose goods `n` brings back: the walk's record
    // of it, or, for a sale before the walk began, its row.
    const auto sale = [&](const char* index, const char* column) {
        return QStringLiteral(
                   "COALESCE(json_extract(%3, '$.i' || n.invoice_id || '[%1]'), "
                   "(SELECT -x.%2 FROM stock_move_values x INDEXED BY stock_move_values_invoices "
                   "WHERE x.invoice_id = n.invoice_id AND x.product_id = n.product_id "
                   "AND x.quantity_micro < 0 AND (x.date, x.move_id) < (n.date, n.move_id) "
                   "ORDER BY x.date DESC, x.move_id DESC LIMIT 1))")
            .arg(QLatin1String(index), QLatin1String(column), sales);
    };
    const QString broughtBack =
        QStringLiteral(
            "COALESCE((SELECT CASE WHEN s.q = n.quantity_micro THEN s.v ELSE "
            "CAST(ROUND(1.0 * s.v * n.quantity_micro / s.q) AS INTEGER) END "
            "FROM (SELECT %1 AS v, %2 AS q) AS s WHERE s.q > 0), %3)")
            .arg(sale("0", "value_paise"), sale("1", "quantity_micro"), atAverage);
    const QString moved =
        QStringLiteral(
            "(CASE WHEN n.quantity_micro = 0 THEN (CASE WHEN %1 > 0 THEN n.cost_paise "
            "ELSE 0 END) WHEN n.cost_paise IS NOT NULL THEN n.cost_paise "
            "WHEN n.quantity_micro < 0 AND %1 + n.quantity_micro = 0 THEN -%2 "
            "WHEN n.quantity_micro > 0 AND n.invoice_id IS NOT NULL THEN %3 "
            "ELSE %4 END)")
            .arg(q, v, broughtBack, atAverage);
    // A sale some goods come back from is remembered once passed, so they
    // come back at what it took out, whatever the walk changed of it.
    const QString sold = QStringLiteral(
        "(n.invoice_id IS NOT NULL AND n.quantity_micro < 0 AND EXISTS (SELECT 1 "
        "FROM stock_move_values r INDEXED BY stock_move_values_invoices "
        "WHERE r.invoice_id = n.invoice_id AND r.product_id = n.product_id "
        "AND r.quantity_micro > 0))");
    return QStringList{q,
                       v,
                       bq,
                       bv,
                       QStringLiteral("n.quantity_micro"),
                       moved,
                       sold,
                       QStringLiteral("n.invoice_id"),
                       sales,
                       QStringLiteral("0")}
        .join(QStringLiteral(", "));
}

// Works each product's moving average afresh from a move on: `starts` gives
// rows of (business_id, product_id, date, move_id), the first place of a
// product to work out again (at most one a product); the walk starts from
// what the row before it left (nothing, when none is) and goes to the
// product's last move, one indexed step a move. Only the rows whose figures
// change are written.
QString rework(const QString& starts) {
    return QStringLiteral(R"SQL(    UPDATE stock_move_values
       SET value_paise = %3 - w.pv, held_micro = %2, held_paise = %3, base_micro = %4,
           base_paise = %5
      FROM (WITH RECURSIVE
            starts(business_id, product_id, date, move_id) AS (%1),
            walk(business_id, product_id, date, move_id, pq, pv, pbq, pbv, x, moved, sold, inv,
                 sales, first) AS (
                SELECT s.business_id, s.product_id, COALESCE(p.date, ''), COALESCE(p.move_id, 0),
                       COALESCE(p.held_micro, 0), COALESCE(p.held_paise, 0),
                       COALESCE(p.base_micro, 0), COALESCE(p.base_paise, 0), 0, 0, 0, NULL,
                       NULL, 1
                  FROM starts s LEFT JOIN stock_move_values p
                    ON (p.business_id, p.product_id, p.date, p.move_id) = (
                        SELECT b.business_id, b.product_id, b.date, b.move_id
                          FROM stock_move_values b
                         WHERE b.business_id = s.business_id AND b.product_id = s.product_id
                           AND (b.date, b.move_id) < (s.date, s.move_id)
                         ORDER BY b.date DESC, b.move_id DESC LIMIT 1)
                UNION ALL
                SELECT n.business_id, n.product_id, n.date, n.move_id, %6
                  FROM walk w JOIN stock_move_values n
                    ON n.business_id = w.business_id AND n.product_id = w.product_id
                   AND (n.date, n.move_id) = (
                       SELECT x.date, x.move_id FROM stock_move_values x
                        WHERE x.business_id = w.business_id AND x.product_id = w.product_id
                          AND (x.date, x.move_id) > (w.date, w.move_id)
                        ORDER BY x.date, x.move_id LIMIT 1))
            SELECT * FROM walk) AS w
     WHERE w.first = 0 AND stock_move_values.business_id = w.business_id
       AND stock_move_values.product_id = w.product_id AND stock_move_values.date = w.date
       AND stock_move_values.move_id = w.move_id
       AND (stock_move_values.value_paise, stock_move_values.held_micro,
            stock_move_values.held_paise, stock_move_values.base_micro,
            stock_move_values.base_paise) IS NOT (%3 - w.pv, %2, %3, %4, %5);
)SQL")
        .arg(starts, held("w"), worth("w"), baseHeld("w"), baseWorth("w"), nextRow());
}

// A move's row, from stock_moves' row `m` (NEW, OLD or a table's alias).
QString rowOf(const QString& m) {
    return QStringLiteral(
               "%1.business_id, %1.product_id, %1.date, %1.id, "
               "CASE WHEN %1.kind = 'sale' THEN NULLIF(%1.ref_id, 0) END, %1.quantity_micro, "
               "%1.cost_paise")
        .arg(m);
}

// Adds `value` to the day of the row NEW in stock_value_days.
QString addDay(const QString& value) {
    return QStringLiteral(
               "    INSERT INTO stock_value_days (business_id, day, value_paise)\n"
               "        VALUES (NEW.business_id, NEW.date, %1)\n"
               "        ON CONFLICT (business_id, day) DO UPDATE\n"
               "        SET value_paise = value_paise + excluded.value_paise;\n")
        .arg(value);
}

const QString kColumns = QStringLiteral(
    "business_id, product_id, date, move_id, invoice_id, quantity_micro, cost_paise");

QString dropRow(const QString& m) {
    return QStringLiteral(
               "    DELETE FROM stock_move_values WHERE business_id = %1.business_id "
               "AND product_id = %1.product_id AND date = %1.date AND move_id = %1.id;\n")
        .arg(m);
}

}  // namespace

// Each product's stock at a moving average cost (Figures::stockValue): a row
// a stock move in stock_move_values, in the product's order (date, then the
// move's id), with what the move changed the value held by and what it left
// held; and what each day's moves changed the value of all the stock by
// (stock_value_days), so the stock of a day is a sum of days. A move written, changed or taken out
// works its product's rows out again from its place on, so a document dated in the past moves every
// figure after it and none before it. Moves written many at once
// (StockMoves::moveMany, their rows from the marked id on) are worked out
// once, a walk a product, when the mark goes.
RunningArea stockValues() {
    const QString add = QStringLiteral("    INSERT INTO stock_move_values (%1) VALUES (%2);\n")
                            .arg(kColumns, rowOf(QStringLiteral("NEW")));
    const QString fromNew =
        rework(QStringLiteral("SELECT NEW.business_id, NEW.product_id, "
                              "NEW.date, NEW.id"));
    const QString fromOld =
        rework(QStringLiteral("SELECT OLD.business_id, OLD.product_id, "
                              "OLD.date, OLD.id"));
    // A move changed: from the earlier of its two places when it stays the
    // same product's, else from each.
    const QString fromEither = rework(QStringLiteral(
        "SELECT OLD.business_id, OLD.product_id, OLD.date, OLD.id WHERE NOT (NEW.business_id = "
        "OLD.business_id AND NEW.product_id = OLD.product_id) OR (OLD.date, OLD.id) <= "
        "(NEW.date, NEW.id) UNION ALL SELECT NEW.business_id, NEW.product_id, NEW.date, NEW.id "
        "WHERE NOT (NEW.business_id = OLD.business_id AND NEW.product_id = OLD.product_id) "
        "OR (NEW.date, NEW.id) < (OLD.date, OLD.id)"));
    const QString batch =
        QStringLiteral(
            "    INSERT INTO stock_move_values (%1)\n"
            "        SELECT %2 FROM stock_moves m WHERE m.id >= OLD.source_id;\n")
            .arg(kColumns, rowOf(QStringLiteral("m"))) +
        // The rows by their id, not by an index that would read every move.
        rework(QStringLiteral("SELECT business_id, product_id, date, MIN(id) FROM stock_moves "
                              "NOT INDEXED WHERE id >= OLD.source_id "
                              "GROUP BY business_id, product_id"));
    return {
        QStringLiteral("stock values"),
        QStringLiteral("CREATE TRIGGER stock_moves_values_insert AFTER INSERT ON stock_moves\n"
                       "WHEN NOT EXISTS (SELECT 1 FROM document_writes WHERE source = '%1' "
                       "AND source_id <= NEW.id) BEGIN\n%2%3END;\n"
                       "CREATE TRIGGER stock_moves_values_delete AFTER DELETE ON stock_moves "
                       "BEGIN\n%4%5END;\n"
                       "CREATE TRIGGER stock_moves_values_update\n"
                       "AFTER UPDATE OF business_id, product_id, date, quantity_micro, kind, "
                       "ref_id, cost_paise ON stock_moves BEGIN\n%4%2%6END;\n"
                       "CREATE TRIGGER document_writes_stock_values AFTER DELETE ON "
                       "document_writes\nWHEN OLD.source = '%1' BEGIN\n%7END;\n")
                .arg(QLatin1String(DocumentWrite::kStockMoves), add, fromNew,
                     dropRow(QStringLiteral("OLD")), fromOld, fromEither, batch) +
            QString::fromUtf8(
                R"SQL(CREATE TRIGGER stock_move_values_days_insert AFTER INSERT ON stock_move_values
WHEN NEW.value_paise <> 0 BEGIN
%1END;
CREATE TRIGGER stock_move_values_days_delete AFTER DELETE ON stock_move_values
WHEN OLD.value_paise <> 0 BEGIN
    UPDATE stock_value_days SET value_paise = value_paise - OLD.value_paise
     WHERE business_id = OLD.business_id AND day = OLD.date;
END;
CREATE TRIGGER stock_move_values_days_update AFTER UPDATE OF value_paise ON stock_move_values
WHEN NEW.value_paise <> OLD.value_paise BEGIN
%2END;
)SQL")
                .arg(addDay(QStringLiteral("NEW.value_paise")),
                     addDay(QStringLiteral("NEW.value_paise - OLD.value_paise"))),
        QStringLiteral("DELETE FROM stock_move_values WHERE business_id = ?1;\n"
                       "INSERT INTO stock_move_values (%1)\n"
                       "    SELECT %2 FROM stock_moves m WHERE m.business_id = ?1\n"
                       "     ORDER BY m.product_id, m.date, m.id;\n")
                .arg(kColumns, rowOf(QStringLiteral("m"))) +
            rework(QStringLiteral("SELECT ?1, product_id, '', 0 FROM stock_move_values "
                                  "WHERE business_id = ?1 GROUP BY product_id"))
                .trimmed() +
            QStringLiteral("\nDELETE FROM stock_value_days WHERE business_id = ?1;\n"
                           "INSERT INTO stock_value_days (business_id, day, value_paise)\n"
                           "    SELECT ?1, date, SUM(value_paise) FROM stock_move_values\n"
                           "     WHERE business_id = ?1 GROUP BY date\n"
                           "    HAVING SUM(value_paise) <> 0;\n"),
        {
            {QStringLiteral("stock_move_values"), QStringLiteral("stock_move_values"),
             QStringLiteral("product_id, date, move_id, invoice_id, quantity_micro, cost_paise, "
                            "value_paise, held_micro, held_paise, base_micro, base_paise"),
             QStringLiteral("business_id = ?1"), QString()},
            {QStringLiteral("stock_value_days"), QStringLiteral("stock_value_days"),
             QStringLiteral("day, value_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("value_paise")},
        },
    };
}

}  // namespace srv::running
