/*
 * Builds the payment and credit note dialogs of an invoice. The payment dialog only gives
 * RecordPaymentDialog its label and object name, while the credit note dialog lays out its own
 * form. There, create() reads the reason, send() runs the caller's Submit through SendingDialog,
 * and the dialog accepts once a note has come back. The caller then reads the reason and the note
 * from the closed dialog.
 */
#include "features/invoices/invoice_detail_dialogs.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/models/invoice_detail_display.h"
#include "core/utils/currency_utils.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDoubleValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QVBoxLayout* frame(QDialog* dialog, const QString& title) {
    dialog->setMinimumWidth(380);
    QVBoxLayout* column = ui::dialogColumn(dialog, title, 12);
    return column;
}

QLabel* greyLine(const QString& text, QWidget* parent) {
    QLabel* label = ui::plainLabel(text, parent);
    label->setWordWrap(true);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    return label;
}

// Sets the confirm button as the dialog's default, so it is the one Enter presses.
QHBoxLayout* buttonRow(QPushButton* cancel, QPushButton* confirm) {
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    AppTheme::setButtonVariant(cancel, AppTheme::ButtonVariant::Text);
    row->addWidget(cancel);
    row->addWidget(confirm);
    confirm->setDefault(true);
    return row;
}

}  // namespace

// ---- Record Payment ------------------------------------------------------------

PaymentDialog::PaymentDialog(Money due, Submit submit, QWidget* parent)
    : RecordPaymentDialog(due, QStringLiteral("Amount Received (₹)"), std::move(submit), parent) {
    setObjectName(QStringLiteral("paymentDialog"));
}

// ---- Credit note -------------------------------------------------------------------

CreditNoteDialog::CreditNoteDialog(const QString& invoiceNumber, Submit submit, QWidget* parent)
    : SendingDialog(parent), m_submit(std::move(submit)) {
    setObjectName(QStringLiteral("creditNoteDialog"));
    QVBoxLayout* column = frame(this, QStringLiteral("Sales Return / Credit Note"));
    column->addWidget(greyLine(
        QStringLiteral("Create credit note for invoice ") + invoiceNumber + QLatin1Char('?'),
        this));
    column->addWidget(ui::plainLabel(QStringLiteral("Reason"), this));
    m_reason = new QLineEdit(QStringLiteral("Sales Return"), this);
    m_reason->setObjectName(QStringLiteral("creditReason"));
    column->addWidget(m_reason);
    column->addWidget(errorLabel());
    m_cancel = new QPushButton(buttonText(QStringLiteral("Cancel")), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    m_create = new QPushButton(buttonText(QStringLiteral("Create")), this);
    m_create->setObjectName(QStringLiteral("createButton"));
    column->addLayout(buttonRow(m_cancel, m_create));
    connect(m_cancel, &QPushButton::clicked, this, &CreditNoteDialog::reject);
    connect(m_create, &QPushButton::clicked, this, &CreditNoteDialog::create);
    FormKeys::chain({m_reason}, [this] { DialogKeys::save(this); });
    DialogKeys::install(this, m_create);
}

void CreditNoteDialog::create() {
    // Keeps a second press from creating a second note while the first request is running.
    if (isBusy())
        return;
    const QString reason = m_reason->text().trimmed();
    // A QCoro task starts at once and runs on when its Task object is dropped, so nothing needs to
    // wait for it here.
    QCoro::Task<> t = send(reason, [submit = m_submit, reason] { return submit(reason); });
}

// Both parameters are taken by value, because the coroutine outlives the locals of create().
QCoro::Task<> CreditNoteDialog::send(QString reason,
                                     std::function<QCoro::Task<CreatedCreditNote>()> request) {
    const std::optional<CreatedCreditNote> note =
        co_await SendingDialog::send<CreatedCreditNote>(std::move(request));
    // Without a note the dialog stays open with the typed reason, ready for another try.
    if (!note)
        co_return;
    // Stored before accept(), since whoever waits for the dialog reads them once it has finished.
    m_sentReason = reason;
    m_note = *note;
    accept();
}

void CreditNoteDialog::setBusy(bool busy) {
    // The field is made read-only rather than disabled, so its text can still be selected while
    // sending.
    m_create->setEnabled(!busy);
    m_cancel->setEnabled(!busy);
    m_reason->setReadOnly(busy);
}
