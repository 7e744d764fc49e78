#pragma once

#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/document_entry.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class CustomersProvider;
class ListStore;
class ProductsProvider;

// How a message bar of an entry form looks.
enum class EntryMessageTone { Plain, Success, Danger };

// What an entry screen shows for a save: message bars and the two dialogs.
// Every member may be left empty (nothing shown; a missing credit-limit
// dialog counts as "Cancel").
struct DocumentSaveUi {
    // The form's own field checks; false stops the save (the fields show why).
    std::function<bool()> validateFields;
    std::function<void(const QString& text, EntryMessageTone tone)> message;
    // Points at the field a failed check is about (after its message).
    std::function<void(const SaveCheckFailure& failure)> pointAt;
    // A check whose text needs a dialog ("Insufficient Stock") with one "OK";
    // the save ends when it closes.
    std::function<QCoro::Task<>(QString title, QString text)> stockDialog;
    // "Credit limit exceeded" showing `message`, with "Cancel" and, only when
    // `offerSaveAnyway`, "Save anyway"; true when "Save anyway" was chosen.
    std::function<QCoro::Task<bool>(QString message, bool offerSaveAnyway)> creditLimitDialog;
};

// What the body of a document entry form shows while its customers and
// products load.
struct DocumentFormState {
    enum class Body { Loading, Failed, Form };
    Body body = Body::Form;
    QString error;  // Failed: the text of the error view

    // A quotation or proforma blocks only while both lists are empty; an
    // order or an invoice blocks while either list is empty and its store is
    // loading or failed (both errors shown, the customers' first; an invoice
    // names them "Customers: " and "Products: ").
    struct Store {
        bool empty = true;
        bool loading = false;
        QString error;
    };
    enum class Rule { EitherList, BothLists, EitherListNamed };
    static DocumentFormState of(Rule rule, const Store& customers, const Store& products);
    static Store viewOf(const ListStore* store, bool empty);
};
// How a save ended and where the form goes next.
struct DocumentSaveResult {
    enum class Outcome {
        NotSent,    // a check failed (or its dialog was shown)
        Cancelled,  // "Cancel" on a dialog that offered to send anyway
        Created,    // the server created it and answered with it (live)
        Queued,     // kept offline, or answered without the saved document
        Updated,
        Refused,  // the server said no: its message was shown
        Failed,   // the request failed: the friendly error was shown
    };
    enum class Next { Stay, OpenDetail, Close, NewForm };
    Outcome outcome = Outcome::NotSent;
    Next next = Next::Stay;
    QString message;                 // what was shown (or the failure)
    QString savedAndNewLabel;        // NewForm: "Invoice INV-0001", "Order" when queued
    std::optional<CarryOver> carry;  // NewForm
    // OpenDetail: the detail route and what it is pushed with.
    QString detailRoute;
    QVariant detailArgument;
    // Created: the saved document as the server answered it (an Invoice, a
    // SalesDoc, …), for whoever needs more than its id.
    QVariant saved;
};
Q_DECLARE_METATYPE(DocumentSaveResult)

