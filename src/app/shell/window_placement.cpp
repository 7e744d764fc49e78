/*
 * Places a window from stored preferences and writes its state back. restore() picks a screen,
 * sets a geometry from initialGeometry and leaves a FrameFitter waiting for the first show, which
 * then calls keepFrameOnScreen with the real frame known. restore() therefore has to run before
 * the window is shown, and save() while its geometry is still valid.
 */
#include "app/shell/window_placement.h"

#include "core/config/preference_keys.h"
#include "core/platform/preferences.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>
#include <QTimer>
#include <QWidget>

namespace window_placement {
namespace {
const QString kGeometry = QString(PreferenceKeys::mainWindowGeometry);
const QString kMaximized = QString(PreferenceKeys::mainWindowMaximized);

// Fits the window's frame on the screen once the window manager has framed
// it: its frame extents arrive a moment after the window is shown.
class FrameFitter : public QObject {
public:
    explicit FrameFitter(QWidget* window) : QObject(window) { window->installEventFilter(this); }

protected:
    // Acts on the first show only, then removes itself. It tries at once and again after 250 ms,
    // since the frame may arrive late; the QPointer and timer context cover a window destroyed
    // meanwhile.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show) {
            QPointer<QWidget> window = static_cast<QWidget*>(watched);
            for (int ms : {0, 250})
                QTimer::singleShot(ms, window, [window] {
                    if (window)
                        keepFrameOnScreen(window);
                });
            watched->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

}  // namespace

QRect initialGeometry(const QRect& available, const std::optional<QRect>& saved,
                      const QMargins& frame) {
    const QRect room = available.marginsRemoved(frame);
    if (saved && saved->isValid() && room.contains(*saved))
        return *saved;
    // In an area of 1366 x 728 with a title bar of 30, the room is 1366 x 698, so the client
    // becomes 1200 x 698 and its frame fills the height.
    const QSize size = kPreferredSize.boundedTo(room.size());
    QRect framed = QRect(QPoint(0, 0), size).marginsAdded(frame);
    framed.moveCenter(available.center());
    return framed.marginsRemoved(frame);
}

void keepFrameOnScreen(QWidget* window) {
    if (!window || !window->isVisible() ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return;
    QScreen* screen = window->screen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    const QRect client = window->geometry();
    const QRect outer = window->frameGeometry();
    if (available.contains(outer))
        return;
    // QRect's right() and bottom() lie one pixel inside the true edge, but on both rectangles, so
    // the differences are exact.
    const QMargins frame(client.left() - outer.left(), client.top() - outer.top(),
                         outer.right() - client.right(), outer.bottom() - client.bottom());
    window->setGeometry(initialGeometry(available, client, frame));
}

void restore(QWidget* window) {
    const Preferences& prefs = Preferences::instance();
    std::optional<QRect> saved;
    const QVariant stored = prefs.value(kGeometry);
    if (stored.canConvert<QRect>() && stored.toRect().isValid())
        saved = stored.toRect();
    QScreen* screen = nullptr;
    if (saved)
        screen = QGuiApplication::screenAt(saved->center());
    if (!screen)
        screen = window->screen() ? window->screen() : QGuiApplication::primaryScreen();
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1366, 768);
    // Frame decorations lie outside the geometry; keep the saved rect as is
    // and a fresh one clear of them.
    window->setGeometry(initialGeometry(available, saved));
    new FrameFitter(window);
    // Set after the geometry, which remains the size to return to when the window is un-maximised.
    if (prefs.value(kMaximized).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget* window) {
    Preferences& prefs = Preferences::instance();
    const bool maximized = window->isMaximized();
    prefs.setValue(kMaximized, maximized);
    // A maximised window's own geometry is the whole screen; normalGeometry() keeps the size
    // underneath.
    prefs.setValue(kGeometry, maximized ? window->normalGeometry() : window->geometry());
}

}  // namespace window_placement
