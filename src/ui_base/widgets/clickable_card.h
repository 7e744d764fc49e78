#pragma once

#include <QFrame>
#include <functional>

class QKeyEvent;
class QMouseEvent;

// A card that reacts to a left click released over its surface, and, as
// Tab stops at it, to Enter and Space. The arrow keys move to the nearest
// card in their direction among the cards of the same page (a grid of
// report tiles, a list of rows), so a page of cards is a menu; Right at a
// row's end goes on to the next row's start and Left at a row's start to
// the row above's end.
class ClickableCard : public QFrame {
    Q_OBJECT
public:
    explicit ClickableCard(std::function<void()> onTap, QWidget* parent = nullptr);

    // Runs the tap action, as a click would.
    void tap();

    // The card an arrow key moves to from this one, or null at the page's edge.
    ClickableCard* neighbour(Qt::Key arrow) const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    std::function<void()> m_onTap;
};
