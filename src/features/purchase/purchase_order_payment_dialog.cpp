/*
 * Takes a payment against one purchase bill and records it through the purchase repository. The
 * constructor adds the due label and fields prefilled from the bill; send() then posts the amount,
 * mode and date it is given.
 */
#include "features/purchase/purchase_order_payment_dialog.h"

#include "core/repositories/purchase_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

// The base is built before m_bill, so bill.invoiceNumber is read while bill is still whole; after
// the move, the body must use m_bill.
LinkedBillPaymentDialog::LinkedBillPaymentDialog(PurchaseBill bill, QWidget* parent)
    : PaymentEntryDialog(QStringLiteral("Record Payment: ") + bill.invoiceNumber,
                         QStringLiteral("linkedBillPaymentDialog"), 420, parent),
      m_bill(std::move(bill)) {
    setInvalidAmountText(translateUiText(QStringLiteral("Enter a valid payment amount.")));
    // The double serves only this label; the prefilled amount comes straight from the Money value.
    m_due = ui::plainLabel(
        QStringLiteral("Due: ") + CurrencyUtils::format(m_bill.dueAmount.toDouble()), this);
    m_due->setObjectName(QStringLiteral("dueLabel"));
    column()->addWidget(m_due);

    addPaymentFields({translateUiText(QStringLiteral("Amount")), m_bill.dueAmount.toString(2),
                      translateUiText(QStringLiteral("Payment Mode")), QStringLiteral("Cash"),
                      translateUiText(QStringLiteral("Payment Date")),
                      purchase_order_ui::firstPickableDay(), purchase_order_ui::lastPickableDay()});
    addButtons(translateUiText(QStringLiteral("Record Payment")), 18);
}

QCoro::Task<> LinkedBillPaymentDialog::send(Money amount, QString mode, QDate date) {
    // Throwing here stops before the repository is called, so nothing is recorded.
    if (m_bill.id <= 0)
        throw AppError(QStringLiteral("This bill has no valid id"));
    // The confirmation appears on the parent, held weakly because it can be destroyed while the
    // request runs.
    QPointer<QWidget> host(parentWidget());
    const auto day = isoDate(date);
    co_await PurchaseRepository::instance().recordPurchasePayment(m_bill.id, mode, day, amount);
    if (host)
        MessageBar::show(host, translateUiText(QStringLiteral("Vendor payment recorded.")),
                         QColor::fromRgba(MessageBar::kGreen));
}
