#include "store/schema/schema_steps.h"

namespace srv::schema {

// The TDS register pages its bills by date and sums the period per
// section from the same entries: one index serves both, the sums
// and the skipped rows of a deep page without reading a bill
// (deleted_at, NULL in every entry, is there so the index covers the
// register's WHERE).
Migration step35() {
    return {"TDS register index with its sums", R"SQL(
DROP INDEX purchase_bills_tds;
CREATE INDEX purchase_bills_tds ON purchase_bills(
    business_id, date, id, tds_section, tds_amount_paise, deleted_at)
    WHERE deleted_at IS NULL AND tds_section <> '';
)SQL"};
}

}  // namespace srv::schema
