/*
 * Carries a document entry form from loading its lists to reporting a save. DocumentFormState
 * turns the state of the two lists into what the form shows. loadDependencies fills the document
 * and sets the saved state that hasUnsavedChanges compares with; save() passes through runSave,
 * which checks and guards against a second run, to sendAndReport, which sends and describes the
 * next step. The controller may be destroyed during a wait, so the coroutines hold a QPointer to
 * it and test it before touching members again.
 */
#include "core/controllers/document_entry_controller.h"

#include "core/providers/customers_provider.h"
#include "core/providers/list_store.h"
#include "core/providers/products_provider.h"
#include "core/utils/error_utils.h"

#include <QPointer>
#include <QStringList>

namespace {

QCoro::Task<> nothing() {
    co_return;
}

}  // namespace

// Without a store the view is neither loading nor failed, so an absent list cannot block the form
// by itself.
DocumentFormState::Store DocumentFormState::viewOf(const ListStore* store, bool empty) {
    Store s;
    s.empty = empty;
    s.loading = store && store->isLoading();
    s.error = store ? store->error() : QString();
    return s;
}

// Outside BothLists, one empty list that is loading or failed is enough to hold back the form, and
// loading wins over an error. With customers still loading and products filled, BothLists shows
// the form while the other rules show Loading. EitherListNamed prefixes each error with its list,
// and two errors are joined by a blank line.
DocumentFormState DocumentFormState::of(Rule rule, const Store& customers, const Store& products) {
    DocumentFormState s;
    if (rule != Rule::BothLists) {
        if ((customers.empty && customers.loading) || (products.empty && products.loading)) {
            s.body = Body::Loading;
            return s;
        }
        const bool named = rule == Rule::EitherListNamed;
        QStringList errors;
        if (customers.empty && !customers.error.isEmpty())
            errors << (named ? QStringLiteral("Customers: ") : QString()) + customers.error;
        if (products.empty && !products.error.isEmpty())
            errors << (named ? QStringLiteral("Products: ") : QString()) + products.error;
        if (!errors.isEmpty()) {
            s.body = Body::Failed;
            s.error = errors.join(QStringLiteral("\n\n"));
        }
        return s;
    }
    // Either list holding rows shows the form.
    if (!customers.empty || !products.empty)
        return s;
    // Both lists are empty here. If both failed, only the customers' error is shown.
    if (customers.loading || products.loading) {
        s.body = Body::Loading;
    } else if (!customers.error.isEmpty() || !products.error.isEmpty()) {
        s.body = Body::Failed;
        s.error = customers.error.isEmpty() ? products.error : customers.error;
    }
    return s;
}

DocumentEntryController::DocumentEntryController(Deps deps, QObject* parent)
    : QObject(parent), m_base(std::move(deps)) {}

std::optional<QString> DocumentEntryController::role() const {
    return m_base.role ? m_base.role() : std::nullopt;
}

std::optional<QJsonObject> DocumentEntryController::business() const {
    return m_base.business ? m_base.business() : std::nullopt;
}

QCoro::Task<> DocumentEntryController::loadDependencies() {
    QPointer<DocumentEntryController> self(this);
    // Taken once, before the first wait, so that typing during the load counts as a change; a
    // later reload keeps the existing state.
    if (!m_savedState)
        m_savedState = document().draftState();
    beforeLoad();
    // The stores keep their failures; the form shows them with a retry.
    QCoro::Task<> customerLoad = loadParties();
    // A QCoro task starts running when it is created, so both loads are under way before the first
    // co_await and run side by side.
    QCoro::Task<> productLoad = m_base.products ? m_base.products->loadAll() : nothing();
    co_await customerLoad;
    co_await productLoad;
    if (!self)
        co_return;
    const QList<Customer> customerRows = partyRows();
    const QList<Product> productRows =
        m_base.products ? m_base.products->products() : QList<Product>();
    // The route argument (an edit's document, the carry of Save & New) is
    // where the form starts, unless the user has typed meanwhile.
    const bool untouched = !hasUnsavedChanges();
    // Whether the user has typed must be settled before this call, because applyLoaded may alter
    // the document itself.
    const bool applied = applyLoaded(customerRows, productRows);
    if (untouched)
        m_savedState = document().draftState();
    if (applied)
        emit changed();
}

