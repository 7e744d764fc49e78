#pragma once

#include "core/controllers/document_entry_controller.h"
#include "core/models/recurring_template.h"

#include <qcoro/qcorotask.h>
#include <QObject>

// The recurring invoice template form without widgets, on the document entry
// controller: the template starts with its first invoice 30 days from now,
// picks from the customers and products of the stores, and is only ever
// created, through the recurring repository. The server answers a create
// with success and a message only; a refusal shows the message ("Failed"
// without one) and a failed request "Error: " and why.
class RecurringEntryController : public DocumentEntryController {
    Q_OBJECT
public:
    explicit RecurringEntryController(Deps deps, QObject* parent = nullptr);

    DocumentEntry& document() override { return m_draft; }
    RecurringDraft& draft() { return m_draft; }
    const RecurringDraft& draft() const { return m_draft; }

protected:
    bool applyLoaded(const QList<Customer>&, const QList<Product>&) override { return false; }
    // Quantities and prices are taken as typed.
    std::optional<SaveCheckFailure> check() const override {
        return m_draft.checkPartyAndProducts();
    }
    QCoro::Task<> sendUpdate(Attempt) override;
    QCoro::Task<Created> sendCreate(Attempt attempt) override;
    QCoro::Task<DocumentSaveResult> onSendFailure(DocumentSaveUi ui, Attempt attempt,
                                                  QString failure) override;
    QString updatedMessage() const override { return {}; }
    QString createdMessage() const override { return QStringLiteral("Recurring invoice created"); }
    QString savedAndNewLabel(const QString&) const override { return {}; }
    CarryOver nextCarry() const override { return {}; }

private:
    RecurringDraft m_draft;
};
