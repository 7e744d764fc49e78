#pragma once

#include <QPointer>
#include <QWidget>

// The keyboard focus mark of buttons, cards, rows and tiles: a ring of two
// lines (the theme's focusRing outside, focusRingInner inside) drawn just
// around the focused control, over its neighbours and under nothing, in
// either theme. Text fields and drop-downs show their focus by their own
// border instead.
//
// One ring for the application, installed once: it follows the focus from
// control to control, shows when the focus came from the keyboard (Tab, a
// page opening, a shortcut) and hides when a mouse click moved it.
class FocusRing : public QWidget {
    Q_OBJECT
public:
    static void install();
    // The ring, when it is installed and has been shown once; for tests.
    static FocusRing* instance();

    // The control it marks now, or null while hidden.
    QWidget* target() const { return isVisible() ? m_target.data() : nullptr; }
    // Whether `widget` gets a ring when it has the keyboard focus.
    static bool marks(const QWidget* widget);

    // Both lines, outside the control where its parent has the room, else
    // over the control's edge.
    static constexpr int kWidth = 4;

    // Marks `target`, which has just taken the focus; `show` false (a mouse
    // click took it there) only keeps up with it.
    void followFocus(QWidget* target, bool show);

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    FocusRing();
    void place();

    QPointer<QWidget> m_target;
    QMetaObject::Connection m_gone;
};
