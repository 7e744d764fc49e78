#include "features/parties/vendor_payment_dialog.h"
#include "ui_base/widgets/dialog_keys.h"

#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/app_error.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

VendorPaymentDialog::VendorPaymentDialog(const Vendor& vendor, QList<PurchaseBill> bills,
                                         QWidget* parent)
    : QDialog(parent), m_vendor(vendor), m_bills(std::move(bills)) {
    using FormLabels::labelled;
    setObjectName(QStringLiteral("vendorPaymentDialog"));
    const QString title = QStringLiteral("Record Payment: ") + vendor.name;
    setWindowTitle(title);
    setFixedWidth(460);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);

    m_bill = new QComboBox(this);
    m_bill->setObjectName(QStringLiteral("billField"));
    // Long bill numbers are cut with an ellipsis rather than widening the dialog.
    m_bill->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    m_bill->setMinimumContentsLength(20);
    for (const PurchaseBill& bill : m_bills) m_bill->addItem(bill.dueLabel());
    column->addLayout(labelled(QStringLiteral("Vendor Bill"), m_bill, this));

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    if (!m_bills.isEmpty())
        m_amount->setText(m_bills.first().dueAmount.toString(2));
    column->addLayout(labelled(QStringLiteral("Amount"), m_amount, this));

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeField"));
    m_mode->addItems(paymentModes);
    m_mode->setCurrentText(QStringLiteral("Cash"));
    column->addLayout(labelled(QStringLiteral("Payment Mode"), m_mode, this));

    m_date = new QDateEdit(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    m_date->setDateRange(QDate(2020, 1, 1), QDate(2035, 1, 1));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    column->addLayout(labelled(QStringLiteral("Payment Date"), m_date, this));

    m_buttons = SaveCancelRow(this, QStringLiteral("Record Payment"), 16, [this] { save(); });
    column->addLayout(m_buttons.layout());

    connect(m_bill, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (index >= 0 && index < m_bills.size())
            m_amount->setText(m_bills.at(index).dueAmount.toString(2));
    });
    FormKeys::chain({m_bill, m_amount, m_mode, m_date}, [this] { DialogKeys::save(this); });
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

void VendorPaymentDialog::setSaving(bool saving) {
    m_saving = saving;
    m_buttons.setSaving(saving, {static_cast<QWidget*>(m_bill), static_cast<QWidget*>(m_mode),
                                 static_cast<QWidget*>(m_date)});
}

QCoro::Task<> VendorPaymentDialog::save() {
    if (m_saving)
        co_return;
    const Money amount = typedNumberOr(m_amount->text().trimmed(), Money());
    if (amount <= Money()) {
        MessageBar::show(this, QStringLiteral("Enter a valid payment amount"),
                         QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<VendorPaymentDialog> self(this);
    setSaving(true);
    try {
        const int index = m_bill->currentIndex();
        if (index < 0 || index >= m_bills.size())
            throw AppError(QStringLiteral("Choose a vendor bill"));
        const int billId = m_bills.at(index).id;
        if (billId <= 0)
            throw AppError(QStringLiteral("This bill has no valid id"));
        const QString mode =
            m_mode->currentIndex() < 0 ? QStringLiteral("Cash") : m_mode->currentText();
        const QString date = isoDate(m_date->date());
        co_await PurchaseRepository::instance().recordPurchasePayment(billId, mode, date, amount);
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