// The entry form of any document without widgets: it owns the entry state
// (through the kind's controller), loads the customers and products the
// form picks from, applies the route argument once they are in, and runs the
// save: the checks, the request, the outcomes live / queued / refused /
// failed, Save & New and the hook that follows a live create (the accounting
// push of invoices). A kind describes its requests, texts and extra steps by
// overriding the protected hooks. Work that finishes after the controller is
// gone is dropped.
class DocumentEntryController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        CustomersProvider* customers = nullptr;
        ProductsProvider* products = nullptr;
        // The signed-in user's role ("role" of the user record) and business.
        std::function<std::optional<QString>()> role;
        std::function<std::optional<QJsonObject>()> business;
    };

    virtual DocumentEntry& document() = 0;
    const DocumentEntry& document() const {
        return const_cast<DocumentEntryController*>(this)->document();
    }
    bool isSaving() const { return m_saving; }
    std::optional<QString> role() const;
    std::optional<QJsonObject> business() const;
    CustomersProvider* customers() const { return m_base.customers; }
    ProductsProvider* products() const { return m_base.products; }
    // The parties the document is made out to and their store: the customers,
    // unless the kind deals with others (a purchase bill's vendors).
    virtual ListStore* partyStore() const;
    virtual QList<Customer> partyRows() const;
    // Reloads the parties' store (never raises; the store keeps its error).
    virtual QCoro::Task<> loadParties();

    // Reloads customers and products together, then applies the route
    // argument (prefill for an edit, the carry-over of Save & New, …). Also
    // the retry of a failed load.
    QCoro::Task<> loadDependencies();
    // Whether the document differs from where it was loaded or last saved.
    bool hasUnsavedChanges() const;
    // Picks the customer and applies the automatic GST type; a kind may go
    // on (invoices load the customer's prices and reprice).
    virtual QCoro::Task<> selectCustomer(Customer customer);
    // The first product of the store with this barcode (exact), applied to
    // the line; false when none matches.
    bool applyBarcode(int line, const QString& barcode);

    // Checks, sends and reports; see DocumentSaveResult. `andNew` asks for
    // Save & New, which an edit never does.
    QCoro::Task<DocumentSaveResult> save(DocumentSaveUi ui, bool andNew = false);

signals:
    void changed();

protected:
    DocumentEntryController(Deps deps, QObject* parent);

    // What a create answered.
    struct Created {
        bool refused = false;  // the server said no in its reply
        QString refusal;       // its message ("Failed" when it gave none)
        // The saved document when the server answered with it (live);
        // none: queued.
        QVariant saved;
        QString number;  // its number, for the Save & New label
        // Where the form goes after a plain save; an empty route closes it.
        QString detailRoute;
        QVariant detailArgument;
    };
    // A send that another attempt may follow (the credit-limit override).
    struct Attempt {
        bool andNew = false;
        bool override = false;
    };

    // --- the kind's hooks ---
    // Called when both stores have loaded: prefill or carry-over; true when
    // the entry changed (the form is redrawn).
    virtual bool applyLoaded(const QList<Customer>& customers, const QList<Product>& products) = 0;
    // Runs before the stores load, without being waited for.
    virtual void beforeLoad() {}
    // The checks before anything is sent; a Stock failure opens the dialog.
    virtual std::optional<SaveCheckFailure> check() const = 0;
    virtual QCoro::Task<> sendUpdate(Attempt attempt) = 0;
    virtual QCoro::Task<Created> sendCreate(Attempt attempt) = 0;
    // After a live create, before the form moves on.
    virtual QCoro::Task<> afterLiveCreate(Created created);
    // Before the form is replaced by the saved document's detail.
    virtual void beforeOpenDetail(const Created&) {}
    // A send that raised: shows the failure and answers the outcome. The
    // default shows it in red with failureOutcome().
    virtual QCoro::Task<DocumentSaveResult> onSendFailure(DocumentSaveUi ui, Attempt attempt,
                                                          QString failure);
    virtual DocumentSaveResult::Outcome failureOutcome() const {
        return DocumentSaveResult::Outcome::Failed;
    }
    // The kind's texts: "Invoice updated!", "Quotation created!", the Save &
    // New label for a number (empty when queued).
    virtual QString updatedMessage() const = 0;
    virtual QString createdMessage() const = 0;
    virtual QString savedAndNewLabel(const QString& number) const = 0;
    virtual CarryOver nextCarry() const = 0;
    // Whether a create that starts the next form says so first, as a plain
    // save does (a form in a sheet closes and leaves the message behind).
    virtual bool tellsCreatedBeforeNext() const { return false; }

    QCoro::Task<DocumentSaveResult> runSave(DocumentSaveUi ui, Attempt attempt);
    void setSaving(bool on);

    std::optional<CarryOver> m_carry;

private:
    QCoro::Task<DocumentSaveResult> sendAndReport(DocumentSaveUi ui, Attempt attempt);

    Deps m_base;
    bool m_saving = false;
    // The document as loaded or last saved (draftState).
    std::optional<QJsonObject> m_savedState;
};
