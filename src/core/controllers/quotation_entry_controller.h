#pragma once

#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/quotation_entry.h"
#include "core/controllers/invoice_entry_controller.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QJsonObject>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

class CustomersProvider;
class ProductsProvider;
class ListStore;

// Where the quotation and order form sends its writes: the sales repository
// in the application, a stand-in in tests.
struct QuotationEntrySource {
    // The create reply as it came (success false included).
    std::function<QCoro::Task<QJsonObject>(SalesDocKind kind, QJsonObject body)> create;
    std::function<QCoro::Task<>(SalesDocKind kind, int id, QJsonObject body)> update;

    static QuotationEntrySource fromRepository();
};

// What the form's body shows while its customers and products load.
struct QuotationFormState {
    enum class Body { Loading, Failed, Form };
    Body body = Body::Form;
    QString error;  // Failed: the text of the error view

    // A quotation or proforma blocks only while both lists are empty; an
    // order blocks while either list is empty and its store is loading or
    // failed (both errors shown, the customers' first).
    struct Store {
        bool empty = true;
        bool loading = false;
        QString error;
    };
    static QuotationFormState of(bool order, const Store& customers, const Store& products);
    static Store viewOf(const ListStore* store, bool empty);
};

// How a save ended and where the form goes next.
struct QuotationSaveResult {
    enum class Outcome {
        NotSent,  // a check failed
        Created,  // the server created it and answered with it
        Queued,   // answered success without the saved row (offline queue)
        Updated,
        Refused,  // success not true: the server's message, or "Failed"
        Failed,   // the request failed (the friendly error was shown)
    };
    enum class Next { Stay, OpenDetail, Close, NewForm };
    Outcome outcome = Outcome::NotSent;
    Next next = Next::Stay;
    QJsonObject saved;               // OpenDetail: the reply's saved row
    QString message;                 // what was shown
    QString savedAndNewLabel;        // NewForm: "Quotation QUO-0001", "Order" when queued
    std::optional<CarryOver> carry;  // NewForm
};

// The quotation, proforma and order form without widgets: it owns the entry
// state, applies the route argument after loading customers and products,
// and saves. Work that finishes after the controller is gone is dropped.
class QuotationEntryController : public QObject {
    Q_OBJECT
public:
    struct Deps {
        CustomersProvider* customers = nullptr;
        ProductsProvider* products = nullptr;
        QuotationEntrySource source;
        std::function<std::optional<QJsonObject>()> business;
    };

    QuotationEntryController(Deps deps, SalesDocKind kind, bool roundOffSetting, QDateTime now,
                             QObject* parent = nullptr);

    QuotationEntry& entry() { return m_entry; }
    const QuotationEntry& entry() const { return m_entry; }
    bool isSaving() const { return m_saving; }
    std::optional<QJsonObject> business() const;

    // The route argument as the screen read it: a stored record to edit
    // (turns editing on at once) or a carry-over, applied after the load.
    void setArgument(std::optional<QJsonObject> editRecord, std::optional<CarryOver> carry);
    // Reloads customers and products together, then prefills or applies
    // the carry-over. Also the retry of a failed load.
    QCoro::Task<> loadDependencies();
    // Picks the customer and applies the automatic GST type.
    void selectCustomer(const Customer& customer);

    using MessageSink = std::function<void(const QString& text, EntryMessageTone tone)>;
    // Checks, sends and reports through `message`; see QuotationSaveResult.
    QCoro::Task<QuotationSaveResult> save(MessageSink message, bool andNew = false);

signals:
    void changed();

private:
    QCoro::Task<QuotationSaveResult> send(MessageSink message, bool andNew);
    void setSaving(bool on);

    Deps m_deps;
    QuotationEntry m_entry;
    std::optional<QJsonObject> m_editRecord;
    std::optional<CarryOver> m_carry;
    bool m_saving = false;
};

Q_DECLARE_METATYPE(QuotationSaveResult)
