#pragma once

#include "core/models/books_close.h"
#include "core/models/invoice.h"
#include "core/models/overdue_invoice.h"
#include "core/models/paginated_result.h"
#include "core/models/sales_doc_detail.h"
#include "core/models/sales_request.h"
#include "core/models/simple_note.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>

// The client's access to the server module "/sales.php": sales invoices,
// credit notes and delivery challans, sales orders, quotations and proforma
// invoices, read into their records and written from typed requests. Page 1
// of each list is cached (the reply's rows as they came) for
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
    QCoro::Task<PaginatedResult<SimpleNote>> getCreditNotesPage(int page);
    QCoro::Task<PaginatedResult<SimpleNote>> getDeliveryChallansPage(int page);
    QCoro::Task<PaginatedResult<SalesDoc>> getSalesOrdersPage(int page, QString query = {});
    // Proforma invoices when `proforma`, quotations otherwise.
    QCoro::Task<PaginatedResult<SalesDoc>> getQuotationsPage(bool proforma, int page,
                                                             QString query = {});
    // How many invoices are overdue, for the dashboard: one row is asked for
    // (GET /sales.php?action=overdue&page=1&limit=1) and the reply's `total`
    // counts them all; a server that sends no total is asked for the whole
    // list, whose rows are counted. Not cached. A reply whose data is not a
    // list of objects raises ParseError.
    QCoro::Task<int> getOverdueCount();
    // One page of 50 overdue invoices whose customer or number matches
    // `query` (sent as given, also empty), for the payment reminders.
    QCoro::Task<PaginatedResult<OverdueInvoice>> getOverdueInvoicesPage(int page, QString query);
    // One quotation (or proforma invoice) or sales order with its lines:
    // GET /sales.php?action=quotation_detail&id=<id> (order_detail). Not
    // cached.
    QCoro::Task<SalesDoc> getQuotationDetail(qint64 id);
    QCoro::Task<SalesDoc> getOrderDetail(qint64 id);
    // The customers the challan and credit note dialogs offer:
    // GET /parties.php?type=customer, its `data`.
    QCoro::Task<QList<NoteCustomer>> getNoteCustomers();

    // Writes
    // The created invoice's header as the server answered it; none when the
    // write was kept in the offline queue.
    QCoro::Task<std::optional<Invoice>> saveInvoice(InvoiceRequest request);
    QCoro::Task<> updateInvoice(int id, InvoiceRequest request);
    QCoro::Task<> recordPayment(int invoiceId, QString mode, QString paymentDate, Money amount);
    QCoro::Task<> deleteInvoice(int id);
    QCoro::Task<CreatedCreditNote> createCreditNote(int invoiceId, QString reason);
    QCoro::Task<> deleteCreditNote(int id);
    QCoro::Task<> deleteDeliveryChallan(int id);
    QCoro::Task<> updateSalesOrder(int id, SalesDocRequest request);
    QCoro::Task<> deleteSalesOrder(int id);
    // Proforma invoices too: they are quotations on the server.
    QCoro::Task<> updateQuotation(int id, SalesDocRequest request);
    QCoro::Task<> deleteQuotation(int id);

    // Whether a stored quotation row is a proforma invoice: its is_proforma
    // reads exactly "1" (the number 1 or the text "1").
    static bool isProforma(const QJsonObject& row);

    // Creates a quotation or proforma invoice (by the request's proforma
    // flag) or a sales order. A refusal (success false) is answered, not
    // raised: the entry form reports it itself. A reply kept in the offline
    // queue comes back accepted without the saved document.
    QCoro::Task<SalesDocCreateReply> createQuotation(SalesDocRequest request);
    QCoro::Task<SalesDocCreateReply> createSalesOrder(SalesDocRequest request);

    // Raise a sales invoice from a quotation (body `quotation_id`, the id as
    // text) or a sales order (`order_id`). Never queued offline: without a
    // connection they fail, so a replay can never raise a second invoice. A
    // refusal (success false) is answered, not raised.
    QCoro::Task<ConversionReply> convertQuotation(qint64 id);
    QCoro::Task<ConversionReply> convertOrder(qint64 id);

    // Challans and standalone credit notes (bodies of simple_note::createBody)
    // and a challan's status ({id as text, status}). A refusal is answered,
    // not raised; a write queued offline answers success without a number.
    QCoro::Task<NoteWriteReply> createDeliveryChallan(NoteDraft draft);
    QCoro::Task<NoteWriteReply> createStandaloneCreditNote(NoteDraft draft);
    QCoro::Task<NoteWriteReply> updateChallanStatus(QString id, QString status);

    // --- Deleted invoices (sales_repository_deleted.cpp)
    static constexpr int kDeletedPerPage = 50;
    // GET /sales.php?action=deleted_invoices&page=…&limit=…: newest deletion
    // first; `data` absent or null reads as no rows.
    QCoro::Task<PaginatedResult<DeletedInvoice>> deletedInvoices(int page);
    // POST /sales.php?action=restore_invoice {id}. Never queued offline:
    // without a connection it fails. A 2xx reply is read as its outcome; a
    // refusal by status is raised.
    QCoro::Task<RestoreOutcome> restoreInvoice(QString id);

private:
    explicit SalesRepository(ApiService& api) : RepositoryBase(api) {}
};
