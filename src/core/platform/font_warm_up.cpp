#include "core/platform/font_warm_up.h"

#ifdef VELTRONA_HAS_FONTCONFIG
#include <fontconfig/fontconfig.h>

#include <thread>

namespace {

// Never destroyed: a process that ends without finish() (exit() from
// anywhere) must not terminate on a joinable thread's destructor.
std::thread& reader() {
    static auto* thread = new std::thread;
    return *thread;
}

// Initialises the library's shared configuration, which the toolkit's font
// database then finds ready, and lists the fonts with the properties that
// database asks for, so that their caches are mapped and read in.
void readConfiguration() {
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
}

}  // namespace

void font_warm_up::start() {
    if (!reader().joinable())
        reader() = std::thread(readConfiguration);
}

void font_warm_up::finish() {
    if (reader().joinable())
        reader().join();
}

#else

void font_warm_up::start() {}
void font_warm_up::finish() {}

#endif
