#include "store/schema/schema_steps.h"

namespace srv::schema {

// Vouchers and payments imported from Tally, by the identity that
// makes a second import of the same file change nothing.
Migration step30() {
    return {"tally import identities", R"SQL(
CREATE TABLE tally_imports (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,      -- sales_invoice, credit_note, debit_note, purchase_bill, receipt, payment
    identity TEXT NOT NULL,  -- the record's key fields joined by U+001F
    doc_id INTEGER NOT NULL,
    PRIMARY KEY (business_id, kind, identity)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
