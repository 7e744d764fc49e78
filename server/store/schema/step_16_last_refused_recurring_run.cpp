#include "store/schema/schema_steps.h"

namespace srv::schema {

// The run date a recurring template's last refusal was for, shown
// with its reason.
Migration step16() {
    return {"date of a recurring template's last refused run", R"SQL(
ALTER TABLE recurring_templates ADD COLUMN last_error_date TEXT NOT NULL DEFAULT '';
UPDATE recurring_templates SET last_error_date = COALESCE(
    (SELECT MAX(run_date) FROM recurring_runs r
      WHERE r.template_id = recurring_templates.id AND r.scheduled = 1 AND r.error <> ''), '')
 WHERE last_error <> '';
)SQL"};
}

}  // namespace srv::schema
