#pragma once

#include "core/controllers/document_entry_controller.h"
#include "core/models/carry_over.h"
#include "core/models/purchase_bill_entry.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class VendorsProvider;

// Where the bill form sends its writes: the purchase repository in the
// application, a stand-in in tests.
struct PurchaseBillSource {
    std::function<QCoro::Task<PurchaseBillCreateReply>(PurchaseBillRequest request)> create;
    // Raises the server's refusal.
    std::function<QCoro::Task<>(qint64 id, PurchaseBillRequest request)> update;

    static PurchaseBillSource fromRepository();
};

// The purchase bill form without widgets, on the document entry controller:
// it loads vendors and products, applies the route argument (a saved bill
// map to edit, or the carry of Save & New), saves through the purchase
// repository, and after a live create hands the bill to Tally when
// auto-push is on.
class PurchaseBillEntryController : public DocumentEntryController {
    Q_OBJECT
public:
    struct Deps : DocumentEntryController::Deps {
        VendorsProvider* vendors = nullptr;
        PurchaseBillSource source;
    };

    PurchaseBillEntryController(Deps deps, bool roundOffSetting, QDateTime now,
                                QObject* parent = nullptr);

    DocumentEntry& document() override { return m_entry; }
    PurchaseBillEntry& entry() { return m_entry; }
    const PurchaseBillEntry& entry() const { return m_entry; }
    VendorsProvider* vendors() const { return m_deps.vendors; }

    // The route argument: a string-keyed map with "id" is a bill to edit
    // (editing is known at once); a CarryOver starts a new bill from it;
    // anything else is a new, empty bill.
    void setArgument(const QVariant& argument);

    ListStore* partyStore() const override;
    QList<Customer> partyRows() const override;
    QCoro::Task<> loadParties() override;

    // Where a failed Tally push is told ("Invoice saved, but Tally push
    // failed: …"); unset: the log.
    std::function<void(const QString&)> reportTallyFailure;

protected:
    bool applyLoaded(const QList<Customer>& vendors, const QList<Product>& products) override;
    std::optional<SaveCheckFailure> check() const override { return m_entry.checkBeforeSave(); }
    QCoro::Task<> sendUpdate(Attempt attempt) override;
    QCoro::Task<Created> sendCreate(Attempt attempt) override;
    QCoro::Task<> afterLiveCreate(Created created) override;
    QString updatedMessage() const override { return QStringLiteral("Purchase invoice updated!"); }
    QString createdMessage() const override { return QStringLiteral("Purchase invoice created!"); }
    QString savedAndNewLabel(const QString& number) const override {
        return PurchaseBillEntry::savedAndNewLabel(number);
    }
    CarryOver nextCarry() const override { return m_entry.nextCarry(); }

private:
    Deps m_deps;
    PurchaseBillEntry m_entry;
    std::optional<QJsonObject> m_editBill;
};
