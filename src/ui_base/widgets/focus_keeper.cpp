#include "ui_base/widgets/focus_keeper.h"

#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/page_focus.h"

#include <QApplication>
#include <QTimer>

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

}  // namespace

namespace FocusKeeper {

void install() {
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    QObject::connect(app, &QApplication::focusChanged, app, [app](QWidget*, QWidget* now) {
        // Looked at once the change has settled: a focus that only moves on
        // passes through nobody.
        if (!now)
            QTimer::singleShot(0, app, giveFocusHome);
    });
}

}  // namespace FocusKeeper
