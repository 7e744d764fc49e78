#include "store/schema/schema_steps.h"

namespace srv::schema {

// The GST each credit and debit note takes back (store/note_gst.h), from
// the document it names (a credit note: credit_notes.settles_invoice_id):
// - debit_notes.bill_id: the live bill of its vendor whose number, or the
//   vendor's own bill number, a debit note's reference names;
// - igst_paise, cgst_paise, sgst_paise on both: the tax the note reverses,
//   stored when the note is made; taxable_paise stays its taxable value
//   (NULL: a note that names no document, booked without GST).
// Notes made before keep what they were booked with: a note for a whole
// invoice takes back that invoice's heads; a purchase return the tax it was
// made with, as IGST when the goods had come in from another state; a note
// on its own reversed no tax and stays so.
Migration step46() {
    return {"the GST each note takes back", R"SQL(
ALTER TABLE credit_notes ADD COLUMN igst_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE credit_notes ADD COLUMN cgst_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE credit_notes ADD COLUMN sgst_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE debit_notes ADD COLUMN bill_id INTEGER REFERENCES purchase_bills(id);
ALTER TABLE debit_notes ADD COLUMN igst_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE debit_notes ADD COLUMN cgst_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE debit_notes ADD COLUMN sgst_paise INTEGER NOT NULL DEFAULT 0;

UPDATE credit_notes SET
       igst_paise = (SELECT igst_paise FROM sales_invoices WHERE id = credit_notes.invoice_id),
       cgst_paise = (SELECT cgst_paise FROM sales_invoices WHERE id = credit_notes.invoice_id),
       sgst_paise = (SELECT sgst_paise FROM sales_invoices WHERE id = credit_notes.invoice_id)
 WHERE invoice_id IS NOT NULL;

UPDATE debit_notes SET
       igst_paise = CASE WHEN x.inter THEN x.tax ELSE 0 END,
       cgst_paise = CASE WHEN x.inter THEN 0 ELSE x.tax / 2 END,
       sgst_paise = CASE WHEN x.inter THEN 0 ELSE x.tax - x.tax / 2 END
  FROM (SELECT d.id AS id, d.amount_paise - d.taxable_paise AS tax,
               COALESCE((SELECT MAX(b.is_inter_state) FROM purchase_bills b
                          WHERE b.purchase_order_id = d.purchase_order_id), 0) <> 0 AS inter
          FROM debit_notes d
         WHERE d.purchase_order_id IS NOT NULL AND d.taxable_paise IS NOT NULL) AS x
 WHERE debit_notes.id = x.id;
)SQL"};
}

}  // namespace srv::schema
