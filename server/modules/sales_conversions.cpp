// /sales.php conversions of a quotation (or proforma invoice) and of a sales
// order into a sales invoice.
//
// The invoice is raised exactly as create_invoice raises one, from the
// document's stored lines, in the same transaction as the status change, so
// either both happen or neither. A converted document is locked: the
// quotation becomes ACCEPTED and the order DELIVERED (through the invoice's
// source list, which also refuses an order already billed), and a second
// conversion is refused. The invoice is raised on credit: the customer has
// not paid for what was quoted or ordered, so it is due from the customer.

#include "core/database/sqlite_db.h"
#include "modules/sales_common.h"

#include <QJsonArray>

namespace srv::sales {

namespace {

QString decimal(qint64 micro) {
    return Money::fromUnits(micro).toString();
}

// The create_invoice body of a stored quotation or order: its customer,
// GST type, round-off, notes and lines, dated today.
QJsonObject invoiceBody(ActionContext& ctx, const QVariantMap& doc, const QString& itemsTable,
                        const QString& parentColumn) {
    QJsonArray items;
    const auto lines =
        ctx.db().query(QStringLiteral("SELECT * FROM %1 WHERE %2 = ? ORDER BY position")
                           .arg(itemsTable, parentColumn),
                       {doc.value(QStringLiteral("id"))});
    for (const QVariantMap& l : lines) {
        const QString qty = decimal(l.value(QStringLiteral("quantity_micro")).toLongLong());
        items.append(QJsonObject{
            {QStringLiteral("product_id"), l.value(QStringLiteral("product_id")).toLongLong()},
            {QStringLiteral("quantity"), qty},
            {QStringLiteral("qty_display"), qty},
            {QStringLiteral("price"), decimal(l.value(QStringLiteral("price_micro")).toLongLong())},
            {QStringLiteral("discount"), QStringLiteral("0")},
            {QStringLiteral("gst_rate"),
             decimal(l.value(QStringLiteral("gst_rate_micro")).toLongLong())},
        });
    }
    const auto on = [&](const char* column) {
        return flagText(doc.value(QLatin1String(column)).toLongLong() != 0);
    };
    return {
        {QStringLiteral("customer_id"), doc.value(QStringLiteral("customer_id")).toLongLong()},
        {QStringLiteral("date"), today(ctx)},
        {QStringLiteral("invoice_type"), QStringLiteral("TAX_INVOICE")},
        {QStringLiteral("payment_mode"), QStringLiteral("Credit")},
        {QStringLiteral("is_inter_state"), on("is_inter_state")},
        {QStringLiteral("is_inter_state_manual"), on("is_inter_state_manual")},
        {QStringLiteral("round_off"), on("round_off_enabled")},
        {QStringLiteral("notes"), doc.value(QStringLiteral("notes")).toString()},
        {QStringLiteral("items"), items},
    };
}

// Raises the invoice of `body` in the caller's transaction.
QJsonObject raiseFromDocument(ActionContext& ctx, QJsonObject body) {
    ActionContext invoiceCtx(ctx.store(), ctx.config, Method::Post, {}, std::move(body), ctx.caller,
                             &ctx.db());
    const Reply reply = raiseInvoice(invoiceCtx);
    return reply.body.value(QStringLiteral("invoice")).toObject();
}

Reply converted(const QJsonObject& invoice) {
    return Reply::ok(QStringLiteral("Invoice %1 created")
                         .arg(invoice.value(QStringLiteral("invoice_number")).toString()),
                     {{QStringLiteral("invoice"), invoice}});
}

Reply quotationToInvoice(ActionContext& ctx) {
    const qint64 id = requiredId(ctx.body.value(QStringLiteral("quotation_id")),
                                 QStringLiteral("Invalid quotation id"));
    const QVariantMap q =
        ownedRow(ctx, QStringLiteral("quotations"), id, QStringLiteral("Quotation"));
    const QString status = q.value(QStringLiteral("status")).toString();
    // Only a quotation still open for the customer's answer becomes an invoice.
    if (status != QLatin1String("PENDING"))
        throw ApiError(409,
                       QStringLiteral("Quotation %1 is %2 and cannot be converted.")
                           .arg(q.value(QStringLiteral("quotation_number")).toString(), status));
    const QJsonObject invoice = raiseFromDocument(
        ctx,
        invoiceBody(ctx, q, QStringLiteral("quotation_items"), QStringLiteral("quotation_id")));
    ctx.db().execute(QStringLiteral("UPDATE quotations SET status = 'ACCEPTED', "
                                    "updated_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                    "WHERE id = ?"),
                     {id});
    return converted(invoice);
}

Reply orderToInvoice(ActionContext& ctx) {
    const qint64 id =
        requiredId(ctx.body.value(QStringLiteral("order_id")), QStringLiteral("Invalid order id"));
    const QVariantMap o =
        ownedRow(ctx, QStringLiteral("sales_orders"), id, QStringLiteral("Sales order"));
    const QString status = o.value(QStringLiteral("status")).toString();
    if (status != QLatin1String("PENDING") && status != QLatin1String("CONFIRMED"))
        throw ApiError(409, QStringLiteral("Sales order %1 is %2 and cannot be converted.")
                                .arg(o.value(QStringLiteral("order_number")).toString(), status));
    QJsonObject body =
        invoiceBody(ctx, o, QStringLiteral("sales_order_items"), QStringLiteral("order_id"));
    // Billing the order through the invoice marks it DELIVERED and links it,
    // so deleting the invoice opens the order again.
    body.insert(QStringLiteral("source_order_ids"), QJsonArray{id});
    return converted(raiseFromDocument(ctx, std::move(body)));
}

}  // namespace

void registerConversionActions(ActionRegistry& registry) {
    registry.add("sales", {
                              {"quotation_to_invoice", Method::Post, quotationToInvoice},
                              {"order_to_invoice", Method::Post, orderToInvoice},
                          });
}

}  // namespace srv::sales
