#pragma once

// The field with the keyboard focus is always in view: whenever the focus
// moves (Tab, Enter from field to field, a form putting the cursor on a
// field), the scrolling page around the field scrolls to show it with some
// margin. Installed once for the application.
class QRect;
class QWidget;

namespace FocusInView {

void install();

// Keeps the focused field of `window` clear of `cover` (a rectangle in the
// window's coordinates, such as a message bar over its bottom): the scrolling
// page around the field scrolls until the field ends above the cover.
// Widgets of the window that set the property kCoversFocus are kept clear of
// whenever the focus moves while they are shown.
void keepClearOf(QWidget* window, const QRect& cover);
inline constexpr char kCoversFocus[] = "coversFocus";

}  // namespace FocusInView
