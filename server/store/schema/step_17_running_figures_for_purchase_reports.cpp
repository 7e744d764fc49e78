#include "store/schema/schema_steps.h"

namespace srv::schema {

// Running figures for the purchase reports of a period, kept like
// those of "running figures for reports": per business, day and
// vendor the live bills and their money; per business, day and item
// as billed (product, name, unit) the lines of live bills. A bill's
// lines move with its date and leave with it when it is deleted
// (before a bill row itself goes, its lines are taken out while they
// are still there). Rows that fall to nothing stay; the reads skip them.
Migration step17() {
    return {"running figures for purchase reports", R"SQL(
CREATE TABLE purchase_vendor_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    vendor_id INTEGER NOT NULL,
    bills INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    tds_amount_paise INTEGER NOT NULL DEFAULT 0,
    paid_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, vendor_id)
) WITHOUT ROWID;
INSERT INTO purchase_vendor_days
    SELECT business_id, date, vendor_id, COUNT(*), SUM(total_paise), SUM(tds_amount_paise),
           SUM(paid_paise)
      FROM purchase_bills WHERE deleted_at IS NULL GROUP BY 1, 2, 3;

CREATE TABLE purchase_product_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,
    product_id INTEGER NOT NULL,
    product_name TEXT NOT NULL,
    unit TEXT NOT NULL,
    lines INTEGER NOT NULL DEFAULT 0,
    quantity_micro INTEGER NOT NULL DEFAULT 0,
    gst_paise INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day, product_id, product_name, unit)
) WITHOUT ROWID;
INSERT INTO purchase_product_days
    SELECT b.business_id, b.date, i.product_id, i.product_name, i.unit, COUNT(*),
           SUM(i.quantity_micro), SUM(i.gst_paise), SUM(i.total_paise)
      FROM purchase_bill_items i JOIN purchase_bills b ON b.id = i.bill_id
     WHERE b.deleted_at IS NULL GROUP BY 1, 2, 3, 4, 5;
)SQL"};
}

}  // namespace srv::schema
