/*
 * Fits the purchase bill form into the shared document entry flow. Vendors are recast as Customer
 * rows so that the base can treat them like any other party, and a save sends the request that
 * m_entry builds through the two functions of PurchaseBillSource. setArgument must run before
 * applyLoaded, because it chooses between the bill to edit and the carry that applyLoaded then
 * puts into the form. A create that saved a bill fills Created, and afterLiveCreate builds the
 * Tally push from it.
 */
#include "core/controllers/purchase_bill_entry_controller.h"

#include "core/providers/products_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/repositories/purchase_repository.h"
#include "core/services/tally_auto_push.h"

#include <QDebug>
#include <QJsonObject>
#include <QPointer>

PurchaseBillSource PurchaseBillSource::fromRepository() {
    PurchaseBillSource s;
    // The repository singleton is looked up when the function is called, so building a source does
    // not touch it.
    s.create = [](PurchaseBillRequest request) {
        return PurchaseRepository::instance().createPurchaseInvoice(std::move(request));
    };
    s.update = [](qint64 id, PurchaseBillRequest request) {
        return PurchaseRepository::instance().updatePurchaseInvoice(id, std::move(request));
    };
    return s;
}

// Bases are initialised before members, so the base reads deps while it is still whole and the
// move into m_deps comes after.
PurchaseBillEntryController::PurchaseBillEntryController(Deps deps, bool roundOffSetting,
                                                         QDateTime now, QObject* parent)
    : DocumentEntryController(deps, parent),
      m_deps(std::move(deps)),
      m_entry(PurchaseBillEntry::newForm(roundOffSetting, now)) {}

void PurchaseBillEntryController::setArgument(const QVariant& argument) {
    QJsonObject map;
    if (argument.metaType() == QMetaType::fromType<QJsonObject>())
        map = argument.value<QJsonObject>();
    else if (argument.metaType() == QMetaType::fromType<QVariantMap>())
        map = QJsonObject::fromVariantMap(argument.toMap());
    // A missing id and a JSON null id both mean there is no saved bill, and the argument then goes
    // to CarryOver::from.
    const QJsonValue id = map.value(QStringLiteral("id"));
    if (!id.isUndefined() && !id.isNull()) {
        m_editBill = map;
        m_entry.editBill = map;
        m_carry.reset();
        return;
    }
    m_carry = CarryOver::from(argument);
}

ListStore* PurchaseBillEntryController::partyStore() const {
    return m_deps.vendors;
}

QList<Customer> PurchaseBillEntryController::partyRows() const {
    QList<Customer> rows;
    if (!m_deps.vendors)
        return rows;
    // A missing vendor store gives an empty list, not an error.
    rows.reserve(m_deps.vendors->vendors().size());
    for (const Vendor& v : m_deps.vendors->vendors()) rows << PurchaseBillEntry::asParty(v);
    return rows;
}

QCoro::Task<> PurchaseBillEntryController::loadParties() {
    if (m_deps.vendors)
        co_await m_deps.vendors->loadAll();
}

bool PurchaseBillEntryController::applyLoaded(const QList<Customer>& vendorRows,
                                              const QList<Product>& productRows) {
    // The bill to edit wins over a carry; with neither, the new form stays as the constructor made
    // it.
    if (m_editBill)
        m_entry.prefill(*m_editBill, vendorRows, productRows, business());
    else if (m_carry)
        m_entry.applyCarry(*m_carry, vendorRows, business());
    return true;
}

QCoro::Task<> PurchaseBillEntryController::sendUpdate(Attempt) {
    // Id and request are taken before the wait, so edits made meanwhile do not reach this update.
    const qint64 id = m_entry.editId();
    const PurchaseBillRequest request = m_entry.request();
    co_await m_deps.source.update(id, request);
}

QCoro::Task<DocumentEntryController::Created> PurchaseBillEntryController::sendCreate(Attempt) {
    const PurchaseBillRequest request = m_entry.request();
    const PurchaseBillCreateReply reply = co_await m_deps.source.create(request);
    Created created;
    // A refusal is an answer from the server, so it travels in Created and is not thrown.
    if (!reply.accepted) {
        created.refused = true;
        created.refusal = reply.message.trimmed();
        co_return created;
    }
    // Accepted without a saved bill: number and detail route stay unset.
    if (!reply.saved)
        co_return created;
    created.saved = QVariant::fromValue(reply.bill);
    created.number = reply.saved->invoiceNumber;
    created.detailRoute = QStringLiteral("/purchase-invoices/detail");
    created.detailArgument = created.saved;
    co_return created;
}

QCoro::Task<> PurchaseBillEntryController::afterLiveCreate(Created created) {
    if (!m_entry.customer)
        co_return;
    // The lines and vendor as they were saved; the form may be gone by the
    // time the push ends.
    const QJsonObject invoice = m_entry.pushInvoiceMap(created.saved.value<QJsonObject>());
    const QJsonObject party = m_entry.pushPartyMap();
    // The callback holds its own copy of reportTallyFailure and no pointer to this controller, so
    // it can still report after the form is gone.
    TallyAutoPush::OnFailure onFailure = [report = reportTallyFailure](const QString& text) {
        const QString message = QStringLiteral("Invoice saved, but Tally push failed: ") + text;
        if (report)
            report(message);
        else
            qWarning().noquote() << message;
    };
    QCoro::Task<bool> push = TallyAutoPush::invoice(invoice, false, party, std::move(onFailure));
    co_await std::move(push);
}
