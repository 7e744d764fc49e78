#pragma once

#include <QObject>

// An open drop-down's list shows each of its entries whole: where the list
// the style made is shorter than its rows (the theme's row padding is not
// counted in it), it grows to hold them, moving up where the screen's foot
// would cut it, and scrolls where the screen cannot hold them at all.
// Installed once on the application.
class ComboPopupFit : public QObject {
public:
    using QObject::QObject;

    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
