#include "store/schema/schema_steps.h"

namespace srv::schema {

// The digest of each area's definition (store/running) the database's
// triggers and running tables were last built from: at start-up an area
// whose definition differs is rebuilt from the documents.
Migration step40() {
    return {"digests of the running figures' definitions", R"SQL(
CREATE TABLE running_definitions (
    area TEXT PRIMARY KEY,
    digest TEXT NOT NULL
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
