#include "ui_base/widgets/clickable_card.h"

#include "ui_base/theme/app_theme.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollArea>
#include <algorithm>
#include <cstdlib>
#include <limits>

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
    struct Candidate {
        ClickableCard* card;
        int ahead;  // how far past this card's edge, in the arrow's direction
        int aside;  // how far off this card's line
    };
    QList<Candidate> candidates;
    for (ClickableCard* card : page->findChildren<ClickableCard*>()) {
        if (card == this || !card->isVisibleTo(page) || !card->isEnabled() ||
            !(card->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect there(card->mapTo(page, QPoint()), card->size());
        const int ahead =
            vertical ? (forward ? there.top() - here.bottom() : here.top() - there.bottom())
                     : (forward ? there.left() - here.right() : here.left() - there.right());
        if (ahead < -4)
            continue;
        const int aside = vertical ? std::abs(there.center().x() - here.center().x())
                                   : std::abs(there.center().y() - here.center().y());
        candidates.append({card, std::max(ahead, 0), aside});
    }
    // The nearest row (or column) in the arrow's direction, then its card
    // closest to this one's line: Down from the end of a grid's row goes to
    // the next row even when that row is shorter.
    int nearest = std::numeric_limits<int>::max();
    for (const Candidate& c : std::as_const(candidates)) nearest = std::min(nearest, c.ahead);
    ClickableCard* best = nullptr;
    int bestAside = 0;
    for (const Candidate& c : std::as_const(candidates)) {
        if (c.ahead > nearest + 8)
            continue;
        if (!best || c.aside < bestAside) {
            best = c.card;
            bestAside = c.aside;
        }
    }
    if (best || vertical)
        return best;
    // Right from the end of a row goes on to the start of the next row, Left
    // from a row's start back to the end of the row above, as text reads.
    int nearestRow = std::numeric_limits<int>::max();
    QList<std::pair<ClickableCard*, QRect>> rows;
    for (ClickableCard* card : page->findChildren<ClickableCard*>()) {
        if (card == this || !card->isVisibleTo(page) || !card->isEnabled() ||
            !(card->focusPolicy() & Qt::TabFocus))
            continue;
        const QRect there(card->mapTo(page, QPoint()), card->size());
        const int gap = forward ? there.top() - here.bottom() : here.top() - there.bottom();
        if (gap < 0)
            continue;
        nearestRow = std::min(nearestRow, gap);
        rows.append({card, there});
    }
    for (const auto& [card, there] : std::as_const(rows)) {
        const int gap = forward ? there.top() - here.bottom() : here.top() - there.bottom();
        if (gap > nearestRow + 8)
            continue;
        if (!best || (forward ? there.left() < bestAside : there.left() > bestAside)) {
            best = card;
            bestAside = there.left();
        }
    }
    return best;
}
