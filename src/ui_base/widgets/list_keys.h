#pragma once

#include <functional>

class QAbstractButton;
class QAbstractItemView;
class QLineEdit;
class QWidget;

// The keyboard path every searchable list shares, so a list is worked the
// same way wherever it stands: Ctrl+F anywhere on the screen goes to its
// search (the text selected, ready to be typed over), Down from the search
// moves into the rows (on the first when none is current), and Enter on a
// row opens it as a click does.
namespace ListKeys {

// The rows a key lands in: an item view, or a widget holding a row of
// widgets each (Down then lands on its first control). A screen with tabs
// answers the shown tab's rows.
using Rows = std::function<QWidget*()>;

// Ctrl+F on `screen` (or any of its children) focuses `search`.
void findGoesTo(QWidget* screen, QLineEdit* search);
// Down from `search` moves into the rows when they are shown and hold any.
void downIntoRows(QLineEdit* search, Rows rows);
// Enter or Return on a current row of `view` calls `open` with its row.
void enterOpens(QAbstractItemView* view, std::function<void(int row)> open);
// All three, for a screen with one search over one view.
void install(QWidget* screen, QLineEdit* search, QAbstractItemView* view,
             std::function<void(int row)> open);

// The page-wide keys of a list, for the keyboard shortcut service: Ctrl+F
// reaches the list's search from anywhere on the page (the app bar, the side
// menu, a tab's bar), and Ctrl+N presses the list's add button. A field given
// to findGoesTo is marked already.
void markFind(QLineEdit* search);
void markAdd(QAbstractButton* add);
// The marked search field (or add button) of `page` that is shown and
// enabled, the first in reading order; null when there is none.
QLineEdit* findIn(QWidget* page);
QAbstractButton* addIn(QWidget* page);
// Whether `page` has a marked add button at all, shown or not.
bool hasAdd(QWidget* page);
// The first shown item view of `page` that holds rows, with a current row
// (the first, when it had none); null when none does.
QAbstractItemView* rowsIn(QWidget* page);

}  // namespace ListKeys
