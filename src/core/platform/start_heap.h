#pragma once

// The heap the start builds its first page in, backed by huge pages.
//
// Everything up to the first page (the style sheet, the widgets, the
// window's backing store) is new memory, and every 4 KiB page of it costs a
// page fault on first touch: a few thousand of them, which on a virtual
// machine, where a fault costs microseconds, add up to a sizeable part of the
// start. Here the heap is grown by 16 MiB at once and that range
// is marked for transparent huge pages, so it faults 2 MiB at a time.
// Blocks up to 16 MiB (a full-screen backing store) come from the heap
// rather than a mapping of their own, and the heap is not trimmed until
// well past that size.
//
// Call first thing in main(), before any thread starts (a thread allocates
// from a heap of its own). It does nothing where the C library is not glibc
// or under AddressSanitizer, which brings its own allocator. Where the
// system allows no huge pages, the range faults 4 KiB at a time as before.
void prepareStartHeap();
