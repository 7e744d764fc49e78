#pragma once

#include "core/utils/money.h"
#include "ui_base/widgets/save_cancel_row.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QDialog>
#include <QList>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// A dialog recording money paid out: its title, the fields of its own, the
// amount, the payment mode and the date, and Save / Cancel. Save refuses an
// amount that is not above 0 in the red bar, then sends while the dialog is
// busy (further presses send nothing) and closes accepted once the send went
// through; a failure is said over the dialog, which keeps what was typed.
class PaymentEntryDialog : public QDialog {
    Q_OBJECT
public:
    bool isSaving() const { return m_saving; }
    QLineEdit* amountField() const { return m_amount; }
    QComboBox* modeField() const { return m_mode; }
    QDateEdit* dateField() const { return m_date; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    QCoro::Task<> save();

protected:
    PaymentEntryDialog(const QString& title, const QString& objectName, int width, QWidget* parent);

    struct Fields {
        QString amountLabel;
        QString amountText;  // to start with
        QString modeLabel;
        QString mode;  // chosen to start with, and sent when none is
        QString dateLabel;
        QDate firstDay;
        QDate lastDay;
    };
    // The amount, mode and date, below what the column holds so far.
    void addPaymentFields(const Fields& fields);
    // Save / Cancel; Enter moves through `before`, then the amount, mode and
    // date, and saves from the last. `busy` are disabled while saving besides
    // the mode and date.
    void addButtons(const QString& saveText, int ringSize, QList<QWidget*> before = {},
                    QList<QWidget*> busy = {});

    QVBoxLayout* column() const { return m_column; }
    QString mode() const;
    void setInvalidAmountText(const QString& text) { m_invalidAmount = text; }

    // Sends the payment; throws what went wrong.
    virtual QCoro::Task<> send(Money amount, QString mode, QDate date) = 0;

private:
    void setSaving(bool saving);

    bool m_saving = false;
    QString m_defaultMode;
    QString m_invalidAmount;
    QList<QWidget*> m_busy;
    QVBoxLayout* m_column = nullptr;
    QLineEdit* m_amount = nullptr;
    QComboBox* m_mode = nullptr;
    QDateEdit* m_date = nullptr;
    SaveCancelRow m_buttons;
};
