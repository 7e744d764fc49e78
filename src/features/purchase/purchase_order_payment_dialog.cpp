#include "features/purchase/purchase_order_payment_dialog.h"

#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

using FormLabels::labelled;

LinkedBillPaymentDialog::LinkedBillPaymentDialog(PurchaseBill bill, QWidget* parent)
    : QDialog(parent), m_bill(std::move(bill)) {
    setObjectName(QStringLiteral("linkedBillPaymentDialog"));
    const QString title = QStringLiteral("Record Payment: ") + m_bill.invoiceNumber;
    setWindowTitle(title);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    QLabel* heading = ui::plainLabel(title, this);
    heading->setWordWrap(true);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    m_due = ui::plainLabel(
        QStringLiteral("Due: ") + CurrencyUtils::format(m_bill.dueAmount.toDouble()), this);
    m_due->setObjectName(QStringLiteral("dueLabel"));
    column->addWidget(m_due);

    m_amount = new QLineEdit(m_bill.dueAmount.toString(2), this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    column->addLayout(labelled(translateUiText(QStringLiteral("Amount")), m_amount, this));
    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeField"));
    m_mode->addItems(paymentModes);
    m_mode->setCurrentText(QStringLiteral("Cash"));
    column->addLayout(labelled(translateUiText(QStringLiteral("Payment Mode")), m_mode, this));
    m_date = new QDateEdit(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    m_date->setDateRange(purchase_order_ui::firstPickableDay(),
                         purchase_order_ui::lastPickableDay());
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    column->addLayout(labelled(translateUiText(QStringLiteral("Payment Date")), m_date, this));

    m_buttons = SaveCancelRow(this, translateUiText(QStringLiteral("Record Payment")), 18,
                              [this] { save(); });
    column->addLayout(m_buttons.layout());

    FormKeys::chain({m_amount, m_mode, m_date}, [this] { DialogKeys::save(this); });
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

void LinkedBillPaymentDialog::setSaving(bool saving) {
    m_saving = saving;
    m_buttons.setSaving(saving, {static_cast<QWidget*>(m_mode), static_cast<QWidget*>(m_date)});
}

QCoro::Task<> LinkedBillPaymentDialog::save() {
    if (m_saving)
        co_return;
    const Money amount = typedNumberOr(m_amount->text().trimmed(), Money());
    if (amount <= Money()) {
        MessageBar::show(this, translateUiText(QStringLiteral("Enter a valid payment amount.")),
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<LinkedBillPaymentDialog> self(this);
    QPointer<QWidget> host(parentWidget());
    setSaving(true);
    try {
        if (m_bill.id <= 0)
            throw AppError(QStringLiteral("This bill has no valid id"));
        co_await PurchaseRepository::instance().recordPurchasePayment(
            m_bill.id, m_mode->currentText(), isoDate(m_date->date()), amount);
        if (host)
            MessageBar::show(host, translateUiText(QStringLiteral("Vendor payment recorded.")),
                             QColor::fromRgba(MessageBar::kGreen));
        if (!self)
            co_return;
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
