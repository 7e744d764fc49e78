#include "ui_base/widgets/focus_in_view.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>

namespace FocusInView {

namespace {

// The nearest scrolling page that holds the field; lists and tables keep
// their own current row in view.
QScrollArea* pageOf(QWidget* field) {
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p))
            return area->widget() && area->widget()->isAncestorOf(field) ? area : nullptr;
    }
    return nullptr;
}

// Scrolls `area` so that all of `field` shows, `margin` clear above and
// below. Qt's own ensureWidgetVisible shows only a text field's cursor
// line: the rest of a tall field (an address of several lines) stayed
// below the window. A field taller than the page keeps to its cursor.
void showWhole(QScrollArea* area, QWidget* field, int margin) {
    QWidget* content = area->widget();
    QScrollBar* bar = area->verticalScrollBar();
    const QRect at(field->mapTo(content, QPoint(0, 0)), field->size());
    const int height = area->viewport()->height();
    if (at.height() + 2 * margin > height)
        return;
    int value = bar->value();
    if (at.bottom() + margin > value + height)
        value = at.bottom() + margin - height + 1;
    if (at.top() - margin < value)
        value = at.top() - margin;
    bar->setValue(value);
}

void keepFieldClearOf(QWidget* field, QWidget* window, const QRect& cover) {
    QScrollArea* area = pageOf(field);
    if (!area)
        return;
    const QRect shown(field->mapTo(window, QPoint(0, 0)), field->size());
    const int below = shown.bottom() + 16 - cover.top();
    if (shown.intersects(cover.adjusted(0, -16, 0, 0)) && below > 0)
        area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + below);
}

}  // namespace

void keepClearOf(QWidget* window, const QRect& cover) {
    // The window's field, also while the window waits for the keyboard to
    // come back to it (a dialog over it has just closed).
    QWidget* field = window ? window->focusWidget() : nullptr;
    if (field && field->window() == window)
        keepFieldClearOf(field, window, cover);
}

void install() {
    static bool installed = false;
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (installed || !app)
        return;
    installed = true;
    QObject::connect(app, &QApplication::focusChanged, app, [](QWidget*, QWidget* now) {
        if (!now)
            return;
        QScrollArea* area = pageOf(now);
        if (!area)
            return;
        area->ensureWidgetVisible(now, 16, 32);
        showWhole(area, now, 16);
        QWidget* window = now->window();
        for (QWidget* cover : window->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (cover->isVisible() && cover->property(kCoversFocus).toBool())
                keepFieldClearOf(now, window, cover->geometry());
    });
}

}  // namespace FocusInView
