/*
 * Converts a purchase bill between the server's JSON and typed fields. Reading and writing are
 * paired by key: fromJson passes each key through a lenient reader for text, whole numbers, money
 * or flags, and toJson writes the same fields back under keys that fromJson looks up. A field
 * added to one side has to be added to the other, or it falls back to its default when a stored
 * bill is read again.
 */
#include "core/models/purchase_bill.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"

using namespace jsonfields;

namespace {

Money moneyAt(const QJsonObject& o, const char* key) {
    return parseMoney(at(o, key));
}

QString textAt(const QJsonObject& o, const char* key) {
    return text(o, QLatin1String(key));
}

// Flags travel as the texts "1" and "0", not as JSON booleans; fromJson reads the result back
// through flagOn, so the two have to agree on the form.
QString flagText(bool on) {
    return on ? QStringLiteral("1") : QStringLiteral("0");
}

}  // namespace

PurchaseBill PurchaseBill::fromJson(const QJsonObject& o) {
    PurchaseBill b;
    b.id = parseInt(at(o, "id"));
    b.invoiceNumber = textAt(o, "invoice_number");
    b.vendorInvoice = textAt(o, "vendor_invoice");
    b.date = textAt(o, "date");
    b.dueDate = textAt(o, "due_date");
    b.paymentMode = textAt(o, "payment_mode");
    b.vendorId = parseInt(at(o, "vendor_id"));
    // party_name is the key toJson writes, so a name that came in as vendor_name goes out, and is
    // found again, under party_name.
    b.vendorName =
        jsonTextForm(either(o, QLatin1String("party_name"), QLatin1String("vendor_name")));
    b.partyPhone = textAt(o, "party_phone");
    b.partyGstin = textAt(o, "party_gstin");
    b.isInterState = flagOn(at(o, "is_inter_state"));
    b.notes = textAt(o, "notes");
    b.subtotal = moneyAt(o, "subtotal");
    b.totalTax = moneyAt(o, "total_tax");
    b.cgst = moneyAt(o, "cgst");
    b.sgst = moneyAt(o, "sgst");
    b.igst = moneyAt(o, "igst");
    b.roundOff = moneyAt(o, "round_off");
    b.total = moneyAt(o, "total");
    b.tdsSection = textAt(o, "tds_section");
    b.tdsRate = moneyAt(o, "tds_rate");
    b.tdsAmount = moneyAt(o, "tds_amount");
    b.paidAmount = moneyAt(o, "paid_amount");
    b.dueAmount = moneyAt(o, "due_amount");
    b.paymentStatus = textAt(o, "payment_status");
    b.purchaseOrderId = parseInt(at(o, "purchase_order_id"));
    return b;
}

// Writes the full set of keys whatever the bill was read from: a row that came with only a few
// fields gets the rest with their defaults, such as 0 for vendor_id.
QJsonObject PurchaseBill::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("invoice_number"), invoiceNumber},
        {QStringLiteral("vendor_invoice"), vendorInvoice},
        {QStringLiteral("date"), date},
        {QStringLiteral("due_date"), dueDate},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("vendor_id"), vendorId},
        {QStringLiteral("party_name"), vendorName},
        {QStringLiteral("party_phone"), partyPhone},
        {QStringLiteral("party_gstin"), partyGstin},
        {QStringLiteral("is_inter_state"), flagText(isInterState)},
        {QStringLiteral("notes"), notes},
        {QStringLiteral("subtotal"), number(subtotal)},
        {QStringLiteral("total_tax"), number(totalTax)},
        {QStringLiteral("cgst"), number(cgst)},
        {QStringLiteral("sgst"), number(sgst)},
        {QStringLiteral("igst"), number(igst)},
        {QStringLiteral("round_off"), number(roundOff)},
        {QStringLiteral("total"), number(total)},
        {QStringLiteral("tds_section"), tdsSection},
        {QStringLiteral("tds_rate"), number(tdsRate)},
        {QStringLiteral("tds_amount"), number(tdsAmount)},
        {QStringLiteral("paid_amount"), number(paidAmount)},
        {QStringLiteral("due_amount"), number(dueAmount)},
        {QStringLiteral("payment_status"), paymentStatus},
        {QStringLiteral("purchase_order_id"), purchaseOrderId},
    };
}

QString PurchaseBill::dueLabel() const {
    // The conversion to double serves the formatted text only; dueAmount itself stays exact.
    return invoiceNumber + QStringLiteral(" • Due ") + CurrencyUtils::format(dueAmount.toDouble());
}
