/*
 * Asks for an amount and a payment mode and hands them to the caller's submit function. save()
 * checks the entry and wraps the submission in a request; send() runs it through SendingDialog,
 * keeps what was sent and accepts the dialog. ask() is the caller's side: it waits for the dialog
 * to close, copies the kept values and deletes it.
 */
#include "ui_base/widgets/record_payment_dialog.h"

#include "ui_base/widgets/dialog_result.h"

#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

RecordPaymentDialog::RecordPaymentDialog(Money due, const QString& amountLabel, Submit submit,
                                         QWidget* parent)
    : SendingDialog(parent), m_submit(std::move(submit)) {
    const QString title = QStringLiteral("Record Payment");
    setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(this, title, 12);
    QLabel* dueLine =
        ui::plainLabel(QStringLiteral("Due: ") + CurrencyUtils::format(due.toDouble()), this);
    dueLine->setObjectName(QStringLiteral("dueLine"));
    dueLine->setWordWrap(true);
    AppTheme::setTextTone(dueLine, AppTheme::Tone::Muted);
    column->addWidget(dueLine);

    column->addWidget(ui::plainLabel(amountLabel, this));
    m_amount = new QLineEdit(due.toString(2), this);
    m_amount->setObjectName(QStringLiteral("paymentAmount"));
    m_amount->setAccessibleName(amountLabel);
    m_amount->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    acceptDecimalOnly(m_amount, DecimalSign::PositiveOnly, 2);
    column->addWidget(m_amount);
    column->addWidget(ui::plainLabel(QStringLiteral("Payment Mode"), this));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("paymentMode"));
    m_mode->setAccessibleName(QStringLiteral("Payment Mode"));
    m_mode->addItems(paymentModes);
    m_mode->setCurrentIndex(0);
    column->addWidget(m_mode);

    column->addWidget(errorLabel());

    m_cancel = new QPushButton(buttonText(QStringLiteral("Cancel")), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    m_save = new QPushButton(buttonText(QStringLiteral("Save")), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(m_cancel);
    row->addWidget(m_save);
    column->addLayout(row);
    connect(m_cancel, &QPushButton::clicked, this, &RecordPaymentDialog::reject);
    connect(m_save, &QPushButton::clicked, this, &RecordPaymentDialog::save);
    FormKeys::chain({m_amount, m_mode}, [this] { DialogKeys::save(this); });
    m_amount->selectAll();
    DialogKeys::install(this, m_save);
}

// Marks the amount field together with the message; an empty text clears both.
void RecordPaymentDialog::showError(const QString& text) {
    SendingDialog::showError(text);
    AppTheme::setInputError(m_amount, !text.isEmpty());
}

void RecordPaymentDialog::save() {
    // save() is public and can be reached without the button, so the disabled button alone would
    // not stop a second submission.
    if (isBusy())
        return;
    const std::optional<Money> amount = readTypedNumber(m_amount->text().trimmed());
    // Text that is no number gives an empty optional; zero and negative amounts are turned away
    // here too.
    if (!amount || !amount->isPositive()) {
        showError(QStringLiteral("Enter a valid payment amount."));
        m_amount->setFocus();
        return;
    }
    const Submit submit = m_submit;
    const QString mode = m_mode->currentText();
    // The request captures copies, not the dialog, so it does not depend on the fields while it
    // runs. submit yields no value, so the request returns true to let send() tell a finished
    // submission from an empty result.
    QCoro::Task<> t = send(*amount, mode, [submit, amount = *amount, mode]() -> QCoro::Task<bool> {
        co_await submit(amount, mode);
        co_return true;
    });
}

QCoro::Task<> RecordPaymentDialog::send(Money amount, QString mode,
                                        std::function<QCoro::Task<bool>()> request) {
    const std::optional<bool> sent = co_await SendingDialog::send<bool>(std::move(request));
    if (!sent)
        co_return;
    // Stored before accept(), because ask() reads both once the dialog has closed. Until then
    // amount() and mode() hold their defaults.
    m_sentAmount = amount;
    m_sentMode = mode;
    accept();
}

void RecordPaymentDialog::setBusy(bool busy) {
    m_save->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    // Read-only rather than disabled, so the field can keep the keyboard focus.
    m_amount->setReadOnly(busy);
    m_mode->setEnabled(!busy);
    m_save->setText(buttonText(busy ? QStringLiteral("Saving…") : QStringLiteral("Save")));
}

QCoro::Task<std::optional<RecordPaymentDialog::Recorded>> RecordPaymentDialog::ask(
    RecordPaymentDialog* shown) {
    // The dialog can be deleted from outside during the wait; the pointer then turns null and the
    // answer is none.
    QPointer<RecordPaymentDialog> dialog(shown);
    const int result = co_await awaitDialog(dialog);
    if (!dialog)
        co_return std::nullopt;
    // Copied before the delete. After a cancel the copy holds only defaults and is dropped below.
    Recorded recorded{dialog->amount(), dialog->mode()};
    delete dialog.data();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    co_return recorded;
}
