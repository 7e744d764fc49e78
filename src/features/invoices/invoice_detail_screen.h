#pragma once

#include "core/models/invoice.h"

#include "ui_base/widgets/detail_body.h"

#include "ui_base/widgets/pdf_action.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>
#include <functional>
#include <optional>

class AppScaffold;
class ErrorView;
class InvoicesProvider;
class QLabel;
class QPushButton;
class DetailBody;
class QToolButton;
class QVBoxLayout;

// Where the detail screen reads the session; empty members use the app's stores.
struct InvoiceDetailDeps {
    InvoicesProvider* store = nullptr;
    std::function<std::optional<QString>()> role;
    std::function<std::optional<QJsonObject>()> business;
};

// One saved sales invoice ("/invoices/detail"): party, status, number, date
// and mode, its lines and totals, and what can be done next: record a
// payment, raise a credit note, edit, delete, and the documents (preview,
// WhatsApp, share, print, thermal receipt). The invoice shown is the store's
// selected invoice; the route argument (an id, an Invoice or a map with "id")
// only says which one to fetch.
class InvoiceDetailScreen : public QWidget {
    Q_OBJECT
public:
    using Deps = InvoiceDetailDeps;
    explicit InvoiceDetailScreen(QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    enum class BodyState { Loading, Failed, Invoice };
    BodyState bodyState() const;
    std::optional<int> invoiceId() const { return m_id; }
    bool isBusy() const { return m_busy; }

    // What a person sees, for tests: the app-bar action with that object name
    // ("previewPdf", "shareWhatsApp", "sharePdf", "printPdf", "thermalPrint",
    // "editInvoice", "deleteInvoice"), or null when it is not shown.
    QToolButton* action(const QString& name) const;
    QWidget* busyIndicator() const;
    QLabel* titleLabel() const;
    QLabel* statusBadge() const;
    QPushButton* recordPaymentButton() const;
    QPushButton* creditNoteButton() const;
    ErrorView* errorView() const { return m_body->errorView(); }
    // "Label|value" per totals row; "Party|Phone|GSTIN: …" style header lines.
    QStringList totalsTexts() const;
    QStringList lineTexts() const;
    QStringList headerTexts() const;

    // The handlers behind the buttons.
    QCoro::Task<> previewPdf();
    QCoro::Task<> shareOnWhatsApp();
    QCoro::Task<> buildPdf(bool share);
    QCoro::Task<> thermalPrint();
    QCoro::Task<> recordPayment();
    QCoro::Task<> createCreditNote();
    QCoro::Task<> editInvoice();
    QCoro::Task<> deleteInvoice();
    void retry();

protected:
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> documentJob(PdfAction action);
    void rebuild();
    void rebuildActions(const Invoice* invoice);
    void rebuildBody(const Invoice& invoice);
    void setBusy(bool busy);
    void reload();
    std::optional<QString> role() const;
    std::optional<QJsonObject> business() const;
    const Invoice* shown() const;

    Deps m_deps;
    QVariant m_argument;
    bool m_started = false;  // the fetch starts when the screen is first shown
    std::optional<int> m_id;
    bool m_busy = false;

    AppScaffold* m_scaffold = nullptr;
    QWidget* m_actions = nullptr;
    QPointer<QWidget> m_spinner;
    DetailBody* m_body = nullptr;
    QVBoxLayout* m_contentColumn = nullptr;
    QWidget* m_content = nullptr;
    QPointer<QLabel> m_badge;
    QPointer<QPushButton> m_payButton;
    QPointer<QPushButton> m_creditButton;
    QList<QPointer<QLabel>> m_headerLabels;
    QList<QPair<QPointer<QLabel>, QPointer<QLabel>>> m_totalLabels;
    QList<QPointer<QWidget>> m_lineRows;
};
