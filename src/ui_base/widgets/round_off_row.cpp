/*
 * Builds a one-line row of caption, switch and amount text, and keeps it showing the last values
 * handed to setValues. The constructor ends in setValues too, so the first display and later
 * updates take the same path. A flip only goes out through onChanged; the row changes when
 * setValues is called again.
 */
#include "ui_base/widgets/round_off_row.h"

#include "ui_base/theme/app_theme.h"
#include "core/utils/money.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QHBoxLayout>
#include <QLabel>
#include <cmath>

RoundOffRow::RoundOffRow(bool enabled, double amount, std::function<void(bool)> onChanged,
                         QWidget* parent)
    : QWidget(parent), m_enabled(enabled), m_amount(amount) {
    setObjectName(QStringLiteral("RoundOffRow"));
    const QString muted =
        QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name());
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 2, 0, 2);
    row->setSpacing(0);

    auto* label = new QLabel(QStringLiteral("Round Off"), this);
    label->setStyleSheet(muted);
    row->addWidget(label);
    row->addSpacing(4);
    m_switch = new ToggleSwitch(this, 22);  // scaled down to fit a 28 px box
    m_switch->setObjectName(QStringLiteral("roundOffSwitch"));
    row->addWidget(m_switch);
    row->addStretch(1);
    m_amountLabel = new QLabel(this);
    m_amountLabel->setObjectName(QStringLiteral("roundOffAmount"));
    m_amountLabel->setTextFormat(Qt::PlainText);
    m_amountLabel->setStyleSheet(muted);
    row->addWidget(m_amountLabel);
    setMinimumHeight(32);

    // The switch is put back before the callback runs, so a setValues called from inside onChanged
    // is not undone afterwards.
    connect(m_switch, &ToggleSwitch::clicked, this, [this, onChanged](bool on) {
        m_switch->setChecked(m_enabled);  // the form decides and hands the values back
        if (onChanged)
            onChanged(on);
    });
    setValues(enabled, amount);
}

void RoundOffRow::setValues(bool enabled, double amount) {
    m_enabled = enabled;
    m_amount = amount;
    m_switch->setChecked(enabled);
    m_amountLabel->setText(amountText(enabled, amount));
}

QString RoundOffRow::amountText(bool enabled, double amount) {
    if (!enabled)
        return QStringLiteral("Off");
    // The sign is chosen before rounding, so -0.004 reads "−₹0.00", while 0.0 takes no sign.
    QString sign;
    if (amount > 0)
        sign = QStringLiteral("+");
    else if (amount < 0)
        sign = QString(QChar(0x2212));
    // Two decimals rounded half away from zero, as money is everywhere else
    // (a binary double would show 1.005 as 1.00).
    const auto exact = Money::tryFromDouble(amount);
    // Both branches format the absolute value, so the minus never shows twice; the plain double
    // formatting stands in when tryFromDouble gives no value.
    const QString digits =
        exact ? exact->abs().toString(2) : QString::number(std::abs(amount), 'f', 2);
    return sign + QStringLiteral("₹") + digits;
}
