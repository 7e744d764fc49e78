#pragma once

// Work the start can do ahead, on a thread of its own, while the
// application object and its platform plugin load:
// - the system font configuration is read (every configuration file parsed,
//   every font cache mapped). The first text the app draws needs it, and
//   reading it otherwise takes a good part of the start on the main thread.
// - the memory the first page fills (its widgets, and the window's pixels
//   above all) is faulted in. Each page the process touches for the first
//   time otherwise costs a fault of its own on the main thread; here the
//   kernel fills the reserve in a few bulk calls, for a fraction of the cost,
//   and each page is then read once, which on virtual machines with nested
//   paging takes a second, costlier first-access trap off the main thread.
// Where the system has no font configuration, or the C library or the kernel
// cannot do the second, that part is left out.
namespace start_up_warm_up {

// Starts the work; later calls do nothing. The program calls it before its
// own static initialisers run. The heap reserve is made on the calling thread.
void start();

// Returns once the font configuration has been read, at once when start()
// was never called. Call it before anything else that needs the
// configuration on another thread: the library reads it once per process
// only when one reader goes first, and two at the same time each read all of
// it.
void waitForFontConfiguration();

// Waits for the work to end; call it before main() returns.
void finish();

}  // namespace start_up_warm_up
