/*
 * Keeps the loaded pages of the invoice list and one open invoice, reading and writing through a
 * set of replaceable functions. List reads run through the base's paged reader, which is given a
 * fetch that returns a step to apply the page. Detail reads are guarded by m_detailGeneration:
 * whatever replaces or drops the selection raises it, and an answer with an older number is
 * discarded. Writes go to the source first and reload afterwards. Since the provider may be
 * destroyed during any wait, the methods that go on using it hold a QPointer and test it after
 * each one.
 */
#include "core/providers/invoices_provider.h"

#include "core/repositories/sales_repository.h"
#include "core/utils/error_utils.h"

#include <QPointer>
#include <exception>

namespace {

InvoicesSource repositorySource() {
    InvoicesSource source;
    source.page = [](int limit, int page) {
        return SalesRepository::instance().getInvoicesPage(limit, page);
    };
    source.invoice = [](int id) {
        return SalesRepository::instance().getInvoice(id);
    };
    source.save = [](InvoiceRequest request) {
        return SalesRepository::instance().saveInvoice(request);
    };
    source.update = [](int id, InvoiceRequest request) {
        return SalesRepository::instance().updateInvoice(id, request);
    };
    source.recordPayment = [](int id, QString mode, QString paymentDate, Money amount) {
        return SalesRepository::instance().recordPayment(id, mode, paymentDate, amount);
    };
    source.remove = [](int id) {
        return SalesRepository::instance().deleteInvoice(id);
    };
    source.createCreditNote = [](int invoiceId, QString reason) {
        return SalesRepository::instance().createCreditNote(invoiceId, reason);
    };
    return source;
}

}  // namespace

InvoicesProvider::InvoicesProvider(QObject* parent)
    : InvoicesProvider(repositorySource(), parent) {}

InvoicesProvider::InvoicesProvider(InvoicesSource source, QObject* parent)
    : ListStore(parent), m_source(std::move(source)) {
    // What an invoice owes changes with payments, notes, restores and
    // imports made on other pages: the rows and the open invoice follow.
    followWrites(Held::Invoices, [this] { return reloadAfterWrite(); });
}

// Keeps the current page size, where the writes below call load() with its default. The open
// invoice's id is noted before the wait and compared after it, so an invoice closed or exchanged
// during the list reload is not brought back.
QCoro::Task<> InvoicesProvider::reloadAfterWrite() {
    QPointer<InvoicesProvider> self(this);
    const std::optional<int> open = m_selected ? std::optional<int>(m_selected->id) : std::nullopt;
    co_await load(true, m_pageSize);
    if (self && open && m_selected && m_selected->id == *open)
        co_await loadInvoice(*open);
}

void InvoicesProvider::reset() {
    ListStore::reset();
    // Makes a detail read still under way stale, so its answer cannot fill the selection just
    // cleared.
    ++m_detailGeneration;
    m_invoices = {};
    m_selected.reset();
    m_isLoadingDetail = false;
    m_detailError.clear();
    m_total = 0;
    m_pageSize = kPageSize;
}

QCoro::Task<> InvoicesProvider::load(bool refresh, int pageSize) {
    checkSession();
    if (refresh) {
        m_currentPage = 1;
        m_pageSize = pageSize;
        m_hasMore = true;
    }
    // Nothing is assigned while fetching: the members change only when the returned function is
    // run, so a page that is dropped leaves the rows as they were.
    const PagedRead::Fetch read = [this, pageSize]() -> QCoro::Task<PagedRead::Apply> {
        const InvoicePage page = co_await m_source.page(pageSize, 1);
        co_return [this, page] {
            m_invoices = page.data;
            // The limit the answer reports replaces the one asked for, and loadMore() then pages
            // in that size.
            m_pageSize = page.limit;
            m_fromCache = page.fromCache;
            takePage(page);
        };
    };
    co_await m_read.first(read);
}

QCoro::Task<> InvoicesProvider::loadMore() {
    checkSession();
    if (isLoadingMore() || !m_hasMore || isLoading())
        co_return;
    // Size and page number are fixed before the wait, so the request does not depend on later
    // changes to the members.
    const int size = m_pageSize;
    const int next = m_currentPage + 1;
    const PagedRead::Fetch read = [this, size, next]() -> QCoro::Task<PagedRead::Apply> {
        const InvoicePage page = co_await m_source.page(size, next);
        co_return [this, page] {
            m_invoices = m_invoices + page.data;
            takePage(page);
        };
    };
    // A page of a list replaced meanwhile is dropped, its failure too.
    const PagedRead::PageOutcome outcome =
        co_await m_read.more(read, PagedRead::MoreFailure::ToCaller);
    if (outcome.failure)
        std::rethrow_exception(outcome.failure);
}

