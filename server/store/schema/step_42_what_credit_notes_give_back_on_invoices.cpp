#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the credit notes give back on each invoice, so its due is one figure:
// - credit_notes.settles_invoice_id: the invoice a note gives back on (a
//   note for the whole invoice: that invoice; a note on its own: the live
//   invoice of its customer whose number its invoice reference names);
// - sales_invoices.credited_paise, credit_taxable_paise and returned: what
//   those notes gave back, their taxable value, and whether a note for the
//   whole invoice brought its goods back (store/running/invoice_credits.cpp
//   keeps them, Figures::invoiceDue reads them).
// The partial indexes on unpaid invoices follow the new condition
// (Figures::unpaidSql) word for word.
Migration step42() {
    return {"what credit notes give back on invoices", R"SQL(
ALTER TABLE credit_notes ADD COLUMN settles_invoice_id INTEGER REFERENCES sales_invoices(id);
ALTER TABLE sales_invoices ADD COLUMN credited_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales_invoices ADD COLUMN credit_taxable_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE sales_invoices ADD COLUMN returned INTEGER NOT NULL DEFAULT 0;
UPDATE credit_notes SET settles_invoice_id = invoice_id WHERE invoice_id IS NOT NULL;
UPDATE credit_notes SET settles_invoice_id = (
    SELECT i.id FROM sales_invoices i
     WHERE i.business_id = credit_notes.business_id AND i.customer_id = credit_notes.customer_id
       AND i.deleted_at IS NULL AND i.invoice_number = trim(credit_notes.invoice_ref) COLLATE NOCASE
     ORDER BY i.id LIMIT 1)
 WHERE invoice_id IS NULL AND trim(invoice_ref) <> '';
CREATE INDEX credit_notes_settles ON credit_notes(settles_invoice_id)
    WHERE settles_invoice_id IS NOT NULL;

DROP INDEX sales_invoices_due;
CREATE INDEX sales_invoices_due ON sales_invoices(business_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
      AND total_paise - paid_paise - credited_paise > 0;
DROP INDEX sales_invoices_unpaid_customer;
CREATE INDEX sales_invoices_unpaid_customer
    ON sales_invoices(customer_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
      AND total_paise - paid_paise - credited_paise > 0;
DROP INDEX sales_invoices_unpaid_number;
CREATE INDEX sales_invoices_unpaid_number
    ON sales_invoices(business_id, invoice_number COLLATE NOCASE)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
      AND total_paise - paid_paise - credited_paise > 0;
DROP INDEX sales_invoices_unpaid_counter;
CREATE INDEX sales_invoices_unpaid_counter
    ON sales_invoices(business_id,
        CAST(substr(invoice_number, length(rtrim(invoice_number, '0123456789')) + 1) AS INTEGER))
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
      AND total_paise - paid_paise - credited_paise > 0;
)SQL"};
}

}  // namespace srv::schema
