#include "store/schema/schema_steps.h"

namespace srv::schema {

// The annual return's HSN summaries read these running figures: per
// month, the invoice lines (out) and the bill lines (in) summed by
// HSN, unit and rate, and for bills whether they crossed states.
// Kept by triggers (store/running, "hsn figures") the same way as
// the GST figures: a document's lines move with its month and leave
// with it.
Migration step28() {
    return {"running HSN figures", R"SQL(
CREATE TABLE hsn_month_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                   -- 'YYYY-MM'
    direction TEXT NOT NULL,               -- 'out': invoice lines; 'in': bill lines
    hsn TEXT NOT NULL,
    unit TEXT NOT NULL,
    rate_micro INTEGER NOT NULL,
    inter INTEGER NOT NULL,                -- bills across states (their GST is IGST); 0 for 'out'
    qty_micro INTEGER NOT NULL DEFAULT 0,  -- primary units
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,  -- 'out' only
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, direction, hsn, unit, rate_micro, inter)
) WITHOUT ROWID;

INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
    SELECT i.business_id, substr(i.date, 1, 7), 'out', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, 0, SUM(it.quantity_micro), SUM(it.taxable_paise), SUM(it.igst_paise),
           SUM(it.cgst_paise), SUM(it.sgst_paise), SUM(it.gst_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 4, 5, 6;
INSERT INTO hsn_month_figures (business_id, month, direction, hsn, unit, rate_micro, inter, qty_micro, taxable_paise, igst_paise, cgst_paise, sgst_paise, gst_paise)
    SELECT b.business_id, substr(b.date, 1, 7), 'in', trim(it.hsn_code), it.unit,
           it.gst_rate_micro, b.is_inter_state <> 0, SUM(it.quantity_micro), SUM(it.taxable_paise),
           0, 0, 0, SUM(it.gst_paise)
      FROM purchase_bill_items it JOIN purchase_bills b ON b.id = it.bill_id
     WHERE b.deleted_at IS NULL
     GROUP BY 1, 2, 4, 5, 6, 7;
)SQL"};
}

}  // namespace srv::schema
