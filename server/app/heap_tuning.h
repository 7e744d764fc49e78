#pragma once

namespace srv {

// Sets glibc's heap for the server's way of working (main, and the
// benchmarks that run the server in-process, so they measure the same
// server). Call once, before any thread starts.
void tuneHeap();

}  // namespace srv
