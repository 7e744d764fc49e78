#include "core/repositories/purchase_repository.h"
#include "core/config/preference_keys.h"

#include "core/models/json_fields.h"
#include "core/utils/app_error.h"
#include "core/utils/value_parsers.h"

#include <QJsonArray>

namespace {

const QString kPurchase = QStringLiteral("/purchase.php");

const QString kInvoicesKey = QString(PreferenceKeys::cachePurchaseInvoices);
const QString kExpensesKey = QString(PreferenceKeys::cacheExpenses);
const QString kDebitNotesKey = QString(PreferenceKeys::cacheDebitNotes);
const QString kOrdersKey = QString(PreferenceKeys::cachePurchaseOrders);
const QStringList kNoScrub;

// A list member of a reply as rows: none when missing or null.
QList<QJsonObject> listMember(const QJsonObject& reply, const QString& key) {
    const QJsonValue value = reply.value(key);
    if (jsonfields::isAbsent(value))
        return {};
    return objectRows(value, "list in the server's reply");
}

QJsonArray toArray(const QList<QJsonObject>& rows) {
    QJsonArray out;
    for (const QJsonObject& row : rows) out.append(row);
    return out;
}

}  // namespace

PurchaseRepository& PurchaseRepository::instance() {
    static PurchaseRepository _instance(ApiService::instance());
    return _instance;
}

Money PurchaseRepository::availableAdvance(const QJsonObject& reply) {
    const QJsonValue value = reply.value(QStringLiteral("available_advance"));
    if (jsonfields::isAbsent(value))
        return Money();
    return Money::parse(jsonTextForm(value).trimmed()).value_or(Money());
}

QCoro::Task<QList<QJsonObject>> PurchaseRepository::dataRows(QUrlQuery params) {
    const QJsonObject reply = co_await api().get(kPurchase, params);
    co_return listMember(reply, QStringLiteral("data"));
}

// ---- reads ----------------------------------------------------------------

QCoro::Task<PaginatedResult<QJsonObject>> PurchaseRepository::getPurchaseInvoicesPage(
    int page, QString query) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("invoices"), page);
    request.query = query;
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1 && query.trimmed().isEmpty())
        cache = documentCache(kInvoicesKey, QStringLiteral("purchase_invoices"));
    co_return co_await documentPage(request, cache);
}

QCoro::Task<PaginatedResult<QJsonObject>> PurchaseRepository::getExpensesPage(int page,
                                                                              QString query) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("expenses"), page);
    request.query = query;
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1 && query.trimmed().isEmpty())
        cache = documentCache(kExpensesKey, QStringLiteral("expenses"));
    co_return co_await documentPage(request, cache);
}

QCoro::Task<PaginatedResult<QJsonObject>> PurchaseRepository::getDebitNotesPage(int page) {
    const PageRequest request = documentRequest(kPurchase, QStringLiteral("debit_notes"), page);
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1)
        cache = documentCache(kDebitNotesKey, QStringLiteral("debit_notes"));
    co_return co_await documentPage(request, cache);
}

QCoro::Task<PaginatedResult<QJsonObject>> PurchaseRepository::getPurchaseOrdersPage(
    int page, QString query, QString status, QString from, QString to) {
    PageRequest request = documentRequest(kPurchase, QStringLiteral("purchase_orders"), page);
    // The search goes before the filters, so all are placed here by hand.
    const QString trimmedQuery = query.trimmed();
    const QString trimmedStatus = status.trimmed().toUpper();
    if (!trimmedQuery.isEmpty())
        request.keys.append({QStringLiteral("query"), trimmedQuery});
    if (!trimmedStatus.isEmpty())
        request.keys.append({QStringLiteral("status"), trimmedStatus});
    if (!from.isEmpty())
        request.keys.append({QStringLiteral("from"), from});
    if (!to.isEmpty())
        request.keys.append({QStringLiteral("to"), to});
    std::optional<ListCache<QJsonObject>> cache;
    if (page == 1 && request.keys.isEmpty())
        cache = documentCache(kOrdersKey, QStringLiteral("purchase_orders"));
    co_return co_await documentPage(request, cache);
}

QCoro::Task<QJsonObject> PurchaseRepository::getPurchaseOrder(int id) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_order_detail"));
    params.addQueryItem(QStringLiteral("id"), QString::number(id));
    const QJsonObject reply = co_await api().get(kPurchase, params);

    const QJsonValue order = reply.value(QStringLiteral("order"));
    if (!order.isObject())
        throw AppError(QStringLiteral("Purchase order not found (id=%1)").arg(id));
    co_return QJsonObject{
        {QStringLiteral("order"), order},
        {QStringLiteral("items"), toArray(listMember(reply, QStringLiteral("items")))},
        {QStringLiteral("linked_invoices"),
         toArray(listMember(reply, QStringLiteral("linked_invoices")))},
    };
}

