#include "store/schema/schema_steps.h"

namespace srv::schema {

// The books lock: nothing dated on or before a business's
// locked_until is added, changed, deleted or restored, nor moved onto
// or before it. Enforced here, under every write of every module; the
// dispatcher turns the abort into the refusal a person reads
// (store/books_lock.h). Updates that only settle or annotate a
// document (amounts paid, costs, links) stay allowed, and the journal
// entries a document posts follow their document: only manual entries
// are checked for themselves.
Migration step39() {
    return {"books lock and deleted invoices", R"SQL(
ALTER TABLE businesses ADD COLUMN locked_until TEXT NOT NULL DEFAULT '';
CREATE INDEX sales_invoices_deleted ON sales_invoices(business_id, deleted_at DESC, id DESC)
    WHERE deleted_at IS NOT NULL;
CREATE TRIGGER sales_invoices_books_lock_insert BEFORE INSERT ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER sales_invoices_books_lock_update BEFORE UPDATE OF date, deleted_at, customer_id, invoice_type, total_paise ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER sales_invoices_books_lock_delete BEFORE DELETE ON sales_invoices
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_insert BEFORE INSERT ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER invoice_payments_books_lock_delete BEFORE DELETE ON invoice_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_insert BEFORE INSERT ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_update BEFORE UPDATE OF date, customer_id ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER delivery_challans_books_lock_delete BEFORE DELETE ON delivery_challans
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_insert BEFORE INSERT ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_update BEFORE UPDATE OF date, customer_id, amount_paise ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER credit_notes_books_lock_delete BEFORE DELETE ON credit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_insert BEFORE INSERT ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_update BEFORE UPDATE OF date, deleted_at, vendor_id, total_paise ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER purchase_bills_books_lock_delete BEFORE DELETE ON purchase_bills
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_insert BEFORE INSERT ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER vendor_payments_books_lock_delete BEFORE DELETE ON vendor_payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_insert BEFORE INSERT ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_update BEFORE UPDATE OF date, vendor_id, amount_paise ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER debit_notes_books_lock_delete BEFORE DELETE ON debit_notes
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_insert BEFORE INSERT ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_update BEFORE UPDATE OF date, deleted_at, amount_paise ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER expenses_books_lock_delete BEFORE DELETE ON expenses
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_insert BEFORE INSERT ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_update BEFORE UPDATE OF date, party_id, amount_paise ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER payments_books_lock_delete BEFORE DELETE ON payments
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_insert BEFORE INSERT ON journal_entries
WHEN NEW.source = 'manual' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_update BEFORE UPDATE OF date, total_paise ON journal_entries
WHEN OLD.source = 'manual' AND (EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until))
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER journal_entries_books_lock_delete BEFORE DELETE ON journal_entries
WHEN OLD.source = 'manual' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_transfers_books_lock_insert BEFORE INSERT ON stock_transfers
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_transfers_books_lock_update BEFORE UPDATE OF date, quantity_micro ON stock_transfers
WHEN EXISTS (SELECT 1 FROM businesses b WHERE b.id = OLD.business_id AND b.locked_until <> ''
           AND substr(OLD.date, 1, 10) <= b.locked_until)
  OR EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
CREATE TRIGGER stock_moves_books_lock_insert BEFORE INSERT ON stock_moves
WHEN NEW.kind = 'adjustment' AND EXISTS (SELECT 1 FROM businesses b WHERE b.id = NEW.business_id AND b.locked_until <> ''
           AND substr(NEW.date, 1, 10) <= b.locked_until)
BEGIN SELECT RAISE(ABORT, 'BOOKS_LOCKED'); END;
)SQL"};
}

}  // namespace srv::schema
