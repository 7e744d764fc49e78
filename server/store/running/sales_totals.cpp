/*
 * Keeps running counts and totals of live invoices in three tables, through SQL that the area
 * hands over as text. One set of triggers on sales_invoices maintains the overall count and the
 * months, a second set the days, and both work by differences: a live row that arrives is added,
 * one that leaves is subtracted. An update does both, taking the old row's figures off and putting
 * the new row's on. The rebuild script instead recomputes all three tables for one business from
 * the invoices themselves, and must give the same figures as the triggers for every key that still
 * has invoices.
 */
#include "store/running/areas.h"

namespace srv::running {

// The live sales invoices of a business (every type, proformas included), kept
// by triggers where a screen shows a count or a total of a whole history or a
// period:
// - live_counts: how many there are (the invoice list's total);
// - sales_month_totals: their count and total per month ('YYYY-MM') and
//   customer (period sales, top customers of whole months);
// - sales_day_customers: the same per day and customer (top customers of a
//   period that does not start on the 1st).
RunningArea salesTotals() {
    // In the update triggers each half checks its own row's deleted_at. An invoice of 1000 paise
    // moved from 2024-05-03 to 2024-06-01 and raised to 1200 takes 1 and 1000 off month 2024-05
    // and adds 1 and 1200 to 2024-06. Setting deleted_at runs only the subtraction, clearing it
    // only the addition. A month or day row whose last invoice leaves stays with zeros, while the
    // rebuild makes no row for it; live_counts gets a row even at 0. The rebuild's inserts have no
    // ON CONFLICT, so each needs the DELETE before it.
    return {
        QStringLiteral("sales totals"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoices_running_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO live_counts (business_id, sales_invoices) VALUES (NEW.business_id, 1)
        ON CONFLICT (business_id) DO UPDATE SET sales_invoices = sales_invoices + 1;
    INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
        VALUES (NEW.business_id, substr(NEW.date, 1, 7), NEW.customer_id, 1, NEW.total_paise)
        ON CONFLICT (business_id, month, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER sales_invoices_running_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE live_counts SET sales_invoices = sales_invoices - 1
     WHERE business_id = OLD.business_id;
    UPDATE sales_month_totals SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE business_id = OLD.business_id AND month = substr(OLD.date, 1, 7)
       AND customer_id = OLD.customer_id;
END;
CREATE TRIGGER sales_invoices_running_update
AFTER UPDATE OF business_id, customer_id, date, total_paise, deleted_at ON sales_invoices BEGIN
    UPDATE live_counts SET sales_invoices = sales_invoices - 1
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id;
    UPDATE sales_month_totals SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id
       AND month = substr(OLD.date, 1, 7) AND customer_id = OLD.customer_id;
    INSERT INTO live_counts (business_id, sales_invoices)
        SELECT NEW.business_id, 1 WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id) DO UPDATE SET sales_invoices = sales_invoices + 1;
    INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
        SELECT NEW.business_id, substr(NEW.date, 1, 7), NEW.customer_id, 1, NEW.total_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, month, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER sales_invoices_day_customers_insert AFTER INSERT ON sales_invoices
WHEN NEW.deleted_at IS NULL BEGIN
    INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
        VALUES (NEW.business_id, NEW.date, NEW.customer_id, 1, NEW.total_paise)
        ON CONFLICT (business_id, day, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
CREATE TRIGGER sales_invoices_day_customers_delete AFTER DELETE ON sales_invoices
WHEN OLD.deleted_at IS NULL BEGIN
    UPDATE sales_day_customers
       SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE business_id = OLD.business_id AND day = OLD.date AND customer_id = OLD.customer_id;
END;
CREATE TRIGGER sales_invoices_day_customers_update
AFTER UPDATE OF business_id, customer_id, date, total_paise, deleted_at ON sales_invoices BEGIN
    UPDATE sales_day_customers
       SET invoices = invoices - 1, total_paise = total_paise - OLD.total_paise
     WHERE OLD.deleted_at IS NULL AND business_id = OLD.business_id AND day = OLD.date
       AND customer_id = OLD.customer_id;
    INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
        SELECT NEW.business_id, NEW.date, NEW.customer_id, 1, NEW.total_paise
         WHERE NEW.deleted_at IS NULL
        ON CONFLICT (business_id, day, customer_id) DO UPDATE
        SET invoices = invoices + 1, total_paise = total_paise + excluded.total_paise;
END;
)SQL"),
        QString::fromUtf8(R"SQL(
DELETE FROM live_counts WHERE business_id = ?1;
INSERT INTO live_counts (business_id, sales_invoices)
    SELECT ?1, COUNT(*) FROM sales_invoices WHERE business_id = ?1 AND deleted_at IS NULL;
DELETE FROM sales_month_totals WHERE business_id = ?1;
INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
    SELECT business_id, substr(date, 1, 7), customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY 1, 2, 3;
DELETE FROM sales_day_customers WHERE business_id = ?1;
INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
    SELECT business_id, date, customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE business_id = ?1 AND deleted_at IS NULL GROUP BY 1, 2, 3;
)SQL"),
        {
            {QStringLiteral("live_counts"), QStringLiteral("live_counts"),
             QStringLiteral("sales_invoices"), QStringLiteral("business_id = ?1"),
             QStringLiteral("sales_invoices")},
            {QStringLiteral("sales_month_totals"), QStringLiteral("sales_month_totals"),
             QStringLiteral("month, customer_id, invoices, total_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("invoices, total_paise")},
            {QStringLiteral("sales_day_customers"), QStringLiteral("sales_day_customers"),
             QStringLiteral("day, customer_id, invoices, total_paise"),
             QStringLiteral("business_id = ?1"), QStringLiteral("invoices, total_paise")},
        },
    };
}

}  // namespace srv::running
