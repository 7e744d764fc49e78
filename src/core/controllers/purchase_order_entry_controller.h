#pragma once

#include "core/controllers/document_entry_controller.h"
#include "core/models/purchase_order_entry.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>

// The purchase order form without widgets, on the document entry
// controller: it picks from the vendors and products the order list looked
// up (nothing is loaded here), and saves through the purchase repository. A
// save that starts the next order still says the order was created, since
// the form's sheet closes and the next one opens in its place.
class PurchaseOrderEntryController : public DocumentEntryController {
    Q_OBJECT
public:
    PurchaseOrderEntryController(QList<Vendor> vendors, QList<Product> products,
                                 PurchaseOrderEntry entry, QObject* parent = nullptr);

    DocumentEntry& document() override { return m_entry; }
    PurchaseOrderEntry& entry() { return m_entry; }
    const PurchaseOrderEntry& entry() const { return m_entry; }
    const QList<Product>& productRows() const { return m_products; }

    QList<Customer> partyRows() const override;

protected:
    bool applyLoaded(const QList<Customer>&, const QList<Product>&) override { return false; }
    std::optional<SaveCheckFailure> check() const override { return m_entry.checkBeforeSave(); }
    QCoro::Task<> sendUpdate(Attempt attempt) override;
    QCoro::Task<Created> sendCreate(Attempt attempt) override;
    bool tellsCreatedBeforeNext() const override { return true; }
    QString updatedMessage() const override { return QStringLiteral("Purchase order updated."); }
    QString createdMessage() const override { return QStringLiteral("Purchase order created."); }
    QString savedAndNewLabel(const QString&) const override {
        return QStringLiteral("Purchase order");
    }
    CarryOver nextCarry() const override { return m_entry.carryOver(); }

private:
    QList<Vendor> m_vendors;
    QList<Product> m_products;
    PurchaseOrderEntry m_entry;
};
