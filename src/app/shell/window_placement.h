#pragma once

#include <QMargins>
#include <QRect>
#include <optional>

class QWidget;

// Where the main window opens and how it comes back: it fits the screen it
// opens on (a 1366 × 768 laptop shows the whole frame), opens centred the
// first time, and later returns to the size, place and maximised state it
// was closed in, as long as that still fits a screen.
namespace window_placement {

// The window's first size, before any was saved.
inline constexpr QSize kPreferredSize{1200, 800};

// The geometry to open at within `available` (a screen's work area), with
// `frame` the window manager's title bar and borders around it: the saved
// one when it lies, frame included, on that area, else the preferred size
// shrunk to the area and centred in it, frame included.
QRect initialGeometry(const QRect& available, const std::optional<QRect>& saved,
                      const QMargins& frame = {});

// Places `window` from the preferences ("main_window_geometry",
// "main_window_maximized") on the screen it opens on. The frame is known
// only once the window manager has framed the window: after the window is
// shown, it is moved (and shrunk if it must) so that the frame lies on the
// screen too.
void restore(QWidget* window);
// Moves and, if it must, shrinks a shown window so that its frame lies on
// its screen's work area; a maximised or full-screen window is left alone.
void keepFrameOnScreen(QWidget* window);
// Writes the window's normal geometry and maximised state.
void save(const QWidget* window);

}  // namespace window_placement
