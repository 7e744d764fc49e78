#include "store/schema/schema_steps.h"

namespace srv::schema {

// Every movement of money through the cash book (is_cash 1: mode
// "Cash") or the bank book (is_cash 0: every other mode but
// "Credit"), one row each, + in and − out, kept by triggers on the
// four tables that move money: invoice payments ('a'), payments to
// vendors for bills and advances ('b'; an applied advance moves no
// money again), expenses ('c') and payments recorded on their own
// ('d'; the TDS a customer withheld moves none). The key orders a
// book by date, then entry order, so a page of a period is a range
// of it; book_day_figures keeps per day and book the count and the
// money in and out, so balances and the period's sums cost a row a
// day whatever the history.
Migration step37() {
    return {"cash and bank book movements", R"SQL(
CREATE TABLE book_moves (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    date TEXT NOT NULL,
    created_at TEXT NOT NULL,
    source TEXT NOT NULL,
    source_id INTEGER NOT NULL,
    amount_paise INTEGER NOT NULL,
    PRIMARY KEY (business_id, is_cash, date, created_at, source, source_id)
) WITHOUT ROWID;
CREATE TABLE book_day_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    date TEXT NOT NULL,
    moves INTEGER NOT NULL DEFAULT 0,
    in_paise INTEGER NOT NULL DEFAULT 0,
    out_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, is_cash, date)
) WITHOUT ROWID;

INSERT INTO book_moves (business_id, is_cash, date, created_at, source, source_id, amount_paise)
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'a', id, amount_paise
      FROM invoice_payments WHERE deleted_at IS NULL AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'b', id, -amount_paise
      FROM vendor_payments WHERE deleted_at IS NULL AND kind IN ('bill', 'advance')
       AND lower(trim(mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(payment_mode)) = 'cash', date, created_at, 'c', id,
           -amount_paise
      FROM expenses WHERE deleted_at IS NULL AND lower(trim(payment_mode)) <> 'credit'
    UNION ALL
    SELECT business_id, lower(trim(mode)) = 'cash', date, created_at, 'd', id,
           CASE direction WHEN 'receipt' THEN amount_paise ELSE -amount_paise END
      FROM payments WHERE lower(trim(mode)) <> 'credit';
)SQL"};
}

}  // namespace srv::schema
