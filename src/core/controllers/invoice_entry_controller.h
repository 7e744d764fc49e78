#pragma once

#include "core/controllers/document_entry_controller.h"
#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/invoice_entry.h"
#include "core/repositories/business_tools_repository.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class InvoicesProvider;

// Where the invoice form reads the customer's price data and the salesmen:
// the business tools repository in the application, a stand-in in tests.
struct InvoiceEntrySource {
    std::function<QCoro::Task<CustomerPricing>(int customerId)> pricing;
    std::function<QCoro::Task<LastSalePriceMap>(int customerId)> lastPrices;
    std::function<QCoro::Task<QList<Salesman>>()> salesmen;

    static InvoiceEntrySource fromRepository();
};

using InvoiceSaveUi = DocumentSaveUi;
using InvoiceSaveResult = DocumentSaveResult;

// A sales invoice the server has just created and answered with.
struct SavedInvoice {
    Invoice invoice;  // the reply's invoice, without lines
    int id = 0;       // 0 when the reply gave none
    QString invoiceNumber;
    Customer customer;
    QList<InvoiceEntryLine> lines;  // the form's lines as saved
    QJsonObject invoiceMap;         // the invoice as the accounting push reads it
    QJsonObject partyMap;           // the party as the accounting push reads it
};

// The sales invoice form without widgets, on the document entry controller:
// it opens the form for its route argument (an Invoice to edit, a
// CarryOver, a combined source), loads the salesmen and the customer's
// price data, reprices, and saves through the invoice store. The checks add
// serial numbers and stock (a dialog); a credit-limit refusal offers "Save
// anyway" once to whoever may manage parties; a live create is pushed to
// the accounting software.
class InvoiceEntryController : public DocumentEntryController {
    Q_OBJECT
public:
    struct Deps : DocumentEntryController::Deps {
        InvoicesProvider* invoices = nullptr;
        InvoiceEntrySource source;
    };

    InvoiceEntryController(Deps deps, bool roundOffSetting, QDateTime now,
                           QObject* parent = nullptr);

    DocumentEntry& document() override { return m_entry; }
    InvoiceEntry& entry() { return m_entry; }
    const InvoiceEntry& entry() const { return m_entry; }

    // Reads the route argument (an Invoice to edit, a CarryOver, a
    // CombinedInvoiceSource, or anything else for a new invoice), then
    // loads as loadDependencies does. Also the retry of a failed load.
    QCoro::Task<> open(QVariant argument);
    // The argument's mode as read by open(), for the screen's first frame.
    void readArgument(const QVariant& argument);

    // Price data of the selected customer; replies for another customer are
    // dropped. Neither reprices.
    QCoro::Task<> loadPricing();
    QCoro::Task<> loadLastPrices();
    // Picks the customer, applies the GST type rule, loads both price sets
    // and then reprices the eligible lines.
    QCoro::Task<> selectCustomer(Customer customer) override;
    using DocumentEntryController::save;
    // The save with the credit-limit override already given.
    QCoro::Task<InvoiceSaveResult> save(InvoiceSaveUi ui, bool andNew, bool overrideCreditLimit);

    // Called once for every invoice the server created live (not queued,
    // not on update), after the reply and before the form moves on.
    std::function<void(const SavedInvoice&)> onLiveSaved;
    // Where a failed Tally push of a created invoice is reported. The push
    // ends after the form has moved on, so this must reach whatever the user
    // sees by then (an application-wide message host), not the form itself;
    // left empty, the failure goes to the log.
    std::function<void(const QString& text)> reportTallyFailure;

signals:
    // The same moment as onLiveSaved, for whoever prefers a signal.
    void liveSaved(const SavedInvoice& saved);

protected:
    bool applyLoaded(const QList<Customer>& customers, const QList<Product>& products) override;
    void beforeLoad() override;
    std::optional<SaveCheckFailure> check() const override;
    QCoro::Task<> sendUpdate(Attempt attempt) override;
    QCoro::Task<Created> sendCreate(Attempt attempt) override;
    QCoro::Task<> afterLiveCreate(Created created) override;
    void beforeOpenDetail(const Created& created) override;
    QCoro::Task<DocumentSaveResult> onSendFailure(DocumentSaveUi ui, Attempt attempt,
                                                  QString failure) override;
    DocumentSaveResult::Outcome failureOutcome() const override {
        return DocumentSaveResult::Outcome::Refused;
    }
    QString updatedMessage() const override { return QStringLiteral("Invoice updated!"); }
    QString createdMessage() const override { return QStringLiteral("Invoice created!"); }
    QString savedAndNewLabel(const QString& number) const override;
    CarryOver nextCarry() const override { return m_entry.nextCarry(); }

private:
    QCoro::Task<> loadSalesmen();

    Deps m_deps;
    InvoiceEntry m_entry;
};

Q_DECLARE_METATYPE(SavedInvoice)
