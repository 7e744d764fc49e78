#include "ui_base/widgets/combo_popup_fit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QWidget>
#include <algorithm>

namespace {

void fit(QWidget* popup) {
    auto* box = qobject_cast<QComboBox*>(popup->parentWidget());
    auto* view = box ? box->view() : nullptr;
    if (!view || !view->model() || !popup->isVisible())
        return;
    const int rows = std::min(view->model()->rowCount(view->rootIndex()), box->maxVisibleItems());
    if (rows <= 0)
        return;
    // Where the last row the list should show ends, as the list lays it out.
    const QRect last =
        view->visualRect(view->model()->index(rows - 1, box->modelColumn(), view->rootIndex()));
    const int missing = last.bottom() + 1 - view->viewport()->height();
    if (missing <= 0 || (view->verticalScrollBar() && view->verticalScrollBar()->maximum() > 0))
        return;
    QRect at = popup->geometry();
    at.setHeight(at.height() + missing);
    const QRect screen = popup->screen() ? popup->screen()->availableGeometry() : at;
    if (at.bottom() > screen.bottom())
        at.moveBottom(screen.bottom());
    if (at.top() < screen.top())
        at.setTop(screen.top());  // the list scrolls
    popup->setGeometry(at);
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
