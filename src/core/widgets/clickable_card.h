#pragma once

#include <QFrame>
#include <functional>

class QMouseEvent;

// A card that reacts to a left click released over its surface.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(std::function<void()> onTap, QWidget* parent = nullptr);

    // Runs the tap action, as a click would.
    void tap();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> m_onTap;
};
