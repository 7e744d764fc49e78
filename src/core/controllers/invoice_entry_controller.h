#pragma once

#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/invoice_entry.h"
#include "core/repositories/business_tools_repository.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class CustomersProvider;
class ProductsProvider;
class InvoicesProvider;

// Where the invoice form reads the customer's price data and the salesmen:
// the business tools repository in the application, a stand-in in tests.
struct InvoiceEntrySource {
    std::function<QCoro::Task<CustomerPricing>(int customerId)> pricing;
    std::function<QCoro::Task<QJsonObject>(int customerId)> lastPrices;
    std::function<QCoro::Task<QList<Salesman>>()> salesmen;

    static InvoiceEntrySource fromRepository();
};

// How a message bar of the form looks.
enum class EntryMessageTone { Plain, Success, Danger };

// What the screen shows for the save: message bars and the two dialogs.
// Every member may be left empty (nothing shown; a missing credit-limit
// dialog counts as "Cancel").
struct InvoiceSaveUi {
    // The form's own field checks; false stops the save (the fields show why).
    std::function<bool()> validateFields;
    std::function<void(const QString& text, EntryMessageTone tone)> message;
    // "Insufficient Stock" with one "OK"; the save ends when it closes.
    std::function<QCoro::Task<>(QString title, QString text)> stockDialog;
    // "Credit limit exceeded" showing `message`, with "Cancel" and, only when
    // `offerSaveAnyway`, "Save anyway"; true when "Save anyway" was chosen.
    std::function<QCoro::Task<bool>(QString message, bool offerSaveAnyway)> creditLimitDialog;
};

// A sales invoice the server has just created and answered with.
struct SavedInvoice {
    QJsonObject invoice;  // the reply's `invoice` object as it came
    int id = 0;           // 0 when the reply gave none
    QString invoiceNumber;
    Customer customer;
    QList<InvoiceEntryLine> lines;  // the form's lines as saved
    QJsonObject invoiceMap;         // the invoice as the accounting push reads it
    QJsonObject partyMap;           // the party as the accounting push reads it
};

// How a save ended and where the form goes next.
struct InvoiceSaveResult {
    enum class Outcome {
        NotSent,    // a check failed, or the stock dialog was shown
        Cancelled,  // "Cancel" on the credit-limit dialog
        Created,    // the server created it (live)
        Queued,     // kept offline; replayed later
        Updated,
        Refused,  // the request failed; the message was shown
    };
    enum class Next { Stay, OpenDetail, Close, NewForm };
    Outcome outcome = Outcome::NotSent;
    Next next = Next::Stay;
    std::optional<int> invoiceId;    // OpenDetail
    QString message;                 // what was shown (or the failure)
    QString savedAndNewLabel;        // NewForm: "Invoice INV-0001", "Invoice" when queued
    std::optional<CarryOver> carry;  // NewForm
};

// The sales invoice form without widgets: it owns the entry state, opens
// the form for its route argument, loads price data, reprices, and saves.
// The screen binds its fields to entry(), calls changed() after typing, and
// implements InvoiceSaveUi. Work that finishes after the controller is gone
// is dropped.
class InvoiceEntryController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        CustomersProvider* customers = nullptr;
        ProductsProvider* products = nullptr;
        InvoicesProvider* invoices = nullptr;
        InvoiceEntrySource source;
        // The signed-in user's role ("role" of the user record) and business.
        std::function<std::optional<QString>()> role;
        std::function<std::optional<QJsonObject>()> business;
    };

    InvoiceEntryController(Deps deps, bool roundOffSetting, QDateTime now,
                           QObject* parent = nullptr);

    InvoiceEntry& entry() { return m_entry; }
    const InvoiceEntry& entry() const { return m_entry; }
    bool isSaving() const { return m_saving; }

    // Reads the route argument (an Invoice to edit, a CarryOver, a
    // CombinedInvoiceSource, or anything else for a new invoice), starts the
    // salesmen load without waiting, loads customers and products together
    // and applies the argument. Also the retry of a failed load.
    QCoro::Task<> open(QVariant argument);
    // The argument's mode as read by open(), for the screen's first frame.
    void readArgument(const QVariant& argument);
    QCoro::Task<> loadDependencies();

    // Price data of the selected customer; replies for another customer are
    // dropped. Neither reprices.
    QCoro::Task<> loadPricing();
    QCoro::Task<> loadLastPrices();
    // Picks the customer, applies the GST type rule, loads both price sets
    // and then reprices the eligible lines.
    QCoro::Task<> selectCustomer(Customer customer);
    // The first product of the store with this barcode (exact), applied to
    // the line; false when none matches.
    bool applyBarcode(int line, const QString& barcode);

    // Checks, sends and reports; see InvoiceSaveResult.
    QCoro::Task<InvoiceSaveResult> save(InvoiceSaveUi ui, bool andNew = false,
                                        bool overrideCreditLimit = false);

    // Called once for every invoice the server created live (not queued,
    // not on update), after the reply and before the form moves on.
    std::function<void(const SavedInvoice&)> onLiveSaved;
    // Where a failed Tally push of a created invoice is reported. The push
    // ends after the form has moved on, so this must reach whatever the user
    // sees by then (an application-wide message host), not the form itself;
    // left empty, the failure goes to the log.
    std::function<void(const QString& text)> reportTallyFailure;

signals:
    void changed();
    // The same moment as onLiveSaved, for whoever prefers a signal.
    void liveSaved(const SavedInvoice& saved);

private:
    QCoro::Task<> loadSalesmen();
    QCoro::Task<InvoiceSaveResult> sendAndReport(InvoiceSaveUi ui, bool andNew,
                                                 bool overrideCreditLimit);
    void setSaving(bool on);

    Deps m_deps;
    InvoiceEntry m_entry;
    std::optional<CarryOver> m_carry;
    bool m_saving = false;
};

Q_DECLARE_METATYPE(SavedInvoice)
