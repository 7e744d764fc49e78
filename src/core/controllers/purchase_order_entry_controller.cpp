/*
 * Fits a purchase order form into the shared document entry flow, using vendors and products that
 * are handed over ready at construction. Update and create both go through savePurchaseOrder,
 * where the second argument tells them apart: the edited order's id, or nullopt for a new one.
 */
#include "core/controllers/purchase_order_entry_controller.h"

#include "core/models/purchase_bill_entry.h"
#include "core/repositories/purchase_repository.h"

#include <QVariant>

PurchaseOrderEntryController::PurchaseOrderEntryController(QList<Vendor> vendors,
                                                           QList<Product> products,
                                                           PurchaseOrderEntry entry,
                                                           QObject* parent)
    : DocumentEntryController({}, parent),
      m_vendors(std::move(vendors)),
      m_products(std::move(products)),
      m_entry(std::move(entry)) {}

QList<Customer> PurchaseOrderEntryController::partyRows() const {
    QList<Customer> rows;
    rows.reserve(m_vendors.size());
    // Shares the bill form's conversion, so a vendor looks the same as a party in both forms.
    for (const Vendor& v : m_vendors) rows << PurchaseBillEntry::asParty(v);
    return rows;
}

QCoro::Task<> PurchaseOrderEntryController::sendUpdate(Attempt) {
    const PurchaseOrderBody body = m_entry.body();
    co_await PurchaseRepository::instance().savePurchaseOrder(body, m_entry.editId);
}

QCoro::Task<DocumentEntryController::Created> PurchaseOrderEntryController::sendCreate(Attempt) {
    const PurchaseOrderBody body = m_entry.body();
    const PurchaseOrderSaved saved =
        co_await PurchaseRepository::instance().savePurchaseOrder(body, std::nullopt);
    Created created;
    // A queued order leaves saved empty and still passes its order number on.
    if (!saved.queued)
        created.saved = QVariant::fromValue(saved.id);
    created.number = saved.orderNumber;
    co_return created;
}
