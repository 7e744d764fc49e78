/*
 * Builds the JSON bodies of a shop's everyday writes and reads ids out of the replies. Nothing is
 * kept between calls: an id read by idOf can go into the next body, as an invoice's does into its
 * receipt.
 */
#include "support/shop_requests.h"

#include <QJsonArray>

namespace bench {

// The second line uses productId + 1, so productId must not be the last product. At a price of
// "100" the first line comes to 236 with GST.
QJsonObject salesInvoiceBody(qint64 customerId, qint64 productId, QDate day, const QString& price) {
    return {{"customer_id", customerId},
            {"date", day.toString(Qt::ISODate)},
            {"due_date", day.addDays(30).toString(Qt::ISODate)},
            {"payment_mode", "Credit"},
            {"items", QJsonArray{QJsonObject{{"product_id", productId},
                                             {"quantity", "2"},
                                             {"price", price},
                                             {"gst_rate", "18"}},
                                 QJsonObject{{"product_id", productId + 1},
                                             {"quantity", "1"},
                                             {"price", "75.50"},
                                             {"gst_rate", "5"}}}}};
}

// The amount appears twice and has to match for the receipt to be settled in full.
QJsonObject rupeeReceiptBody(qint64 customerId, qint64 invoiceId, QDate day) {
    return {
        {"type", "receipt"},
        {"party_id", customerId},
        {"party_name", "Customer 1"},
        {"party_type", "customer"},
        {"amount", 1},
        {"payment_mode", "UPI"},
        {"date", day.toString(Qt::ISODate)},
        {"invoices", QJsonArray{QJsonObject{{"id", invoiceId}, {"type", "sales"}, {"amount", 1}}}}};
}

// Equal amounts on both lines keep the voucher balanced.
QJsonObject rentJournalBody(qint64 debitAccount, qint64 creditAccount, QDate day) {
    return {
        {"date", day.toString(Qt::ISODate)},
        {"narration", "Rent for the month"},
        {"lines",
         QJsonArray{
             QJsonObject{{"account_id", debitAccount}, {"entry_type", "DEBIT"}, {"amount", 2500}},
             QJsonObject{
                 {"account_id", creditAccount}, {"entry_type", "CREDIT"}, {"amount", 2500}}}}};
}

// Both {"invoice": {"id": 7}} and {"invoice": 7} give 7; a missing key gives 0.
qint64 idOf(const srv::Reply& reply, const char* key) {
    const QJsonValue value = reply.body.value(QLatin1String(key));
    return value.isObject() ? value.toObject().value(QStringLiteral("id")).toInteger()
                            : value.toInteger();
}

}  // namespace bench
