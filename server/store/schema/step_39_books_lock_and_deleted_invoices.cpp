#include "store/schema/schema_steps.h"

namespace srv::schema {

// The books lock: nothing dated on or before a business's
// locked_until is added, changed, deleted or restored, nor moved onto
// or before it. Enforced by triggers under every write of every module
// (store/running/books_lock.cpp); the dispatcher turns the abort into
// the refusal a person reads (store/books_lock.h).
Migration step39() {
    return {"books lock and deleted invoices", R"SQL(
ALTER TABLE businesses ADD COLUMN locked_until TEXT NOT NULL DEFAULT '';
CREATE INDEX sales_invoices_deleted ON sales_invoices(business_id, deleted_at DESC, id DESC)
    WHERE deleted_at IS NOT NULL;
)SQL"};
}

}  // namespace srv::schema
