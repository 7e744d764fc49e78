#include "store/schema/schema_steps.h"

namespace srv::schema {

// How many live invoices that ask for payment carry each number in each
// financial year (April to March, by the year it starts in), so the numbers
// used more than once are found among the few rows above one, not by
// looking every invoice of a month up among the year's. Kept by
// store/running/invoice_numbers.cpp.
Migration step50() {
    return {"invoice numbers used per financial year", R"SQL(
CREATE TABLE IF NOT EXISTS sales_number_uses (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    year INTEGER NOT NULL,  -- the calendar year the financial year starts in
    invoice_number TEXT NOT NULL,
    uses INTEGER NOT NULL DEFAULT 0,
    PRIMARY KEY (business_id, year, invoice_number)
) WITHOUT ROWID;
CREATE INDEX IF NOT EXISTS sales_number_uses_repeated
    ON sales_number_uses(business_id, year, invoice_number) WHERE uses > 1;
)SQL"};
}

}  // namespace srv::schema
