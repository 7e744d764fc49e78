/*
 * Turns server JSON into plain purchase records and, for expenses and debit notes, back into JSON.
 * The fromJson functions start from a default record and fill it field by field through shared
 * helpers, so text, whole numbers and amounts are each read in one way throughout. The toJson
 * functions write under the same key names, which must change together with the readers or a
 * stored record loses that field on its next load. The report rows are read but not written.
 */
#include "core/models/purchase_records.h"

#include "core/models/json_fields.h"

using namespace jsonfields;

namespace {

Money moneyAt(const QJsonObject& o, const char* key) {
    return parseMoney(at(o, key));
}

// Wraps the key in QLatin1String for text(), so the readers below can pass plain literals as they
// do to at().
QString textAt(const QJsonObject& o, const char* key) {
    return text(o, QLatin1String(key));
}

}  // namespace

Expense Expense::fromJson(const QJsonObject& o) {
    Expense e;
    e.id = parseInt(at(o, "id"));
    e.date = textAt(o, "date");
    e.category = textAt(o, "category");
    e.description = textAt(o, "description");
    e.paymentMode = textAt(o, "payment_mode");
    e.amount = moneyAt(o, "amount");
    return e;
}

QJsonObject Expense::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("date"), date},
        {QStringLiteral("category"), category},
        {QStringLiteral("description"), description},
        {QStringLiteral("payment_mode"), paymentMode},
        {QStringLiteral("amount"), number(amount)},
    };
}

DebitNote DebitNote::fromJson(const QJsonObject& o) {
    DebitNote d;
    d.id = parseInt(at(o, "id"));
    d.debitNumber = textAt(o, "debit_number");
    d.vendorId = parseInt(at(o, "vendor_id"));
    d.vendorName =
        jsonTextForm(either(o, QLatin1String("vendor_name"), QLatin1String("party_name")));
    d.date = textAt(o, "date");
    d.amount = moneyAt(o, "amount");
    d.reason = textAt(o, "reason");
    d.invoiceRef = textAt(o, "invoice_ref");
    return d;
}

// The name goes out as vendor_name even when it was read from party_name; fromJson hands
// vendor_name to either() first, so it is found again on reading back.
QJsonObject DebitNote::toJson() const {
    return QJsonObject{
        {QStringLiteral("id"), id},
        {QStringLiteral("debit_number"), debitNumber},
        {QStringLiteral("vendor_id"), vendorId},
        {QStringLiteral("vendor_name"), vendorName},
        {QStringLiteral("date"), date},
        {QStringLiteral("amount"), number(amount)},
        {QStringLiteral("reason"), reason},
        {QStringLiteral("invoice_ref"), invoiceRef},
    };
}

PurchaseByVendorRow PurchaseByVendorRow::fromJson(const QJsonObject& o) {
    PurchaseByVendorRow r;
    r.vendorName = textAt(o, "vendor_name");
    r.billCount = parseInt(at(o, "bill_count"));
    r.totalAmount = moneyAt(o, "total_amount");
    r.paidAmount = moneyAt(o, "paid_amount");
    r.dueAmount = moneyAt(o, "due_amount");
    return r;
}

PurchaseByProductRow PurchaseByProductRow::fromJson(const QJsonObject& o) {
    PurchaseByProductRow r;
    r.productName = textAt(o, "product_name");
    // Read as Money like the amounts, not with parseInt as bill_count is.
    r.quantity = moneyAt(o, "quantity");
    r.unit = textAt(o, "unit");
    r.gstAmount = moneyAt(o, "gst_amount");
    r.totalAmount = moneyAt(o, "total_amount");
    return r;
}
