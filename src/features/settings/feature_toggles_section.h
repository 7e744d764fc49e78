#pragma once

#include <QList>
#include <QWidget>

class ClickableCard;
class FeatureFlagsProvider;
class ToggleSwitch;

// The nine module switches of the settings hub, one compact row each. A
// row follows its flag in the store; turning it (click, Enter or Space on
// the row) sets the flag, which the side menu reads.
class FeatureTogglesSection : public QWidget {
    Q_OBJECT
public:
    explicit FeatureTogglesSection(FeatureFlagsProvider* flags, QWidget* parent = nullptr);
    const QList<ClickableCard*>& rows() const { return m_rows; }
    const QList<ToggleSwitch*>& switches() const { return m_switches; }

private:
    void refresh();

    FeatureFlagsProvider* m_flags;
    QList<ClickableCard*> m_rows;
    QList<ToggleSwitch*> m_switches;
};
