#include "store/schema/schema_steps.h"

namespace srv::schema {

// The numbers of credit notes and delivery challans that were issued and then
// deleted: a deleted note or challan leaves the books whole, but its number
// was given out, and the return's list of documents issued counts it as
// issued and cancelled in the month it was dated. Written by the delete; the
// documents deleted before this step left nothing to count.
Migration step65() {
    return {"document numbers withdrawn", R"SQL(
CREATE TABLE IF NOT EXISTS withdrawn_document_numbers (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,              -- 'credit_note' or 'challan'
    number TEXT NOT NULL DEFAULT '',
    date TEXT NOT NULL DEFAULT '',   -- the document's own date
    withdrawn_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now'))
);
CREATE INDEX IF NOT EXISTS withdrawn_document_numbers_month
    ON withdrawn_document_numbers(business_id, kind, date);
)SQL"};
}

}  // namespace srv::schema
