#pragma once

#include "core/models/purchase_bill.h"
#include "ui_base/widgets/payment_entry_dialog.h"

class QLabel;

// "Record Payment" against one bill made from a purchase order: the bill's
// due, the amount (the due to start with), the mode and the date. Saves
// itself and closes accepted once the payment went through (or was kept
// offline); a failure keeps it open with the input.
class LinkedBillPaymentDialog : public PaymentEntryDialog {
    Q_OBJECT
public:
    explicit LinkedBillPaymentDialog(PurchaseBill bill, QWidget* parent = nullptr);

    QLabel* dueLabel() const { return m_due; }

private:
    QCoro::Task<> send(Money amount, QString mode, QDate date) override;

    PurchaseBill m_bill;
    QLabel* m_due = nullptr;
};
