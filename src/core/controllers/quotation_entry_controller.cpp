/*
 * Fits the quotation, proforma and order form into the shared document entry flow. One controller
 * serves these kinds: the request's order flag picks the sales order or the quotation calls of the
 * repository. setArgument must run before applyLoaded, which fills the form from the edit record
 * or the carry it kept.
 */
#include "core/controllers/quotation_entry_controller.h"

#include "core/models/json_fields.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/utils/error_utils.h"

QuotationEntrySource QuotationEntrySource::fromRepository() {
    QuotationEntrySource s;
    // Anything that is not an order, a proforma included, is written as a quotation.
    s.create = [](SalesDocRequest request) {
        return request.order ? SalesRepository::instance().createSalesOrder(request)
                             : SalesRepository::instance().createQuotation(request);
    };
    s.update = [](int id, SalesDocRequest request) {
        return request.order ? SalesRepository::instance().updateSalesOrder(id, request)
                             : SalesRepository::instance().updateQuotation(id, request);
    };
    return s;
}

QuotationEntryController::QuotationEntryController(Deps deps, SalesDocKind kind,
                                                   bool roundOffSetting, QDateTime now,
                                                   QObject* parent)
    : DocumentEntryController(deps, parent),
      m_deps(std::move(deps)),
      m_entry(QuotationEntry::newForm(kind, roundOffSetting, now)) {}

void QuotationEntryController::setArgument(std::optional<SalesDoc> editRecord,
                                           std::optional<CarryOver> carry) {
    m_editRecord = std::move(editRecord);
    // Record and carry exclude each other: with a record to edit, a carry passed along is dropped.
    m_carry = m_editRecord ? std::nullopt : std::move(carry);
    // Editing is known from the start, so the title and buttons say so.
    if (m_editRecord)
        m_entry.editRecord = *m_editRecord;
}

bool QuotationEntryController::applyLoaded(const QList<Customer>& customerRows,
                                           const QList<Product>& productRows) {
    // The record goes in only now because prefill needs the loaded customers and products.
    if (m_editRecord)
        m_entry.prefill(*m_editRecord, customerRows, productRows, business());
    else if (m_carry)
        m_entry.applyCarry(*m_carry, customerRows, business());
    return true;
}

QCoro::Task<QuotationSaveResult> QuotationEntryController::save(MessageSink message, bool andNew) {
    DocumentSaveUi ui;
    // Wraps a bare message callback in a DocumentSaveUi whose other members keep their defaults,
    // then runs the base save.
    ui.message = std::move(message);
    QCoro::Task<QuotationSaveResult> running = DocumentEntryController::save(std::move(ui), andNew);
    co_return co_await std::move(running);
}

QCoro::Task<> QuotationEntryController::sendUpdate(Attempt) {
    // Both values are copied before the wait, so later edits to the form do not change what is
    // sent.
    const int id = m_entry.editId();
    const SalesDocRequest request = m_entry.request();
    co_await m_deps.source.update(id, request);
}

QCoro::Task<DocumentEntryController::Created> QuotationEntryController::sendCreate(Attempt) {
    const SalesDocRequest request = m_entry.request();
    const SalesDocCreateReply reply = co_await m_deps.source.create(request);
    Created created;
    if (!reply.accepted) {
        created.refused = true;
        created.refusal = reply.message.trimmed();
        co_return created;
    }
    // Accepted without a saved document: the default Created goes back, with no number or route.
    if (!reply.saved)
        co_return created;
    created.saved = QVariant::fromValue(*reply.saved);
    created.number = reply.saved->number;
    // Without an id there is no detail page to open, so the route stays empty while number and
    // saved are still passed on.
    if (reply.saved->id) {
        created.detailRoute = m_entry.detailRoute();
        created.detailArgument = created.saved;
    }
    co_return created;
}
