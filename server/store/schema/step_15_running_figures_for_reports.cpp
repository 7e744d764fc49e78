#include "store/schema/schema_steps.h"

namespace srv::schema {

// Running figures for the reports, kept by triggers in the writing
// transaction and back-filled here, so a report of any period reads a
// row per day and a balance a row per party (store/README.md):
// - day_figures: net sales and net purchases per business and day;
// - expense_day_figures: live expenses per business, day and category;
// - unpaid_due_days: how many invoices asking for payment are unpaid,
//   per business and the day they fall due (the overdue count);
// - parties.billed_paise: what the party's live documents billed.
// A credit or debit note's taxable value (NULL: its amount) makes a
// note against a whole invoice take back the invoice's subtotal, not
// its total with GST. A proforma asks for no payment: the dues of live
// proformas leave their customers' balances. Partial indexes on the
// unpaid invoices serve the overdue search by customer and number.
Migration step15() {
    return {"running figures for reports", R"SQL(
ALTER TABLE credit_notes ADD COLUMN taxable_paise INTEGER;  -- NULL: amount_paise
UPDATE credit_notes SET taxable_paise =
    (SELECT subtotal_paise FROM sales_invoices WHERE id = credit_notes.invoice_id)
 WHERE invoice_id IS NOT NULL;
ALTER TABLE debit_notes ADD COLUMN taxable_paise INTEGER;   -- NULL: amount_paise

UPDATE parties SET balance_paise = balance_paise -
    (SELECT SUM(total_paise - paid_paise) FROM sales_invoices
      WHERE customer_id = parties.id AND deleted_at IS NULL AND invoice_type = 'PROFORMA')
 WHERE id IN (SELECT customer_id FROM sales_invoices
               WHERE deleted_at IS NULL AND invoice_type = 'PROFORMA');

ALTER TABLE parties ADD COLUMN billed_paise INTEGER NOT NULL DEFAULT 0;
UPDATE parties SET billed_paise = CASE type
    WHEN 'customer' THEN (SELECT COALESCE(SUM(total_paise), 0) FROM sales_invoices
                           WHERE customer_id = parties.id AND deleted_at IS NULL
                             AND invoice_type <> 'PROFORMA')
    ELSE (SELECT COALESCE(SUM(total_paise), 0) FROM purchase_bills
           WHERE vendor_id = parties.id AND deleted_at IS NULL) END;

CREATE TABLE day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,                              -- 'YYYY-MM-DD'
    net_sales_paise INTEGER NOT NULL DEFAULT 0,     -- subtotals less credit notes' taxable value
    net_purchase_paise INTEGER NOT NULL DEFAULT 0,  -- subtotals less debit notes' taxable value
    PRIMARY KEY (business_id, day)
) WITHOUT ROWID;
INSERT INTO day_figures (business_id, day, net_sales_paise, net_purchase_paise)
    SELECT business_id, day, SUM(sales), SUM(purchases) FROM (
        SELECT business_id, date AS day, subtotal_paise AS sales, 0 AS purchases
          FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
        UNION ALL
        SELECT business_id, date, -COALESCE(taxable_paise, amount_paise), 0 FROM credit_notes
        UNION ALL
        SELECT business_id, date, 0, subtotal_paise FROM purchase_bills WHERE deleted_at IS NULL
        UNION ALL
        SELECT business_id, date, 0, -COALESCE(taxable_paise, amount_paise) FROM debit_notes
    ) GROUP BY business_id, day;

CREATE TABLE expense_day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    category TEXT NOT NULL,                         -- as stored on the expenses
    amount_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, category)
) WITHOUT ROWID;
INSERT INTO expense_day_figures (business_id, day, category, amount_paise)
    SELECT business_id, date, category, SUM(amount_paise) FROM expenses
     WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TABLE unpaid_due_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    due_day TEXT NOT NULL,                          -- the due date, else the invoice date
    invoices INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, due_day)
) WITHOUT ROWID;
INSERT INTO unpaid_due_days (business_id, due_day, invoices)
    SELECT business_id, COALESCE(NULLIF(due_date, ''), date), COUNT(*) FROM sales_invoices
     WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0
     GROUP BY 1, 2;

CREATE INDEX sales_invoices_unpaid_customer
    ON sales_invoices(customer_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
CREATE INDEX sales_invoices_unpaid_number
    ON sales_invoices(business_id, invoice_number COLLATE NOCASE)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
-- The number at the end of the invoice number ("INV-0042" → 42; 0 for none).
CREATE INDEX sales_invoices_unpaid_counter
    ON sales_invoices(business_id,
        CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER))
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
)SQL"};
}

}  // namespace srv::schema
