#include "ui_base/widgets/page_focus.h"

#include "ui_base/widgets/app_scaffold.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QSet>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>
#include <QWidget>

namespace {

const char* const kKindProperty = "veltronaFocusKind";
const char* const kInitialProperty = "veltronaInitialFocus";

// Every widget of `root`'s window in the window's focus chain order.
QList<QWidget*> chainOf(const QWidget* root) {
    QList<QWidget*> out;
    QWidget* start = root->window();
    QWidget* w = start;
    // The chain is a ring; the bound only guards against a broken one.
    for (int guard = 0; guard < 100000; ++guard) {
        out.append(w);
        w = w->nextInFocusChain();
        if (!w || w == start)
            break;
    }
    return out;
}

bool takesTab(const QWidget* w, const QWidget* root) {
    if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || !w->isEnabled())
        return false;
    if (!w->isVisibleTo(root))
        return false;
    // A scroll area that only frames other controls is no stop of its own;
    // text views and tables, also scroll areas, are.
    return qobject_cast<const QScrollArea*>(w) == nullptr;
}

void collect(QWidget* w, const QWidget* root, QList<QWidget*>& out, QSet<QWidget*>& seen);

void collectLayout(QLayout* layout, const QWidget* root, QList<QWidget*>& out,
                   QSet<QWidget*>& seen) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* w = item->widget())
            collect(w, root, out, seen);
        else if (QLayout* inner = item->layout())
            collectLayout(inner, root, out, seen);
    }
}

// A control that takes the focus is a stop, and so are the controls its own
// layout holds; the parts of a compound control (a calendar behind its
// focus proxy, a spin box's editor) keep their own order. A window of its
// own is not part of `root`.
void collect(QWidget* w, const QWidget* root, QList<QWidget*>& out, QSet<QWidget*>& seen) {
    if (!w || seen.contains(w) || (w != root && w->isWindow()))
        return;
    seen.insert(w);
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
        collect(area->widget(), root, out, seen);
        return;
    }
    if (auto* tabs = qobject_cast<QTabWidget*>(w)) {
        collect(tabs->tabBar(), root, out, seen);
        for (int i = 0; i < tabs->count(); ++i) collect(tabs->widget(i), root, out, seen);
        return;
    }
    if (w != root && (w->focusProxy() || (w->focusPolicy() & Qt::TabFocus))) {
        out.append(w);
        if (!w->focusProxy() && w->layout())
            collectLayout(w->layout(), root, out, seen);
        return;
    }
    if (QLayout* layout = w->layout())
        collectLayout(layout, root, out, seen);
    // What no layout places (an overlay), after what the layouts place.
    for (QObject* child : w->children())
        if (auto* c = qobject_cast<QWidget*>(child))
            collect(c, root, out, seen);
}

}  // namespace

namespace PageFocus {

void setKind(QWidget* page, Kind kind) {
    page->setProperty(kKindProperty, int(kind));
}

Kind kindOf(const QWidget* page) {
    const Kind set = Kind(page->property(kKindProperty).toInt());
    if (set != Kind::Auto)
        return set;
    const bool framed =
        qobject_cast<const AppScaffold*>(page) || page->findChild<AppScaffold*>() != nullptr;
    return framed ? Kind::Page : Kind::Form;
}

void setInitialFocus(QWidget* target) {
    target->setProperty(kInitialProperty, true);
}

bool isTextInput(const QWidget* w) {
    if (auto* line = qobject_cast<const QLineEdit*>(w))
        return !line->isReadOnly();
    if (auto* text = qobject_cast<const QTextEdit*>(w))
        return !text->isReadOnly();
    if (auto* plain = qobject_cast<const QPlainTextEdit*>(w))
        return !plain->isReadOnly();
    if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
        return !spin->isReadOnly();
    if (auto* combo = qobject_cast<const QComboBox*>(w))
        return combo->isEditable();
    return false;
}

bool isField(const QWidget* w) {
    return isTextInput(w) || qobject_cast<const QComboBox*>(w) != nullptr;
}

QList<QWidget*> tabStops(const QWidget* root) {
    if (!root)
        return {};
    // A page in a frame is the frame and what it holds: the frame's order.
    const AppScaffold* frame = qobject_cast<const AppScaffold*>(root);
    if (!frame)
        frame = root->findChild<AppScaffold*>();
    if (frame)
        return frame->tabStops();
    return chainStops(root);
}

QList<QWidget*> chainStops(const QWidget* root) {
    QList<QWidget*> out;
    if (!root)
        return out;
    for (QWidget* w : chainOf(root))
        if (w != root && root->isAncestorOf(w) && takesTab(w, root))
            out.append(w);
    return out;
}

QList<QWidget*> readingOrder(QWidget* root) {
    QList<QWidget*> out;
    QSet<QWidget*> seen;
    if (root)
        collect(root, root, out, seen);
    return out;
}

void tabInReadingOrder(QWidget* root) {
    const QList<QWidget*> order = readingOrder(root);
    for (qsizetype i = 1; i < order.size(); ++i) QWidget::setTabOrder(order[i - 1], order[i]);
}

QWidget* markedInitialFocus(const QWidget* page) {
    for (QWidget* w : tabStops(page))
        if (w->property(kInitialProperty).toBool())
            return w;
    return nullptr;
}

QWidget* initialFocus(const QWidget* page, Kind kind) {
    if (!page)
        return nullptr;
    if (kind == Kind::Auto)
        kind = kindOf(page);
    const QList<QWidget*> stops = tabStops(page);
    for (QWidget* w : stops)
        if (w->property(kInitialProperty).toBool())
            return w;
    for (QWidget* w : stops) {
        if (kind == Kind::Form ? isField(w) : !isTextInput(w))
            return w;
    }
    // A form without fields (a welcome step) starts at its first button.
    return kind == Kind::Form && !stops.isEmpty() ? stops.first() : nullptr;
}

bool focusInitial(QWidget* page, Kind kind) {
    QWidget* target = initialFocus(page, kind);
    if (!target)
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

}  // namespace PageFocus
