#include "store/schema/schema_steps.h"

namespace srv::schema {

// A document whose lines are being written: while its row is here, figures
// derived from all of its lines at once wait, and are worked out once when
// the row goes (store/document_write.h), so a document's save costs time in
// proportion to its lines. Empty outside a writing transaction.
Migration step59() {
    return {"documents being written", R"SQL(
CREATE TABLE IF NOT EXISTS document_writes (
    source TEXT NOT NULL,        -- the kind of document: 'sales_invoice'
    source_id INTEGER NOT NULL,  -- its id
    PRIMARY KEY (source, source_id)
) WITHOUT ROWID;
)SQL"};
}

}  // namespace srv::schema
