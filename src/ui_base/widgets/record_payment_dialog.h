#pragma once

#include "core/utils/money.h"

#include "ui_base/widgets/sending_dialog.h"

#include <qcoro/qcorotask.h>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "Record Payment" against one document: the amount (first the due, two
// decimals) and the mode ("Cash" first). "Save" refuses an amount that is
// not a number above 0 ("Enter a valid payment amount."), then sends it
// through `submit` and closes only once that succeeded; while it runs the
// dialog is busy and further presses send nothing; a refusal (more than the
// due) or a failure stays in red in the dialog with the entry.
class RecordPaymentDialog : public SendingDialog {
    Q_OBJECT
public:
    using Submit = std::function<QCoro::Task<>(Money amount, QString mode)>;
    // `amountLabel` names the amount from the business's side ("Amount
    // Received (₹)" on a sale, "Amount Paid (₹)" on a bill).
    RecordPaymentDialog(Money due, const QString& amountLabel, Submit submit,
                        QWidget* parent = nullptr);

    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeBox() const { return m_mode; }
    QPushButton* saveButton() const { return m_save; }
    QPushButton* cancelButton() const { return m_cancel; }
    // What was recorded, once accepted.
    Money amount() const { return m_sentAmount; }
    QString mode() const { return m_sentMode; }

    struct Recorded {
        Money amount;
        QString mode;
    };
    // Shows `dialog` until it closes and deletes it: what was recorded, or
    // none when it was cancelled or closed from outside.
    static QCoro::Task<std::optional<Recorded>> ask(RecordPaymentDialog* dialog);

    void save();

protected:
    void setBusy(bool busy) override;
    void showError(const QString& text) override;

private:
    QCoro::Task<> send(Money amount, QString mode, std::function<QCoro::Task<bool>()> request);

    Submit m_submit;
    Money m_sentAmount;
    QString m_sentMode;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QPushButton* m_save = nullptr;
    QPushButton* m_cancel = nullptr;
};
