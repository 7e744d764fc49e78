#pragma once

#include "core/models/invoice.h"
#include "core/models/overdue_invoice.h"
#include "core/models/paginated_result.h"
#include "core/models/sales_doc_detail.h"
#include "core/models/simple_note.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>

// The client's access to the server module "/sales.php": sales invoices as
// records, and credit notes, delivery challans, sales orders, quotations and
// proforma invoices as string-keyed maps. Page 1 of each list is cached for
// the signed-in business and answered from there while the server cannot be
// reached (the page is then marked fromCache and ends the paging).
//
// Writes fail when the server cannot be asked and the write cannot be kept
// for later, when it answers with an error status, and when it answers with
// success false; a write kept in the offline queue counts as done.
class SalesRepository : public RepositoryBase {
public:
    static SalesRepository& instance();

    // Reads
    QCoro::Task<InvoicePage> getInvoicesPage(int limit, int page);
    // Raises "Invoice not found (id=…)" when the reply holds no invoice.
    QCoro::Task<Invoice> getInvoice(int id);
    QCoro::Task<PaginatedResult<QJsonObject>> getCreditNotesPage(int page);
    QCoro::Task<PaginatedResult<QJsonObject>> getDeliveryChallansPage(int page);
    QCoro::Task<PaginatedResult<QJsonObject>> getSalesOrdersPage(int page, QString query = {});
    // Proforma invoices when `proforma`, quotations otherwise.
    QCoro::Task<PaginatedResult<QJsonObject>> getQuotationsPage(bool proforma, int page,
                                                                QString query = {});
    // The overdue invoices (GET /sales.php?action=overdue, no paging),
    // longest overdue first: the server sends at most one bounded page, and
    // `total` counts them all. Not cached. A reply whose data is not a list
    // of objects raises ParseError.
    QCoro::Task<PaginatedResult<OverdueInvoice>> getOverdueInvoices();
    // One quotation (or proforma invoice) or sales order with its lines:
    // GET /sales.php?action=quotation_detail&id=<id> (order_detail), the id's
    // text percent-encoded into the path. Not cached.
    QCoro::Task<SalesDocDetail> getQuotationDetail(QJsonValue id);
    QCoro::Task<SalesDocDetail> getOrderDetail(QJsonValue id);
    // The customers the challan and credit note dialogs offer:
    // GET /parties.php?type=customer, its `data`.
    QCoro::Task<QList<NoteCustomer>> getNoteCustomers();

    // Writes
    // Answers the server's reply (or the queued reply made without a connection).
    QCoro::Task<QJsonObject> saveInvoice(QJsonObject body);
    QCoro::Task<> updateInvoice(int id, QJsonObject body);
    QCoro::Task<> recordPayment(int invoiceId, QString mode, QString paymentDate, Money amount);
    QCoro::Task<> deleteInvoice(int id);
    QCoro::Task<CreatedCreditNote> createCreditNote(int invoiceId, QString reason);
    QCoro::Task<> deleteCreditNote(int id);
    QCoro::Task<> deleteDeliveryChallan(int id);
    QCoro::Task<> updateSalesOrder(int id, QJsonObject body);
    QCoro::Task<> deleteSalesOrder(int id);
    // Proforma invoices too: they are quotations on the server.
    QCoro::Task<> updateQuotation(int id, QJsonObject body);
    QCoro::Task<> deleteQuotation(int id);

    // Whether a stored quotation row is a proforma invoice: its is_proforma
    // reads exactly "1" (the number 1 or the text "1").
    static bool isProforma(const QJsonObject& row);

    // Creates a quotation or proforma invoice (by the body's is_proforma) or
    // a sales order and answers the reply as it came, a refusal (success
    // false) included: the entry form reports that itself. A reply kept in
    // the offline queue comes back as success without the saved row.
    QCoro::Task<QJsonObject> createQuotation(QJsonObject body);
    QCoro::Task<QJsonObject> createSalesOrder(QJsonObject body);

    // Raise a sales invoice from a quotation (body `quotation_id`, the id as
    // text) or a sales order (`order_id`). Never queued offline: without a
    // connection they fail, so a replay can never raise a second invoice. The
    // reply as it came, a refusal (success false) included.
    QCoro::Task<ConversionReply> convertQuotation(QJsonValue id);
    QCoro::Task<ConversionReply> convertOrder(QJsonValue id);

    // Challans and standalone credit notes (bodies of simple_note::createBody)
    // and a challan's status ({id as text, status}). The reply as it came, a
    // refusal included; a write queued offline answers success without a number.
    QCoro::Task<NoteWriteReply> createDeliveryChallan(QJsonObject body);
    QCoro::Task<NoteWriteReply> createStandaloneCreditNote(QJsonObject body);
    QCoro::Task<NoteWriteReply> updateChallanStatus(QJsonValue id, QString status);

private:
    explicit SalesRepository(ApiService& api) : RepositoryBase(api) {}
};