ListStore* DocumentEntryController::partyStore() const {
    return m_base.customers;
}

QList<Customer> DocumentEntryController::partyRows() const {
    return m_base.customers ? m_base.customers->customers() : QList<Customer>();
}

QCoro::Task<> DocumentEntryController::loadParties() {
    if (m_base.customers)
        co_await m_base.customers->loadAll();
}

// Until loadDependencies has stored a state there is nothing to compare with, and the answer is
// false.
bool DocumentEntryController::hasUnsavedChanges() const {
    return m_savedState && document().draftState() != *m_savedState;
}

QCoro::Task<> DocumentEntryController::selectCustomer(Customer customer) {
    DocumentEntry& e = document();
    e.customer = customer;
    e.applyAutoGstType(business());
    emit changed();
    co_return;
}

// Searches only the products already loaded and takes the first exact match; false means the line
// was left as it was.
bool DocumentEntryController::applyBarcode(int line, const QString& barcode) {
    if (!m_base.products || barcode.isEmpty())
        return false;
    for (const Product& p : m_base.products->products()) {
        if (!p.barcode.isEmpty() && p.barcode == barcode) {
            document().applyProduct(line, p);
            emit changed();
            return true;
        }
    }
    return false;
}

void DocumentEntryController::setSaving(bool on) {
    if (m_saving == on)
        return;
    m_saving = on;
    emit changed();
}

QCoro::Task<DocumentSaveResult> DocumentEntryController::save(DocumentSaveUi ui, bool andNew) {
    Attempt attempt;
    // An edit has no "and new" step, so the wish is dropped for it.
    attempt.andNew = andNew && !document().isEdit();
    QCoro::Task<DocumentSaveResult> running = runSave(std::move(ui), attempt);
    co_return co_await std::move(running);
}

// A call during a running save, a failed field validation or a failed check returns early, before
// anything is sent, and leaves m_savedState alone. The saving flag is raised only after the
// checks, so it is not set while the stock dialog is open.
QCoro::Task<DocumentSaveResult> DocumentEntryController::runSave(DocumentSaveUi ui,
                                                                 Attempt attempt) {
    QPointer<DocumentEntryController> self(this);
    DocumentSaveResult result;
    if (m_saving)
        co_return result;
    if (ui.validateFields && !ui.validateFields())
        co_return result;
    if (const std::optional<SaveCheckFailure> failure = check()) {
        result.message = failure->text;
        if (failure->kind == SaveCheckFailure::Kind::Stock) {
            if (ui.stockDialog) {
                // Named first: g++ 12 mishandles temporaries inside co_await.
                QCoro::Task<> dialog =
                    ui.stockDialog(QStringLiteral("Insufficient Stock"), failure->text);
                co_await dialog;
            }
        } else if (ui.message) {
            ui.message(failure->text, failure->kind == SaveCheckFailure::Kind::Serials
                                          ? EntryMessageTone::Danger
                                          : EntryMessageTone::Plain);
        }
        if (ui.pointAt && failure->kind != SaveCheckFailure::Kind::Stock)
            ui.pointAt(*failure);
        co_return result;
    }
    setSaving(true);
    // What was sent counts as saved; anything typed while it went stays unsaved.
    const QJsonObject sent = document().draftState();
    QCoro::Task<DocumentSaveResult> sending = sendAndReport(ui, attempt);
    result = co_await sending;
    if (!self)
        co_return result;
    setSaving(false);
    using Outcome = DocumentSaveResult::Outcome;
    // A queued document counts as saved too. A refusal or failure keeps the old state, so the form
    // still reports unsaved changes.
    if (result.outcome == Outcome::Created || result.outcome == Outcome::Queued ||
        result.outcome == Outcome::Updated)
        m_savedState = sent;
    co_return result;
}

