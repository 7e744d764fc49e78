#pragma once

#include "core/models/invoice.h"
#include "core/models/sales_request.h"
#include "core/providers/list_store.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Where the invoice store reads and writes: the sales repository in the
// application, a stand-in in tests.
struct InvoicesSource {
    std::function<QCoro::Task<InvoicePage>(int limit, int page)> page;
    std::function<QCoro::Task<Invoice>(int id)> invoice;
    std::function<QCoro::Task<std::optional<Invoice>>(InvoiceRequest request)> save;
    std::function<QCoro::Task<>(int id, InvoiceRequest request)> update;
    std::function<QCoro::Task<>(int id, QString mode, QString paymentDate, Money amount)>
        recordPayment;
    std::function<QCoro::Task<>(int id)> remove;
    std::function<QCoro::Task<CreatedCreditNote>(int invoiceId, QString reason)> createCreditNote;
};

// The sales invoices shared by the screens, one page at a time, and the
// invoice open in the detail screen. Makes no request until a screen asks.
//
// Writes are followed by a reload of page 1 (and of the open invoice where it
// changed); a failed write reaches the caller and reloads nothing, a failed
// reload lands in error() / detailError().
class InvoicesProvider : public ListStore {
    Q_OBJECT
public:
    // Over SalesRepository.
    explicit InvoicesProvider(QObject* parent = nullptr);
    explicit InvoicesProvider(InvoicesSource source, QObject* parent = nullptr);

    const QList<Invoice>& invoices() const { return m_invoices; }
    const std::optional<Invoice>& selectedInvoice() const { return m_selected; }
    bool isLoadingDetail() const { return m_isLoadingDetail; }
    // Empty when the last detail read succeeded.
    QString detailError() const { return m_detailError; }
    // Rows of the whole list, as the server last reported.
    int total() const { return m_total; }
    int pageSize() const { return m_pageSize; }
    // Whether the rows are this computer's copy (the server did not answer).
    bool fromCache() const { return m_fromCache; }

    // Page 1 with that page size. `refresh` also starts the paging over.
    QCoro::Task<> load(bool refresh = true, int pageSize = kPageSize);
    // Appends the next page. Unlike the other reads it raises its failure
    // (error() is left alone and hasMore() stays, so the next try asks the
    // same page).
    QCoro::Task<> loadMore();
    // Reads one invoice with its lines into selectedInvoice(). The selection
    // of the same id stays visible meanwhile; another one is cleared.
    QCoro::Task<> loadInvoice(int id);
    void setSelectedInvoice(const Invoice& invoice);

    // The created invoice's header; none when the write was queued offline.
    QCoro::Task<std::optional<Invoice>> save(InvoiceRequest request);
    QCoro::Task<> update(int id, InvoiceRequest request);
    QCoro::Task<> recordPayment(int id, QString mode, QString paymentDate, Money amount);
    QCoro::Task<> remove(int id);
    // Reloads nothing.
    QCoro::Task<CreatedCreditNote> createCreditNote(int invoiceId, QString reason);

    // The loaded invoices that are paid / all others ("PARTIAL" included),
    // in list order.
    QList<Invoice> paid() const;
    QList<Invoice> unpaid() const;

protected:
    void reset() override;

private:
    // Page 1 again in its page size, and the open invoice.
    QCoro::Task<> reloadAfterWrite();
    // The paging figures of a page just added to the rows.
    void takePage(const InvoicePage& page);

    InvoicesSource m_source;
    QList<Invoice> m_invoices;
    std::optional<Invoice> m_selected;
    bool m_isLoadingDetail = false;
    QString m_detailError;
    int m_total = 0;
    bool m_fromCache = false;
    int m_pageSize = kPageSize;
    int m_detailGeneration = 0;
};
