#pragma once

#include "core/controllers/document_entry_controller.h"
#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/quotation_entry.h"

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QObject>
#include <QString>
#include <functional>
#include <optional>

// Where the quotation and order form sends its writes: the sales repository
// in the application, a stand-in in tests.
struct QuotationEntrySource {
    std::function<QCoro::Task<SalesDocCreateReply>(SalesDocRequest request)> create;
    std::function<QCoro::Task<>(int id, SalesDocRequest request)> update;

    static QuotationEntrySource fromRepository();
};

using QuotationSaveResult = DocumentSaveResult;

// The quotation, proforma and order form without widgets, on the document
// entry controller: it applies the route argument after loading customers
// and products, and saves through the sales repository. A create the server
// refuses in its reply is Refused; a request that fails is Failed.
class QuotationEntryController : public DocumentEntryController {
    Q_OBJECT
public:
    struct Deps : DocumentEntryController::Deps {
        QuotationEntrySource source;
    };

    QuotationEntryController(Deps deps, SalesDocKind kind, bool roundOffSetting, QDateTime now,
                             QObject* parent = nullptr);

    DocumentEntry& document() override { return m_entry; }
    QuotationEntry& entry() { return m_entry; }
    const QuotationEntry& entry() const { return m_entry; }

    // The route argument as the screen read it: a saved document to edit
    // (turns editing on at once) or a carry-over, applied after the load.
    void setArgument(std::optional<SalesDoc> editRecord, std::optional<CarryOver> carry);

    using MessageSink = std::function<void(const QString& text, EntryMessageTone tone)>;
    using DocumentEntryController::save;
    // Checks, sends and reports through `message`; see DocumentSaveResult.
    QCoro::Task<QuotationSaveResult> save(MessageSink message, bool andNew = false);

protected:
    bool applyLoaded(const QList<Customer>& customers, const QList<Product>& products) override;
    std::optional<SaveCheckFailure> check() const override { return m_entry.checkBeforeSave(); }
    QCoro::Task<> sendUpdate(Attempt attempt) override;
    QCoro::Task<Created> sendCreate(Attempt attempt) override;
    QString updatedMessage() const override { return m_entry.updatedMessage(); }
    QString createdMessage() const override { return m_entry.createdMessage(); }
    QString savedAndNewLabel(const QString& number) const override {
        return m_entry.savedAndNewLabel(number);
    }
    CarryOver nextCarry() const override { return m_entry.nextCarry(); }

private:
    Deps m_deps;
    QuotationEntry m_entry;
    std::optional<SalesDoc> m_editRecord;
};
