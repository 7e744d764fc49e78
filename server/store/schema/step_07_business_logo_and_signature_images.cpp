#include "store/schema/schema_steps.h"

namespace srv::schema {

// A logo or signature sent with the business profile; logo_path is the
// published path of the stored logo ('' while there is none).
Migration step07() {
    return {"business logo and signature images", R"SQL(
ALTER TABLE businesses ADD COLUMN logo_path TEXT NOT NULL DEFAULT '';
CREATE TABLE business_images (
    business_id INTEGER NOT NULL REFERENCES businesses(id) ON DELETE CASCADE,
    kind TEXT NOT NULL CHECK (kind IN ('logo', 'signature')),
    mime_type TEXT NOT NULL,
    data BLOB NOT NULL,
    updated_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%SZ', 'now')),
    PRIMARY KEY (business_id, kind)
);
)SQL"};
}

}  // namespace srv::schema
