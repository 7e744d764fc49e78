#include "features/parties/vendor_advance_dialog.h"
#include "ui_base/widgets/dialog_keys.h"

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

    m_buttons = SaveCancelRow(this, QStringLiteral("Save Advance"), 16, [this] { save(); });
    column->addLayout(m_buttons.layout());

    FormKeys::chain({m_amount, m_mode, m_date}, [this] { DialogKeys::save(this); });
    setSaving(false);
    DialogKeys::install(this, m_buttons.saveButton());
}

void VendorAdvanceDialog::setSaving(bool saving) {
    m_saving = saving;
    m_buttons.setSaving(saving, {static_cast<QWidget*>(m_mode), static_cast<QWidget*>(m_date)});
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
