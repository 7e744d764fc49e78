#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace test {

// The texts shown in `root` (itself and every visible widget it holds) that
// do not fit the rectangle they are drawn in, each as "class#name: text
// (needs N px, has M px)": a label's lines against its contents rectangle
// (word-wrapped ones by the height they need at their width), a date
// field's text against its text area, a drop-down's choice against its
// edit area and, while its list is open, each entry against the list (the
// last one reachable), and a button's words against the room beside its
// icon. Empty when every text is shown whole. Windows the root
// holds (a dialog parented to it) are left out: each is measured as a root
// of its own, when it is in front.
QStringList cutTexts(const QWidget* root);

}  // namespace test
