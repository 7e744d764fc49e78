#pragma once

#include "core/models/invoice.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Record Payment" for one invoice: the amount (first the due amount) and the
// mode. "Save" sends through `submit` and closes only when it succeeded; while
// it runs the dialog is busy and further presses send nothing; a failure stays
// in the dialog with the user's entry.
class PaymentDialog : public QDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<>(Money amount, QString mode)>;
    PaymentDialog(Money due, Submit submit, QWidget* parent = nullptr);

    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeBox() const { return m_mode; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }
    bool isBusy() const { return m_busy; }
    // What was recorded, after the dialog was accepted.
    Money amount() const { return m_sentAmount; }
    QString mode() const { return m_sentMode; }

    void save();
    void reject() override;

private:
    QCoro::Task<> send(Money amount, QString mode);
    void setBusy(bool busy);

    Submit m_submit;
    bool m_busy = false;
    Money m_sentAmount;
    QString m_sentMode;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_error = nullptr;
};

// "Sales Return / Credit Note" for one invoice: the reason (first "Sales
// Return"). "Create" sends the trimmed reason through `submit`, busy and
// failing as PaymentDialog does; the note it made is kept.
class CreditNoteDialog : public QDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<CreatedCreditNote>(QString reason)>;
    CreditNoteDialog(const QString& invoiceNumber, Submit submit, QWidget* parent = nullptr);

    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    QLabel* errorLabel() const { return m_error; }
    bool isBusy() const { return m_busy; }
    QString reason() const { return m_sentReason; }
    const CreatedCreditNote& note() const { return m_note; }

    void create();
    void reject() override;

private:
    QCoro::Task<> send(QString reason);
    void setBusy(bool busy);

    Submit m_submit;
    bool m_busy = false;
    QString m_sentReason;
    CreatedCreditNote m_note;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
    QLabel* m_error = nullptr;
};
