#pragma once

#include "core/models/vendor.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QJsonObject>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class SpinnerRing;

// Records a payment against one of a vendor's unpaid bills (the server's
// rows, of which it reads "id", "invoice_number" and "due_amount"). Saves
// itself and closes accepted once the payment went through.
class VendorPaymentDialog : public QDialog {
    Q_OBJECT
public:
    VendorPaymentDialog(const Vendor& vendor, QList<QJsonObject> bills, QWidget* parent = nullptr);

    // A bill row's due amount, read leniently (0 when missing or not a number).
    static Money dueOf(const QJsonObject& bill);
    // "<invoice_number> • Due <amount>".
    static QString billLabel(const QJsonObject& bill);

    bool isSaving() const { return m_saving; }
    QComboBox* billField() const { return m_bill; }
    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeField() const { return m_mode; }
    QDateEdit* dateField() const { return m_date; }
    QPushButton* saveButton() const { return m_save; }

    // "Record Payment".
    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    Vendor m_vendor;
    QList<QJsonObject> m_bills;
    bool m_saving = false;
    QComboBox* m_bill = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QDateEdit* m_date = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    SpinnerRing* m_ring = nullptr;
};
