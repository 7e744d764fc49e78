#include "store/schema/schema_steps.h"

namespace srv::schema {

// The live invoices per business, day and customer, beside the
// month totals: the dashboard's top customers of a period that does
// not start on the 1st (a week, a day) read at most a row per
// customer and day.
Migration step19() {
    return {"sales per day and customer", R"SQL(
CREATE TABLE sales_day_customers (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,  -- live invoices
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, customer_id)
) WITHOUT ROWID;
INSERT INTO sales_day_customers (business_id, day, customer_id, invoices, total_paise)
    SELECT business_id, date, customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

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
)SQL"};
}

}  // namespace srv::schema
