/*
 * Records a payment against one bill chosen from a list. The combo's rows are added in the order
 * of m_bills, so a row index is also an index into that list; the amount filler and send() both
 * rely on this.
 */
#include "features/parties/vendor_payment_dialog.h"

#include "core/repositories/purchase_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/date_utils.h"
#include "ui_base/widgets/form_labels.h"

#include <QComboBox>
#include <QLineEdit>
#include <QVBoxLayout>

VendorPaymentDialog::VendorPaymentDialog(const Vendor& vendor, QList<PurchaseBill> bills,
                                         QWidget* parent)
    : PaymentEntryDialog(QStringLiteral("Record Payment: ") + vendor.name,
                         QStringLiteral("vendorPaymentDialog"), 460, parent),
      m_bills(std::move(bills)) {
    m_bill = new QComboBox(this);
    m_bill->setObjectName(QStringLiteral("billField"));
    // Long bill numbers are cut with an ellipsis rather than widening the dialog.
    m_bill->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_bill->setMinimumContentsLength(20);
    for (const PurchaseBill& bill : m_bills) m_bill->addItem(bill.dueLabel());
    column()->addLayout(FormLabels::labelled(QStringLiteral("Vendor Bill"), m_bill, this));

    addPaymentFields({QStringLiteral("Amount"),
                      m_bills.isEmpty() ? QString() : m_bills.first().dueAmount.toString(2),
                      QStringLiteral("Payment Mode"), QStringLiteral("Cash"),
                      QStringLiteral("Payment Date"), QDate(2020, 1, 1), QDate(2035, 1, 1)});
    addButtons(QStringLiteral("Record Payment"), 16, {m_bill}, {m_bill});

    // Connected only after the rows are in, because adding the first item already changes the
    // current index. The first bill's due amount was passed to the payment fields instead; from
    // here on, choosing another bill replaces the amount, typed or not.
    connect(m_bill, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_bills.size())
            amountField()->setText(m_bills.at(index).dueAmount.toString(2));
    });
}

QCoro::Task<> VendorPaymentDialog::send(Money amount, QString mode, QDate date) {
    const int index = m_bill->currentIndex();
    // With no bills the combo's index is -1, which ends here. The throw happens inside the
    // coroutine, so it reaches whoever awaits send().
    if (index < 0 || index >= m_bills.size())
        throw AppError(QStringLiteral("Choose a vendor bill"));
    const int billId = m_bills.at(index).id;
    if (billId <= 0)
        throw AppError(QStringLiteral("This bill has no valid id"));
    const auto day = isoDate(date);
    co_await PurchaseRepository::instance().recordPurchasePayment(billId, mode, day, amount);
}
