#include "core/database/sqlite_db.h"
#include "store/running/areas.h"
#include "store/stock_chain.h"

namespace srv::running {

namespace {

// Puts the product of stock_moves' row `m` (NEW or OLD) among those whose
// days wait to be worked again, from its date on.
QString waits(const QString& m) {
    return QStringLiteral(
               "    INSERT INTO stock_rework (business_id, product_id, from_date)\n"
               "        VALUES (%1.business_id, %1.product_id, %1.date)\n"
               "        ON CONFLICT (business_id, product_id) DO UPDATE\n"
               "        SET from_date = MIN(from_date, excluded.from_date);\n")
        .arg(m);
}

// The row of what the move `m` carries, its value still to be worked.
QString valueRow(const QString& m) {
    return QStringLiteral(
               "    INSERT INTO stock_move_values (business_id, product_id, date, move_id, "
               "invoice_id,\n        quantity_micro, cost_paise)\n"
               "        VALUES (%1.business_id, %1.product_id, %1.date, %1.id, %2,\n"
               "        %1.quantity_micro, %1.cost_paise);\n")
        .arg(m, StockChain::invoiceOfSql(m));
}

QString dropValueRow(const QString& m) {
    return QStringLiteral(
               "    DELETE FROM stock_move_values WHERE business_id = %1.business_id "
               "AND product_id = %1.product_id\n        AND date = %1.date AND move_id = %1.id;\n")
        .arg(m);
}

// Adds a day's change of its product's value, and what of it the moves did
// not carry, to the business's day.
QString addDay(const QString& change, const QString& difference) {
    return QStringLiteral(
               "    INSERT INTO stock_value_days (business_id, day, value_paise, "
               "difference_paise)\n"
               "        VALUES (NEW.business_id, NEW.date, %1, %2)\n"
               "        ON CONFLICT (business_id, day) DO UPDATE\n"
               "        SET value_paise = value_paise + excluded.value_paise,\n"
               "            difference_paise = difference_paise + excluded.difference_paise;\n")
        .arg(change, difference);
}

}  // namespace

// Each product's stock at cost (StockChain, the rule of store/stock_rule.h;
// Figures::stockValue): a move written, deleted or changed puts its
// product's days from its date on among those waiting (stock_rework) and
// gives the move its row of stock_move_values; the days are worked again in
// C++ (StockChain::rework) before the business's stock figures are read,
// and each day's row (stock_chain_days) adds what it changed the value by to
// its day of stock_value_days, so the stock of a day is a sum of days. The
// rebuild puts every product of the business among those waiting from its
// first day, its moves' rows of values and its days' sums made afresh (the
// days themselves are worked again, each kept where it stands); the start
// only puts them there (the rows are kept move by move); the work of both
// is StockChain::rework.
RunningArea stockValues() {
    // Every product of the business with moves or days waits from its first
    // day (a product at a time: a look at its first move).
    const QString kAllWait = QStringLiteral(
        "INSERT INTO stock_rework (business_id, product_id, from_date)\n"
        "    SELECT ?1, p.id, '' FROM products p WHERE p.business_id = ?1\n"
        "       AND (EXISTS (SELECT 1 FROM stock_moves m WHERE m.product_id = p.id)\n"
        "            OR EXISTS (SELECT 1 FROM stock_chain_days d WHERE d.business_id = ?1\n"
        "                       AND d.product_id = p.id))\n"
        "    ON CONFLICT (business_id, product_id) DO UPDATE SET from_date = '';\n");
    const QString triggers =
        QStringLiteral(
            "CREATE TRIGGER stock_moves_chain_insert AFTER INSERT ON stock_moves BEGIN\n") +
        valueRow(QStringLiteral("NEW")) + waits(QStringLiteral("NEW")) +
        QStringLiteral(
            "END;\n"
            "CREATE TRIGGER stock_moves_chain_delete AFTER DELETE ON stock_moves BEGIN\n") +
        dropValueRow(QStringLiteral("OLD")) + waits(QStringLiteral("OLD")) +
        QStringLiteral(
            "END;\n"
            "CREATE TRIGGER stock_moves_chain_update\n"
            "AFTER UPDATE OF business_id, product_id, date, quantity_micro, kind, ref_id, "
            "cost_paise, price_paise ON stock_moves BEGIN\n") +
        dropValueRow(QStringLiteral("OLD")) + valueRow(QStringLiteral("NEW")) +
        waits(QStringLiteral("OLD")) + waits(QStringLiteral("NEW")) + QStringLiteral("END;\n") +
        QStringLiteral(
            "CREATE TRIGGER stock_chain_days_insert AFTER INSERT ON stock_chain_days\n"
            "WHEN NEW.change_paise <> 0 OR NEW.difference_paise <> 0 BEGIN\n%1END;\n"
            "CREATE TRIGGER stock_chain_days_update\n"
            "AFTER UPDATE OF change_paise, difference_paise ON stock_chain_days\n"
            "WHEN NEW.change_paise <> OLD.change_paise OR NEW.difference_paise <> "
            "OLD.difference_paise BEGIN\n%2END;\n"
            "CREATE TRIGGER stock_chain_days_delete AFTER DELETE ON stock_chain_days\n"
            "WHEN OLD.change_paise <> 0 OR OLD.difference_paise <> 0 BEGIN\n"
            "    UPDATE stock_value_days SET value_paise = value_paise - OLD.change_paise,\n"
            "           difference_paise = difference_paise - OLD.difference_paise\n"
            "     WHERE business_id = OLD.business_id AND day = OLD.date;\n"
            "END;\n")
            .arg(addDay(QStringLiteral("NEW.change_paise"), QStringLiteral("NEW.difference_paise")),
                 addDay(QStringLiteral("NEW.change_paise - OLD.change_paise"),
                        QStringLiteral("NEW.difference_paise - OLD.difference_paise")));
    RunningArea area{
        QStringLiteral("stock values"),
        triggers,
        QStringLiteral(
            "DELETE FROM stock_move_values WHERE business_id = ?1;\n"
            "INSERT INTO stock_move_values (business_id, product_id, date, move_id, "
            "invoice_id,\n    quantity_micro, cost_paise)\n"
            "    SELECT m.business_id, m.product_id, m.date, m.id, %1, m.quantity_micro,\n"
            "           m.cost_paise FROM stock_moves m WHERE m.business_id = ?1;\n")
                .arg(StockChain::invoiceOfSql(QStringLiteral("m"))) +
            QStringLiteral(
                "DELETE FROM stock_value_days WHERE business_id = ?1;\n"
                "INSERT INTO stock_value_days (business_id, day, value_paise, difference_paise)\n"
                "    SELECT ?1, date, SUM(change_paise), SUM(difference_paise)\n"
                "      FROM stock_chain_days WHERE business_id = ?1 GROUP BY date\n"
                "    HAVING SUM(change_paise) <> 0 OR SUM(difference_paise) <> 0;\n") +
            kAllWait,
        {
            {QStringLiteral("stock_move_values"), QStringLiteral("stock_move_values"),
             QStringLiteral("product_id, date, move_id, invoice_id, quantity_micro, cost_paise, "
                            "value_paise"),
             QStringLiteral("business_id = ?1"), QString()},
            {QStringLiteral("stock_chain_days"), QStringLiteral("stock_chain_days"),
             QStringLiteral("product_id, date, held_micro, held_paise, last_micro, last_paise, "
                            "cheapest_paise, cheapest_micro, dearest_paise, dearest_micro, "
                            "change_paise, difference_paise"),
             QStringLiteral("business_id = ?1"), QString()},
            {QStringLiteral("stock_value_days"), QStringLiteral("stock_value_days"),
             QStringLiteral("day, value_paise, difference_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("value_paise, difference_paise")},
        },
    };
    area.restart = kAllWait;
    area.work = [](SqliteDb& db, qint64 business) {
        StockChain::rework(db, business);
    };
    // The rule itself is C++: a change of it changes this, so every database
    // works its chains again from their first day.
    area.version = QStringLiteral("stock_rule 1");
    return area;
}

}  // namespace srv::running
