#include "core/controllers/quotation_entry_controller.h"

#include "core/models/json_fields.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/repositories/sales_repository.h"
#include "core/utils/error_utils.h"

#include <QPointer>

namespace {

QCoro::Task<> nothing() {
    co_return;
}

}  // namespace

QuotationEntrySource QuotationEntrySource::fromRepository() {
    QuotationEntrySource s;
    s.create = [](SalesDocKind kind, QJsonObject body) {
        return kind == SalesDocKind::Order ? SalesRepository::instance().createSalesOrder(body)
                                           : SalesRepository::instance().createQuotation(body);
    };
    s.update = [](SalesDocKind kind, int id, QJsonObject body) {
        return kind == SalesDocKind::Order ? SalesRepository::instance().updateSalesOrder(id, body)
                                           : SalesRepository::instance().updateQuotation(id, body);
    };
    return s;
}

QuotationFormState::Store QuotationFormState::viewOf(const ListStore* store, bool empty) {
    Store s;
    s.empty = empty;
    s.loading = store && store->isLoading();
    s.error = store ? store->error() : QString();
    return s;
}

QuotationFormState QuotationFormState::of(bool order, const Store& customers,
                                          const Store& products) {
    QuotationFormState s;
    if (order) {
        if ((customers.empty && customers.loading) || (products.empty && products.loading)) {
            s.body = Body::Loading;
            return s;
        }
        QStringList errors;
        if (customers.empty && !customers.error.isEmpty())
            errors << customers.error;
        if (products.empty && !products.error.isEmpty())
            errors << products.error;
        if (!errors.isEmpty()) {
            s.body = Body::Failed;
            s.error = errors.join(QStringLiteral("\n\n"));
        }
        return s;
    }
    // Either list holding rows shows the form.
    if (!customers.empty || !products.empty)
        return s;
    if (customers.loading || products.loading) {
        s.body = Body::Loading;
    } else if (!customers.error.isEmpty() || !products.error.isEmpty()) {
        s.body = Body::Failed;
        s.error = customers.error.isEmpty() ? products.error : customers.error;
    }
    return s;
}

QuotationEntryController::QuotationEntryController(Deps deps, SalesDocKind kind,
                                                   bool roundOffSetting, QDateTime now,
                                                   QObject* parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_entry(QuotationEntry::newForm(kind, roundOffSetting, now)) {}

std::optional<QJsonObject> QuotationEntryController::business() const {
    return m_deps.business ? m_deps.business() : std::nullopt;
}

void QuotationEntryController::setArgument(std::optional<QJsonObject> editRecord,
                                           std::optional<CarryOver> carry) {
    m_editRecord = std::move(editRecord);
    m_carry = m_editRecord ? std::nullopt : std::move(carry);
    // Editing is known from the start, so the title and buttons say so.
    if (m_editRecord)
        m_entry.editRecord = *m_editRecord;
}

QCoro::Task<> QuotationEntryController::loadDependencies() {
    QPointer<QuotationEntryController> self(this);
    // The stores keep their failures; the form shows them with a retry.
    QCoro::Task<> customers = m_deps.customers ? m_deps.customers->loadAll() : nothing();
    QCoro::Task<> products = m_deps.products ? m_deps.products->loadAll() : nothing();
    co_await customers;
    co_await products;
    if (!self)
        co_return;
    const QList<Customer> customerRows =
        m_deps.customers ? m_deps.customers->customers() : QList<Customer>();
    const QList<Product> productRows =
        m_deps.products ? m_deps.products->products() : QList<Product>();
    if (m_editRecord) {
        m_entry.prefill(*m_editRecord, customerRows, productRows, business());
    } else if (m_carry) {
        m_entry.applyCarry(*m_carry, customerRows, business());
    }
    emit changed();
}

void QuotationEntryController::selectCustomer(const Customer& customer) {
    m_entry.customer = customer;
    m_entry.applyAutoGstType(business());
    emit changed();
}

void QuotationEntryController::setSaving(bool on) {
    if (m_saving == on)
        return;
    m_saving = on;
    emit changed();
}

QCoro::Task<QuotationSaveResult> QuotationEntryController::save(MessageSink message, bool andNew) {
    QPointer<QuotationEntryController> self(this);
    QuotationSaveResult result;
    if (m_saving)
        co_return result;
    if (const std::optional<QString> failure = m_entry.checkBeforeSave()) {
        result.message = *failure;
        if (message)
            message(*failure, EntryMessageTone::Plain);
        co_return result;
    }
    setSaving(true);
    QCoro::Task<QuotationSaveResult> sending = send(message, andNew && !m_entry.isEdit());
    result = co_await sending;
    if (self)
        setSaving(false);
    co_return result;
}

QCoro::Task<QuotationSaveResult> QuotationEntryController::send(MessageSink message, bool andNew) {
    QPointer<QuotationEntryController> self(this);
    QuotationSaveResult result;
    const QJsonObject body = m_entry.requestBody();
    const SalesDocKind kind = m_entry.kind();
    QString failure;
    try {
        if (m_entry.isEdit()) {
            const int id = m_entry.editId();
            co_await m_deps.source.update(kind, id, body);
            if (!self)
                co_return result;
            result.outcome = QuotationSaveResult::Outcome::Updated;
            result.next = QuotationSaveResult::Next::Close;
            result.message = m_entry.updatedMessage();
            if (message)
                message(result.message, EntryMessageTone::Success);
            co_return result;
        }
        const QJsonObject reply = co_await m_deps.source.create(kind, body);
        if (!self)
            co_return result;
        const QJsonValue success = reply.value(QStringLiteral("success"));
        if (!success.isBool() || !success.toBool()) {
            const QString text = jsonTextForm(reply.value(QStringLiteral("message"))).trimmed();
            result.outcome = QuotationSaveResult::Outcome::Refused;
            result.message = text.isEmpty() ? QStringLiteral("Failed") : text;
            if (message)
                message(result.message, EntryMessageTone::Danger);
            co_return result;
        }
        const QJsonValue savedValue = reply.value(m_entry.replyKey());
        const std::optional<QJsonObject> saved =
            savedValue.isObject() ? std::optional<QJsonObject>(savedValue.toObject())
                                  : std::nullopt;
        result.outcome =
            saved ? QuotationSaveResult::Outcome::Created : QuotationSaveResult::Outcome::Queued;
        if (andNew) {
            const QString number =
                saved ? jsonTextForm(saved->value(m_entry.numberKey())) : QString();
            result.next = QuotationSaveResult::Next::NewForm;
            result.savedAndNewLabel = m_entry.savedAndNewLabel(number.trimmed());
            result.carry = m_entry.nextCarry();
            co_return result;
        }
        result.message = m_entry.createdMessage();
        if (message)
            message(result.message, EntryMessageTone::Success);
        if (saved && saved->contains(QStringLiteral("id"))) {
            result.next = QuotationSaveResult::Next::OpenDetail;
            result.saved = *saved;
        } else {
            result.next = QuotationSaveResult::Next::Close;
        }
        co_return result;
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return result;
    result.outcome = QuotationSaveResult::Outcome::Failed;
    result.message = failure;
    if (message)
        message(failure, EntryMessageTone::Danger);
    co_return result;
}
