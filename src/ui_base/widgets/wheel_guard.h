#pragma once

#include <QObject>

// Keeps the mouse wheel for scrolling: over a drop-down, spin box or date
// field that has no keyboard focus, the wheel scrolls the page around it and
// never changes the value. Installed once on the application.
class WheelGuard : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Installs one guard on the running application (parented to it).
    static void install();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
