/*
 * Shortens reads in two ways: indexes that cover just the rows a list needs, and three small
 * tables of sums. Each sum table is filled here from the rows that already exist, because triggers
 * see only later changes and would leave the earlier history out. A business or customer without
 * matching rows gets no row at all, so a reader has to take a missing row as zero.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

// Indexes for lists and sums over large histories, and figures kept
// running by triggers where a screen shows a total of the whole
// history: live sales invoices per business, invoice totals per
// customer and month (period sales, top customers) and the cash and
// bank books (every movement ever, by book). Triggers (store/running)
// keep them right whoever writes the rows.
Migration step09() {
    // SQLite uses a partial index only when the query's WHERE implies the index's own, and an
    // expression index only when the query spells the same expression, so queries must repeat
    // these conditions. Without a due_date an invoice sorts in sales_invoices_due by its date. The
    // books join with UNION ALL because UNION would merge two equal payments into one. ' Cash '
    // trims and lowers to 'cash', giving is_cash 1; receipts of 500, a vendor payment of 200 and
    // an expense of 100 leave 200. 'advance_applied' is left out, as its advance was already
    // counted.
    return {"indexes and running totals for large histories", R"SQL(
CREATE INDEX sales_invoices_live ON sales_invoices(business_id, date DESC, id DESC)
    WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_live_dates ON sales_invoices(business_id, date, customer_id, total_paise)
    WHERE deleted_at IS NULL;
CREATE INDEX sales_invoices_due ON sales_invoices(business_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND total_paise - paid_paise > 0;
CREATE INDEX credit_notes_dates ON credit_notes(business_id, date, amount_paise);
CREATE INDEX purchase_bills_live ON purchase_bills(business_id, date, total_paise, tds_amount_paise, paid_paise)
    WHERE deleted_at IS NULL;
CREATE INDEX expenses_live ON expenses(business_id, date, amount_paise) WHERE deleted_at IS NULL;
CREATE INDEX sales_orders_status ON sales_orders(business_id, status);
CREATE INDEX parties_balances ON parties(business_id, type, balance_paise);

CREATE TABLE live_counts (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    sales_invoices INTEGER NOT NULL DEFAULT 0
);
INSERT INTO live_counts (business_id, sales_invoices)
    SELECT business_id, COUNT(*) FROM sales_invoices WHERE deleted_at IS NULL GROUP BY business_id;

CREATE TABLE sales_month_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                  -- 'YYYY-MM' of the invoice date
    customer_id INTEGER NOT NULL,
    invoices INTEGER NOT NULL DEFAULT 0,  -- live invoices
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, customer_id)
) WITHOUT ROWID;
INSERT INTO sales_month_totals (business_id, month, customer_id, invoices, total_paise)
    SELECT business_id, substr(date, 1, 7), customer_id, COUNT(*), SUM(total_paise)
      FROM sales_invoices WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

-- Money in (+) and out (−) of the books: "Cash" is cash in hand, every other
-- mode except "Credit" the bank.
CREATE TABLE book_totals (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, is_cash)
) WITHOUT ROWID;
INSERT INTO book_totals (business_id, is_cash, amount_paise)
    SELECT business_id, is_cash, SUM(amount) FROM (
        SELECT business_id, lower(trim(mode)) = 'cash' AS is_cash, amount_paise AS amount
          FROM invoice_payments WHERE deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT business_id, lower(trim(mode)) = 'cash', -amount_paise FROM vendor_payments
         WHERE deleted_at IS NULL AND kind IN ('bill', 'advance') AND lower(trim(mode)) <> 'credit'
        UNION ALL
        SELECT business_id, lower(trim(payment_mode)) = 'cash', -amount_paise FROM expenses
         WHERE deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
    ) GROUP BY business_id, is_cash;
)SQL"};
}

}  // namespace srv::schema
