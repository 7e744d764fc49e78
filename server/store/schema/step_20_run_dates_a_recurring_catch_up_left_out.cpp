#include "store/schema/schema_steps.h"

namespace srv::schema {

// The run dates a catch-up left out because they lay more than 90
// days back: how many, the first and the last (the card shows them).
Migration step20() {
    return {"run dates a recurring catch-up left out", R"SQL(
ALTER TABLE recurring_templates ADD COLUMN skipped_runs INTEGER NOT NULL DEFAULT 0;
ALTER TABLE recurring_templates ADD COLUMN skipped_from TEXT NOT NULL DEFAULT '';
ALTER TABLE recurring_templates ADD COLUMN skipped_to TEXT NOT NULL DEFAULT '';
)SQL"};
}

}  // namespace srv::schema
