#pragma once

#include "core/models/paginated_result.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The client's access to the server module "/purchase.php": bills (purchase
// invoices), expenses, debit notes and purchase orders, goods receipt and
// purchase returns against an order, bill payments, vendor advances, a
// vendor's unpaid bills and the two purchase reports. Rows stay
// string-keyed maps, copied from the reply.
//
// Page 1 of the four lists (without a search or filter) is kept for the
// signed-in business and answered from there while the server cannot be
// reached. Writes fail on an error status or a reply with success false; a
// write kept in the offline queue counts as done.
class PurchaseRepository : public RepositoryBase {
public:
    static PurchaseRepository& instance();

    // Reads; 50 rows a page.
    QCoro::Task<PaginatedResult<QJsonObject>> getPurchaseInvoicesPage(int page, QString query = {});
    QCoro::Task<PaginatedResult<QJsonObject>> getExpensesPage(int page, QString query = {});
    QCoro::Task<PaginatedResult<QJsonObject>> getDebitNotesPage(int page);
    // `status` goes out trimmed and in capitals; an empty date is no date.
    QCoro::Task<PaginatedResult<QJsonObject>> getPurchaseOrdersPage(int page, QString query = {},
                                                                    QString status = {},
                                                                    QString from = {},
                                                                    QString to = {});
    // {order, items, linked_invoices}; raises "Purchase order not found (id=…)"
    // when the reply holds no order.
    QCoro::Task<QJsonObject> getPurchaseOrder(int id);
    // The vendor's first 200 bills with something still due.
    QCoro::Task<QList<QJsonObject>> getVendorOpenInvoices(int vendorId);
    QCoro::Task<QList<QJsonObject>> getPurchaseReportByProduct(QString from, QString to);
    QCoro::Task<QList<QJsonObject>> getPurchaseReportByVendor(QString from, QString to);

    // Writes
    // A new order without `id`, else an update of that order. Answers the reply.
    QCoro::Task<QJsonObject> savePurchaseOrder(QJsonObject fields, std::optional<int> id = {});
    QCoro::Task<> deletePurchaseOrder(int id);
    // `items`: {order_item_id, quantity} for each line received or returned.
    QCoro::Task<QJsonObject> receiveGoods(int orderId, QString date, QString vendorInvoice,
                                          QString paymentMode, QString paymentDate, QString notes,
                                          Money amountPaid, QList<QJsonObject> items);
    QCoro::Task<QJsonObject> createPurchaseReturn(int orderId, QString date, QString reason,
                                                  QList<QJsonObject> items);
    QCoro::Task<> deleteDebitNote(int id);
    QCoro::Task<> recordPurchasePayment(int billId, QString mode, QString paymentDate,
                                        Money amount);
    // Answers the vendor's available advance (0 when the reply has none), or
    // none when the write was kept in the offline queue: the server has not
    // seen it, so there is no figure to show.
    QCoro::Task<std::optional<Money>> recordVendorAdvance(int vendorId, Money amount, QString mode,
                                                          QString date, QString notes);

    // The available advance of a reply: its text form as an amount, else 0.
    static Money availableAdvance(const QJsonObject& reply);

private:
    explicit PurchaseRepository(ApiService& api) : RepositoryBase(api) {}

    QCoro::Task<QList<QJsonObject>> dataRows(QUrlQuery params);
};