// Call it after m_invoices has been updated, since it compares the row count with the total: with
// 45 in total, 20 rows held mean more to come, 45 mean none.
void InvoicesProvider::takePage(const InvoicePage& page) {
    m_currentPage = page.page;
    m_total = page.total;
    // A page from the offline copy holds every cached row: nothing follows.
    m_hasMore = !page.fromCache && m_invoices.size() < m_total;
}

QCoro::Task<> InvoicesProvider::loadInvoice(int id) {
    checkSession();
    QPointer<InvoicesProvider> self(this);
    // If invoice 7 is asked for with ticket 1 and then invoice 9 with ticket 2, the answer for 7
    // finds 1 != 2 and leaves, its failure included. The loading flag stays set, because it now
    // belongs to the read of 9.
    const int ticket = ++m_detailGeneration;
    m_isLoadingDetail = true;
    m_detailError.clear();
    if (m_selected && m_selected->id != id)
        m_selected.reset();
    notifyListeners();

    std::exception_ptr failure;
    std::optional<Invoice> invoice;
    try {
        invoice = co_await m_source.invoice(id);
    } catch (...) {
        // Held back until the checks below have passed, so that a failure is reported only if the
        // provider still exists and the read is still the current one.
        failure = std::current_exception();
    }
    if (!self)
        co_return;
    checkSession();
    if (ticket != m_detailGeneration)
        co_return;  // another invoice was asked or chosen meanwhile
    if (failure) {
        m_detailError = friendlyError(failure);
    } else {
        m_selected = std::move(invoice);
        m_detailError.clear();
    }
    m_isLoadingDetail = false;
    notifyListeners();
}

void InvoicesProvider::setSelectedInvoice(const Invoice& invoice) {
    checkSession();
    // Outdates a loadInvoice() under way, which would otherwise overwrite this choice. That read
    // then returns without clearing the loading flag, so it is cleared here.
    ++m_detailGeneration;
    m_selected = invoice;
    m_isLoadingDetail = false;
    m_detailError.clear();
    notifyListeners();
}

QCoro::Task<std::optional<Invoice>> InvoicesProvider::save(InvoiceRequest request) {
    checkSession();
    QPointer<InvoicesProvider> self(this);
    const std::optional<Invoice> saved = co_await m_source.save(request);
    // A source that throws skips this, so the reload follows successful writes only. The result is
    // returned even if the provider has gone meanwhile.
    if (self)
        co_await load();
    co_return saved;
}

QCoro::Task<> InvoicesProvider::update(int id, InvoiceRequest request) {
    checkSession();
    QPointer<InvoicesProvider> self(this);
    co_await m_source.update(id, request);
    if (!self)
        co_return;
    co_await load();
    // Unconditional, unlike in recordPayment(): the updated invoice becomes the selected one even
    // if another was open.
    if (self)
        co_await loadInvoice(id);
}

QCoro::Task<> InvoicesProvider::recordPayment(int id, QString mode, QString paymentDate,
                                              Money amount) {
    checkSession();
    QPointer<InvoicesProvider> self(this);
    co_await m_source.recordPayment(id, mode, paymentDate, amount);
    if (!self)
        co_return;
    co_await load();
    // Tested after the list reload, as the user may have opened another invoice during either
    // wait.
    if (self && m_selected && m_selected->id == id)
        co_await loadInvoice(id);
}

QCoro::Task<> InvoicesProvider::remove(int id) {
    checkSession();
    QPointer<InvoicesProvider> self(this);
    co_await m_source.remove(id);
    if (!self)
        co_return;
    if (m_selected && m_selected->id == id) {
        // Keeps a read of the deleted invoice that is still under way from selecting it again.
        ++m_detailGeneration;
        m_selected.reset();
        m_isLoadingDetail = false;
        notifyListeners();
    }
    co_await load();
}

// Uses nothing of this object once the wait is over, so it needs no QPointer.
QCoro::Task<CreatedCreditNote> InvoicesProvider::createCreditNote(int invoiceId, QString reason) {
    checkSession();
    co_return co_await m_source.createCreditNote(invoiceId, reason);
}

QList<Invoice> InvoicesProvider::paid() const {
    QList<Invoice> out;
    for (const Invoice& invoice : m_invoices)
        if (invoice.isPaid())
            out.append(invoice);
    return out;
}

// The complement of paid() over the same rows, so each loaded invoice falls into exactly one of
// the two lists.
QList<Invoice> InvoicesProvider::unpaid() const {
    QList<Invoice> out;
    for (const Invoice& invoice : m_invoices)
        if (!invoice.isPaid())
            out.append(invoice);
    return out;
}
