#include "core/controllers/invoice_entry_controller.h"

#include "core/models/json_fields.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"

#include <QDebug>
#include <QJsonArray>
#include <QPointer>

namespace {

QCoro::Task<> nothing() {
    co_return;
}

}  // namespace

InvoiceEntrySource InvoiceEntrySource::fromRepository() {
    InvoiceEntrySource s;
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

InvoiceEntryController::InvoiceEntryController(Deps deps, bool roundOffSetting, QDateTime now,
                                               QObject* parent)
    : QObject(parent),
      m_deps(std::move(deps)),
      m_entry(InvoiceEntry::newForm(roundOffSetting, now)) {}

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
        if (!self)
            co_return;
        m_entry.salesmen = rows;
        emit changed();
    } catch (...) {
        // No salesmen: the field stays hidden and the body leaves them out.
    }
}

QCoro::Task<> InvoiceEntryController::loadDependencies() {
    QPointer<InvoiceEntryController> self(this);
    // Not waited for: the form works without salesmen.
    const QCoro::Task<> salesmen = loadSalesmen();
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
    const std::optional<QJsonObject> business = m_deps.business ? m_deps.business() : std::nullopt;
    if (m_entry.editing) {
        const Invoice invoice = *m_entry.editing;
        m_entry.prefillFromInvoice(invoice, customerRows, productRows, business);
        emit changed();
        const QCoro::Task<> pricing = loadPricing();
    } else if (m_carry) {
        const bool withCustomer = m_entry.applyCarry(*m_carry, customerRows, business);
        emit changed();
        if (withCustomer) {
            const QCoro::Task<> last = loadLastPrices();
            const QCoro::Task<> pricing = loadPricing();
        }
    } else if (m_entry.combined) {
        const CombinedInvoiceSource source = *m_entry.combined;
        m_entry.applyCombined(source, customerRows, productRows, business);
        emit changed();
        const QCoro::Task<> last = loadLastPrices();
        const QCoro::Task<> pricing = loadPricing();
    }
}

