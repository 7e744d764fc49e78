#pragma once

#include <QList>

class QWidget;

// Where the keyboard is when a page opens, and the order Tab walks a page in.
//
// The keyboard shortcut service ignores every shortcut but Ctrl+S and
// Ctrl+Shift+S while the focus is in an editable text field. So a page gives
// the focus by its kind:
// - a form (sign-in, server and business setup, the first-run wizard's
//   steps, entry forms) to its first field, so the user types at once;
// - any other page (the dashboard, lists, reports) to its first focusable
//   control that is not a text field (an action or a card), so the
//   navigation shortcuts work the moment it opens.
// A page framed by AppScaffold is a page, any other a form, unless it says
// otherwise with setKind. A page may also name the widget itself
// (setInitialFocus). The navigator applies this to every page it shows.
namespace PageFocus {

enum class Kind { Auto, Form, Page };

void setKind(QWidget* page, Kind kind);
// Auto resolved: Page when `page` is or holds an AppScaffold, else Form.
Kind kindOf(const QWidget* page);

// Marks `target` as the widget that takes the focus when its page opens.
void setInitialFocus(QWidget* target);

// A field the user types text into (the shortcut service's rule).
bool isTextInput(const QWidget* widget);
// Any field of a form: text inputs and drop-downs.
bool isField(const QWidget* widget);

// The widgets Tab stops at inside `root` (visible within it, enabled, taking
// Tab focus), in the order Tab visits them. A page frame puts its own order
// first: app bar, side menu, page content, floating button.
QList<QWidget*> tabStops(const QWidget* root);
// The same in the window's own focus chain order, whatever frames `root` holds.
QList<QWidget*> chainStops(const QWidget* root);
// The controls that take Tab inside `root` (shown or not), in the order its
// layouts place them, which is the order a person reads them in: each
// layout's items in turn, a scroll area's content and a tab widget's pages
// where they stand, then what no layout places. Rows built after the rest
// come where they are shown, not last as Qt's own chain has them.
QList<QWidget*> readingOrder(QWidget* root);
// Orders the Tab chain of `root`'s controls so: a form or dialog calls it
// after building rows anew.
void tabInReadingOrder(QWidget* root);

// The widget marked with setInitialFocus among `page`'s stops as they stand
// now, or null (a page still loading may not show it yet).
QWidget* markedInitialFocus(const QWidget* page);
// The widget `page` gives the focus to when it opens, or null.
QWidget* initialFocus(const QWidget* page, Kind kind = Kind::Auto);
// Gives it the focus; false when the page has nothing to focus.
bool focusInitial(QWidget* page, Kind kind = Kind::Auto);

}  // namespace PageFocus
