#pragma once

#include "core/models/invoice.h"
#include "core/utils/money.h"
#include "ui_base/widgets/record_payment_dialog.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QString>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Record Payment" for one invoice ("Amount Received (₹)").
class PaymentDialog : public RecordPaymentDialog {
    Q_OBJECT
public:
    PaymentDialog(Money due, Submit submit, QWidget* parent = nullptr);
};

// "Sales Return / Credit Note" for one invoice: the reason (first "Sales
// Return"). "Create" sends the trimmed reason through `submit`, busy and
// failing as PaymentDialog does; the note it made is kept.
class CreditNoteDialog : public SendingDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<CreatedCreditNote>(QString reason)>;
    CreditNoteDialog(const QString& invoiceNumber, Submit submit, QWidget* parent = nullptr);

    QLineEdit* reasonField() const { return m_reason; }
    QPushButton* createButton() const { return m_create; }
    QPushButton* cancelButton() const { return m_cancel; }
    QString reason() const { return m_sentReason; }
    const CreatedCreditNote& note() const { return m_note; }

    void create();

protected:
    void setBusy(bool busy) override;

private:
    QCoro::Task<> send(QString reason, std::function<QCoro::Task<CreatedCreditNote>()> request);

    Submit m_submit;
    QString m_sentReason;
    CreatedCreditNote m_note;
    QLineEdit* m_reason = nullptr;
    QPushButton* m_create = nullptr;
    QPushButton* m_cancel = nullptr;
};
