#include "ui_base/widgets/focus_keeper.h"

#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/page_focus.h"

#include <QApplication>
#include <QTimer>
#include <QWindow>

namespace {

// The active window has no focused widget: its page in front (or the
// window itself, a dialog) takes the focus as it would when opening.
void giveFocusHome() {
    QWidget* window = QApplication::activeWindow();
    if (!window || QApplication::focusWidget() || QApplication::activePopupWidget())
        return;
    QWidget* page = window;
    if (Navigator* nav = Navigator::main(); nav && nav->stack() && nav->stack()->window() == window)
        if (QWidget* top = nav->currentPage())
            page = top;
    if (!PageFocus::focusInitial(page))
        window->setFocus(Qt::OtherFocusReason);
}

// The platform gave the keyboard back to a window while a popup still
// showed (a dialog accepted with its path completion open): Qt takes no
// change of focus in that moment, so the window has the platform's keyboard
// but is not the active window, and no key reaches its widgets. Once the
// last popup and dialog are gone, the window the platform focuses is made
// the active one.
void takeBackTheWindow() {
    if (QApplication::activeWindow() || QApplication::activePopupWidget() ||
        QApplication::activeModalWidget())
        return;
    QWindow* focused = QGuiApplication::focusWindow();
    if (!focused)
        return;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->windowHandle() != focused || !top->isVisible())
            continue;
#if QT_VERSION < QT_VERSION_CHECK(6, 5, 0)
        QApplication::setActiveWindow(top);
#else
        top->activateWindow();
#endif
        giveFocusHome();
        return;
    }
}

// Looks again once a popup or a dialog has closed.
class WindowCloseWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Hide && watched->isWidgetType() &&
            static_cast<QWidget*>(watched)->isWindow())
            QTimer::singleShot(0, qApp, takeBackTheWindow);
        return false;
    }
};

}  // namespace

namespace FocusKeeper {

void install() {
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    app->installEventFilter(new WindowCloseWatch(app));
    QObject::connect(app, &QApplication::focusChanged, app, [app](QWidget*, QWidget* now) {
        // Looked at once the change has settled: a focus that only moves on
        // passes through nobody.
        if (!now)
            QTimer::singleShot(0, app, giveFocusHome);
    });
}

}  // namespace FocusKeeper
