#include "app/shell/window_placement.h"

#include "core/platform/preferences.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace window_placement {
namespace {
const QString kGeometry = QStringLiteral("main_window_geometry");
const QString kMaximized = QStringLiteral("main_window_maximized");
}  // namespace

QRect initialGeometry(const QRect& available, const std::optional<QRect>& saved) {
    if (saved && saved->isValid() && available.contains(*saved))
        return *saved;
    const QSize size = kPreferredSize.boundedTo(available.size());
    QRect placed(QPoint(0, 0), size);
    placed.moveCenter(available.center());
    return placed;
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
    if (prefs.value(kMaximized).toBool())
        window->setWindowState(window->windowState() | Qt::WindowMaximized);
}

void save(const QWidget* window) {
    Preferences& prefs = Preferences::instance();
    const bool maximized = window->isMaximized();
    prefs.setValue(kMaximized, maximized);
    prefs.setValue(kGeometry, maximized ? window->normalGeometry() : window->geometry());
}

}  // namespace window_placement
