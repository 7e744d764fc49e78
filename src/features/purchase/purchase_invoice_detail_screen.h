#pragma once

#include "core/models/purchase_bill_detail.h"
#include "core/pdf/document_input.h"
#include "ui_base/widgets/document_detail_screen.h"

#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>

// What the detail reads and writes through; empty members use the purchase
// repository, the Tally push and the app's session.
struct PurchaseInvoiceDetailDeps : DocumentSession {
    std::function<QCoro::Task<PurchaseBillDetail>(qint64 id, PurchaseBillDetail current)> load;
    std::function<QCoro::Task<>(qint64 id)> remove;
    // `date`: the day the payment was entered, yyyy-MM-dd.
    std::function<QCoro::Task<>(qint64 id, Money amount, QString mode, QString date)> pay;
    // A payment the server took (the Tally voucher).
    std::function<void(QString mode, QString party, Money amount)> paid;
};

// One purchase bill ("/purchase-invoices/detail"): the route argument is a
// bill map holding at least its "id" (a list row, a bill of an order, or
// only id and number from the purchase register). Its number titles the
// screen at once; the server's bill and lines then fill two cards: vendor,
// numbers and dates with the payment status, and the lines with the tax,
// TDS and payment figures. From here: "Record Payment", Edit (in the bill
// entry form) and Delete, both refused with the lock reason for a bill the
// server or its payments lock, and the bill as a PDF in the chosen layout.
class PurchaseInvoiceDetailScreen : public DocumentDetailScreen {
    Q_OBJECT
public:
    using Deps = PurchaseInvoiceDetailDeps;
    explicit PurchaseInvoiceDetailScreen(QVariant argument, Deps deps = {},
                                         QWidget* parent = nullptr);

    const PurchaseBillDetail& detail() const { return m_detail; }
    bool isLoaded() const { return isDocumentLoaded(); }
    QPushButton* recordPaymentButton() const { return m_payButton; }
    // The bill's PDF in `layout`.
    QCoro::Task<QByteArray> renderBill(InvoiceTemplate layout);

    // The handlers behind the buttons.
    QCoro::Task<> load();
    QCoro::Task<> recordPayment();
    QCoro::Task<> editBill();
    QCoro::Task<> deleteBill();

protected:
    bool hasDocument() const override;
    QString pdfName() const override;
    QCoro::Task<QByteArray> renderPdf() override;
    QList<Action> extraActions() override;
    void buildContent(QVBoxLayout* column) override;

private:
    Deps m_deps;
    std::optional<qint64> m_id;
    PurchaseBillDetail m_detail;
    QPointer<QPushButton> m_payButton;
};
