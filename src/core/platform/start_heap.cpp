#include "core/platform/start_heap.h"

#include <cstdint>
#include <cstdlib>  // defines __GLIBC__ under glibc

#if defined(__GLIBC__) && !defined(__SANITIZE_ADDRESS__)
#include <malloc.h>
#include <sys/mman.h>
#define VELTRONA_START_HEAP 1
#endif

#ifdef VELTRONA_START_HEAP

namespace {

constexpr std::size_t kStartHeapBytes = std::size_t(16) << 20;
constexpr std::uintptr_t kHugePage = std::uintptr_t(2) << 20;

// Below the first huge page of the grown range: held for the life of the
// process so that the heap's first blocks come from the huge pages. Never
// written, so it costs address space only.
void* belowHugePages = nullptr;

}  // namespace

void prepareStartHeap() {
    // The block below must come from the heap, not a mapping of its own, and
    // freeing it must not hand the range back to the system.
    if (mallopt(M_MMAP_THRESHOLD, int(kStartHeapBytes + (std::size_t(1) << 20))) == 0 ||
        mallopt(M_TRIM_THRESHOLD, int(4 * kStartHeapBytes)) == 0)
        return;
    // Grows the heap past its top by the whole range. Only the block's header
    // and the heap's new top are written, at either end, outside the pages
    // marked: a page touched before the marking would keep its 2 MiB range
    // on small pages.
    void* block = std::malloc(kStartHeapBytes);
    if (block) {
        const auto at = reinterpret_cast<std::uintptr_t>(block);
        const std::uintptr_t first = (at + kHugePage - 1) & ~(kHugePage - 1);
        const std::uintptr_t end = (at + kStartHeapBytes) & ~(kHugePage - 1);
        if (end > first)
            madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
        // Back to the heap's top, which now starts at `at`.
        std::free(block);
        // A chunk's size is its request plus 8 bytes, rounded up to 16; the
        // header of the top that follows it then ends where the first huge
        // page starts.
        if (first - at >= 4096)
            belowHugePages = std::malloc(first - at - 8);
    }
    // Blocks up to a full-screen backing store from the heap from now on.
    mallopt(M_MMAP_THRESHOLD, int(kStartHeapBytes));
}

#else

void prepareStartHeap() {}

#endif
