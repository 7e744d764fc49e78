#include "store/schema/schema_steps.h"

namespace srv::schema {

// The registers and profit reports of a period read the live
// invoices and bills of the period from these alone: the page in
// date order, the period's sums from covering indexes; the lines
// saved without a purchase price (priced at the product's current one)
// and the invoices that collected TCS are few, each found by its own
// partial index.
// - sales_invoices.unpriced_lines: how many of an invoice's lines
//   were saved without a purchase price, kept by triggers on the
//   lines, so only those invoices look for their lines' cost.
Migration step33() {
    return {"indexes for registers and profit reports", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN unpriced_lines INTEGER NOT NULL DEFAULT 0;
UPDATE sales_invoices SET unpriced_lines = (
    SELECT COUNT(*) FROM sales_invoice_items
     WHERE invoice_id = sales_invoices.id AND purchase_price_paise = 0)
 WHERE id IN (SELECT invoice_id FROM sales_invoice_items WHERE purchase_price_paise = 0);
CREATE INDEX sales_invoices_register ON sales_invoices(business_id, date DESC, id DESC)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';
CREATE INDEX sales_invoices_register_sums ON sales_invoices(
    business_id, date, total_paise, paid_paise, cgst_paise, sgst_paise, igst_paise,
    subtotal_paise, total_tax_paise, flat_discount_paise, cost_paise, unpriced_lines,
    customer_id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA';
CREATE INDEX sales_invoices_tcs ON sales_invoices(business_id, date, id)
    WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA' AND tcs_section <> '';
CREATE INDEX sales_invoice_items_unpriced
    ON sales_invoice_items(invoice_id, product_id, quantity_micro)
    WHERE purchase_price_paise = 0;
CREATE INDEX purchase_bills_register_sums ON purchase_bills(
    business_id, date, total_paise, tds_amount_paise, paid_paise, cgst_paise, sgst_paise,
    igst_paise) WHERE deleted_at IS NULL;
)SQL"};
}

}  // namespace srv::schema
