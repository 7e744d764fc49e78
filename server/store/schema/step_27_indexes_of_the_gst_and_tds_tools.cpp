#include "store/schema/schema_steps.h"

namespace srv::schema {

// The GST tools: the 2B match finds a supplier's live bills by GSTIN;
// the TDS registers walk only the bills and payments in that
// withheld TDS, by date.
Migration step27() {
    return {"indexes of the GST and TDS tools", R"SQL(
CREATE INDEX purchase_bills_gstin ON purchase_bills(business_id, party_gstin)
    WHERE deleted_at IS NULL;
CREATE INDEX purchase_bills_tds ON purchase_bills(business_id, date)
    WHERE deleted_at IS NULL AND tds_section <> '';
CREATE INDEX payments_tds ON payments(business_id, date)
    WHERE direction = 'receipt' AND tds_amount_paise <> 0;
)SQL"};
}

}  // namespace srv::schema
