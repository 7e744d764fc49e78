#include "store/schema/schema_steps.h"

namespace srv::schema {

// The sales register's totals of a period without reading each invoice of
// it: the live invoices that ask for payment, per day. Kept by
// store/running/register_days.cpp.
Migration step52() {
    return {"sales register per day", R"SQL(
CREATE TABLE IF NOT EXISTS sales_register_days (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    day TEXT NOT NULL,                    -- the invoice date
    invoices INTEGER NOT NULL DEFAULT 0,
    total_paise INTEGER NOT NULL DEFAULT 0,
    paid_paise INTEGER NOT NULL DEFAULT 0,
    due_paise INTEGER NOT NULL DEFAULT 0,   -- Figures::invoiceDue, summed
    cgst_paise INTEGER NOT NULL DEFAULT 0,
    sgst_paise INTEGER NOT NULL DEFAULT 0,
    igst_paise INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, day)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
