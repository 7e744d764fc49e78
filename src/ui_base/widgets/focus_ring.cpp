/*
 * Draws the keyboard focus ring as a sibling of the focused control and moves it along with the
 * focus. An application-wide filter sees each FocusIn, decides through marks() whether the control
 * gets a ring, and hands it to followFocus(). The ring then filters its target's own events to
 * keep its place or hide. Hiding is left to both filters, but showing happens only in
 * followFocus(), so a hidden ring waits for the next FocusIn.
 */
#include "ui_base/widgets/focus_ring.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/page_focus.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFocusEvent>
#include <QPainter>
#include <QPainterPath>
#include <functional>

namespace {

// Sees focus changes everywhere and keeps the one ring on the focused
// control. The ring lives among the control's siblings, so it goes with
// their parent; a new one is made when needed.
class FocusTracker : public QObject {
public:
    using QObject::QObject;
    // Becomes null when the ring is destroyed along with the parent it was last placed in; the
    // next marked control then gets a new one.
    QPointer<FocusRing> ring;
    std::function<FocusRing*()> make;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            auto* widget = static_cast<QWidget*>(watched);
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            // Acts only if the widget really holds the focus, itself or through its focus proxy,
            // since a FocusIn event can be sent to others.
            if (widget == QApplication::focusWidget() || widget->hasFocus()) {
                if (!FocusRing::marks(widget)) {
                    if (ring)
                        ring->hide();
                } else {
                    if (!ring)
                        ring = make();
                    // Any reason but the mouse shows the ring, so it also appears when a window
                    // becomes active again with the focus on a button that was clicked.
                    ring->followFocus(widget, reason != Qt::MouseFocusReason);
                }
            }
        }
        return false;
    }
};

QPointer<FocusTracker>& tracker() {
    static QPointer<FocusTracker> t;
    return t;
}

}  // namespace

FocusRing::FocusRing() {
    setObjectName(QStringLiteral("focusRing"));
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void FocusRing::install() {
    if (tracker() || !qApp)
        return;
    auto* t = new FocusTracker(qApp);
    t->make = [] {
        return new FocusRing;
    };
    tracker() = t;
    qApp->installEventFilter(t);
}

FocusRing* FocusRing::instance() {
    return tracker() ? tracker()->ring.data() : nullptr;
}

bool FocusRing::marks(const QWidget* widget) {
    // The ring has to be a sibling of its control, so a window or a parentless widget cannot have
    // one.
    if (!widget || !widget->parentWidget() || widget->isWindow())
        return false;
    if (PageFocus::isField(widget) || qobject_cast<const QAbstractScrollArea*>(widget))
        return false;
    return widget->objectName() != QLatin1String("focusRing");
}

void FocusRing::followFocus(QWidget* target, bool show) {
    if (m_target && m_target != target)
        m_target->removeEventFilter(this);
    // Without this, the end of an earlier target would hide the ring while it marks another
    // control.
    disconnect(m_gone);
    m_target = target;
    target->installEventFilter(this);
    m_gone = connect(target, &QObject::destroyed, this, &QWidget::hide);
    // Geometry is in the parent's coordinates, so the ring must share the target's parent before
    // place() runs. setParent() also hides the ring, hence the show() below.
    if (parentWidget() != target->parentWidget())
        setParent(target->parentWidget());
    if (!show) {
        hide();
        return;
    }
    place();
    // Qualified because the parameter `show` hides the method's name.
    QWidget::show();
    raise();
}

void FocusRing::place() {
    if (!m_target)
        return;
    // Around the control, but within the parent that clips it: a control
    // flush with its parent's edge has the ring drawn over its own border
    // on that side, never cut.
    QRect around = m_target->geometry().adjusted(-kWidth, -kWidth, kWidth, kWidth);
    if (const QWidget* parent = parentWidget())
        around &= parent->rect();
    // A control at (10, 10) sized 80 by 30 gives a ring at (6, 6) sized 88 by 38; at (0, 0) the
    // ring is cut to start at (0, 0), sized 84 by 34.
    setGeometry(around);
}

bool FocusRing::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_target) {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
                place();
                break;
            case QEvent::Hide:
            case QEvent::FocusOut:
                hide();
                break;
            // The ring still sits in the old parent, where the target's new position means
            // nothing.
            case QEvent::ParentChange:
                hide();
                break;
            default:
                break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FocusRing::paintEvent(QPaintEvent*) {
    const AppTheme& theme = AppTheme::current();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(Qt::NoBrush);
    // Outer line first, then the inner one hugging the control.
    const QRectF outer = QRectF(rect()).adjusted(1, 1, -1, -1);
    p.setPen(QPen(theme.focusRing, 2));
    p.drawRoundedRect(outer, 12, 12);
    p.setPen(QPen(theme.focusRingInner, 2));
    // Each line is 2 wide: the outer covers 0 to 2 from the edge, the inner 2 to 4, which together
    // make kWidth. The radius shrinks by the same 2 to keep the corners parallel.
    p.drawRoundedRect(outer.adjusted(2, 2, -2, -2), 10, 10);
}
