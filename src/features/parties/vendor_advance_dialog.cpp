#include "features/parties/vendor_advance_dialog.h"
#include "ui_base/routes/leave_guard.h"

#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/decimal_text.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

VendorAdvanceDialog::VendorAdvanceDialog(const Vendor& vendor, QWidget* parent)
    : QDialog(parent), m_vendor(vendor) {
    using FormLabels::labelled;
    setObjectName(QStringLiteral("vendorAdvanceDialog"));
    const QString title = QStringLiteral("Vendor Advance: ") + vendor.name;
    setWindowTitle(title);
    setFixedWidth(420);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    column->setSpacing(12);
    auto* heading = new QLabel(title, this);
    heading->setTextFormat(Qt::PlainText);
    heading->setWordWrap(true);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);

    m_amount = new QLineEdit(this);
    m_amount->setObjectName(QStringLiteral("amountField"));
    acceptDecimalOnly(m_amount);
    column->addLayout(labelled(QStringLiteral("Advance Amount"), m_amount, this));

    m_mode = new QComboBox(this);
    m_mode->setObjectName(QStringLiteral("modeField"));
    m_mode->addItems(paymentModes);
    m_mode->setCurrentText(QStringLiteral("Bank Transfer"));
    column->addLayout(labelled(QStringLiteral("Payment Mode"), m_mode, this));

    m_date = new QDateEdit(Clock::today(), this);
    m_date->setObjectName(QStringLiteral("dateField"));
    m_date->setCalendarPopup(true);
    m_date->setDateRange(QDate(2020, 1, 1), QDate(2035, 1, 1));
    m_date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    column->addLayout(labelled(QStringLiteral("Advance Date"), m_date, this));

    m_notes = new QPlainTextEdit(QStringLiteral("Advance payment to ") + vendor.name, this);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    column->addLayout(labelled(QStringLiteral("Notes"), m_notes, this));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    m_save = new QPushButton(QStringLiteral("Save Advance"), this);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setDefault(true);
    auto* ringRow = new QHBoxLayout(m_save);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new SpinnerRing(16, 2.0, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_save);
    column->addLayout(buttons);

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(); });
    FormKeys::chain({m_amount, m_mode, m_date}, [this] { save(); });
    setSaving(false);
    LeaveGuard::guardDialog(this);
}

void VendorAdvanceDialog::setSaving(bool saving) {
    m_saving = saving;
    for (QWidget* w : {static_cast<QWidget*>(m_mode), static_cast<QWidget*>(m_date),
                       static_cast<QWidget*>(m_cancel), static_cast<QWidget*>(m_save)})
        w->setEnabled(!saving);
    m_save->setText(saving ? QString() : QStringLiteral("Save Advance"));
    m_ring->setVisible(saving);
    m_ring->setSpinning(saving);
}

QCoro::Task<> VendorAdvanceDialog::save() {
    if (m_saving)
        co_return;
    const Money amount = typedNumberOr(m_amount->text().trimmed(), Money());
    if (amount <= Money()) {
        MessageBar::show(this, m_invalidAmount, QColor::fromRgba(MessageBar::kRed));
        co_return;
    }
    QPointer<VendorAdvanceDialog> self(this);
    setSaving(true);
    try {
        const QString mode =
            m_mode->currentIndex() < 0 ? QStringLiteral("Bank Transfer") : m_mode->currentText();
        const QString date = isoDate(m_date->date());
        const QString notes = m_notes->toPlainText().trimmed();
        const std::optional<Money> available =
            co_await PurchaseRepository::instance().recordVendorAdvance(m_vendor.id, amount, mode,
                                                                        date, notes);
        if (!self)
            co_return;
        m_available = available;
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showErrorSnackBar(this, std::current_exception());
        }
    }
}