QCoro::Task<> InvoiceEntryController::loadPricing() {
    QPointer<InvoiceEntryController> self(this);
    const std::optional<int> customerId =
        m_entry.customer ? std::optional<int>(m_entry.customer->id) : std::nullopt;
    m_entry.pricing.priceLevel =
        m_entry.customer ? m_entry.customer->priceLevel : QStringLiteral("RETAIL");
    m_entry.pricing.partyRates = QJsonObject();
    if (!customerId || !m_deps.source.pricing)
        co_return;
    try {
        const CustomerPricing reply = co_await m_deps.source.pricing(*customerId);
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
    QJsonObject prices;
    try {
        prices = co_await m_deps.source.lastPrices(customerId);
    } catch (...) {
        prices = QJsonObject();
    }
    if (!self || !m_entry.customer || m_entry.customer->id != customerId)
        co_return;
    m_entry.pricing.lastPrices = prices;
}

QCoro::Task<> InvoiceEntryController::selectCustomer(Customer customer) {
    QPointer<InvoiceEntryController> self(this);
    m_entry.customer = customer;
    m_entry.applyAutoGstType(m_deps.business ? m_deps.business() : std::nullopt);
    emit changed();
    QCoro::Task<> last = loadLastPrices();
    QCoro::Task<> pricing = loadPricing();
    co_await last;
    co_await pricing;
    if (!self)
        co_return;
    m_entry.repriceForCustomer();
    emit changed();
}

bool InvoiceEntryController::applyBarcode(int line, const QString& barcode) {
    if (!m_deps.products || barcode.isEmpty())
        return false;
    for (const Product& p : m_deps.products->products()) {
        if (!p.barcode.isEmpty() && p.barcode == barcode) {
            m_entry.applyProduct(line, p);
            emit changed();
            return true;
        }
    }
    return false;
}

void InvoiceEntryController::setSaving(bool on) {
    if (m_saving == on)
        return;
    m_saving = on;
    emit changed();
}

QCoro::Task<InvoiceSaveResult> InvoiceEntryController::save(InvoiceSaveUi ui, bool andNew,
                                                            bool overrideCreditLimit) {
    QPointer<InvoiceEntryController> self(this);
    InvoiceSaveResult result;
    if (ui.validateFields && !ui.validateFields())
        co_return result;
    if (const std::optional<SaveCheckFailure> failure = m_entry.checkBeforeSave()) {
        result.message = failure->text;
        if (failure->kind == SaveCheckFailure::Kind::Stock) {
            if (ui.stockDialog) {
                // Named first: g++ 12 mishandles temporaries inside co_await.
                QCoro::Task<> dialog = ui.stockDialog(kInsufficientStockTitle, failure->text);
                co_await dialog;
            }
        } else if (ui.message) {
            ui.message(failure->text, failure->kind == SaveCheckFailure::Kind::Serials
                                          ? EntryMessageTone::Danger
                                          : EntryMessageTone::Plain);
        }
        co_return result;
    }
    setSaving(true);
    QCoro::Task<InvoiceSaveResult> send = sendAndReport(ui, andNew, overrideCreditLimit);
    result = co_await send;
    if (self)
        setSaving(false);
    co_return result;
}

QCoro::Task<InvoiceSaveResult> InvoiceEntryController::sendAndReport(InvoiceSaveUi ui, bool andNew,
                                                                     bool overrideCreditLimit) {
    QPointer<InvoiceEntryController> self(this);
    InvoiceSaveResult result;
    const QJsonObject body = m_entry.requestBody(overrideCreditLimit);
    QString failure;
    try {
        if (m_entry.isEdit()) {
            co_await m_deps.invoices->update(m_entry.editing->id, body);
            if (!self)
                co_return result;
            result.outcome = InvoiceSaveResult::Outcome::Updated;
            result.next = InvoiceSaveResult::Next::Close;
            result.message = QStringLiteral("Invoice updated!");
            if (ui.message)
                ui.message(result.message, EntryMessageTone::Success);
            co_return result;
        }
        const QJsonObject reply = co_await m_deps.invoices->save(body);
        if (!self)
            co_return result;
        const QJsonValue invoiceValue = reply.value(QStringLiteral("invoice"));
        const std::optional<QJsonObject> invoice =
            invoiceValue.isObject() ? std::optional<QJsonObject>(invoiceValue.toObject())
                                    : std::nullopt;
        std::optional<int> id;
        if (invoice) {
            if (const auto n = readWholeNumber(jsonTextForm(invoice->value(QStringLiteral("id")))))
                id = *n;
        }
        result.outcome =
            invoice ? InvoiceSaveResult::Outcome::Created : InvoiceSaveResult::Outcome::Queued;
        result.invoiceId = id;
        if (invoice && m_entry.customer) {
            SavedInvoice saved;
            saved.invoice = *invoice;
            saved.id = id.value_or(0);
            saved.invoiceNumber = jsonTextForm(invoice->value(QStringLiteral("invoice_number")));
            saved.customer = *m_entry.customer;
            saved.lines = m_entry.items;
            saved.invoiceMap = m_entry.pushInvoiceMap(*invoice);
            saved.partyMap = m_entry.pushPartyMap();
            if (onLiveSaved)
                onLiveSaved(saved);
            if (!self)
                co_return result;
            emit liveSaved(saved);
            if (!self)
                co_return result;
            // Only the settings are read here; the push itself runs on its own
            // and never holds up or undoes the save.
            TallyAutoPush::OnFailure onFailure = [report =
                                                      reportTallyFailure](const QString& text) {
                const QString message =
                    QStringLiteral("Invoice saved, but Tally push failed: ") + text;
                if (report)
                    report(message);
                else
                    qWarning().noquote() << message;
            };
            QCoro::Task<bool> push = TallyAutoPush::invoice(saved.invoiceMap, true, saved.partyMap,
                                                            std::move(onFailure));
            co_await std::move(push);
            if (!self)
                co_return result;
        }
        if (andNew) {
            const QString number =
                invoice ? jsonTextForm(invoice->value(QStringLiteral("invoice_number")))
                        : QString();
            result.next = InvoiceSaveResult::Next::NewForm;
            result.savedAndNewLabel = (QStringLiteral("Invoice ") + number).trimmed();
            result.carry = m_entry.nextCarry();
            co_return result;
        }
        result.message = QStringLiteral("Invoice created!");
        if (ui.message)
            ui.message(result.message, EntryMessageTone::Success);
        if (!id) {
            result.next = InvoiceSaveResult::Next::Close;
            co_return result;
        }
        if (invoice) {
            try {
                QJsonObject header = *invoice;
                header.insert(QStringLiteral("items"), QJsonArray());
                m_deps.invoices->setSelectedInvoice(Invoice::fromJson(header));
            } catch (...) {
                // The detail screen reads it afresh.
            }
        }
        result.next = InvoiceSaveResult::Next::OpenDetail;
        co_return result;
    } catch (...) {
        failure = friendlyError(std::current_exception());
    }
    if (!self)
        co_return result;
    result.message = failure;
    if (!overrideCreditLimit && failure.contains(QLatin1String("credit limit"))) {
        setSaving(false);
        const bool canOverride =
            Rbac::can(m_deps.role ? m_deps.role() : std::nullopt, Permission::manageParties);
        bool again = false;
        if (ui.creditLimitDialog) {
            QCoro::Task<bool> dialog = ui.creditLimitDialog(failure, canOverride);
            again = co_await dialog;
        }
        if (!self)
            co_return result;
        if (again && canOverride) {
            // A fresh pass through every check, busy until it has ended.
            QCoro::Task<InvoiceSaveResult> retry = save(ui, andNew, true);
            co_return co_await retry;
        }
        result.outcome = InvoiceSaveResult::Outcome::Cancelled;
        co_return result;
    }
    result.outcome = InvoiceSaveResult::Outcome::Refused;
    if (ui.message)
        ui.message(failure, EntryMessageTone::Danger);
    co_return result;
}
