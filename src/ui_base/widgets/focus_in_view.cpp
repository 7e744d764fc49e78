#include "ui_base/widgets/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>

namespace FocusInView {

void install() {
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        if (!now)
            return;
        // The nearest scrolling page that holds the field; lists and tables
        // keep their own current row in view.
        for (QWidget* p = now->parentWidget(); p; p = p->parentWidget()) {
            if (auto* area = qobject_cast<QScrollArea*>(p)) {
                if (area->widget() && area->widget()->isAncestorOf(now))
                    area->ensureWidgetVisible(now, 16, 32);
                return;
            }
        }
    });
}

}  // namespace FocusInView
