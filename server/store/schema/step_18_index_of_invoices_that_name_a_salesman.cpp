#include "store/schema/schema_steps.h"

namespace srv::schema {

// The salesman commission of a period reads only the invoices that
// name a salesman, with what it sums in the index.
Migration step18() {
    return {"index of invoices that name a salesman", R"SQL(
CREATE INDEX sales_invoices_salesman
    ON sales_invoices(business_id, date, salesman_id, subtotal_paise, total_paise, paid_paise)
    WHERE deleted_at IS NULL AND salesman_id IS NOT NULL;
)SQL"};
}

}  // namespace srv::schema
