/*
 * Collects the quantities going back to the vendor and posts them as one purchase return. The
 * constructor adds a row per line that still has received goods, then the date and reason, and
 * ends with finish(). save() copies the date and reason and passes the repository call to the
 * base's send(), which supplies the line quantities.
 */
#include "features/purchase/purchase_order_return_dialog.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

using FormLabels::labelled;

PurchaseReturnDialog::PurchaseReturnDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                                           QWidget* parent)
    : OrderQuantitiesDialog(std::move(order), QStringLiteral("purchaseReturnDialog"),
                            translateUiText(QStringLiteral("Purchase Return")), parent) {
    // Only lines with a net received quantity above zero can be returned: 3 gets a row, 0 does
    // not. Rows start at 0, so a line goes back only once a quantity is typed.
    for (const PurchaseOrderLine& line : lines)
        if (line.netReceivedQuantity > Money())
            addQuantity(line.id, purchase_order_display::returnableLabel(line), QStringLiteral("0"),
                        QStringLiteral("returnQuantity"));
    QWidget* body = this->body();
    m_date =
        new PurchaseDateTile(translateUiText(QStringLiteral("Return Date")), Clock::today(), body);
    m_date->setObjectName(QStringLiteral("returnDateTile"));
    column()->addWidget(m_date);
    // The number comes from m_order because the order parameter was already moved into the base.
    // The text is a starting point the user can edit.
    m_reason =
        new QPlainTextEdit(QStringLiteral("Purchase return against ") + m_order.orderNumber, body);
    m_reason->setObjectName(QStringLiteral("reasonField"));
    m_reason->setTabChangesFocus(true);
    m_reason->setFixedHeight(m_reason->fontMetrics().lineSpacing() * 2 + 24);
    column()->addLayout(labelled(translateUiText(QStringLiteral("Reason")), m_reason, body));
    finish(translateUiText(QStringLiteral("Create Debit Note")), 600, {});
}

// Covers the date and reason only; the quantity inputs were added through addQuantity().
QList<QWidget*> PurchaseReturnDialog::fields() const {
    return {m_date, m_reason};
}

QCoro::Task<> PurchaseReturnDialog::save() {
    // Copied before the request starts. The function below captures just these values and never
    // touches the dialog, so it needs no guarded pointer.
    const int orderId = m_order.id;
    const QString date = isoDate(m_date->date().value_or(Clock::today()));
    const QString reason = m_reason->toPlainText().trimmed();
    // Named first: g++ 12 mishandles lambdas written inside co_await.
    const std::function<QCoro::Task<QString>(QList<OrderLineQuantity>)> submit =
        [orderId, date, reason](QList<OrderLineQuantity> items) -> QCoro::Task<QString> {
        const PurchaseReturnResult result =
            co_await PurchaseRepository::instance().createPurchaseReturn(orderId, date, reason,
                                                                         items);
        // This text, ending in the debit note's number, is what send() gets back on success.
        co_return QStringLiteral("Purchase return created: ") + result.debitNumber;
    };
    const QString none =
        translateUiText(QStringLiteral("Enter returned quantity for at least one item."));
    // Awaited rather than returned, because submit holds the captures its coroutine uses and must
    // outlive it.
    co_await send(none, submit);
}
