#include "ui_base/widgets/combo_popup_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

void fit(QWidget* popup) {
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    auto* view = box ? box->view() : nullptr;
    if (!view || !view->model() || !popup->isVisible())
        return;
    // A list of no more entries than the box shows at once holds them all,
    // whole; the style's height leaves out the theme's row padding, so the
    // last one showed half, the rest reachable only by scrolling.
    const int rows = view->model()->rowCount(view->rootIndex());
    if (rows <= 0 || rows > box->maxVisibleItems())
        return;
    int needed = 0;
    for (int r = 0; r < rows; ++r)
        needed += view->visualRect(view->model()->index(r, box->modelColumn(), view->rootIndex()))
                      .height();
    const int missing = needed - view->viewport()->height();
    if (missing <= 0)
        return;
    QRect at = popup->geometry();
    at.setHeight(at.height() + missing);
    const QRect screen = popup->screen() ? popup->screen()->availableGeometry() : at;
    if (at.bottom() > screen.bottom())
        at.moveBottom(screen.bottom());
    if (at.top() < screen.top())
        at.setTop(screen.top());  // the list scrolls
    popup->setGeometry(at);
    view->scrollToTop();
}

}  // namespace

void ComboPopupFit::install() {
    qApp->installEventFilter(new ComboPopupFit(qApp));
}

bool ComboPopupFit::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show && watched->isWidgetType() &&
        watched->inherits("QComboBoxPrivateContainer")) {
        auto* popup = static_cast<QWidget*>(watched);
        // Once the combo box has placed and sized it.
        QTimer::singleShot(0, popup, [popup] { fit(popup); });
    }
    return false;
}
