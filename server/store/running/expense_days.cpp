/*
 * Holds the sum of the live expenses for each business, day and category in expense_day_figures,
 * so that a period is added up from those rows and not from the expenses. An insert adds the
 * amount, a delete subtracts it, and an update does both, from the old key to the new. The rebuild
 * SQL replaces the business's rows with sums grouped by the same three columns.
 */
#include "store/running/areas.h"

namespace srv::running {

// The live expenses per business, day and category as stored: the expenses of
// a period (Figures::Period::expenses) and their split by category
// (Figures::expensesByCategory) read a row per day and category.
RunningArea expenseDays() {
    // The update trigger has no WHEN, since either side of a change may be live: each statement
    // checks its own row. Editing a live expense from 500 to 450 paise takes a day's 800 to 300,
    // then to 750. When the last expense of a key goes, its row stays with 0, while a rebuild
    // leaves no row for it.
    return {
        QStringLiteral("expense days"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER expenses_figures_insert AFTER INSERT ON expenses
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
        VALUES (NEW.business_id, NEW.date, NEW.category, NEW.amount_paise)
        ON CONFLICT (business_id, day, category) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
CREATE TRIGGER expenses_figures_delete AFTER DELETE ON expenses
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE expense_day_figures SET amount_paise = amount_paise - OLD.amount_paise
     WHERE business_id = OLD.business_id AND day = OLD.date AND category = OLD.category;
END;
CREATE TRIGGER expenses_figures_update
AFTER UPDATE OF business_id, date, category, amount_paise, deleted_at ON expenses BEGIN
    UPDATE expense_day_figures SET amount_paise = amount_paise - OLD.amount_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND category = OLD.category;
    INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
        SELECT NEW.business_id, NEW.date, NEW.category, NEW.amount_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, category) DO UPDATE
        SET amount_paise = amount_paise + excluded.amount_paise;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM expense_day_figures WHERE business_id = ?1;
INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
    SELECT business_id, date, category, SUM(amount_paise) FROM expenses
     WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("expense_day_figures"), QStringLiteral("expense_day_figures"),
             QStringLiteral("day, category, amount_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("amount_paise")},
        },
    };
}

}  // namespace srv::running
