#include "store/schema/schema_steps.h"

namespace srv::schema {

// How many live bills and expenses each business has, for the totals of their
// lists (kept by the "document counts" running figures).
Migration step41() {
    return {"running counts of bills and expenses", R"SQL(
CREATE TABLE document_counts (
    business_id INTEGER PRIMARY KEY REFERENCES businesses(id) ON DELETE CASCADE,
    purchase_bills INTEGER NOT NULL DEFAULT 0,
    expenses INTEGER NOT NULL DEFAULT 0
);
)SQL"};
}

}  // namespace srv::schema
