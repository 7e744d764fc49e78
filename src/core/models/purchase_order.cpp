/*
 * Maps purchase orders, their lines and the server's answers between JSON and plain structs.
 * Reading goes field by field through small helpers that take a key and give a typed value, so a
 * missing field leaves that one value at its default and the rest is still read. Writing goes two
 * ways: an order kept for later carries its figures as numbers, while the body of a save carries
 * them as decimal texts. The three answer types share the same reading of the message and the
 * queued flag.
 */
#include "core/models/purchase_order.h"

#include "core/models/json_fields.h"
#include "core/utils/decimal_text.h"

#include <QJsonArray>

using namespace jsonfields;

namespace {

Money moneyAt(const QJsonObject& o, const char* key) {
    return parseMoney(at(o, key));
}

QString textAt(const QJsonObject& o, const char* key) {
    return text(o, QLatin1String(key));
}

QString messageOf(const QJsonObject& reply) {
    return textAt(reply, "message");
}

// Only a JSON true counts; a missing key, the text "true" or the number 1 reads as not queued.
bool queuedOf(const QJsonObject& reply) {
    return at(reply, "queued") == QJsonValue(true);
}

}  // namespace

PurchaseOrder PurchaseOrder::fromJson(const QJsonObject& o) {
    PurchaseOrder p;
    p.id = parseInt(at(o, "id"));
    p.vendorId = parseInt(at(o, "vendor_id"));
    p.vendorName = textAt(o, "vendor_name");
    p.orderNumber = textAt(o, "order_number");
    p.date = textAt(o, "date");
    p.deliveryDate = textAt(o, "delivery_date");
    p.orderedQuantity = moneyAt(o, "ordered_quantity");
    p.receivedQuantity = moneyAt(o, "received_quantity");
    p.total = moneyAt(o, "total");
    p.status = textAt(o, "status");
    p.notes = textAt(o, "notes");
    p.receiptStatus = textAt(o, "receipt_status");
    p.availableAdvance = moneyAt(o, "available_advance");
    return p;
}

// The keys must stay in step with fromJson: a field added to one but not the other is lost when a
// kept order is read back.
QJsonObject PurchaseOrder::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("vendor_id"), vendorId},
        {QStringLiteral("vendor_name"), vendorName},
        {QStringLiteral("order_number"), orderNumber},
        {QStringLiteral("date"), date},
        {QStringLiteral("delivery_date"), deliveryDate},
        {QStringLiteral("ordered_quantity"), number(orderedQuantity)},
        {QStringLiteral("received_quantity"), number(receivedQuantity)},
        {QStringLiteral("total"), number(total)},
        {QStringLiteral("status"), status},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("receipt_status"), receiptStatus},
        {QStringLiteral("available_advance"), number(availableAdvance)},
    };
}

PurchaseOrderLine PurchaseOrderLine::fromJson(const QJsonObject& o) {
    PurchaseOrderLine l;
    l.id = parseInt(at(o, "id"));
    l.productId = parseInt(at(o, "product_id"));
    l.productName = textAt(o, "product_name");
    l.description = textAt(o, "description");
    l.quantity = moneyAt(o, "quantity");
    l.receivedQuantity = moneyAt(o, "received_quantity");
    l.pendingQuantity = moneyAt(o, "pending_quantity");
    l.returnedQuantity = moneyAt(o, "returned_quantity");
    l.netReceivedQuantity = moneyAt(o, "net_received_quantity");
    l.unit = textAt(o, "unit");
    l.price = moneyAt(o, "price");
    l.gstRate = moneyAt(o, "gst_rate");
    l.total = moneyAt(o, "total");
    return l;
}

// A line without a product still gets a readable name this way, since its text is then in the
// description.
QString PurchaseOrderLine::title() const {
    return productName.isEmpty() ? description : productName;
}

QJsonObject PurchaseOrderBody::toJson() const {
    QJsonArray lines;
    // Lines go out in the order they were entered, and an empty list gives an empty array, not a
    // missing key.
    for (const PurchaseOrderBodyLine& l : items)
        lines.append(QJsonObject{
            {QStringLiteral("product_id"), l.productId},
            {QStringLiteral("description"), l.description},
            {QStringLiteral("quantity"), decimalText(l.quantity)},
            {QStringLiteral("price"), decimalText(l.price)},
            {QStringLiteral("gst_rate"), decimalText(l.gstRate)},
        });
    return QJsonObject{
        {QStringLiteral("vendor_id"), vendorId},
        {QStringLiteral("date"), date},
        {QStringLiteral("delivery_date"), deliveryDate},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("items"), lines},
    };
}

QJsonObject OrderLineQuantity::toJson() const {
    return QJsonObject{{QStringLiteral("order_item_id"), orderItemId},
                       {QStringLiteral("quantity"), number(quantity)}};
}

PurchaseOrderSaved PurchaseOrderSaved::fromJson(const QJsonObject& reply) {
    PurchaseOrderSaved s;
    // Anything but an object under "order" turns into an empty object here, so an update or a
    // queued save ends with id 0 and no number instead of failing.
    const QJsonObject order = at(reply, "order").toObject();
    s.id = parseInt(at(order, "id"));
    s.orderNumber = textAt(order, "order_number");
    s.message = messageOf(reply);
    s.queued = queuedOf(reply);
    return s;
}

GoodsReceipt GoodsReceipt::fromJson(const QJsonObject& reply) {
    GoodsReceipt r;
    const QJsonValue bill = at(reply, "invoice");
    // The test keeps "no bill" apart from a bill with empty fields: without it a null "invoice"
    // would become an empty object and fill the optional.
    if (bill.isObject())
        r.bill = PurchaseBill::fromJson(bill.toObject());
    r.advanceApplied = moneyAt(reply, "advance_applied");
    r.message = messageOf(reply);
    r.queued = queuedOf(reply);
    return r;
}

PurchaseReturnResult PurchaseReturnResult::fromJson(const QJsonObject& reply) {
    PurchaseReturnResult r;
    r.debitNumber = textAt(reply, "debit_number");
    r.message = messageOf(reply);
    r.queued = queuedOf(reply);
    return r;
}