// Sends an update or a create and fills the result with the outcome and the next step: close, new
// form or detail page. Parameters are taken by value because the coroutine may outlive its
// caller's arguments.
QCoro::Task<DocumentSaveResult> DocumentEntryController::sendAndReport(DocumentSaveUi ui,
                                                                       Attempt attempt) {
    QPointer<DocumentEntryController> self(this);
    DocumentSaveResult result;
    QString failure;
    try {
        if (document().isEdit()) {
            QCoro::Task<> update = sendUpdate(attempt);
            co_await update;
            if (!self)
                co_return result;
            result.outcome = DocumentSaveResult::Outcome::Updated;
            result.next = DocumentSaveResult::Next::Close;
            result.message = updatedMessage();
            if (ui.message)
                ui.message(result.message, EntryMessageTone::Success);
            co_return result;
        }
        QCoro::Task<Created> create = sendCreate(attempt);
        const Created created = co_await create;
        if (!self)
            co_return result;
        // A refusal comes back as a value rather than an exception, so it skips onSendFailure and
        // is reported here.
        if (created.refused) {
            result.outcome = DocumentSaveResult::Outcome::Refused;
            result.message = created.refusal.isEmpty() ? QStringLiteral("Failed") : created.refusal;
            if (ui.message)
                ui.message(result.message, EntryMessageTone::Danger);
            co_return result;
        }
        // A valid saved value means the document was created at once; without one it is reported
        // as queued, and afterLiveCreate is skipped.
        const bool live = created.saved.isValid();
        result.outcome =
            live ? DocumentSaveResult::Outcome::Created : DocumentSaveResult::Outcome::Queued;
        result.saved = created.saved;
        if (live) {
            QCoro::Task<> after = afterLiveCreate(created);
            co_await after;
            if (!self)
                co_return result;
        }
        if (attempt.andNew) {
            if (tellsCreatedBeforeNext()) {
                result.message = createdMessage();
                if (ui.message)
                    ui.message(result.message, EntryMessageTone::Success);
            }
            // The form is not reopened here: the result hands over the label and the values to
            // carry, and the message is shown only if tellsCreatedBeforeNext() agrees.
            result.next = DocumentSaveResult::Next::NewForm;
            result.savedAndNewLabel = savedAndNewLabel(created.number.trimmed());
            result.carry = nextCarry();
            co_return result;
        }
        result.message = createdMessage();
        if (ui.message)
            ui.message(result.message, EntryMessageTone::Success);
        if (created.detailRoute.isEmpty()) {
            result.next = DocumentSaveResult::Next::Close;
        } else {
            beforeOpenDetail(created);
            result.next = DocumentSaveResult::Next::OpenDetail;
            result.detailRoute = created.detailRoute;
            result.detailArgument = created.detailArgument;
        }
        co_return result;
    } catch (...) {
        // C++ forbids co_await inside a catch block, so only the text is kept here and
        // onSendFailure is awaited after it.
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return result;
    QCoro::Task<DocumentSaveResult> failed = onSendFailure(ui, attempt, failure);
    co_return co_await failed;
}

QCoro::Task<> DocumentEntryController::afterLiveCreate(Created) {
    co_return;
}

// Default handling: shows the error and returns it with the outcome from failureOutcome(); next is
// left at its default.
QCoro::Task<DocumentSaveResult> DocumentEntryController::onSendFailure(DocumentSaveUi ui, Attempt,
                                                                       QString failure) {
    DocumentSaveResult result;
    result.outcome = failureOutcome();
    result.message = failure;
    if (ui.message)
        ui.message(failure, EntryMessageTone::Danger);
    co_return result;
}
