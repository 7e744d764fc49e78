#include "store/running/areas.h"

namespace srv::running {

// The stock moves of each business, day and product summed (stock moves are
// the single way stock changes, store/stock_moves.h, each dated as the
// document that made it), with the part that was opening stock brought in
// rather than bought, and per month: Figures::stockValue reads them for the
// stock of a day.
RunningArea stockDays() {
    // A move's quantity into its day's row (NEW), or out of it (OLD).
    const QString addNew = QString::fromUtf8(
        R"SQL(    INSERT INTO stock_day_figures (business_id, day, product_id, quantity_micro, opening_micro)
        VALUES (NEW.business_id, NEW.date, NEW.product_id, NEW.quantity_micro,
                CASE NEW.kind WHEN 'opening' THEN NEW.quantity_micro ELSE 0 END)
        ON CONFLICT (business_id, day, product_id) DO UPDATE
        SET quantity_micro = quantity_micro + excluded.quantity_micro,
            opening_micro = opening_micro + excluded.opening_micro;
    INSERT INTO stock_month_figures (business_id, month, product_id, quantity_micro)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), NEW.product_id, NEW.quantity_micro)
        ON CONFLICT (business_id, month, product_id) DO UPDATE
        SET quantity_micro = quantity_micro + excluded.quantity_micro;
)SQL");
    const QString takeOld = QString::fromUtf8(R"SQL(    UPDATE stock_day_figures
       SET quantity_micro = quantity_micro - OLD.quantity_micro,
           opening_micro = opening_micro
               - CASE OLD.kind WHEN 'opening' THEN OLD.quantity_micro ELSE 0 END
     WHERE business_id = OLD.business_id AND day = OLD.date AND product_id = OLD.product_id;
    UPDATE stock_month_figures SET quantity_micro = quantity_micro - OLD.quantity_micro
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND product_id = OLD.product_id;
)SQL");
    return {
        QStringLiteral("stock days"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER stock_moves_days_insert AFTER INSERT ON stock_moves BEGIN
%1END;
CREATE TRIGGER stock_moves_days_delete AFTER DELETE ON stock_moves BEGIN
%2END;
CREATE TRIGGER stock_moves_days_update
AFTER UPDATE OF business_id, product_id, date, quantity_micro, kind ON stock_moves BEGIN
%2%1END;
)SQL")
            .arg(addNew, takeOld),
        QString::fromUtf8(R"SQL(
DELETE FROM stock_day_figures WHERE business_id = ?1;
INSERT INTO stock_day_figures (business_id, day, product_id, quantity_micro, opening_micro)
    SELECT business_id, date, product_id, SUM(quantity_micro),
           SUM(CASE kind WHEN 'opening' THEN quantity_micro ELSE 0 END)
      FROM stock_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
DELETE FROM stock_month_figures WHERE business_id = ?1;
INSERT INTO stock_month_figures (business_id, month, product_id, quantity_micro)
    SELECT business_id, substr(date, 1, 7), product_id, SUM(quantity_micro)
      FROM stock_moves WHERE business_id = ?1 GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("stock_day_figures"), QStringLiteral("stock_day_figures"),
             QStringLiteral("day, product_id, quantity_micro, opening_micro"),
             QStringLiteral("business_id = ?1"), QStringLiteral("quantity_micro, opening_micro")},
            {QStringLiteral("stock_month_figures"), QStringLiteral("stock_month_figures"),
             QStringLiteral("month, product_id, quantity_micro"),
             QStringLiteral("business_id = ?1"), QStringLiteral("quantity_micro")},
        },
    };
}

}  // namespace srv::running
