#pragma once

#include <QString>

class QLabel;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// The frame of a short entry form page: an app bar with a back button (it
// leaves through the navigator, which asks before dropping typed work; hidden
// when the page is the navigator's first) and
// the title, over a scrolling body whose column is centred and at most 560 px
// wide. The caller fills `column` (fields are children of `host`) and adds
// `scroll`, or a widget wrapping it, to `outer`.
struct FormPageFrame {
    QVBoxLayout* outer = nullptr;  // the page's layout, holding the bar
    QLabel* title = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QVBoxLayout* column = nullptr;
};

FormPageFrame buildFormPageFrame(QWidget* page, const QString& title, int spacing);
