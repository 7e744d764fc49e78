#include "store/running/areas.h"

namespace srv::running {

namespace {

// Puts back, for each (cid, pid) pair the query `pairs` gives, the
// customer's latest live sale of the product: the newest invoice by date,
// then by id, and its last line of the product. The search walks the
// customer's live invoices newest first (sales_invoices_customer_dates) and
// stops at the first that sold the product.
QString putLatest(const QString& pairs) {
    return QString::fromUtf8(R"SQL(    INSERT OR REPLACE INTO customer_last_prices
           (business_id, customer_id, product_id, date, invoice_id, position, price_micro,
            unit_used)
    SELECT s.business_id, s.customer_id, it.product_id, s.date, s.id, it.position,
           it.price_micro, it.unit_used
      FROM (%1) AS p
      JOIN sales_invoice_items it ON it.id = (
               SELECT x.id FROM sales_invoices y
                 JOIN sales_invoice_items x ON x.invoice_id = y.id AND x.product_id = p.pid
                WHERE y.customer_id = p.cid AND y.deleted_at IS NULL
                ORDER BY y.date DESC, y.id DESC, x.position DESC LIMIT 1)
      JOIN sales_invoices s ON s.id = it.invoice_id;
)SQL")
        .arg(pairs);
}

}  // namespace

// customer_last_prices: the price and unit of each customer's latest live
// sale of each product (what the invoice form offers when the customer is
// picked again), one row per customer and product, so reading them costs the
// same whatever the customer's history.
//
// A new line of a live invoice replaces the kept one when it is later (by
// the invoice's date and id, then the line's position). A kept line that
// goes, or an invoice whose customer, date or life changes, makes the pairs
// it touched be looked up again among the customer's live invoices.
RunningArea lastPrices() {
    // The pair of the kept line OLD was, if it was one: from the kept row,
    // as the invoice may be gone already (its lines go with it).
    const QString keptPair = QStringLiteral(
        "SELECT customer_id AS cid, product_id AS pid FROM customer_last_prices "
        "WHERE invoice_id = OLD.invoice_id AND position = OLD.position "
        "AND product_id = OLD.product_id");
    // Drops the kept row of OLD's line when that line is no longer there
    // (the search found no other sale of the pair).
    const QString dropGone = QString::fromUtf8(R"SQL(    DELETE FROM customer_last_prices
     WHERE invoice_id = OLD.invoice_id AND position = OLD.position
       AND product_id = OLD.product_id
       AND NOT EXISTS (SELECT 1 FROM sales_invoice_items x
                        WHERE x.invoice_id = OLD.invoice_id AND x.position = OLD.position
                          AND x.product_id = OLD.product_id);
)SQL");
    // A line of a live invoice onto its pair when it is the latest sale of
    // it: `lines` gives the invoice `s` and the line `l`.
    const auto putLater = [](const QString& product, const QString& position, const QString& price,
                             const QString& unit, const QString& lines) {
        return QString::fromUtf8(R"SQL(    INSERT INTO customer_last_prices
           (business_id, customer_id, product_id, date, invoice_id, position, price_micro,
            unit_used)
    SELECT s.business_id, s.customer_id, %1, s.date, s.id, %2, %3, %4
%5    ON CONFLICT (customer_id, product_id) DO UPDATE
       SET business_id = excluded.business_id, date = excluded.date,
           invoice_id = excluded.invoice_id, position = excluded.position,
           price_micro = excluded.price_micro, unit_used = excluded.unit_used
     WHERE (excluded.date, excluded.invoice_id, excluded.position)
           >= (customer_last_prices.date, customer_last_prices.invoice_id,
               customer_last_prices.position);
)SQL")
            .arg(product, position, price, unit, lines);
    };
    // NEW's line.
    const QString putNew =
        putLater(QStringLiteral("NEW.product_id"), QStringLiteral("NEW.position"),
                 QStringLiteral("NEW.price_micro"), QStringLiteral("NEW.unit_used"),
                 QStringLiteral("      FROM sales_invoices s\n"
                                "     WHERE s.id = NEW.invoice_id AND s.deleted_at IS NULL "
                                "AND s.customer_id IS NOT NULL\n"));
    // The lines of an invoice written as a whole: the pairs of every other
    // invoice's lines are kept already (a line that went was looked up
    // again), so each product's last line on it (its price and unit with
    // it) is put as NEW's is, once, without walking the customer's history
    // for each product.
    const QString putWritten = putLater(
        QStringLiteral("l.product_id"), QStringLiteral("MAX(l.position)"),
        QStringLiteral("l.price_micro"), QStringLiteral("l.unit_used"),
        QStringLiteral(
            "      FROM sales_invoices s JOIN sales_invoice_items l ON l.invoice_id = s.id\n"
            "     WHERE s.id = OLD.source_id AND s.deleted_at IS NULL "
            "AND s.customer_id IS NOT NULL\n"
            "     GROUP BY l.product_id\n"));
    // The pairs of an invoice's lines, for its old and its new customer.
    const QString invoicePairs = QStringLiteral(
        "SELECT DISTINCT c.cid AS cid, l.product_id AS pid FROM sales_invoice_items l, "
        "(SELECT OLD.customer_id AS cid UNION SELECT NEW.customer_id) AS c "
        "WHERE l.invoice_id = NEW.id AND c.cid IS NOT NULL");
    const QString triggers =
        QString::fromUtf8(R"SQL(
CREATE TRIGGER sales_invoice_items_last_price_insert AFTER INSERT ON sales_invoice_items
WHEN %5 BEGIN
%1END;
CREATE TRIGGER document_writes_last_price AFTER DELETE ON document_writes
WHEN OLD.source = 'sales_invoice' BEGIN
%6END;
CREATE TRIGGER sales_invoice_items_last_price_delete AFTER DELETE ON sales_invoice_items BEGIN
%2%3END;
CREATE TRIGGER sales_invoice_items_last_price_update
AFTER UPDATE OF invoice_id, position, product_id, price_micro, unit_used ON sales_invoice_items
BEGIN
%2%3%1END;
CREATE TRIGGER sales_invoices_last_price_update
AFTER UPDATE OF customer_id, date, deleted_at ON sales_invoices
WHEN OLD.customer_id IS NOT NEW.customer_id OR OLD.date IS NOT NEW.date
  OR (OLD.deleted_at IS NULL) <> (NEW.deleted_at IS NULL) BEGIN
    DELETE FROM customer_last_prices
     WHERE customer_id IN (OLD.customer_id, NEW.customer_id)
       AND product_id IN (SELECT product_id FROM sales_invoice_items WHERE invoice_id = NEW.id);
%4END;
)SQL")
            .arg(putNew, putLatest(keptPair), dropGone, putLatest(invoicePairs),
                 notWriting(QStringLiteral("NEW.invoice_id")), putWritten);
    const QString rebuild = QString::fromUtf8(R"SQL(
DELETE FROM customer_last_prices WHERE business_id = ?1;
INSERT INTO customer_last_prices
       (business_id, customer_id, product_id, date, invoice_id, position, price_micro, unit_used)
SELECT business_id, customer_id, product_id, date, invoice_id, position, price_micro, unit_used
  FROM (SELECT s.business_id, s.customer_id, it.product_id, s.date, s.id AS invoice_id,
               it.position, it.price_micro, it.unit_used,
               ROW_NUMBER() OVER (PARTITION BY s.customer_id, it.product_id
                                  ORDER BY s.date DESC, s.id DESC, it.position DESC) AS n
          FROM sales_invoices s JOIN sales_invoice_items it ON it.invoice_id = s.id
         WHERE s.business_id = ?1 AND s.deleted_at IS NULL AND s.customer_id IS NOT NULL)
 WHERE n = 1;
)SQL");
    return {
        QStringLiteral("last prices"),
        triggers,
        rebuild,
        {
            {QStringLiteral("customer_last_prices"),
             QStringLiteral("customer_last_prices"),
             QStringLiteral("customer_id, product_id, date, invoice_id, position, price_micro, "
                            "unit_used"),
             QStringLiteral("business_id = ?1"),
             {}},
        },
    };
}

}  // namespace srv::running
