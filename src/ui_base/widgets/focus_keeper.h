#pragma once

// The keyboard never falls out of a window: when the focused widget goes
// (a list rebuilt under its refresh button, a row deleted, a button hidden
// or disabled as it is pressed) and the active window is left with no
// focused widget, the page in front gets the focus back where a page takes
// it when it opens (PageFocus). Without that, the screen's own keys (Ctrl+F
// to a list's search) would wait for a click. A window the platform gives
// the keyboard back to as a dialog or popup closes is made the active one,
// also where Qt passed over that change. Installed once for the application.
namespace FocusKeeper {

void install();

}  // namespace FocusKeeper
