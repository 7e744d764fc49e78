/*
 * Converts invoices and their lines between JSON and the structs, in both directions, and reads
 * the reply to a new credit note. Reading accepts a second key name for several figures and works
 * out the total tax and the amount due when they are not given; writing puts such figures out
 * under both names. An invoice hands each of its lines to InvoiceItem, and a malformed item list
 * is the one thing here that is refused outright with a ParseError. Since toJson output is also
 * read back by fromJson, a new field normally belongs in both.
 */
#include "core/models/invoice.h"

#include "core/models/json_fields.h"
#include "core/utils/error_utils.h"

#include <QJsonArray>

using namespace jsonfields;

// Quantity, discount and GST rate go through parseMoney just like the amounts. The taxes and
// totals are taken as given: nothing is recalculated from quantity and rate, so a line keeps the
// figures it was sent with.
InvoiceItem InvoiceItem::fromJson(const QJsonObject& o) {
    InvoiceItem it;
    it.id = parseInt(at(o, "id"));
    it.productId = parseInt(at(o, "product_id"));
    it.productName = text(o, QLatin1String("product_name"));
    it.hsnCode = text(o, QLatin1String("hsn_code"));
    it.unit = text(o, QLatin1String("unit"), QStringLiteral("Pcs"));
    it.quantity = parseMoney(at(o, "quantity"));
    // The rate may come under either key, and toJson writes both from this one field.
    it.rate = parseMoney(either(o, QLatin1String("rate"), QLatin1String("price")));
    it.discount = parseMoney(at(o, "discount"));
    it.gstRate = parseMoney(at(o, "gst_rate"));
    it.taxableAmount = parseMoney(at(o, "taxable_amount"));
    it.gstAmount = parseMoney(at(o, "gst_amount"));
    it.cgst = parseMoney(at(o, "cgst"));
    it.sgst = parseMoney(at(o, "sgst"));
    it.igst = parseMoney(at(o, "igst"));
    it.totalAmount = parseMoney(either(o, QLatin1String("total_amount"), QLatin1String("total")));
    // An absent key leaves qtyDisplay at its initial value, rather than at whatever parseMoney
    // would make of a missing figure.
    const QJsonValue qtyDisplay = at(o, "qty_display");
    if (!isAbsent(qtyDisplay))
        it.qtyDisplay = parseMoney(qtyDisplay);
    it.unitUsed = textForm(o, QLatin1String("unit_used"));
    it.serialNos = textForm(o, QLatin1String("serial_nos"));
    it.description = textForm(o, QLatin1String("description"));
    it.customFields = parseCustomFields(at(o, "custom_fields"));
    return it;
}

// Each pair of names, rate with price and total_amount with total, is filled from a single field,
// so the two cannot disagree. Code that changes a line has only that field to update.
QJsonObject InvoiceItem::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("product_name"), productName},
        {QStringLiteral("hsn_code"), hsnCode},
        {QStringLiteral("unit"), unit},
        {QStringLiteral("quantity"), number(quantity)},
        {QStringLiteral("rate"), number(rate)},
        {QStringLiteral("price"), number(rate)},
        {QStringLiteral("discount"), number(discount)},
        {QStringLiteral("gst_rate"), number(gstRate)},
        {QStringLiteral("taxable_amount"), number(taxableAmount)},
        {QStringLiteral("gst_amount"), number(gstAmount)},
        {QStringLiteral("cgst"), number(cgst)},
        {QStringLiteral("sgst"), number(sgst)},
        {QStringLiteral("igst"), number(igst)},
        {QStringLiteral("total_amount"), number(totalAmount)},
        {QStringLiteral("total"), number(totalAmount)},
        {QStringLiteral("qty_display"), number(qtyDisplay)},
        {QStringLiteral("unit_used"), unitUsed},
        {QStringLiteral("serial_nos"), serialNos},
        {QStringLiteral("description"), description},
        {QStringLiteral("custom_fields"), customFieldsObject(customFields)},
    };
}

