#pragma once

#include "core/models/purchase_bill.h"
#include "ui_base/widgets/save_cancel_row.h"

#include <qcoro/qcorotask.h>
#include <QDialog>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Record Payment" against one bill made from a purchase order: the bill's
// due, the amount (the due to start with), the mode and the date. Saves
// itself and closes accepted once the payment went through (or was kept
// offline); a failure keeps it open with the input.
class LinkedBillPaymentDialog : public QDialog {
    Q_OBJECT
public:
    explicit LinkedBillPaymentDialog(PurchaseBill bill, QWidget* parent = nullptr);

    bool isSaving() const { return m_saving; }
    QLabel* dueLabel() const { return m_due; }
    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeField() const { return m_mode; }
    QDateEdit* dateField() const { return m_date; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    PurchaseBill m_bill;
    bool m_saving = false;
    QLabel* m_due = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QDateEdit* m_date = nullptr;
    SaveCancelRow m_buttons;
};
