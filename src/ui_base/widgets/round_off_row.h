#pragma once

#include <QString>
#include <QWidget>
#include <functional>

class QLabel;
class ToggleSwitch;

// The round-off switch of a document total with the amount it adds or takes
// away. Stateless: the form hands it the values with setValues, and a flip of
// the switch only reports to the form.
class RoundOffRow : public QWidget {
    Q_OBJECT
public:
    RoundOffRow(bool enabled, double amount, std::function<void(bool)> onChanged,
                QWidget* parent = nullptr);

    void setValues(bool enabled, double amount);

    // "+₹0.40", "−₹1.50" (U+2212), "₹0.00"; "Off" when not enabled. The sign
    // comes from the unrounded amount.
    static QString amountText(bool enabled, double amount);

    ToggleSwitch* toggle() const { return m_switch; }
    QLabel* amountLabel() const { return m_amountLabel; }

private:
    bool m_enabled;
    double m_amount;
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_amountLabel = nullptr;
};
