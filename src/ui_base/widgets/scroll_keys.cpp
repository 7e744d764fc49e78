/*
 * Lets the arrow, page, Home and End keys scroll a view that may involve several scroll bars.
 * install attaches an event filter to the area; on a key press the filter gathers the bars and
 * hands them to apply, which moves them and tells whether the key is used up.
 */
#include "ui_base/widgets/scroll_keys.h"

#include <QAbstractScrollArea>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

namespace ScrollKeys {

namespace {

class Keys : public QObject {
public:
    Keys(QAbstractScrollArea* area, std::function<QList<QScrollBar*>()> bars)
        : QObject(area), m_area(area), m_bars(std::move(bars)) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_area || event->type() != QEvent::KeyPress)
            return false;
        // Asked for at each key press, so the supplier can answer with the bars that matter at
        // that moment.
        const QList<QScrollBar*> bars =
            m_bars ? m_bars() : QList<QScrollBar*>{m_area->verticalScrollBar()};
        return apply(static_cast<QKeyEvent*>(event), bars);
    }

private:
    QAbstractScrollArea* m_area;
    std::function<QList<QScrollBar*>()> m_bars;
};

}  // namespace

bool apply(const QKeyEvent* event, const QList<QScrollBar*>& bars) {
    // Number pad keys carry KeypadModifier and still count; with Shift, Ctrl or Alt the key is
    // left to others.
    if ((event->modifiers() & ~Qt::KeypadModifier) != Qt::NoModifier)
        return false;
    const int key = event->key();
    const bool down = key == Qt::Key_Down || key == Qt::Key_PageDown || key == Qt::Key_End;
    const bool up = key == Qt::Key_Up || key == Qt::Key_PageUp || key == Qt::Key_Home;
    if (!down && !up)
        return false;
    for (QScrollBar* bar : bars) {
        // List order is priority: the first bar with room left in that direction moves. With bars
        // at 200 of 200 and 50 of 300, Down skips the first and steps the second.
        if (!bar || (down ? bar->value() >= bar->maximum() : bar->value() <= bar->minimum()))
            continue;
        switch (key) {
            case Qt::Key_Up:
                bar->triggerAction(QAbstractSlider::SliderSingleStepSub);
                break;
            case Qt::Key_Down:
                bar->triggerAction(QAbstractSlider::SliderSingleStepAdd);
                break;
            case Qt::Key_PageUp:
                bar->triggerAction(QAbstractSlider::SliderPageStepSub);
                break;
            case Qt::Key_PageDown:
                bar->triggerAction(QAbstractSlider::SliderPageStepAdd);
                break;
            case Qt::Key_Home:
                // Every body to its top, the page around a table too.
                for (QScrollBar* b : bars)
                    if (b)
                        b->triggerAction(QAbstractSlider::SliderToMinimum);
                break;
            // Only End gets here, the other five accepted keys having their own cases.
            default:
                for (QScrollBar* b : bars)
                    if (b)
                        b->triggerAction(QAbstractSlider::SliderToMaximum);
                break;
        }
        break;
    }
    // Also true when no bar had room, so the area does not handle the key a second time.
    return true;
}

void install(QAbstractScrollArea* area, std::function<QList<QScrollBar*>()> bars) {
    area->setFocusPolicy(Qt::StrongFocus);
    // The filter is a child of the area, so it is deleted with it and needs no other owner.
    area->installEventFilter(new Keys(area, std::move(bars)));
}

}  // namespace ScrollKeys
