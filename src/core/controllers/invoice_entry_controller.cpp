/*
 * Turns a route argument into invoice entry state, fetches customer-dependent prices and carries a
 * save through to its follow-up work. The argument is read first, because applyLoaded(), reached
 * through the base class's load, picks edit, carry-over or combined source from what
 * readArgument() stored. Price loads write into the shared m_entry.pricing, and selectCustomer()
 * reprices the lines once both have ended. A save goes through the base class's runSave(), which
 * comes back here for the checks, the request, the steps after a live create and the credit-limit
 * retry. Coroutines hold a QPointer to the controller, since it may be destroyed while they are
 * suspended.
 */
#include "core/controllers/invoice_entry_controller.h"

#include "core/models/json_fields.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/rbac.h"

#include <QDebug>
#include <QPointer>

InvoiceEntrySource InvoiceEntrySource::fromRepository() {
    InvoiceEntrySource s;
    // The repository instance is looked up on each call, not when the source is built.
    s.pricing = [](int customerId) {
        return BusinessToolsRepository::instance().getPricing(customerId);
    };
    s.lastPrices = [](int customerId) {
        return BusinessToolsRepository::instance().getLastPrices(customerId);
    };
    s.salesmen = [] {
        return BusinessToolsRepository::instance().getSalesmen();
    };
    return s;
}

// The base class takes a copy of its own part of deps before the whole is moved into m_deps, so
// the move cannot empty what the base received.
InvoiceEntryController::InvoiceEntryController(Deps deps, bool roundOffSetting, QDateTime now,
                                               QObject* parent)
    : DocumentEntryController(deps, parent),
      m_deps(std::move(deps)),
      m_entry(InvoiceEntry::newForm(roundOffSetting, now)) {}

// An argument of none of these types leaves the entry as it was built, which is a new invoice. A
// carry-over without "lite_mode" keeps the current mode.
void InvoiceEntryController::readArgument(const QVariant& argument) {
    if (argument.metaType() == QMetaType::fromType<Invoice>()) {
        m_entry.editing = argument.value<Invoice>();
        m_entry.liteMode = false;
    } else if (const std::optional<CarryOver> carry = CarryOver::from(argument)) {
        m_carry = carry;
        if (const auto lite = carry->get<bool>(QStringLiteral("lite_mode")))
            m_entry.liteMode = *lite;
    } else if (argument.metaType() == QMetaType::fromType<CombinedInvoiceSource>()) {
        m_entry.combined = argument.value<CombinedInvoiceSource>();
    }
}

QCoro::Task<> InvoiceEntryController::open(QVariant argument) {
    readArgument(argument);
    co_await loadDependencies();
}

QCoro::Task<> InvoiceEntryController::loadSalesmen() {
    QPointer<InvoiceEntryController> self(this);
    try {
        if (!m_deps.source.salesmen)
            co_return;
        const QList<Salesman> rows = co_await m_deps.source.salesmen();
        // The reply may arrive after the form has closed; touching m_entry would then be a use
        // after free.
        if (!self)
            co_return;
        m_entry.salesmen = rows;
        emit changed();
    } catch (...) {
        // No salesmen: the field stays hidden and the body leaves them out.
    }
}

// A QCoro task starts running when it is created and carries on after its handle is dropped, so
// letting the local go out of scope does not cancel the request.
void InvoiceEntryController::beforeLoad() {
    // Not waited for: the form works without salesmen.
    const QCoro::Task<> salesmen = loadSalesmen();
}

// Editing wins over a carry-over, and a carry-over over a combined source. Each branch emits
// changed() before starting its price requests, so the form shows its content without waiting for
// them.
bool InvoiceEntryController::applyLoaded(const QList<Customer>& customerRows,
                                         const QList<Product>& productRows) {
    const std::optional<QJsonObject> session = business();
    if (m_entry.editing) {
        // Prefilling rewrites m_entry, so it gets a copy and not a reference into the entry it is
        // changing.
        const Invoice invoice = *m_entry.editing;
        m_entry.prefillFromInvoice(invoice, customerRows, productRows, session);
        emit changed();
        const QCoro::Task<> pricing = loadPricing();
    } else if (m_carry) {
        const bool withCustomer = m_entry.applyCarry(*m_carry, customerRows, session);
        emit changed();
        if (withCustomer) {
            const QCoro::Task<> last = loadLastPrices();
            const QCoro::Task<> pricing = loadPricing();
        }
    } else if (m_entry.combined) {
        const CombinedInvoiceSource source = *m_entry.combined;
        m_entry.applyCombined(source, customerRows, productRows, session);
        emit changed();
        const QCoro::Task<> last = loadLastPrices();
        const QCoro::Task<> pricing = loadPricing();
    }
    // The form was told above, before the prices went out.
    return false;
}

