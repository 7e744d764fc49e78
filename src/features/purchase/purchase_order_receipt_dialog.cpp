/*
 * Collects received quantities for an order's lines together with the vendor bill's details, and
 * posts them as one goods receipt. The constructor adds a quantity row per open line, then its own
 * fields, then calls finish(). save() copies the fields and wraps the repository call in a
 * function, which it hands to the base's send() along with the text for the case where no quantity
 * was entered. That function keeps the server's answer in m_receipt and returns the message to
 * show.
 */
#include "features/purchase/purchase_order_receipt_dialog.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "core/utils/error_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using FormLabels::labelled;

GoodsReceiptDialog::GoodsReceiptDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                                       QWidget* parent)
    : OrderQuantitiesDialog(std::move(order), QStringLiteral("goodsReceiptDialog"),
                            translateUiText(QStringLiteral("Receive Goods")), parent) {
    // Lines with nothing pending get no row: a pending quantity of 4 is listed, 0 is left out. The
    // line id passed here ties the row to its order line.
    for (const PurchaseOrderLine& line : lines)
        if (line.pendingQuantity > Money())
            addQuantity(line.id, purchase_order_display::pendingLabel(line),
                        purchase_order_display::receiptPrefill(line),
                        QStringLiteral("receiveQuantity"));
    QWidget* body = this->body();
    QVBoxLayout* column = this->column();
    auto* dates = new QHBoxLayout;
    m_date =
        new PurchaseDateTile(translateUiText(QStringLiteral("Receipt Date")), Clock::today(), body);
    m_date->setObjectName(QStringLiteral("receiptDateTile"));
    m_paymentDate =
        new PurchaseDateTile(translateUiText(QStringLiteral("Payment Date")), Clock::today(), body);
    m_paymentDate->setObjectName(QStringLiteral("paymentDateTile"));
    dates->addWidget(m_date, 1);
    dates->addWidget(m_paymentDate, 1);
    column->addLayout(dates);
    m_vendorInvoice = new QLineEdit(body);
    m_vendorInvoice->setObjectName(QStringLiteral("vendorInvoiceField"));
    m_vendorInvoice->setMaxLength(100);
    column->addLayout(labelled(translateUiText(QStringLiteral("Vendor Invoice No (optional)")),
                               m_vendorInvoice, body));
    m_mode = new QComboBox(body);
    m_mode->setObjectName(QStringLiteral("modeField"));
    // Credit goes in first, which makes it the preselected mode, and is skipped in the loop so it
    // can't appear twice. With paymentModes of Cash and Credit the box would read Credit, Cash.
    QStringList modes{QStringLiteral("Credit")};
    for (const QString& m : paymentModes)
        if (m != QLatin1String("Credit"))
            modes << m;
    m_mode->addItems(modes);
    column->addLayout(labelled(translateUiText(QStringLiteral("Payment Mode")), m_mode, body));
    m_amount = new QLineEdit(QStringLiteral("0"), body);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    column->addLayout(
        labelled(translateUiText(QStringLiteral("Amount Paid Now (₹)")), m_amount, body));
    m_notes = new QPlainTextEdit(body);
    m_notes->setObjectName(QStringLiteral("notesField"));
    // Tab moves on to the next field instead of typing a tab into the notes.
    m_notes->setTabChangesFocus(true);
    // Room for two text lines plus 24 pixels: a line spacing of 16 gives a height of 56.
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    column->addLayout(labelled(translateUiText(QStringLiteral("Notes (optional)")), m_notes, body));
    finish(translateUiText(QStringLiteral("Create Vendor Bill")), 680,
           {m_vendorInvoice, m_mode, m_amount});
}

// Lists the fields made by this class; the quantity inputs were added through addQuantity() and
// are not among them.
QList<QWidget*> GoodsReceiptDialog::fields() const {
    return {m_date, m_paymentDate, m_vendorInvoice, m_mode, m_amount, m_notes};
}

QCoro::Task<> GoodsReceiptDialog::save() {
    // The dialog may be destroyed while the request runs, so the function below reaches it only
    // through this guarded pointer. Everything it sends is copied out of the widgets first, so
    // later edits don't change the request.
    QPointer<GoodsReceiptDialog> self(this);
    const int orderId = m_order.id;
    // A tile without a date counts as today, here and for the payment date.
    const QString date = isoDate(m_date->date().value_or(Clock::today()));
    const QString paymentDate = isoDate(m_paymentDate->date().value_or(Clock::today()));
    const QString vendorInvoice = m_vendorInvoice->text().trimmed();
    const QString mode = m_mode->currentText();
    const QString notes = m_notes->toPlainText().trimmed();
    // Zero is the fallback amount for text that gives no number.
    const Money paid = typedNumberOr(m_amount->text().trimmed(), Money());
    // Named first: g++ 12 mishandles lambdas written inside co_await.
    const std::function<QCoro::Task<QString>(QList<OrderLineQuantity>)> submit =
        [self, orderId, date, paymentDate, vendorInvoice, mode, notes,
         paid](QList<OrderLineQuantity> items) -> QCoro::Task<QString> {
        const GoodsReceipt receipt = co_await PurchaseRepository::instance().receiveGoods(
            orderId, date, vendorInvoice, mode, paymentDate, notes, paid, items);
        // Stored before the message is returned, so receipt() is already filled when send()
        // carries on.
        if (self)
            self->m_receipt = receipt;
        // The server's own message wins; the fixed text is used only when that message is empty.
        co_return !receipt.message.isEmpty()
            ? receipt.message
            : translateUiText(QStringLiteral("Goods received and vendor bill created."));
    };
    const QString none =
        translateUiText(QStringLiteral("Enter received quantity for at least one item."));
    // The function's captures live in submit, not in the frame of the coroutine it starts.
    // Awaiting here keeps submit alive until send() is done; returning the task instead would
    // destroy it too early.
    co_await send(none, submit);
}
