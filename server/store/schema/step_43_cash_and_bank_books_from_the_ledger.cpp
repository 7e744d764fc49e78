#include "store/schema/schema_steps.h"

namespace srv::schema {

// The cash and bank books are the ledger's Cash in Hand and Bank Accounts:
// book_moves holds one row per journal line on either (documents, vouchers
// and bank openings alike) and per movement of money of the fixed asset
// register, kept by store/running/book_moves.cpp. The triggers that fed it
// from the documents, and book_totals (a second sum of the same money that
// nothing read), go.
Migration step43() {
    return {"cash and bank books from the ledger", R"SQL(
DROP TRIGGER IF EXISTS invoice_payments_moves_insert;
DROP TRIGGER IF EXISTS invoice_payments_moves_delete;
DROP TRIGGER IF EXISTS invoice_payments_moves_update;
DROP TRIGGER IF EXISTS vendor_payments_moves_insert;
DROP TRIGGER IF EXISTS vendor_payments_moves_delete;
DROP TRIGGER IF EXISTS vendor_payments_moves_update;
DROP TRIGGER IF EXISTS expenses_moves_insert;
DROP TRIGGER IF EXISTS expenses_moves_delete;
DROP TRIGGER IF EXISTS expenses_moves_update;
DROP TRIGGER IF EXISTS payments_moves_insert;
DROP TRIGGER IF EXISTS payments_moves_delete;
DROP TRIGGER IF EXISTS payments_moves_update;
DROP TRIGGER IF EXISTS invoice_payments_books_insert;
DROP TRIGGER IF EXISTS invoice_payments_books_delete;
DROP TRIGGER IF EXISTS invoice_payments_books_update;
DROP TRIGGER IF EXISTS vendor_payments_books_insert;
DROP TRIGGER IF EXISTS vendor_payments_books_delete;
DROP TRIGGER IF EXISTS vendor_payments_books_update;
DROP TRIGGER IF EXISTS expenses_books_insert;
DROP TRIGGER IF EXISTS expenses_books_delete;
DROP TRIGGER IF EXISTS expenses_books_update;
DROP TRIGGER IF EXISTS payments_books_insert;
DROP TRIGGER IF EXISTS payments_books_delete;
DROP TABLE book_totals;
DROP TABLE book_moves;
CREATE TABLE book_moves (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    is_cash INTEGER NOT NULL,
    date TEXT NOT NULL,
    created_at TEXT NOT NULL,
    line_id INTEGER NOT NULL,    -- the journal line; an asset: -2 × id bought, -2 × id - 1 sold
    source TEXT NOT NULL,        -- the journal entry's source, or 'fixed_asset'
    source_id INTEGER NOT NULL,  -- its document (a voucher: the entry itself; an asset)
    amount_paise INTEGER NOT NULL,
    PRIMARY KEY (business_id, is_cash, date, created_at, line_id)
) WITHOUT ROWID;
DELETE FROM book_day_figures;
)SQL"};
}

}  // namespace srv::schema
