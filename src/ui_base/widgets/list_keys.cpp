/*
 * Event filters, a shortcut and property marks carry a list's keyboard path, from the search field
 * into the rows and from a row to whatever opens it. The two filter objects are children of the
 * widget they watch, so they are created without being kept and go away with it. Page-wide lookups
 * walk PageFocus::readingOrder and pick widgets by the marks set here, which is why findGoesTo
 * marks its field as well as binding the key.
 */
#include "ui_base/widgets/list_keys.h"

#include "ui_base/widgets/page_focus.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>

namespace {

// Names of dynamic properties: a widget that was never marked reads as an invalid QVariant, whose
// toBool() is false.
const char* const kFindMark = "veltronaListFind";
const char* const kAddMark = "veltronaListAdd";

// The first widget of `page` that carries `mark`, in the order a person
// reads the page: the first shown and enabled one when `usable`.
QWidget* marked(QWidget* page, const char* mark, bool usable = true) {
    if (!page)
        return nullptr;
    for (QWidget* w : PageFocus::readingOrder(page))
        if (w->property(mark).toBool() && (!usable || (w->isVisible() && w->isEnabled())))
            return w;
    return nullptr;
}

// The first control of `rows` that Tab reaches, in focus order.
QWidget* firstControl(QWidget* rows) {
    // The focus chain is a ring through the whole window, so the walk passes over widgets outside
    // `rows` and ends when it comes round to `rows` again.
    for (QWidget* w = rows->nextInFocusChain(); w && w != rows; w = w->nextInFocusChain()) {
        if (!rows->isAncestorOf(w))
            continue;
        if ((w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(rows) && w->isEnabled())
            return w;
    }
    return nullptr;
}

class DownIntoRows : public QObject {
public:
    DownIntoRows(QLineEdit* search, ListKeys::Rows rows)
        : QObject(search), m_rows(std::move(rows)) {
        search->installEventFilter(this);
    }
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() != QEvent::KeyPress ||
            static_cast<QKeyEvent*>(event)->key() != Qt::Key_Down)
            return false;
        // Asked at each Down press rather than once, so a screen with tabs can answer with the tab
        // shown at that moment.
        QWidget* rows = m_rows();
        if (!rows || !rows->isVisible())
            return false;
        if (auto* view = qobject_cast<QAbstractItemView*>(rows)) {
            // Returning false leaves the key to the search field, so focus does not move into an
            // empty view.
            if (!view->model() || view->model()->rowCount() == 0)
                return false;
            view->setFocus(Qt::TabFocusReason);
            if (!view->currentIndex().isValid())
                view->setCurrentIndex(view->model()->index(0, 0));
            return true;
        }
        QWidget* first = firstControl(rows);
        if (!first)
            return false;
        first->setFocus(Qt::TabFocusReason);
        return true;
    }

private:
    ListKeys::Rows m_rows;
};

class EnterOpens : public QObject {
public:
    EnterOpens(QAbstractItemView* view, std::function<void(int)> open)
        : QObject(view), m_view(view), m_open(std::move(open)) {
        view->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != m_view || event->type() != QEvent::KeyPress)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Without a current row the key goes on to the view as usual; with one it is consumed, so
        // the view does not handle it too.
        if ((key != Qt::Key_Return && key != Qt::Key_Enter) || !m_view->currentIndex().isValid())
            return false;
        m_open(m_view->currentIndex().row());
        return true;
    }

private:
    QAbstractItemView* m_view;
    std::function<void(int)> m_open;
};

}  // namespace

namespace ListKeys {

void findGoesTo(QWidget* screen, QLineEdit* search) {
    markFind(search);
    auto* find = new QShortcut(QKeySequence::Find, screen);
    // Fires only while the focus is on `screen` or inside it, so two screens in one window can
    // each have their own search key.
    find->setContext(Qt::WidgetWithChildrenShortcut);
    QObject::connect(find, &QShortcut::activated, search, [search] {
        search->setFocus(Qt::ShortcutFocusReason);
        search->selectAll();
    });
}

void downIntoRows(QLineEdit* search, Rows rows) {
    new DownIntoRows(search, std::move(rows));
}

void enterOpens(QAbstractItemView* view, std::function<void(int row)> open) {
    new EnterOpens(view, std::move(open));
}

void install(QWidget* screen, QLineEdit* search, QAbstractItemView* view,
             std::function<void(int row)> open) {
    findGoesTo(screen, search);
    downIntoRows(search, [view] { return view; });
    enterOpens(view, std::move(open));
}

void markFind(QLineEdit* search) {
    search->setProperty(kFindMark, true);
}

void markAdd(QAbstractButton* add) {
    add->setProperty(kAddMark, true);
}

QLineEdit* findIn(QWidget* page) {
    return qobject_cast<QLineEdit*>(marked(page, kFindMark));
}

QAbstractButton* addIn(QWidget* page) {
    return qobject_cast<QAbstractButton*>(marked(page, kAddMark));
}

bool hasAdd(QWidget* page) {
    return marked(page, kAddMark, false) != nullptr;
}

QAbstractItemView* rowsIn(QWidget* page) {
    if (!page)
        return nullptr;
    for (QWidget* w : PageFocus::readingOrder(page)) {
        auto* view = qobject_cast<QAbstractItemView*>(w);
        if (!view || !view->isVisible() || !view->model() || view->model()->rowCount() == 0 ||
            qobject_cast<QComboBox*>(view->parentWidget()))
            continue;
        // More than a lookup: EnterOpens acts only on a valid current index, so a view without one
        // is given its first row.
        if (!view->currentIndex().isValid())
            view->setCurrentIndex(view->model()->index(0, 0));
        return view;
    }
    return nullptr;
}

}  // namespace ListKeys
