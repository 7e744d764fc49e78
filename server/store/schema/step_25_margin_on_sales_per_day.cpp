#include "store/schema/schema_steps.h"

namespace srv::schema {

// The margin on sales per business and day, beside the net sales of
// day_figures, so the profit of a period reads a row per day:
// - sales_invoices.cost_paise: what the goods of an invoice cost, each
//   line's purchase price as saved times its quantity in primary
//   units (rounded per line), kept by triggers on the lines;
// - day_figures.sales_margin_paise: the sale value of the live
//   invoices asking for payment, less the cost of their goods, less
//   what the credit notes took back. The sale value is the subtotal
//   less the share of the flat discount that falls on it (the
//   discount × subtotal ÷ (subtotal + GST)), so neither GST nor TCS
//   enters it. A note against an invoice brings its goods back: it
//   takes back the invoice's margin. A standalone note returns no
//   goods: it takes back its taxable value (else its amount).
// An invoice with a credit note can be neither edited nor deleted, so
// the margin a note took back stays the invoice's.
Migration step25() {
    return {"margin on sales per day", R"SQL(
ALTER TABLE sales_invoices ADD COLUMN cost_paise INTEGER NOT NULL DEFAULT 0;
UPDATE sales_invoices SET cost_paise = (
    SELECT COALESCE(SUM(CAST(ROUND(purchase_price_paise * quantity_micro / 1000000.0)
                             AS INTEGER)), 0)
      FROM sales_invoice_items WHERE invoice_id = sales_invoices.id)
 WHERE id IN (SELECT invoice_id FROM sales_invoice_items WHERE purchase_price_paise <> 0);

ALTER TABLE day_figures ADD COLUMN sales_margin_paise INTEGER NOT NULL DEFAULT 0;
INSERT INTO day_figures (business_id, day, sales_margin_paise)
    SELECT business_id, day, SUM(margin) FROM (
        SELECT business_id, date AS day,
               subtotal_paise - cost_paise
               - CASE WHEN subtotal_paise + total_tax_paise > 0
                      THEN CAST(ROUND(1.0 * flat_discount_paise * subtotal_paise
                                      / (subtotal_paise + total_tax_paise)) AS INTEGER)
                      ELSE 0 END AS margin
          FROM sales_invoices WHERE deleted_at IS NULL AND invoice_type <> 'PROFORMA'
        UNION ALL
        SELECT n.business_id, n.date,
               -CASE WHEN i.id IS NULL THEN COALESCE(n.taxable_paise, n.amount_paise)
                     ELSE i.subtotal_paise - i.cost_paise
                          - CASE WHEN i.subtotal_paise + i.total_tax_paise > 0
                                 THEN CAST(ROUND(1.0 * i.flat_discount_paise * i.subtotal_paise
                                                 / (i.subtotal_paise + i.total_tax_paise))
                                           AS INTEGER)
                                 ELSE 0 END END
          FROM credit_notes n LEFT JOIN sales_invoices i ON i.id = n.invoice_id
    ) WHERE true GROUP BY business_id, day
    ON CONFLICT (business_id, day) DO UPDATE SET sales_margin_paise = excluded.sales_margin_paise;
)SQL"};
}

}  // namespace srv::schema
