// /business_plus.php `combinable`: the sales orders and delivery challans
// that no invoice has billed yet, so that several of one customer can be
// billed by one invoice. `create_invoice` with `source_order_ids` and
// `source_challan_ids` settles them, and they leave this list.

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "modules/sales_common.h"

#include <QJsonArray>
#include <QJsonObject>

namespace srv {

namespace {

QJsonArray orderItems(SqliteDb& db, qint64 orderId) {
    QJsonArray out;
    const auto rows = db.query(QStringLiteral("SELECT product_id, product_name, quantity_micro, "
                                              "price_micro, gst_rate_micro FROM sales_order_items "
                                              "WHERE order_id = ? ORDER BY position"),
                               {orderId});
    for (const QVariantMap& r : rows) {
        auto micro = [&](const char* column) {
            return sales::microNumber(r.value(QLatin1String(column)).toLongLong());
        };
        // Order lines carry no discount.
        out.append(QJsonObject{
            {QStringLiteral("product_id"), r.value(QStringLiteral("product_id")).toLongLong()},
            {QStringLiteral("product_name"), r.value(QStringLiteral("product_name")).toString()},
            {QStringLiteral("quantity"), micro("quantity_micro")},
            {QStringLiteral("price"), micro("price_micro")},
            {QStringLiteral("discount"), 0},
            {QStringLiteral("gst_rate"), micro("gst_rate_micro")},
        });
    }
    return out;
}

// Oldest first: the order in which they would be billed. Every one of each
// kind: the list is what is still to be billed, which billing empties.
Reply combinable(ActionContext& ctx) {
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    QJsonArray orders;
    const auto orderRows = db.query(
        QStringLiteral("SELECT id, customer_id, party_name, order_number, total_paise, date, "
                       "status, is_inter_state FROM sales_orders "
                       "WHERE business_id = ? AND status IN ('PENDING', 'CONFIRMED') "
                       "AND invoice_id IS NULL ORDER BY date, id"),
        {business});
    for (const QVariantMap& r : orderRows) {
        const qint64 id = r.value(QStringLiteral("id")).toLongLong();
        orders.append(QJsonObject{
            {QStringLiteral("id"), id},
            {QStringLiteral("customer_id"), r.value(QStringLiteral("customer_id")).toLongLong()},
            {QStringLiteral("party_name"), r.value(QStringLiteral("party_name")).toString()},
            {QStringLiteral("order_number"), r.value(QStringLiteral("order_number")).toString()},
            {QStringLiteral("total"), rupees(r.value(QStringLiteral("total_paise")).toLongLong())},
            {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
            {QStringLiteral("status"), r.value(QStringLiteral("status")).toString()},
            {QStringLiteral("is_inter_state"),
             sales::flagText(r.value(QStringLiteral("is_inter_state")).toLongLong() != 0)},
            {QStringLiteral("items"), orderItems(db, id)},
        });
    }
    // A challan stays billable until a live invoice names it; delivering the
    // goods does not bill them.
    QJsonArray challans;
    const auto challanRows = db.query(
        QStringLiteral("SELECT c.id, c.customer_id, c.customer_name, c.challan_number, c.date, "
                       "c.notes FROM delivery_challans c LEFT JOIN sales_invoices i "
                       "ON i.id = c.invoice_id WHERE c.business_id = ? "
                       "AND c.status <> 'CANCELLED' "
                       "AND (c.invoice_id IS NULL OR i.id IS NULL OR i.deleted_at IS NOT NULL) "
                       "ORDER BY c.date, c.id"),
        {business});
    for (const QVariantMap& r : challanRows) {
        challans.append(QJsonObject{
            {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("customer_id"), r.value(QStringLiteral("customer_id")).toLongLong()},
            {QStringLiteral("party_name"), r.value(QStringLiteral("customer_name")).toString()},
            {QStringLiteral("challan_number"),
             r.value(QStringLiteral("challan_number")).toString()},
            {QStringLiteral("date"), r.value(QStringLiteral("date")).toString()},
            {QStringLiteral("notes"), r.value(QStringLiteral("notes")).toString()},
        });
    }
    return Reply::ok(QStringLiteral("OK"),
                     {{QStringLiteral("orders"), orders}, {QStringLiteral("challans"), challans}});
}

}  // namespace

void registerCombineActions(ActionRegistry& registry) {
    registry.add("business_plus", {{"combinable", Method::Get, combinable}});
}

}  // namespace srv
