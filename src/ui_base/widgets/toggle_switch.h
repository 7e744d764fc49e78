#pragma once

#include <QAbstractButton>
#include <QColor>

// An on/off switch: a rounded track with a round thumb, in the accent colour
// when on. Checkable; toggled(bool) reports a flip by the user.
class ToggleSwitch : public QAbstractButton {
    Q_OBJECT
public:
    // `height` is the whole control's height; the width follows.
    explicit ToggleSwitch(QWidget* parent = nullptr, int height = 28);

    void setThumbColour(const QColor& on) {
        m_on = on;
        update();
    }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int m_height;
    QColor m_on;
};
