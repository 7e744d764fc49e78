#pragma once

#include "core/models/sales_doc_detail.h"
#include "core/pdf/document_input.h"
#include "ui_base/widgets/document_detail_screen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

class InvoicesProvider;

// What the detail screen reads and writes through; empty members use the
// sales repository and the app's stores.
struct SalesDocDetailDeps : DocumentSession {
    std::function<QCoro::Task<SalesDoc>(qint64 id)> load;
    std::function<QCoro::Task<ConversionReply>(qint64 id)> convert;
    std::function<QCoro::Task<>(int id)> remove;
    InvoicesProvider* invoices = nullptr;
};

// One quotation or proforma invoice ("/quotations/detail") or sales order
// ("/sales-orders/detail") as the server holds it: status, lines and
// totals, conversion into a sales invoice, edit and delete with the locks of
// a converted document, the template chooser and the documents (preview,
// WhatsApp, share, print). The route argument is the document, or a map
// with its "id".
class SalesDocDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    using Deps = SalesDocDetailDeps;
    SalesDocDetailScreen(bool order, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    bool isConverting() const { return m_converting; }
    InvoiceTemplate currentTemplate() const { return m_template; }
    const SalesDoc& document() const { return m_doc; }
    QPushButton* convertButton() const { return m_convertButton; }

    // The handlers behind the buttons.
    QCoro::Task<> load();
    QCoro::Task<> convertToInvoice();
    QCoro::Task<> editDocument();
    QCoro::Task<> deleteDocument();
    QCoro::Task<> chooseTemplate();

protected:
    bool hasDocument() const override;
    void loadStateChanged() override;
    QString pdfName() const override;
    QCoro::Task<QByteArray> renderPdf() override;
    QList<Action> extraActions() override;
    void buildContent(QVBoxLayout* column) override;

private:
    bool m_order;
    SalesDocDetailTexts m_texts;
    Deps m_deps;
    std::optional<qint64> m_id;
    SalesDoc m_doc;
    bool m_converting = false;
    InvoiceTemplate m_template = InvoiceTemplate::classic;
    QPointer<QPushButton> m_convertButton;
};
