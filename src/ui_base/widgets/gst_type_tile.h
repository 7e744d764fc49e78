#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QPushButton;
class ToggleSwitch;

// The row of a document form that chooses between inter-state (IGST) and
// same-state (CGST + SGST) tax. It keeps no state of its own: the form hands
// it the current values with setValues after each change, and the switch and
// the "Use auto" button only report to the form.
class GstTypeTile : public QWidget {
    Q_OBJECT
public:
    struct Values {
        bool isInterState = false;
        bool manual = false;           // the tax type was set by hand
        std::optional<QString> route;  // "Maharashtra → Karnataka"; none when a state is missing
        bool partySelected = false;
    };

    GstTypeTile(Values values, std::function<void(bool)> onChanged, std::function<void()> onUseAuto,
                QWidget* parent = nullptr);

    void setValues(const Values& values);
    const Values& values() const { return m_values; }

    static QString titleText(const Values& values);
    static QString secondLineText(const Values& values);
    // Whether the leading icon is the "automatic" sparkle (else the swap sign).
    static bool showsAutoIcon(const Values& values);

    ToggleSwitch* toggle() const { return m_switch; }
    QPushButton* useAutoButton() const { return m_useAuto; }
    QLabel* titleLabel() const { return m_title; }
    QLabel* secondLineLabel() const { return m_subtitle; }

private:
    void refresh();

    Values m_values;
    QLabel* m_icon = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_subtitle = nullptr;
    QPushButton* m_useAuto = nullptr;
    ToggleSwitch* m_switch = nullptr;
};
