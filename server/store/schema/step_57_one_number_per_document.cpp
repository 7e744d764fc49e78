#include "store/schema/schema_steps.h"

namespace srv::schema {

// One number per document: a number names one document of its series in a
// business (invoices, bills, credit and debit notes, quotations and
// proformas, sales and purchase orders, challans), case aside, held by a
// unique index. A number a business already used twice (a voucher read from
// Tally under a number the series then gave again) stays on the first
// document; the later ones get their id after a dash, so each keeps a
// number of its own.
Migration step57() {
    return {"one number per document", R"SQL(
UPDATE sales_invoices SET invoice_number = invoice_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, invoice_number COLLATE NOCASE ORDER BY id) AS n
                      FROM sales_invoices)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS sales_invoices_number_unique
    ON sales_invoices(business_id, invoice_number COLLATE NOCASE);
UPDATE purchase_bills SET bill_number = bill_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, bill_number COLLATE NOCASE ORDER BY id) AS n
                      FROM purchase_bills)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS purchase_bills_number_unique
    ON purchase_bills(business_id, bill_number COLLATE NOCASE);
UPDATE credit_notes SET credit_number = credit_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, credit_number COLLATE NOCASE ORDER BY id) AS n
                      FROM credit_notes)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS credit_notes_number_unique
    ON credit_notes(business_id, credit_number COLLATE NOCASE);
UPDATE debit_notes SET debit_number = debit_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, debit_number COLLATE NOCASE ORDER BY id) AS n
                      FROM debit_notes)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS debit_notes_number_unique
    ON debit_notes(business_id, debit_number COLLATE NOCASE);
UPDATE quotations SET quotation_number = quotation_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, quotation_number COLLATE NOCASE ORDER BY id) AS n
                      FROM quotations)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS quotations_number_unique
    ON quotations(business_id, quotation_number COLLATE NOCASE);
UPDATE sales_orders SET order_number = order_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, order_number COLLATE NOCASE ORDER BY id) AS n
                      FROM sales_orders)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS sales_orders_number_unique
    ON sales_orders(business_id, order_number COLLATE NOCASE);
UPDATE purchase_orders SET order_number = order_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, order_number COLLATE NOCASE ORDER BY id) AS n
                      FROM purchase_orders)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS purchase_orders_number_unique
    ON purchase_orders(business_id, order_number COLLATE NOCASE);
UPDATE delivery_challans SET challan_number = challan_number || '-' || id WHERE id IN (
    SELECT id FROM (SELECT id, ROW_NUMBER() OVER (
                        PARTITION BY business_id, challan_number COLLATE NOCASE ORDER BY id) AS n
                      FROM delivery_challans)
     WHERE n > 1);
CREATE UNIQUE INDEX IF NOT EXISTS delivery_challans_number_unique
    ON delivery_challans(business_id, challan_number COLLATE NOCASE);
)SQL"};
}

}  // namespace srv::schema
