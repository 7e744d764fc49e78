#include "ui_base/widgets/clickable_card.h"

#include "ui_base/theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <cstdlib>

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
    const bool arrow =
        key == Qt::Key_Up || key == Qt::Key_Down || key == Qt::Key_Left || key == Qt::Key_Right;
    if (arrow && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        if (ClickableCard* next = neighbour(Qt::Key(key))) {
            next->setFocus(Qt::TabFocusReason);
            return;
        }
    }
    QFrame::keyPressEvent(event);
}

ClickableCard* ClickableCard::neighbour(Qt::Key arrow) const {
    // The page the card stands on: the content of its scroll area, else its window.
    const QWidget* page = window();
    for (QWidget* w = parentWidget(); w && !w->isWindow(); w = w->parentWidget())
        if (auto* area = qobject_cast<QScrollArea*>(w); area && area->widget()) {
            page = area->widget();
            break;
        }
    const QRect here(mapTo(page, QPoint()), size());
    const bool vertical = arrow == Qt::Key_Up || arrow == Qt::Key_Down;
    const bool forward = arrow == Qt::Key_Down || arrow == Qt::Key_Right;
    ClickableCard* best = nullptr;
    qint64 bestScore = 0;
    for (ClickableCard* card : page->findChildren<ClickableCard*>()) {
        if (card == this || !card->isVisibleTo(page) || !card->isEnabled() ||
            !(card->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect there(card->mapTo(page, QPoint()), card->size());
        // How far past this card's edge it lies in the arrow's direction,
        // and how far off that line.
        const int ahead =
            vertical ? (forward ? there.top() - here.bottom() : here.top() - there.bottom())
                     : (forward ? there.left() - here.right() : here.left() - there.right());
        if (ahead < -4)
            continue;
        const int aside = vertical ? std::abs(there.center().x() - here.center().x())
                                   : std::abs(there.center().y() - here.center().y());
        // A card beside the line is reached only where nothing lies on it.
        const qint64 score = qint64(std::max(ahead, 0)) + 4 * qint64(aside);
        if (!best || score < bestScore) {
            best = card;
            bestScore = score;
        }
    }
    return best;
}
