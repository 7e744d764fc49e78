#pragma once

#include "core/models/purchase_bill.h"
#include "core/models/vendor.h"
#include "ui_base/widgets/payment_entry_dialog.h"

#include <QList>

class QComboBox;

// Records a payment against one of a vendor's unpaid bills. Saves itself
// and closes accepted once the payment went through.
class VendorPaymentDialog : public PaymentEntryDialog {
    Q_OBJECT
public:
    VendorPaymentDialog(const Vendor& vendor, QList<PurchaseBill> bills, QWidget* parent = nullptr);

    QComboBox* billField() const { return m_bill; }

private:
    QCoro::Task<> send(Money amount, QString mode, QDate date) override;

    QList<PurchaseBill> m_bills;
    QComboBox* m_bill = nullptr;
};
