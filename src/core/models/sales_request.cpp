/*
 * Builds the JSON bodies for an invoice and for the quotation-like documents from values that are
 * already typed. The small helpers fix how flags, optional ids and optional days are written, so
 * both toJson methods encode them alike. Neither method validates or changes its request. What
 * they do decide is which keys are left out and which are sent with an empty text, and that
 * difference is part of the body's contract.
 */
#include "core/models/sales_request.h"

#include "core/utils/decimal_text.h"

#include <QJsonArray>

namespace {

const QString kIsoDay = QStringLiteral("yyyy-MM-dd");

QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

// An id that is set to 0 still gives "0"; just the unset optional gives the empty text.
QString idText(const std::optional<qint64>& id) {
    return id ? QString::number(*id) : QString();
}

QString dayText(const std::optional<QDate>& day) {
    return day ? day->toString(kIsoDay) : QString();
}

}  // namespace

QJsonObject InvoiceRequest::toJson() const {
    QJsonObject body;
    body.insert(QStringLiteral("customer_id"), idText(customerId));
    body.insert(QStringLiteral("date"), date.toString(kIsoDay));
    body.insert(QStringLiteral("due_date"), dayText(dueDate));
    body.insert(QStringLiteral("invoice_type"), invoiceType);
    body.insert(QStringLiteral("payment_mode"), paymentMode);
    body.insert(QStringLiteral("is_inter_state"), flagText(isInterState));
    body.insert(QStringLiteral("is_inter_state_manual"), flagText(isInterStateManual));
    // There are three outcomes here: no key when salesmen are not offered, an empty text when none
    // is chosen, and a JSON number when one is. The number differs from customer_id, which goes as
    // text.
    if (sendsSalesman)
        body.insert(QStringLiteral("salesman_id"),
                    salesmanId ? QJsonValue(*salesmanId) : QJsonValue(QString()));
    if (overrideCreditLimit)
        body.insert(QStringLiteral("override_credit_limit"), QStringLiteral("1"));
    body.insert(QStringLiteral("round_off"), flagText(roundOff));
    body.insert(QStringLiteral("notes"), notes.trimmed());
    body.insert(QStringLiteral("flat_discount"), decimalText(flatDiscount));
    // The section follows the rate: with a rate of 0 the key is still sent but empty, so a section
    // left over in the form does not go out beside a zero rate.
    body.insert(QStringLiteral("tcs_section"), tcsRate.isPositive() ? tcsSection : QString());
    body.insert(QStringLiteral("tcs_rate"), decimalText(tcsRate));
    // Set but empty sources still write both keys, as empty arrays; unset sources write neither.
    // The ids go in as JSON numbers.
    if (sources) {
        QJsonArray orders, challans;
        for (qint64 id : sources->orderIds) orders.append(id);
        for (qint64 id : sources->challanIds) challans.append(id);
        body.insert(QStringLiteral("source_order_ids"), orders);
        body.insert(QStringLiteral("source_challan_ids"), challans);
    }
    QJsonArray items;
    for (const Line& l : lines) {
        QJsonObject o;
        o.insert(QStringLiteral("product_id"), QString::number(l.productId));
        o.insert(QStringLiteral("quantity"), decimalText(l.quantity));
        o.insert(QStringLiteral("qty_display"), decimalText(l.qtyDisplay));
        o.insert(QStringLiteral("unit_used"), l.unitUsed);
        o.insert(QStringLiteral("price"), decimalText(l.price));
        o.insert(QStringLiteral("discount"), decimalText(l.discount));
        o.insert(QStringLiteral("gst_rate"), decimalText(l.gstRate));
        if (!l.serialNos.isEmpty())
            o.insert(QStringLiteral("serial_nos"), QJsonArray::fromStringList(l.serialNos));
        // The trimmed text is what gets tested, so a description of spaces alone adds no key.
        if (const QString d = l.description.trimmed(); !d.isEmpty())
            o.insert(QStringLiteral("description"), d);
        items.append(o);
    }
    body.insert(QStringLiteral("items"), items);
    return body;
}

QJsonObject SalesDocRequest::toJson() const {
    QJsonObject body;
    body.insert(QStringLiteral("customer_id"), idText(customerId));
    body.insert(QStringLiteral("date"), date.toString(kIsoDay));
    // One field serves both kinds of document, and the order flag picks its key. The key is
    // written even without a date, with an empty text as its value.
    body.insert(order ? QStringLiteral("delivery_date") : QStringLiteral("valid_until"),
                dayText(extraDate));
    body.insert(QStringLiteral("is_inter_state"), flagText(isInterState));
    body.insert(QStringLiteral("is_inter_state_manual"), flagText(isInterStateManual));
    body.insert(QStringLiteral("round_off"), flagText(roundOff));
    // Orders carry no is_proforma key at all, whatever the field holds.
    if (!order)
        body.insert(QStringLiteral("is_proforma"), flagText(isProforma));
    body.insert(QStringLiteral("notes"), notes.trimmed());
    QJsonArray items;
    for (const Line& l : lines)
        items.append(QJsonObject{
            {QStringLiteral("product_id"), QString::number(l.productId)},
            {QStringLiteral("quantity"), decimalText(l.quantity)},
            {QStringLiteral("price"), decimalText(l.price)},
            {QStringLiteral("gst_rate"), decimalText(l.gstRate)},
        });
    body.insert(QStringLiteral("items"), items);
    return body;
}
