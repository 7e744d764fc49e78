#include "app/heap_tuning.h"

#include <malloc.h>

namespace srv {

void tuneHeap() {
    // Request bodies of up to 4 MiB are read on many threads at once. With a
    // fixed threshold such large buffers are mapped for each use and given
    // back to the system when freed; glibc's default would raise it after the
    // first one and keep the freed buffers in each thread's heap.
    mallopt(M_MMAP_THRESHOLD, 256 * 1024);
    // Setting that threshold also fixes the one at which free memory at the
    // top of a heap goes back to the system, at glibc's 128 KiB: every
    // request then gave back what SQLite's page caches had just freed (a
    // read connection drops its pages whenever another has written) and
    // faulted it in again on the next, some hundred faults a request, each
    // give-back of a worker's heap flushing the TLB of every core the server
    // runs on. Memory a large body or a long reply took still goes back
    // once the reply is sent (malloc_trim in the transport).
    mallopt(M_TRIM_THRESHOLD, 32 * 1024 * 1024);
}

}  // namespace srv
