#pragma once

#include "core/models/sales_doc_detail.h"
#include "core/pdf/document_input.h"

#include "ui_base/widgets/detail_body.h"

#include "ui_base/widgets/pdf_action.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QJsonValue>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AppScaffold;
class ErrorView;
class InvoicesProvider;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

// What the detail screen reads and writes through; empty members use the
// sales repository and the app's stores.
struct SalesDocDetailDeps {
    std::function<QCoro::Task<SalesDocDetail>(QJsonValue id)> load;
    std::function<QCoro::Task<ConversionReply>(QJsonValue id)> convert;
    std::function<QCoro::Task<>(int id)> remove;
    std::function<std::optional<QString>()> role;
    std::function<std::optional<QJsonObject>()> business;
    InvoicesProvider* invoices = nullptr;
};

// One quotation or proforma invoice ("/quotations/detail") or sales order
// ("/sales-orders/detail") as the server holds it: status, lines and
// totals, conversion into a sales invoice, edit and delete with the locks of
// a converted document, the template chooser and the documents (preview,
// WhatsApp, share, print). The route argument is a map with "id".
class SalesDocDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = SalesDocDetailDeps;
    SalesDocDetailScreen(bool order, QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    enum class BodyState { Loading, Failed, Shown };
    BodyState bodyState() const;
    bool isBusy() const { return m_busy; }
    bool isConverting() const { return m_converting; }
    InvoiceTemplate currentTemplate() const { return m_template; }
    const SalesDocDetail& detail() const { return m_detail; }

    // What a person sees, for tests: the app-bar action with that object
    // name ("previewPdf", "shareWhatsApp", "sharePdf", "printPdf",
    // "chooseTemplate", "editDocument", "deleteDocument"), or null.
    QToolButton* action(const QString& name) const;
    QLabel* titleLabel() const;
    QLabel* statusBadge() const { return m_badge; }
    QPushButton* convertButton() const { return m_convertButton; }
    ErrorView* errorView() const { return m_body->errorView(); }
    QStringList headerTexts() const;  // "Label|value" info rows
    QStringList lineTexts() const;    // "name|subtitle|total"
    QStringList totalsTexts() const;  // "Label|value"

    // The handlers behind the buttons.
    QCoro::Task<> load();
    QCoro::Task<> convertToInvoice();
    QCoro::Task<> editDocument();
    QCoro::Task<> deleteDocument();
    QCoro::Task<> chooseTemplate();
    QCoro::Task<> previewPdf();
    QCoro::Task<> buildPdf(bool share);
    QCoro::Task<> shareOnWhatsApp();

private:
    QCoro::Task<> documentJob(PdfAction action);
    QCoro::Task<QByteArray> renderPdf();
    void rebuild();
    void rebuildActions();
    void rebuildBody();
    void setBusy(bool busy);
    bool shown() const;

    bool m_order;
    SalesDocDetailTexts m_texts;
    Deps m_deps;
    std::optional<QJsonValue> m_id;
    SalesDocDetail m_detail;
    bool m_loading = false;
    QString m_errorText;
    bool m_converting = false;
    bool m_busy = false;
    InvoiceTemplate m_template = InvoiceTemplate::classic;

    AppScaffold* m_scaffold = nullptr;
    QWidget* m_actions = nullptr;
    DetailBody* m_body = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QLabel> m_badge;
    QPointer<QPushButton> m_convertButton;
    QList<QPair<QPointer<QLabel>, QPointer<QLabel>>> m_infoLabels;
    QList<QPair<QPointer<QLabel>, QPointer<QLabel>>> m_totalLabels;
    QList<QPointer<QWidget>> m_lineRows;
};
