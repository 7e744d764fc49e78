#include "store/schema/schema_steps.h"

namespace srv::schema {

// What the debit notes take back on each bill, so a bill's due is one figure
// (Figures::billDue), as an invoice's is with its credit notes:
// - debit_note_bills: what a note takes off each bill it names (a note from
//   the form whose reference names a bill: that bill, its whole amount; a
//   purchase return: the bills that brought the goods in, each its goods'
//   share);
// - debit_note_items.bill_id: the bill whose goods a returned line sends
//   back, so no bill gives back more than it brought in (the bills' lines
//   found by the order line they received);
// - purchase_bills.debited_paise: what those notes took off the bill (kept
//   by store/running/bill_debits.cpp);
// - purchase_vendor_days.due_paise: the bills' dues, each never below zero,
//   summed (store/running/purchase_figures.cpp).
// Notes made before name the bill they named; a purchase return made before
// names the last live bill of its order that brought its goods in.
// The partial index on open bills follows the new condition
// (Figures::openBillSql) word for word, and the register's index holds the
// new column.
Migration step55() {
    return {"what debit notes take back on bills", R"SQL(
ALTER TABLE purchase_bills ADD COLUMN debited_paise INTEGER NOT NULL DEFAULT 0;
ALTER TABLE debit_note_items ADD COLUMN bill_id INTEGER REFERENCES purchase_bills(id);
ALTER TABLE purchase_vendor_days ADD COLUMN due_paise INTEGER NOT NULL DEFAULT 0;
CREATE TABLE IF NOT EXISTS debit_note_bills (
    debit_note_id INTEGER NOT NULL REFERENCES debit_notes(id) ON DELETE CASCADE,
    bill_id INTEGER NOT NULL REFERENCES purchase_bills(id),
    amount_paise INTEGER NOT NULL,
    PRIMARY KEY (debit_note_id, bill_id)
) WITHOUT ROWID;
CREATE INDEX debit_note_bills_bill ON debit_note_bills(bill_id);
CREATE INDEX debit_note_items_bill ON debit_note_items(bill_id, order_item_id)
    WHERE bill_id IS NOT NULL;
CREATE INDEX purchase_bill_items_order_item ON purchase_bill_items(order_item_id)
    WHERE order_item_id IS NOT NULL;

UPDATE debit_note_items SET bill_id = (
    SELECT b.id FROM purchase_bills b JOIN purchase_bill_items i ON i.bill_id = b.id
     WHERE i.order_item_id = debit_note_items.order_item_id AND b.deleted_at IS NULL
     ORDER BY b.date DESC, b.id DESC LIMIT 1);
INSERT INTO debit_note_bills (debit_note_id, bill_id, amount_paise)
    SELECT id, bill_id, amount_paise FROM debit_notes WHERE bill_id IS NOT NULL;
INSERT OR IGNORE INTO debit_note_bills (debit_note_id, bill_id, amount_paise)
    SELECT d.id, MAX(i.bill_id), d.amount_paise FROM debit_notes d
      JOIN debit_note_items i ON i.debit_note_id = d.id
     WHERE d.purchase_order_id IS NOT NULL AND i.bill_id IS NOT NULL GROUP BY d.id;

DROP INDEX IF EXISTS purchase_bills_open_vendor;
CREATE INDEX purchase_bills_open_vendor
    ON purchase_bills(vendor_id, COALESCE(NULLIF(due_date, ''), date), id)
    WHERE deleted_at IS NULL
      AND total_paise - tds_amount_paise - paid_paise - debited_paise > 0;
DROP INDEX IF EXISTS purchase_bills_register_sums;
CREATE INDEX purchase_bills_register_sums ON purchase_bills(
    business_id, date, total_paise, tds_amount_paise, paid_paise, debited_paise, cgst_paise,
    sgst_paise, igst_paise) WHERE deleted_at IS NULL;
)SQL"};
}

}  // namespace srv::schema