QCoro::Task<QList<QJsonObject>> PurchaseRepository::getVendorOpenInvoices(int vendorId) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("invoices"));
    params.addQueryItem(QStringLiteral("vendor_id"), QString::number(vendorId));
    params.addQueryItem(QStringLiteral("open_only"), QStringLiteral("1"));
    params.addQueryItem(QStringLiteral("page"), QStringLiteral("1"));
    params.addQueryItem(QStringLiteral("limit"), QStringLiteral("200"));
    co_return co_await dataRows(params);
}

QCoro::Task<QList<QJsonObject>> PurchaseRepository::getPurchaseReportByProduct(QString from,
                                                                               QString to) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_report_by_product"));
    params.addQueryItem(QStringLiteral("from"), from);
    params.addQueryItem(QStringLiteral("to"), to);
    co_return co_await dataRows(params);
}

QCoro::Task<QList<QJsonObject>> PurchaseRepository::getPurchaseReportByVendor(QString from,
                                                                              QString to) {
    QUrlQuery params;
    params.addQueryItem(QStringLiteral("action"), QStringLiteral("purchase_report_by_vendor"));
    params.addQueryItem(QStringLiteral("from"), from);
    params.addQueryItem(QStringLiteral("to"), to);
    co_return co_await dataRows(params);
}

// ---- writes ---------------------------------------------------------------

QCoro::Task<QJsonObject> PurchaseRepository::savePurchaseOrder(QJsonObject fields,
                                                               std::optional<int> id) {
    const QJsonObject body = id ? withId(*id, fields) : fields;
    const QStringList drop{kOrdersKey};
    const QString path = actionPath(kPurchase, id ? QStringLiteral("update_purchase_order")
                                                  : QStringLiteral("create_purchase_order"));
    co_return co_await postWrite(path, body, drop);
}

QCoro::Task<> PurchaseRepository::deletePurchaseOrder(int id) {
    const QStringList drop{kOrdersKey};
    const QString path = deletePath(kPurchase, QStringLiteral("delete_purchase_order"), id);
    const QString table = QStringLiteral("purchase_orders");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<QJsonObject> PurchaseRepository::receiveGoods(int orderId, QString date,
                                                          QString vendorInvoice,
                                                          QString paymentMode, QString paymentDate,
                                                          QString notes, Money amountPaid,
                                                          QList<QJsonObject> items) {
    const QJsonObject body{{QStringLiteral("order_id"), orderId},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("vendor_invoice"), vendorInvoice},
                           {QStringLiteral("payment_mode"), paymentMode},
                           {QStringLiteral("payment_date"), paymentDate},
                           {QStringLiteral("notes"), notes},
                           {QStringLiteral("amount_paid"), jsonfields::number(amountPaid)},
                           {QStringLiteral("items"), toArray(items)}};
    const QStringList drop{kOrdersKey, kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("receive_goods"));
    co_return co_await postWrite(path, body, drop);
}

QCoro::Task<QJsonObject> PurchaseRepository::createPurchaseReturn(int orderId, QString date,
                                                                  QString reason,
                                                                  QList<QJsonObject> items) {
    const QJsonObject body{{QStringLiteral("order_id"), orderId},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("reason"), reason},
                           {QStringLiteral("items"), toArray(items)}};
    const QStringList drop{kOrdersKey, kDebitNotesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("create_purchase_return"));
    co_return co_await postWrite(path, body, drop);
}

QCoro::Task<> PurchaseRepository::deleteDebitNote(int id) {
    const QStringList drop{kDebitNotesKey};
    const QString path = deletePath(kPurchase, QStringLiteral("delete_debit_note"), id);
    const QString table = QStringLiteral("debit_notes");
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> PurchaseRepository::recordPurchasePayment(int billId, QString mode,
                                                        QString paymentDate, Money amount) {
    const QJsonObject body{{QStringLiteral("invoice_id"), billId},
                           {QStringLiteral("amount"), jsonfields::number(amount)},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("payment_date"), paymentDate}};
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("record_payment"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<std::optional<Money>> PurchaseRepository::recordVendorAdvance(
    int vendorId, Money amount, QString mode, QString date, QString notes) {
    const QJsonObject body{{QStringLiteral("vendor_id"), vendorId},
                           {QStringLiteral("amount"), jsonfields::number(amount)},
                           {QStringLiteral("mode"), mode},
                           {QStringLiteral("date"), date},
                           {QStringLiteral("notes"), notes}};
    const QStringList drop{kInvoicesKey};
    const QString path = actionPath(kPurchase, QStringLiteral("record_vendor_advance"));
    const QJsonObject reply = co_await postWrite(path, body, drop);
    if (reply.value(QStringLiteral("queued")).toBool())
        co_return std::nullopt;
    co_return availableAdvance(reply);
}
