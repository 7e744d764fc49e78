#include "store/schema/schema_steps.h"

namespace srv::schema {

// The purchase order list filtered by status, and its search by
// vendor, by the start of an order number or by the number's counter,
// each read from an index rather than every order of the business.
Migration step22() {
    return {"indexes of the purchase order list's status filter and search", R"SQL(
CREATE INDEX purchase_orders_status ON purchase_orders(business_id, status, date DESC, id DESC);
CREATE INDEX purchase_orders_vendor ON purchase_orders(business_id, vendor_id);
CREATE INDEX purchase_orders_number ON purchase_orders(business_id, order_number COLLATE NOCASE);
CREATE INDEX purchase_orders_counter ON purchase_orders(
    business_id,
    CAST(substr(order_number, length(rtrim(order_number, '0123456789')) + 1) AS INTEGER));
)SQL"};
}

}  // namespace srv::schema