// The order of the reads matters in three places: the id comes first because the item errors quote
// it, the three tax heads come before the total tax, and the total and paid amounts come before
// the amount due.
Invoice Invoice::fromJson(const QJsonObject& o) {
    Invoice inv;
    inv.id = parseInt(at(o, "id"));
    inv.invoiceNumber = text(o, QLatin1String("invoice_number"));
    inv.date = text(o, QLatin1String("date"));
    inv.dueDate = text(o, QLatin1String("due_date"));
    inv.partyId = parseInt(either(o, QLatin1String("party_id"), QLatin1String("customer_id")));
    inv.partyName = text(o, QLatin1String("party_name"));
    inv.partyPhone = text(o, QLatin1String("party_phone"));
    inv.partyGstin = text(o, QLatin1String("party_gstin"));
    inv.partyAddress = text(o, QLatin1String("party_address"));
    inv.partyState = text(o, QLatin1String("party_state"));
    inv.isInterState = flagOn(at(o, "is_inter_state"));
    inv.invoiceType = text(o, QLatin1String("invoice_type"));
    // Keeps three states apart: on, off and not stated. Without the key the field stays unset, and
    // toJson then leaves the key out again.
    if (const QJsonValue enabled = at(o, "round_off_enabled"); !isAbsent(enabled))
        inv.roundOffEnabled = flagOn(enabled);
    inv.subtotal = parseMoney(at(o, "subtotal"));
    inv.totalDiscount =
        parseMoney(either(o, QLatin1String("total_discount"), QLatin1String("discount")));
    inv.totalCgst = parseMoney(either(o, QLatin1String("total_cgst"), QLatin1String("cgst")));
    inv.totalSgst = parseMoney(either(o, QLatin1String("total_sgst"), QLatin1String("sgst")));
    inv.totalIgst = parseMoney(either(o, QLatin1String("total_igst"), QLatin1String("igst")));
    // A readable total is kept even if it differs from the sum of the heads. Otherwise the heads
    // read just above are added: CGST 9, SGST 9 and IGST 0 give 18.
    if (auto tax = tryParseMoney(at(o, "total_tax"))) {
        inv.totalTax = *tax;
    } else {
        inv.totalTax = inv.totalCgst + inv.totalSgst + inv.totalIgst;
    }
    inv.totalAmount = parseMoney(either(o, QLatin1String("total_amount"), QLatin1String("total")));
    inv.paidAmount = parseMoney(at(o, "paid_amount"));
    // The same rule for the balance: a readable figure wins, else it is total less paid, so 118
    // with 100 paid leaves 18. The result is not held at zero: 150 paid would give -32.
    if (auto due = tryParseMoney(at(o, "due_amount"))) {
        inv.dueAmount = *due;
    } else {
        inv.dueAmount = inv.totalAmount - inv.paidAmount;
    }
    // Upper-cased so that "paid" and "PAID" compare equal later. The status is not worked out from
    // the amounts: an invoice that comes without one reads as UNPAID even when nothing is due.
    inv.paymentStatus =
        text(o, QLatin1String("payment_status"), QStringLiteral("UNPAID")).toUpper();
    inv.paymentMode = text(o, QLatin1String("payment_mode"), QStringLiteral("Cash"));
    inv.notes = text(o, QLatin1String("notes"));
    inv.flatDiscount = parseMoney(at(o, "flat_discount"));
    inv.roundOff = parseMoney(at(o, "round_off"));
    inv.irn = textForm(o, QLatin1String("irn"));
    inv.ackNo = textForm(o, QLatin1String("ack_no"));
    inv.ackDate = textForm(o, QLatin1String("ack_date"));
    inv.signedQr = textForm(o, QLatin1String("signed_qr"));
    inv.ewbNo = textForm(o, QLatin1String("ewb_no"));
    // Read as text first and then as a whole number. When there is no text the id stays unset,
    // which toJson writes as null rather than as 0.
    if (auto salesman = optionalTextForm(o, QLatin1String("salesman_id"))) {
        inv.salesmanId = readWholeNumber(*salesman);
    }
    inv.tcsSection = textForm(o, QLatin1String("tcs_section"));
    inv.tcsRate = parseMoney(at(o, "tcs_rate"));
    inv.tcsAmount = parseMoney(at(o, "tcs_amount"));

    // An absent list means an invoice without lines; any other value that is not an array is
    // refused below.
    const QJsonValue items = at(o, "items");
    if (items.isArray()) {
        const QJsonArray list = items.toArray();
        inv.items.reserve(list.size());
        for (const QJsonValue& item : list) {
            // One bad entry fails the whole invoice. Skipping it would leave lines that no longer
            // add up to the totals read above.
            if (!item.isObject()) {
                throw ParseError(
                    QStringLiteral("Invoice %1: an item is not a JSON object").arg(inv.id));
            }
            inv.items.append(InvoiceItem::fromJson(item.toObject()));
        }
    } else if (!isAbsent(items)) {
        throw ParseError(QStringLiteral("Invoice %1: items is not a JSON list").arg(inv.id));
    }

    // Whether the key was sent is recorded apart from its value: a key holding null still sets the
    // flag, while a missing key does not. toJson writes neither field, so a record read back from
    // its output has the flag off.
    inv.hasEditBlockedReason = o.contains(QLatin1String("edit_blocked_reason"));
    inv.editBlockedReason = optionalTextForm(o, QLatin1String("edit_blocked_reason"));
    return inv;
}

