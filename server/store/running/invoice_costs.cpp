#include "store/running/areas.h"

namespace srv::running {

// What the goods of a sales invoice cost (sales_invoices.cost_paise; what the
// sales earned, Figures::netCost, reads it), kept by triggers:
// - goods that left the stock cost what the moving average took them out
//   at, less what came back of them (the values of the sale moves naming the
//   invoice in stock_move_values, store/running/stock_values.cpp), so a
//   document dated before the sale moves its cost and nothing after does;
// - goods that move no stock cost what their line cost as it was saved
//   (sales_invoice_items.cost_paise: the purchase price of the time times the
//   quantity, rounded per line; 0 is a real 0); the lines saved before sale
//   moves named their invoice keep theirs.
// While the invoice's lines are written as a whole (a save) the line part is
// worked out afresh once when they all are: each change of the row sets the
// invoice's profit figures going.
RunningArea invoiceCosts() {
    return {
        QStringLiteral("invoice costs"),
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoice_items_cost_insert AFTER INSERT ON sales_invoice_items
WHEN NEW.cost_paise <> 0 AND %1 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise + NEW.cost_paise WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_delete AFTER DELETE ON sales_invoice_items
WHEN OLD.cost_paise <> 0 AND %2 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise - OLD.cost_paise WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER sales_invoice_items_cost_update
AFTER UPDATE OF invoice_id, cost_paise ON sales_invoice_items
WHEN %1 AND %2 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise - COALESCE(OLD.cost_paise, 0)
     WHERE id = OLD.invoice_id;
    UPDATE sales_invoices SET cost_paise = cost_paise + COALESCE(NEW.cost_paise, 0)
     WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER document_writes_invoice_costs AFTER DELETE ON document_writes
WHEN OLD.source = 'sales_invoice' BEGIN
    UPDATE sales_invoices
       SET cost_paise = (SELECT COALESCE(SUM(l.cost_paise), 0) FROM sales_invoice_items l
                          WHERE l.invoice_id = OLD.source_id)
           - (SELECT COALESCE(SUM(v.value_paise), 0) FROM stock_move_values v
               INDEXED BY stock_move_values_invoices WHERE v.invoice_id = OLD.source_id)
     WHERE id = OLD.source_id;
END;
CREATE TRIGGER stock_move_values_invoice_cost_insert AFTER INSERT ON stock_move_values
WHEN NEW.invoice_id IS NOT NULL AND NEW.value_paise <> 0 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise - NEW.value_paise
     WHERE id = NEW.invoice_id;
END;
CREATE TRIGGER stock_move_values_invoice_cost_delete AFTER DELETE ON stock_move_values
WHEN OLD.invoice_id IS NOT NULL AND OLD.value_paise <> 0 BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise + OLD.value_paise
     WHERE id = OLD.invoice_id;
END;
CREATE TRIGGER stock_move_values_invoice_cost_update
AFTER UPDATE OF value_paise ON stock_move_values
WHEN NEW.invoice_id IS NOT NULL AND NEW.value_paise <> OLD.value_paise BEGIN
    UPDATE sales_invoices SET cost_paise = cost_paise - (NEW.value_paise - OLD.value_paise)
     WHERE id = NEW.invoice_id;
END;
)SQL")
            .arg(notWriting(QStringLiteral("NEW.invoice_id")),
                 notWriting(QStringLiteral("OLD.invoice_id"))),
        QString::fromUtf8(R"SQL(
UPDATE sales_invoices SET cost_paise = x.cost
  FROM (SELECT i.id AS id, COALESCE(l.cost, 0) - COALESCE(m.value, 0) AS cost
          FROM sales_invoices i
          LEFT JOIN (SELECT l.invoice_id AS id, SUM(l.cost_paise) AS cost
                       FROM sales_invoice_items l JOIN sales_invoices j ON j.id = l.invoice_id
                      WHERE j.business_id = ?1 GROUP BY l.invoice_id) AS l ON l.id = i.id
          LEFT JOIN (SELECT invoice_id AS id, SUM(value_paise) AS value FROM stock_move_values
                      WHERE business_id = ?1 AND invoice_id IS NOT NULL
                      GROUP BY invoice_id) AS m ON m.id = i.id
         WHERE i.business_id = ?1) AS x
 WHERE sales_invoices.id = x.id AND sales_invoices.cost_paise IS NOT x.cost;
)SQL"),
        {
            {QStringLiteral("sales_invoices.cost_paise"), QStringLiteral("sales_invoices"),
             QStringLiteral("id, cost_paise"), QStringLiteral("business_id = ?1"),
             QStringLiteral("")},
        },
    };
}

}  // namespace srv::running
