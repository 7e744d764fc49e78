#include "store/schema/schema_steps.h"

namespace srv::schema {

// What a credit note naming an invoice takes off its sale value
// (Figures::noteSaleValueSql) is stored when the note is made
// (NoteGst::share), so the note that completes an invoice takes exactly
// what the others left and an invoice credited whole by notes keeps no
// paisa of sale value. The notes made before keep what they took, worked
// out as it was from their own figures; the last note of an invoice its
// notes credit whole takes what the others left. Notes that name no
// invoice keep none (they take their amount).
Migration step64() {
    return {"what credit notes take off the sale value", R"SQL(
ALTER TABLE credit_notes ADD COLUMN sale_paise INTEGER;
UPDATE credit_notes SET sale_paise = taxable_paise -
       CASE WHEN taxable_paise + igst_paise + cgst_paise + sgst_paise > 0
            THEN CAST(ROUND(1.0 * discount_paise * taxable_paise / (taxable_paise + igst_paise
                 + cgst_paise + sgst_paise)) AS INTEGER) ELSE 0 END
 WHERE taxable_paise IS NOT NULL;
UPDATE credit_notes SET sale_paise = (
       SELECT i.subtotal_paise - CASE WHEN i.subtotal_paise + i.total_tax_paise > 0
              THEN CAST(ROUND(1.0 * i.flat_discount_paise * i.subtotal_paise
                   / (i.subtotal_paise + i.total_tax_paise)) AS INTEGER) ELSE 0 END
         FROM sales_invoices i WHERE i.id = credit_notes.settles_invoice_id)
       - (SELECT COALESCE(SUM(o.sale_paise), 0) FROM credit_notes o
           WHERE o.settles_invoice_id = credit_notes.settles_invoice_id
             AND o.id <> credit_notes.id)
 WHERE id IN (SELECT MAX(n.id) FROM credit_notes n JOIN sales_invoices i
                  ON i.id = n.settles_invoice_id
               WHERE n.taxable_paise IS NOT NULL
               GROUP BY n.settles_invoice_id
              HAVING SUM(n.amount_paise) >= MAX(i.total_paise) AND MAX(i.total_paise) > 0);
)SQL"};
}

}  // namespace srv::schema
