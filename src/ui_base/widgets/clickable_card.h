#pragma once

#include <QFrame>
#include <functional>

class QKeyEvent;
class QMouseEvent;

// A card that reacts to a left click released over its surface, and, as
// Tab stops at it, to Enter and Space.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(std::function<void()> onTap, QWidget* parent = nullptr);

    // Runs the tap action, as a click would.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};
