#include "ui_base/widgets/clickable_card.h"

#include "ui_base/theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>

ClickableCard::ClickableCard(std::function<void()> onTap, QWidget* parent)
    : QFrame(parent), m_onTap(std::move(onTap)) {
    AppTheme::setSurfaceRole(this, AppTheme::SurfaceRole::Card);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::StrongFocus);
}

void ClickableCard::tap() {
    if (m_onTap)
        m_onTap();
}

void ClickableCard::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        tap();
    QFrame::mouseReleaseEvent(event);
}

void ClickableCard::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    if (!event->isAutoRepeat() &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        tap();
        return;
    }
    QFrame::keyPressEvent(event);
}
