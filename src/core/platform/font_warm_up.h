#pragma once

// The system font configuration, read on a thread of its own while the
// application object and its platform plugin load. The first text the app
// draws needs it, and reading it (every configuration file parsed, every
// font cache mapped) otherwise takes a good part of the start on the main
// thread. Where the system has no such configuration this does nothing.
namespace font_warm_up {

// Starts the read, once: the program calls it before its own static
// initialisers run, and again first thing in main() in case it did not.
void start();

// Waits for the read to end; call it before main() returns.
void finish();

}  // namespace font_warm_up
