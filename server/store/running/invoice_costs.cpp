#include "store/running/areas.h"

namespace srv::running {

// What the goods of a sales invoice cost and how many of its lines were saved
// without a purchase price, kept on the invoice row by triggers on its lines
// (while the invoice's lines are written as a whole, a save, worked out
// afresh once when they all are: each change of the row sets the invoice's
// profit and day figures going, which read its unpriced lines):
// - sales_invoices.cost_paise: each line's purchase price as saved times its
//   quantity in primary units, rounded per line (Figures::lineCost); what
//   the sales earned (Figures::netCost) reads it;
// - sales_invoices.unpriced_lines: those lines are priced at the product's
//   current purchase price when read (Figures::invoiceCostSql), so only these
//   invoices look for their lines' cost.
RunningArea invoiceCosts() {
    return {
        QStringLiteral("invoice costs"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoice_items_cost_insert AFTER INSERT ON sales_invoice_items
WHEN NEW.purchase_price_paise <> 0 AND %1 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        + CAST(ROUND(NEW.purchase_price_paise * NEW.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_delete AFTER DELETE ON sales_invoice_items
WHEN OLD.purchase_price_paise <> 0 AND %2 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        - CAST(ROUND(OLD.purchase_price_paise * OLD.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_update
AFTER UPDATE OF invoice_id, purchase_price_paise, quantity_micro ON sales_invoice_items
WHEN %1 AND %2 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise
        - CAST(ROUND(OLD.purchase_price_paise * OLD.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = OLD.invoice_id;
    UPDATE sales_invoices SET cost_paise = cost_paise
        + CAST(ROUND(NEW.purchase_price_paise * NEW.quantity_micro / 1000000.0) AS INTEGER)
     WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_unpriced_insert AFTER INSERT ON sales_invoice_items
WHEN NEW.purchase_price_paise = 0 AND %1 BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines + 1 WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_unpriced_delete AFTER DELETE ON sales_invoice_items
WHEN OLD.purchase_price_paise = 0 AND %2 BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines - 1 WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_unpriced_update
AFTER UPDATE OF invoice_id, purchase_price_paise ON sales_invoice_items
WHEN %1 AND %2 BEGIN
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines - 1
     WHERE id = OLD.invoice_id AND OLD.purchase_price_paise = 0;
    UPDATE sales_invoices SET unpriced_lines = unpriced_lines + 1
     WHERE id = NEW.invoice_id AND NEW.purchase_price_paise = 0;
END;
CREATE TRIGGER document_writes_invoice_costs AFTER DELETE ON document_writes
WHEN OLD.source = 'sales_invoice' BEGIN
    UPDATE sales_invoices
       SET (cost_paise, unpriced_lines) = (
           SELECT COALESCE(SUM(CAST(ROUND(l.purchase_price_paise * l.quantity_micro / 1000000.0)
                                    AS INTEGER)), 0),
                  COUNT(CASE WHEN l.purchase_price_paise = 0 THEN 1 END)
             FROM sales_invoice_items l WHERE l.invoice_id = OLD.source_id)
     WHERE id = OLD.source_id;
END;
)SQL")
            .arg(notWriting(QStringLiteral("NEW.invoice_id")),
                 notWriting(QStringLiteral("OLD.invoice_id"))),
        QString::fromUtf8(R"SQL(
UPDATE sales_invoices SET cost_paise = x.cost, unpriced_lines = x.unpriced
  FROM (SELECT i.id AS id,
               COALESCE(SUM(CAST(ROUND(l.purchase_price_paise * l.quantity_micro / 1000000.0)
                                 AS INTEGER)), 0) AS cost,
               COUNT(CASE WHEN l.purchase_price_paise = 0 THEN 1 END) AS unpriced
          FROM sales_invoices i LEFT JOIN sales_invoice_items l ON l.invoice_id = i.id
         WHERE i.business_id = ?1 GROUP BY i.id) AS x
 WHERE sales_invoices.id = x.id
   AND (sales_invoices.cost_paise, sales_invoices.unpriced_lines) IS NOT (x.cost, x.unpriced);
)SQL"),
        {
            {QStringLiteral("sales_invoices.cost_paise"), QStringLiteral("sales_invoices"),
             QStringLiteral("id, cost_paise, unpriced_lines"), QStringLiteral("business_id = ?1"),
             QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
