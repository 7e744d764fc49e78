#include "store/schema/schema_steps.h"

namespace srv::schema {

// Running GST figures per business and month ('YYYY-MM'), kept like
// those of "running figures for reports": per segment the live
// invoices that ask for payment (b2b: the customer's GSTIN is set;
// b2cl: no GSTIN, inter-state, a total above ₹1,00,000, the
// threshold Figures::kB2clThresholdPaise names; b2c: every other
// one) and the live purchase bills (bills): how many, their taxable
// value and their IGST, CGST and SGST; per rate the taxable value of
// the invoices' lines. An invoice's lines move with its month and
// segment and leave with it (before an invoice row itself goes, its
// lines are taken out while they are still there). An index on the
// live invoices' numbers serves the check that a number is used once
// in a financial year.
Migration step23() {
    return {"running GST figures", R"SQL(
CREATE TABLE gst_month_figures (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,                            -- 'YYYY-MM'
    segment TEXT NOT NULL,                          -- 'b2b', 'b2cl', 'b2c' or 'bills'
    documents INTEGER NOT NULL DEFAULT 0,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, segment)
) WITHOUT ROWID;
CREATE TABLE gst_month_rates (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    month TEXT NOT NULL,
    rate_micro INTEGER NOT NULL,
    taxable_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, month, rate_micro)
) WITHOUT ROWID;

INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7),
           CASE WHEN trim(party_gstin) <> '' THEN 'b2b'
                WHEN is_inter_state <> 0 AND total_paise > 10000000 THEN 'b2cl'
                ELSE 'b2c' END,
           COUNT(*), SUM(subtotal_paise), SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;
INSERT INTO gst_month_figures (business_id, month, segment, documents, taxable_paise,
                               igst_paise, cgst_paise, sgst_paise)
    SELECT business_id, substr(date, 1, 7), 'bills', COUNT(*), SUM(subtotal_paise),
           SUM(igst_paise), SUM(cgst_paise), SUM(sgst_paise)
      FROM purchase_bills WHERE deleted_at IS NULL GROUP BY 1, 2;
INSERT INTO gst_month_rates (business_id, month, rate_micro, taxable_paise)
    SELECT i.business_id, substr(i.date, 1, 7), it.gst_rate_micro, SUM(it.taxable_paise)
      FROM sales_invoice_items it JOIN sales_invoices i ON i.id = it.invoice_id
     WHERE i.deleted_at IS NULL AND i.invoice_type <> 'PROFORMA'
     GROUP BY 1, 2, 3;

CREATE INDEX sales_invoices_live_number ON sales_invoices(business_id, invoice_number)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';
)SQL"};
}

}  // namespace srv::schema
