#pragma once

// The keyboard of the keyboard walk: keys go to the window in front as the
// platform delivers them, and what the walk reads of where they land.

#include "app/app.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDeadlineTimer>
#include <QDialog>
#include <QFileDialog>
#include <QLabel>
#include <QScreen>
#include <QWindow>
#include <QtTest>
#include <functional>

namespace test_keyboard_walk {

inline constexpr int kWaitMs = 30000;

// Fails the walk on any mouse button or wheel that reaches a widget.
class NoMouse : public QObject {
public:
    int presses = 0;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::Wheel:
                ++presses;
                break;
            default:
                break;
        }
        return false;
    }
};

inline QString describe(const QWidget* w) {
    if (!w)
        return QStringLiteral("(nothing)");
    QString text = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        text += QLatin1Char('#') + w->objectName();
    if (auto* b = qobject_cast<const QAbstractButton*>(w); b && !b->text().isEmpty())
        text += QStringLiteral(" \"") + b->text() + QLatin1Char('"');
    if (!w->accessibleName().isEmpty())
        text += QStringLiteral(" [") + w->accessibleName() + QLatin1Char(']');
    return text;
}

// The window keys go to: the one in front, as the window system says.
// Offscreen there is no window manager to give the main window the
// keyboard back when a dialog closes; the walk does what one would.
inline QWindow* front() {
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->windowHandle();
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal->windowHandle();
    if (QWindow* w = QGuiApplication::focusWindow())
        return w;
    if (QWidget* active = QApplication::activeWindow())
        return active->windowHandle();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* app = qobject_cast<VeltronaErpApp*>(w); app && app->isVisible()) {
            app->activateWindow();
            if (!QTest::qWaitForWindowActive(app, 2000))
                qWarning("the main window did not take the keyboard back");
            return app->windowHandle();
        }
    return nullptr;
}

// Run after every key the walk presses: what a person sees once the key
// has landed (the walk checks where the keyboard is).
inline std::function<void()>& afterEachKey() {
    static std::function<void()> watch;
    return watch;
}
inline void keyLanded() {
    if (afterEachKey())
        afterEachKey()();
}

inline void key(Qt::Key k, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QWindow* w = front();
    QVERIFY2(w, "no window takes keys");
    QTest::keyClick(w, k, mods);
    QTest::qWait(20);
    keyLanded();
}

inline void type(const QString& text) {
    for (const QChar c : text) {
        QWindow* w = front();
        QVERIFY2(w, "no window takes keys");
        QTest::keyClick(w, c.toLatin1());
    }
    QTest::qWait(20);
    keyLanded();
}

// All of `area` (in `w`'s coordinates) is on the screen: inside `w`, every
// widget around it (a scrolled page clips what it holds), its window and
// the screen.
inline bool wholeInView(const QWidget* w, const QRect& area) {
    if (!w || !w->isVisible() || !w->rect().contains(area))
        return false;
    const QRect shown(w->mapToGlobal(area.topLeft()), area.size());
    for (const QWidget* p = w->parentWidget(); p; p = p->isWindow() ? nullptr : p->parentWidget())
        if (!QRect(p->mapToGlobal(QPoint(0, 0)), p->size()).contains(shown))
            return false;
    return !w->screen() || w->screen()->geometry().contains(shown);
}
inline bool wholeInView(const QWidget* w) {
    return w && wholeInView(w, w->rect());
}

// The widget keys land on: the focused one, or, while no window is
// active (offscreen, a dialog just closed), the one the window in front
// will give them to.
// Ctrl+S, as a person presses it: not within a second of the last one
// (a repeat that quick is taken for a double press and swallowed).
inline void saveKey() {
    QTest::qWait(1000);
    key(Qt::Key_S, Qt::ControlModifier);
}

inline QWidget* focus() {
    QWidget* top = QApplication::activePopupWidget();
    if (!top)
        top = QApplication::activeModalWidget();
    if (top)
        return top->focusWidget();
    if (QWidget* f = QApplication::focusWidget())
        return f;
    if (QWidget* active = QApplication::activeWindow())
        return active->focusWidget();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top->isVisible() && qobject_cast<VeltronaErpApp*>(top))
            return top->focusWidget();
    return nullptr;
}

// The name of the widget with the keyboard, "(nothing)" while none has it
// (a dialog shown before the window system has handed it the keyboard).
inline QString focusName() {
    const QWidget* f = focus();
    return f ? f->objectName() : QStringLiteral("(nothing)");
}

// Picks the entry of the drop-down that starts with `text` with the
// keyboard, by typing it. The drop-down matches the letters typed within the platform's key
// interval, so on a loaded machine a pause between two letters starts the
// match afresh and lands on another entry; a person sees that and types the
// name again, and so does the walk.
inline bool chooseByTyping(const QString& text) {
    for (int tries = 0; tries < 5; ++tries) {
        const auto* box = qobject_cast<QComboBox*>(focus());
        if (!box)
            return false;
        if (box->currentText().startsWith(text))
            return true;
        QTest::qWait(QApplication::keyboardInputInterval() + 100);
        type(text);
    }
    const auto* box = qobject_cast<QComboBox*>(focus());
    qWarning().noquote() << "the drop-down never took" << text << "— it shows"
                         << (box ? box->currentText() : describe(focus()));
    return box && box->currentText().startsWith(text);
}

// Tab (or Shift+Tab) until the focused widget satisfies `is`.
// Within `most` presses of Tab; on a loaded machine a page may still be
// building its fields when the first round goes by, so rounds go on
// until the usual wait is over.
inline bool tabTo(const std::function<bool(QWidget*)>& is, int most = 60, bool back = false) {
    QDeadlineTimer deadline(kWaitMs);
    do {
        for (int i = 0; i < most; ++i) {
            if (focus() && is(focus()))
                return true;
            QWindow* w = front();
            if (!w)
                break;
            QTest::keyClick(w, Qt::Key_Tab, back ? Qt::ShiftModifier : Qt::NoModifier);
            QTest::qWait(10);
            keyLanded();
        }
        if (focus() && is(focus()))
            return true;
        QTest::qWait(200);
    } while (!deadline.hasExpired());
    qWarning().noquote() << "Tab never reached the field — focus on" << describe(focus());
    return false;
}
inline bool tabToName(const QString& name, int most = 60) {
    return tabTo([name](QWidget* w) { return w->objectName() == name; }, most);
}

// The file dialog in front, when one is.
inline QFileDialog* saveDialog() {
    return qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
}

// The modal dialog in front when it has that object name.
inline QDialog* modal(const char* name) {
    auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
    return d && d->objectName() == QLatin1String(name) ? d : nullptr;
}
inline QString labelIn(const QWidget* w, const char* name) {
    auto* l = w ? w->findChild<QLabel*>(QLatin1String(name)) : nullptr;
    return l ? l->text() : QString();
}
inline std::function<bool(QWidget*)> buttonNamed(const QString& text) {
    return [text](QWidget* w) {
        auto* b = qobject_cast<QAbstractButton*>(w);
        return b && b->text().trimmed() == text;
    };
}
}  // namespace test_keyboard_walk
