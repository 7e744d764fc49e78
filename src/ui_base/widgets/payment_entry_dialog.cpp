/*
 * Builds a payment form in steps and runs its save. addPaymentFields must come before addButtons,
 * which puts the amount, mode and date widgets into the Enter chain and the last two into the busy
 * list. save checks the amount, locks the form through setSaving, awaits the subclass's send, then
 * accepts the dialog, or unlocks it and shows the failure so the user can try again.
 */
#include "ui_base/widgets/payment_entry_dialog.h"

#include "core/platform/clock.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

PaymentEntryDialog::PaymentEntryDialog(const QString& title, const QString& objectName, int width,
                                       QWidget* parent)
    : QDialog(parent), m_invalidAmount(QStringLiteral("Enter a valid payment amount")) {
    setObjectName(objectName);
    setFixedWidth(width);
    m_column = ui::dialogColumn(this, title, 12, true);
}

void PaymentEntryDialog::addPaymentFields(const Fields& fields) {
    using FormLabels::labelled;
    m_amount = new QLineEdit(fields.amountText, this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    m_column->addLayout(labelled(fields.amountLabel, m_amount, this));

    m_defaultMode = fields.mode;
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeField"));
    m_mode->addItems(paymentModes);
    m_mode->setCurrentText(fields.mode);
    m_column->addLayout(labelled(fields.modeLabel, m_mode, this));

    m_date = new QDateEdit(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    // Set after today's date, which Qt then moves into the range: with a last day of 2024-03-31
    // and today 2024-04-02, the field opens on 2024-03-31.
    m_date->setDateRange(fields.firstDay, fields.lastDay);
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    m_column->addLayout(labelled(fields.dateLabel, m_date, this));
}

void PaymentEntryDialog::addButtons(const QString& saveText, int ringSize, QList<QWidget*> before,
                                    QList<QWidget*> busy) {
    m_buttons = SaveCancelRow(this, saveText, ringSize, [this] { save(); });
    m_column->addLayout(m_buttons.layout());
    m_busy = busy;
    // The amount field joins the busy list only when the caller passes it in `busy`.
    m_busy << m_mode << m_date;
    FormKeys::chain(before << m_amount << m_mode << m_date, [this] { DialogKeys::save(this); });
    // Needs m_buttons and m_busy filled, as setSaving hands the list to the button row.
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

QString PaymentEntryDialog::mode() const {
    return m_mode->currentIndex() < 0 ? m_defaultMode : m_mode->currentText();
}

void PaymentEntryDialog::setSaving(bool saving) {
    m_saving = saving;
    m_buttons.setSaving(saving, m_busy);
}

QCoro::Task<> PaymentEntryDialog::save() {
    // setSaving(true) runs before the first suspension, so a second press during the send ends
    // here.
    if (m_saving)
        co_return;
    // The fallback Money() fails the test below, so it is refused just like a typed 0 or a
    // negative amount.
    const Money amount = typedNumberOr(m_amount->text().trimmed(), Money());
    if (amount <= Money()) {
        MessageBar::show(this, m_invalidAmount, QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    // The dialog may be destroyed while send is awaited, so both outcomes test this before
    // touching a member.
    QPointer<PaymentEntryDialog> self(this);
    setSaving(true);
    try {
        const auto chosenMode = mode();
        const auto date = m_date->date();
        co_await send(amount, chosenMode, date);
        if (!self)
            co_return;
        // Comes before accept, so whoever handles the accepted signal already finds isSaving
        // false.
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
