#pragma once

#include <QMargins>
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
// A scrolling body whose column is centred and at most `maxWidth` px wide,
// with `margins` around it. The caller fills `column` (fields are children of
// `host`) and adds `scroll` to a layout.
struct CentredColumn {
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QVBoxLayout* column = nullptr;
};

CentredColumn buildCentredColumn(QWidget* parent, int maxWidth, const QMargins& margins,
                                 int spacing);

struct FormPageFrame {
    QVBoxLayout* outer = nullptr;  // the page's layout, holding the bar
    QLabel* title = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QVBoxLayout* column = nullptr;
};

FormPageFrame buildFormPageFrame(QWidget* page, const QString& title, int spacing);
