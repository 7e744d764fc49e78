/*
 * Turns a left-button release inside the card into a call of the function given at construction;
 * an empty function makes a tap do nothing.
 */
#include "core/widgets/clickable_card.h"

#include "ui_base/theme/app_theme.h"

#include <QMouseEvent>

ClickableCard::ClickableCard(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)) {
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    setCursor(Qt::PointingHandCursor);
}

void ClickableCard::tap() {
    if (m_onTap)
        m_onTap();
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event) {
    // A press dragged off the card is no tap.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QFrame::mouseReleaseEvent(event);
}
