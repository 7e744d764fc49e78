/*
 * Adds one nullable column to tokens, so rows already there start as NULL.
 */
#include "store/schema/schema_steps.h"

namespace srv::schema {

Migration step08() {
    return {"when each token was last used", R"SQL(
ALTER TABLE tokens ADD COLUMN last_used_at INTEGER;  -- seconds since the epoch; NULL: not since issue
)SQL"};
}

}  // namespace srv::schema
