#pragma once

#include "core/models/paginated_result.h"
#include "core/models/purchase_bill.h"
#include "core/models/purchase_bill_detail.h"
#include "core/models/purchase_bill_entry.h"
#include "core/models/purchase_order.h"
#include "core/models/purchase_records.h"
#include "core/models/simple_note.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <optional>

class ExportProgress;

// The client's access to the server module "/purchase.php": bills (purchase
// invoices), expenses, debit notes and purchase orders, goods receipt and
// purchase returns against an order, bill payments, vendor advances, a
// vendor's unpaid bills and the two purchase reports.
//
// Page 1 of the four lists (without a search or filter) is kept for the
// signed-in business and answered from there while the server cannot be
// reached. Writes fail on an error status or a reply with success false; a
// write kept in the offline queue counts as done.
class PurchaseRepository : public RepositoryBase {
public:
    static PurchaseRepository& instance();

    // Reads; 50 rows a page.
    QCoro::Task<PaginatedResult<PurchaseBill>> getPurchaseInvoicesPage(int page,
                                                                       QString query = {});
    QCoro::Task<PaginatedResult<Expense>> getExpensesPage(int page, QString query = {});
    QCoro::Task<PaginatedResult<DebitNote>> getDebitNotesPage(int page);
    // `status` goes out trimmed and in capitals; an empty date is no date.
    QCoro::Task<PaginatedResult<PurchaseOrder>> getPurchaseOrdersPage(int page, QString query = {},
                                                                      QString status = {},
                                                                      QString from = {},
                                                                      QString to = {});
    // Raises "Purchase order not found (id=…)" when the reply holds no order.
    QCoro::Task<PurchaseOrderDetail> getPurchaseOrder(int id);
    // Every bill of the vendor with something still due, 200 a request.
    QCoro::Task<QList<PurchaseBill>> getVendorOpenInvoices(int vendorId);
    // The whole report of the period, in one reply.
    QCoro::Task<QList<PurchaseByProductRow>> getPurchaseReportByProduct(QString from, QString to);
    QCoro::Task<QList<PurchaseByVendorRow>> getPurchaseReportByVendor(QString from, QString to);

    // Writes
    // A new order without `id`, else an update of that order. A reply
    // without `success` true raises its message, else "Save failed.".
    QCoro::Task<PurchaseOrderSaved> savePurchaseOrder(PurchaseOrderBody order,
                                                      std::optional<int> id = {});
    QCoro::Task<> deletePurchaseOrder(int id);
    // `items`: the quantity of each line received or returned.
    QCoro::Task<GoodsReceipt> receiveGoods(int orderId, QString date, QString vendorInvoice,
                                           QString paymentMode, QString paymentDate, QString notes,
                                           Money amountPaid, QList<OrderLineQuantity> items);
    QCoro::Task<PurchaseReturnResult> createPurchaseReturn(int orderId, QString date,
                                                           QString reason,
                                                           QList<OrderLineQuantity> items);
    QCoro::Task<> deleteDebitNote(int id);
    QCoro::Task<> recordPurchasePayment(int billId, QString mode, QString paymentDate,
                                        Money amount);
    // Answers the vendor's available advance (0 when the reply has none), or
    // none when the write was kept in the offline queue: the server has not
    // seen it, so there is no figure to show.
    QCoro::Task<std::optional<Money>> recordVendorAdvance(int vendorId, Money amount, QString mode,
                                                          QString date, QString notes);

    // --- bills entered on the bill form ---
    // A new bill: a refusal is answered (accepted false, with the server's
    // reason), not raised; a write kept offline is accepted without a bill.
    QCoro::Task<PurchaseBillCreateReply> createPurchaseInvoice(PurchaseBillRequest request);
    // Replaces the bill `id`; a refusal raises the server's reason.
    QCoro::Task<> updatePurchaseInvoice(qint64 id, PurchaseBillRequest request);

    // ---- Bill detail, debit notes and expenses -------------------------------
    // The bill and its lines (invoice_detail); `current` stays the bill when
    // the reply holds none.
    QCoro::Task<PurchaseBillDetail> getPurchaseInvoice(qint64 id, PurchaseBillDetail current = {});
    // Refused (a paid bill, a role that may not) with the server's message.
    QCoro::Task<> deletePurchaseInvoice(qint64 id);
    // The debit notes of getDebitNotesPage as the note screens show them.
    QCoro::Task<PaginatedResult<SimpleNote>> getDebitNoteRows(int page);
    // The vendors a new debit note may be raised on ("/parties.php?type=vendor").
    QCoro::Task<QList<NoteCustomer>> getDebitNoteVendors();
    // The reply as it stands (success, message, debit_number); drops the
    // cached first page of debit notes once the server took it.
    QCoro::Task<NoteWriteReply> createDebitNote(NoteDraft draft);
    // A new expense: `amount` as typed (trimmed), `date` as yyyy-MM-dd.
    // Refused with the server's message.
    QCoro::Task<> addExpense(QString amount, QString category, QString description,
                             QString paymentMode, QString date);
    // The export of every expense matching `search`: the list's query without paging.
    static QUrlQuery expensesQuery(const QString& search);
    // Every expense matching `search`, page after page.
    static QCoro::Task<QList<Expense>> getAllExpenses(QString search,
                                                      QPointer<ExportProgress> progress = {});

    // The available advance of a reply: its text form as an amount, else 0.
    static Money availableAdvance(const QJsonObject& reply);

private:
    explicit PurchaseRepository(ApiService& api) : RepositoryBase(api) {}

    // The reply's `data` rows (none when missing or null) as records.
    template <typename T>
    QCoro::Task<QList<T>> dataRows(QUrlQuery params);
};