QCoro::Task<> InvoiceEntryController::loadPricing() {
    QPointer<InvoiceEntryController> self(this);
    const std::optional<int> customerId =
        m_entry.customer ? std::optional<int>(m_entry.customer->id) : std::nullopt;
    // Level and rates are reset before the request goes out, so the previous customer's rates
    // cannot apply while the reply is pending or after it fails. Without a customer the level is
    // "RETAIL".
    m_entry.pricing.priceLevel =
        m_entry.customer ? m_entry.customer->priceLevel : QStringLiteral("RETAIL");
    m_entry.pricing.partyRates.clear();
    if (!customerId || !m_deps.source.pricing)
        co_return;
    try {
        const CustomerPricing reply = co_await m_deps.source.pricing(*customerId);
        // If customer 7 was asked for and 9 has been picked meanwhile, the reply for 7 is
        // discarded.
        if (!self || !m_entry.customer || m_entry.customer->id != *customerId)
            co_return;
        if (reply.priceLevel)
            m_entry.pricing.priceLevel = *reply.priceLevel;
        m_entry.pricing.partyRates = reply.partyRates;
    } catch (...) {
        // The customer's own level and no party rates.
    }
}

QCoro::Task<> InvoiceEntryController::loadLastPrices() {
    QPointer<InvoiceEntryController> self(this);
    if (!m_entry.customer || !m_deps.source.lastPrices)
        co_return;
    const int customerId = m_entry.customer->id;
    LastSalePriceMap prices;
    try {
        prices = co_await m_deps.source.lastPrices(customerId);
    } catch (...) {
        // A failed request still stores an empty map below, replacing any last prices left from an
        // earlier customer.
        prices.clear();
    }
    if (!self || !m_entry.customer || m_entry.customer->id != customerId)
        co_return;
    m_entry.pricing.lastPrices = prices;
}

QCoro::Task<> InvoiceEntryController::selectCustomer(Customer customer) {
    QPointer<InvoiceEntryController> self(this);
    QCoro::Task<> picked = DocumentEntryController::selectCustomer(customer);
    co_await picked;
    // Both requests start here and overlap; the awaits below only wait for their ends.
    QCoro::Task<> last = loadLastPrices();
    QCoro::Task<> pricing = loadPricing();
    co_await last;
    co_await pricing;
    if (!self)
        co_return;
    // Repricing needs the level, party rates and last prices together, so it comes after both
    // loads.
    m_entry.repriceForCustomer();
    emit changed();
}

QCoro::Task<InvoiceSaveResult> InvoiceEntryController::save(InvoiceSaveUi ui, bool andNew,
                                                            bool overrideCreditLimit) {
    Attempt attempt;
    // An edit drops the Save & New wish, so it is saved as a plain update.
    attempt.andNew = andNew && !m_entry.isEdit();
    attempt.override = overrideCreditLimit;
    QCoro::Task<InvoiceSaveResult> running = runSave(std::move(ui), attempt);
    co_return co_await std::move(running);
}

std::optional<SaveCheckFailure> InvoiceEntryController::check() const {
    return m_entry.checkBeforeSave();
}

// Needs m_entry.editing to be set, as its id addresses the update.
QCoro::Task<> InvoiceEntryController::sendUpdate(Attempt attempt) {
    const InvoiceRequest request = m_entry.request(attempt.override);
    co_await m_deps.invoices->update(m_entry.editing->id, request);
}