// The total tax and the amount due are written as stored, so reading the record back takes these
// figures instead of deriving them again. An invoice without lines writes an empty array, which
// reads back as no lines.
QJsonObject Invoice::toJson() const {
    QJsonArray itemList;
    for (const InvoiceItem& item : items) itemList.append(item.toJson());
    QJsonObject o{
        {QStringLiteral("id"), id},
        {QStringLiteral("invoice_number"), invoiceNumber},
        {QStringLiteral("date"), date},
        {QStringLiteral("due_date"), dueDate},
        {QStringLiteral("party_id"), partyId},
        {QStringLiteral("customer_id"), partyId},
        {QStringLiteral("party_name"), partyName},
        {QStringLiteral("party_phone"), partyPhone},
        {QStringLiteral("party_gstin"), partyGstin},
        {QStringLiteral("party_address"), partyAddress},
        {QStringLiteral("party_state"), partyState},
        {QStringLiteral("is_inter_state"), isInterState ? 1 : 0},
        {QStringLiteral("subtotal"), number(subtotal)},
        {QStringLiteral("total_discount"), number(totalDiscount)},
        {QStringLiteral("discount"), number(totalDiscount)},
        {QStringLiteral("total_cgst"), number(totalCgst)},
        {QStringLiteral("cgst"), number(totalCgst)},
        {QStringLiteral("total_sgst"), number(totalSgst)},
        {QStringLiteral("sgst"), number(totalSgst)},
        {QStringLiteral("total_igst"), number(totalIgst)},
        {QStringLiteral("igst"), number(totalIgst)},
        {QStringLiteral("total_tax"), number(totalTax)},
        {QStringLiteral("total_amount"), number(totalAmount)},
        {QStringLiteral("total"), number(totalAmount)},
        {QStringLiteral("paid_amount"), number(paidAmount)},
        {QStringLiteral("due_amount"), number(dueAmount)},
        {QStringLiteral("payment_status"), paymentStatus},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("flat_discount"), number(flatDiscount)},
        {QStringLiteral("round_off"), number(roundOff)},
        {QStringLiteral("irn"), irn},
        {QStringLiteral("ack_no"), ackNo},
        {QStringLiteral("ack_date"), ackDate},
        {QStringLiteral("signed_qr"), signedQr},
        {QStringLiteral("ewb_no"), ewbNo},
        {QStringLiteral("salesman_id"),
         salesmanId ? QJsonValue(*salesmanId) : QJsonValue(QJsonValue::Null)},
        {QStringLiteral("tcs_section"), tcsSection},
        {QStringLiteral("tcs_rate"), number(tcsRate)},
        {QStringLiteral("tcs_amount"), number(tcsAmount)},
        {QStringLiteral("items"), itemList},
    };
    // Kept so a record written out and read back (the offline cache) edits
    // the same way.
    if (!invoiceType.isEmpty())
        o.insert(QStringLiteral("invoice_type"), invoiceType);
    // Tests whether the choice was stated, not whether it is on: a stated "off" is written as 0,
    // and only an unset one is left out.
    if (roundOffEnabled)
        o.insert(QStringLiteral("round_off_enabled"), *roundOffEnabled ? 1 : 0);
    return o;
}

// The number and the success flag are read independently, and a reply without success does not
// throw. The caller has to check the flag before relying on the number.
CreatedCreditNote CreatedCreditNote::fromJson(const QJsonObject& reply) {
    CreatedCreditNote note;
    note.number = jsonfields::textForm(reply, QLatin1String("credit_number"));
    note.success = jsonfields::flagOn(reply.value(QStringLiteral("success")));
    return note;
}
