#pragma once

#include "core/models/invoice.h"
#include "ui_base/widgets/document_detail_screen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <optional>

class InvoicesProvider;
class QMenu;

// Where the detail screen reads the invoice; an empty store is the app's.
struct InvoiceDetailDeps : DocumentSession {
    InvoicesProvider* store = nullptr;
};

// One saved sales invoice ("/invoices/detail"): party, status, number, date
// and mode, its lines and totals, and what can be done next: record a
// payment, raise a credit note, edit, delete, and the documents (preview,
// WhatsApp, share, print, thermal receipt). The invoice shown is the store's
// selected invoice; the route argument (an id, an Invoice or a map with "id")
// only says which one to fetch.
class InvoiceDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    using Deps = InvoiceDetailDeps;
    explicit InvoiceDetailScreen(QVariant argument, Deps deps = {}, QWidget* parent = nullptr);

    std::optional<int> invoiceId() const { return m_id; }
    QPushButton* recordPaymentButton() const { return m_payButton; }
    QPushButton* creditNoteButton() const { return m_creditButton; }

    // The handlers behind the buttons.
    QCoro::Task<> thermalPrint();
    QCoro::Task<> recordPayment();
    QCoro::Task<> createCreditNote();
    QCoro::Task<> editInvoice();
    QCoro::Task<> deleteInvoice();
    void retry();
    // The e-invoice menu: the JSON files of this invoice and the numbers the
    // portals issued for it; a number saved reloads the invoice.
    QMenu* einvoiceMenu();
    QCoro::Task<> showEInvoiceMenu();

protected:
    void showEvent(QShowEvent* event) override;

    bool hasDocument() const override { return shown() != nullptr; }
    QString pdfName() const override;
    QCoro::Task<QByteArray> renderPdf() override;
    QList<Action> extraActions() override;
    void buildContent(QVBoxLayout* column) override;
    void onSessionChanged() override { rebuild(); }
    void reloadDocument() override { reload(); }

private:
    void rebuild();
    void reload();
    const Invoice* shown() const;

    Deps m_deps;
    bool m_started = false;  // the fetch starts when the screen is first shown
    std::optional<int> m_id;
    QPointer<QPushButton> m_payButton;
    QPointer<QPushButton> m_creditButton;
    QPointer<QMenu> m_einvoiceMenu;
};