QCoro::Task<DocumentEntryController::Created> InvoiceEntryController::sendCreate(Attempt attempt) {
    const InvoiceRequest request = m_entry.request(attempt.override);
    const std::optional<Invoice> invoice = co_await m_deps.invoices->save(request);
    Created created;
    // No invoice in the reply means queued: `saved` stays invalid and the number empty.
    if (!invoice)
        co_return created;
    created.saved = QVariant::fromValue(*invoice);
    created.number = invoice->invoiceNumber;
    // Id 42 opens "/invoices/detail" with 42; id 0 leaves the route empty, so a plain save closes
    // the form.
    if (invoice->id > 0) {
        created.detailRoute = QStringLiteral("/invoices/detail");
        created.detailArgument = invoice->id;
    }
    co_return created;
}

// Without a customer nothing is announced or pushed. Otherwise the snapshot is complete before
// outside code runs, and the controller is checked again after the callback and after the signal,
// as either may destroy it.
QCoro::Task<> InvoiceEntryController::afterLiveCreate(Created created) {
    QPointer<InvoiceEntryController> self(this);
    if (!m_entry.customer)
        co_return;
    const Invoice invoice = created.saved.value<Invoice>();
    SavedInvoice saved;
    saved.invoice = invoice;
    saved.id = invoice.id;
    saved.invoiceNumber = invoice.invoiceNumber;
    saved.customer = *m_entry.customer;
    saved.lines = m_entry.items;
    saved.invoiceMap = m_entry.pushInvoiceMap(invoice);
    saved.partyMap = m_entry.pushPartyMap();
    if (onLiveSaved)
        onLiveSaved(saved);
    if (!self)
        co_return;
    emit liveSaved(saved);
    if (!self)
        co_return;
    // Only the settings are read here; the push itself runs on its own and
    // never holds up or undoes the save.
    TallyAutoPush::OnFailure onFailure = [report = reportTallyFailure](const QString& text) {
        // `report` is a copy of reportTallyFailure, so a late failure still gets through once the
        // controller is gone.
        const QString message = QStringLiteral("Invoice saved, but Tally push failed: ") + text;
        if (report)
            report(message);
        else
            qWarning().noquote() << message;
    };
    QCoro::Task<bool> push =
        TallyAutoPush::invoice(saved.invoiceMap, true, saved.partyMap, std::move(onFailure));
    co_await std::move(push);
}

void InvoiceEntryController::beforeOpenDetail(const Created& created) {
    // The detail shows the header at once and reads the lines itself.
    if (m_deps.invoices)
        m_deps.invoices->setSelectedInvoice(created.saved.value<Invoice>());
}

QString InvoiceEntryController::savedAndNewLabel(const QString& number) const {
    // "INV-0001" gives "Invoice INV-0001"; an empty number gives "Invoice", the trailing space
    // being trimmed.
    return (QStringLiteral("Invoice ") + number).trimmed();
}

QCoro::Task<DocumentSaveResult> InvoiceEntryController::onSendFailure(DocumentSaveUi ui,
                                                                      Attempt attempt,
                                                                      QString failure) {
    QPointer<InvoiceEntryController> self(this);
    // The match is case-sensitive on the failure text. An attempt that already carries the
    // override takes the plain path, so the dialog cannot come up a second time for one save.
    if (attempt.override || !failure.contains(QLatin1String("credit limit"))) {
        QCoro::Task<DocumentSaveResult> plain =
            DocumentEntryController::onSendFailure(ui, attempt, failure);
        co_return co_await plain;
    }
    DocumentSaveResult result;
    result.message = failure;
    // The form stops being busy while the dialog waits for an answer.
    setSaving(false);
    const bool canOverride = Rbac::can(role(), Permission::manageParties);
    bool again = false;
    if (ui.creditLimitDialog) {
        QCoro::Task<bool> dialog = ui.creditLimitDialog(failure, canOverride);
        again = co_await dialog;
    }
    if (!self)
        co_return result;
    // Permission is tested again here, so a dialog answering true without it still sends nothing.
    if (again && canOverride) {
        // A fresh pass through every check, busy until it has ended.
        attempt.override = true;
        QCoro::Task<InvoiceSaveResult> retry = runSave(ui, attempt);
        co_return co_await retry;
    }
    // Reached on "Cancel", with no dialog supplied, or without the permission to override.
    result.outcome = DocumentSaveResult::Outcome::Cancelled;
    co_return result;
}
