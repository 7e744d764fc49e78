#include "core/platform/start_up_warm_up.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <future>
#include <thread>

#ifdef VELTRONA_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>
#endif

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#define VELTRONA_HEAP_RESERVE 1
#endif

namespace {

// Never destroyed: a process that ends without finish() (exit() from
// anywhere) must not terminate on a joinable thread's destructor.
std::thread& worker() {
    static auto* thread = new std::thread;
    return *thread;
}

// Ready once the font configuration has been read; invalid until start().
std::shared_future<void>& fontConfigurationRead() {
    static auto* read = new std::shared_future<void>;
    return *read;
}

// Initialises the library's shared configuration, which the toolkit's font
// database then finds ready, and lists the fonts with the properties that
// database asks for, so that their caches are mapped and read in.
void readFontConfiguration() {
#ifdef VELTRONA_HAS_FONTCONFIG
    if (!FcInit())
        return;
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* properties =
        FcObjectSetBuild(FC_FAMILY, FC_STYLE, FC_WEIGHT, FC_SLANT, FC_SPACING, FC_FILE, FC_INDEX,
                         FC_LANG, FC_CHARSET, FC_FOUNDRY, FC_SCALABLE, FC_PIXEL_SIZE, FC_WIDTH,
                         FC_FAMILYLANG, FC_CAPABILITY, static_cast<char*>(nullptr));
    if (pattern && properties) {
        if (FcFontSet* fonts = FcFontList(nullptr, pattern, properties))
            FcFontSetDestroy(fonts);
    }
    if (properties)
        FcObjectSetDestroy(properties);
    if (pattern)
        FcPatternDestroy(pattern);
#endif
}

// The heap grown ahead of the first page, not yet touched.
struct Reserve {
    std::uintptr_t begin = 0;
    std::uintptr_t end = 0;
};

#ifdef VELTRONA_HEAP_RESERVE

// Enough for the first page's widgets and the pixels of a window of the
// size the app opens at on a laptop screen (about 4 MB).
constexpr std::size_t kReserveBytes = std::size_t(8) << 20;
// Buffers up to this size come from the heap, so the window's pixels land in
// the reserve rather than in a mapping of their own (glibc maps anything
// from 128 KB up apart by default).
constexpr int kLargestFromHeap = 16 << 20;
// The heap keeps this much free memory at its top rather than handing it
// back at once, so the reserve is still there when the page is built.
constexpr int kKeptFree = 16 << 20;

// Grows the heap by kReserveBytes and frees it again: the memory stays the
// heap's, for the main thread's next allocations, and is faulted in later
// on the worker thread.
Reserve reserveHeap() {
    if (mallopt(M_MMAP_THRESHOLD, kLargestFromHeap) != 1 ||
        mallopt(M_TRIM_THRESHOLD, kKeptFree) != 1)
        return {};
    void* block = std::malloc(kReserveBytes);
    if (!block)
        return {};
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    Reserve reserve;
    reserve.begin = (reinterpret_cast<std::uintptr_t>(block) + pageSize - 1) & ~(pageSize - 1);
    reserve.end = reinterpret_cast<std::uintptr_t>(sbrk(0));
    std::free(block);
    if (reserve.end <= reserve.begin || reserve.end - reserve.begin > 2 * kReserveBytes)
        return {};  // not from the heap's top after all
    return reserve;
}

// Reads one byte at `address` through the process's own mapping. The main
// thread may be using that memory meanwhile: the read is hidden from the
// compiler, so it races with nothing the program does, and its value is
// never used.
inline void readOnce(std::uintptr_t address) {
#if defined(__x86_64__)
    asm volatile("movb (%0), %%al" : : "r"(address) : "al");
#elif defined(__aarch64__)
    asm volatile("ldrb w16, [%0]" : : "r"(address) : "w16");
#else
    (void)address;
#endif
}

// Bottom up, as the heap hands out the reserve, a quarter of a megabyte a
// call: a call holds the process's memory map for its length, and the main
// thread may need it meanwhile (loading a plugin).
void faultIn(Reserve reserve) {
    constexpr std::uintptr_t kStep = std::uintptr_t(256) << 10;
    const std::uintptr_t pageSize = std::uintptr_t(sysconf(_SC_PAGESIZE));
    for (std::uintptr_t at = reserve.begin; at < reserve.end; at += kStep) {
        const std::uintptr_t length = std::min(kStep, reserve.end - at);
        // Kernels before 5.14 do not know the advice: nothing is lost.
        if (madvise(reinterpret_cast<void*>(at), length, MADV_POPULATE_WRITE) != 0)
            return;
        for (std::uintptr_t page = at; page < at + length; page += pageSize) readOnce(page);
    }
}

#else

Reserve reserveHeap() {
    return {};
}

void faultIn(Reserve) {}

#endif

}  // namespace

void start_up_warm_up::start() {
    static bool started = false;
    if (started)
        return;
    started = true;
    const Reserve reserve = reserveHeap();
    std::promise<void> read;
    fontConfigurationRead() = read.get_future().share();
    // One thread for both: starting a thread costs the main thread a few
    // tenths of a millisecond here, before any of its own work.
    worker() = std::thread([read = std::move(read), reserve]() mutable {
        readFontConfiguration();
        read.set_value();
        // After the font configuration: faulting in meanwhile holds up its
        // reading (the two share the memory map), and the first text waits on
        // it. The main thread takes little of the reserve before then.
        faultIn(reserve);
    });
}

void start_up_warm_up::waitForFontConfiguration() {
    if (fontConfigurationRead().valid())
        fontConfigurationRead().wait();
}

void start_up_warm_up::finish() {
    if (worker().joinable())
        worker().join();
}
