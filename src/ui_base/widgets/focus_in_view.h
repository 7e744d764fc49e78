#pragma once

// The field with the keyboard focus is always in view: whenever the focus
// moves (Tab, Enter from field to field, a form putting the cursor on a
// field), the scrolling page around the field scrolls to show it with some
// margin. Installed once for the application.
namespace FocusInView {

void install();

}  // namespace FocusInView
