#include "ui_base/widgets/wheel_guard.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QWheelEvent>

void WheelGuard::install() {
    static QPointer<WheelGuard> guard;
    if (guard || !qApp)
        return;
    guard = new WheelGuard(qApp);
    qApp->installEventFilter(guard);
}

namespace {
bool isValueControl(const QWidget* widget) {
    return qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget);
}
}  // namespace

bool WheelGuard::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Wheel && event->type() != QEvent::Polish)
        return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isValueControl(widget))
        return false;
    if (event->type() == QEvent::Polish) {
        // A wheel over the control must not take the focus for it either.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    if (widget->hasFocus())
        return false;
    // The page around it scrolls instead. A wheel event that is sent rather
    // than delivered by the platform does not travel up on its own, so it is
    // offered to each ancestor in turn until one (a scroll area) takes it.
    auto* wheel = static_cast<QWheelEvent*>(event);
    for (QWidget* w = widget->parentWidget(); w; w = w->parentWidget()) {
        QWheelEvent forwarded(w->mapFromGlobal(wheel->globalPosition()), wheel->globalPosition(),
                              wheel->pixelDelta(), wheel->angleDelta(), wheel->buttons(),
                              wheel->modifiers(), wheel->phase(), wheel->inverted(),
                              wheel->source());
        forwarded.setAccepted(false);
        QCoreApplication::sendEvent(w, &forwarded);
        if (forwarded.isAccepted() || w->isWindow())
            break;
    }
    return true;
}
