#include "store/schema/schema_steps.h"

namespace srv::schema {

// What each note takes back of its document's mix beside its GST
// (store/note_gst.h): a credit note its invoice's TCS, round-off and flat
// discount (tcs_paise, round_off_paise, discount_paise), a debit note its
// bill's round-off. A note's amount is then its taxable value and GST, less
// its discount, with its TCS and round-off. A note for a whole invoice made
// before took back the invoice's; a note that named a document by amount
// took none, and keeps what it was booked with. A note read from Tally names
// no document and was booked at its whole amount: its taxable value apart
// (with no GST beside it) goes, as a note made here without a document has
// none.
Migration step56() {
    return {"the mix each note takes back", R"SQL(
ALTER TABLE credit_notes ADD COLUMN tcs_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE credit_notes ADD COLUMN round_off_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE credit_notes ADD COLUMN discount_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE debit_notes ADD COLUMN round_off_paise INTEGER NOT NULL DEFAULT 0;
UPDATE credit_notes SET
       tcs_paise = (SELECT tcs_amount_paise FROM sales_invoices WHERE id = credit_notes.invoice_id),
       round_off_paise = (SELECT round_off_paise FROM sales_invoices
                           WHERE id = credit_notes.invoice_id),
       discount_paise = (SELECT subtotal_paise + igst_paise + cgst_paise + sgst_paise
                                + tcs_amount_paise + round_off_paise - total_paise
                           FROM sales_invoices WHERE id = credit_notes.invoice_id)
 WHERE invoice_id IS NOT NULL;
UPDATE credit_notes SET taxable_paise = NULL
 WHERE settles_invoice_id IS NULL AND taxable_paise IS NOT NULL AND taxable_paise <> amount_paise
   AND igst_paise = 0 AND cgst_paise = 0 AND sgst_paise = 0;
UPDATE debit_notes SET taxable_paise = NULL
 WHERE bill_id IS NULL AND purchase_order_id IS NULL AND taxable_paise IS NOT NULL
   AND taxable_paise <> amount_paise AND igst_paise = 0 AND cgst_paise = 0 AND sgst_paise = 0;
)SQL"};
}

}  // namespace srv::schema
