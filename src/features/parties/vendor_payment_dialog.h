#pragma once

#include "core/models/purchase_bill.h"
#include "core/models/vendor.h"
#include "core/utils/money.h"
#include "ui_base/widgets/save_cancel_row.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// Records a payment against one of a vendor's unpaid bills. Saves itself
// and closes accepted once the payment went through.
class VendorPaymentDialog : public QDialog {
    Q_OBJECT
public:
    VendorPaymentDialog(const Vendor& vendor, QList<PurchaseBill> bills, QWidget* parent = nullptr);

    bool isSaving() const { return m_saving; }
    QComboBox* billField() const { return m_bill; }
    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeField() const { return m_mode; }
    QDateEdit* dateField() const { return m_date; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    // "Record Payment".
    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    Vendor m_vendor;
    QList<PurchaseBill> m_bills;
    bool m_saving = false;
    QComboBox* m_bill = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QDateEdit* m_date = nullptr;
    SaveCancelRow m_buttons;
};
