#pragma once

#include <QMargins>
#include <QString>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class QWidget;

// A page's app bar, added to `outer`: a back button ("backButton") and the
// title ("title", plain text). Callers may add their own buttons to `row`.
struct AppBar {
    QFrame* bar = nullptr;
    QHBoxLayout* row = nullptr;
    QPushButton* back = nullptr;
    QLabel* title = nullptr;
};

// What the back button does: leave through the navigator, which asks before
// dropping typed work, or take the page off the navigator's stack at once.
enum class BackAction { Leave, Remove };

AppBar buildAppBar(QWidget* page, QVBoxLayout* outer, const QString& title,
                   BackAction action = BackAction::Leave);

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

// The frame of a short entry form page: the app bar, its back button hidden
// when the page is the navigator's first, over a centred column at most
// 560 px wide. The caller fills `column` and adds `scroll`, or a widget
// wrapping it, to `outer`.
struct FormPageFrame {
    QVBoxLayout* outer = nullptr;  // the page's layout, holding the bar
    QLabel* title = nullptr;
    QScrollArea* scroll = nullptr;
    QWidget* host = nullptr;
    QVBoxLayout* column = nullptr;
};

FormPageFrame buildFormPageFrame(QWidget* page, const QString& title, int spacing);
