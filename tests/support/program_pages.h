#pragma once

// One program holding several "pages", each a main of its own, so that a
// family of small programs (the screenshot programs, the benchmarks) compiles
// and links once. Every <prefix><name>.cpp of the family ends with
//     VELTRONA_PROGRAM_PAGE(run)
// where `run` has main's signature; the page is named after the file. The
// program runs one page per process, chosen by the name it was started under
// (a link <prefix><name> to the program) or by its first argument:
//     build/bin/shot_invoice_pdf /tmp/shots
//     build/bin/shots invoice_pdf /tmp/shots
// Either way the page sees its own arguments after argv[0], as before.

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace program_pages {

using PageMain = int (*)(int argc, char** argv);

struct Page {
    std::string file;  // the source file's name without folder and extension
    PageMain run;
};

inline std::vector<Page>& registry() {
    static std::vector<Page> pages;
    return pages;
}

inline std::string stem(const char* path) {
    std::string s(path);
    const size_t slash = s.find_last_of("/\\");
    if (slash != std::string::npos)
        s.erase(0, slash + 1);
    const size_t dot = s.find('.');
    if (dot != std::string::npos)
        s.erase(dot);
    return s;
}

inline bool add(const char* file, PageMain run) {
    registry().push_back({stem(file), run});
    return true;
}

// Runs the page chosen by argv[0] or argv[1]; files are named
// <prefix><page>.cpp. Answers the page's exit code, or 2 with a usage text.
inline int run(int argc, char** argv, const std::string& prefix) {
    std::vector<Page> pages = registry();
    std::sort(pages.begin(), pages.end(),
              [](const Page& a, const Page& b) { return a.file < b.file; });
    auto find = [&](const std::string& name) -> const Page* {
        for (const Page& p : pages) {
            if (p.file == name || p.file == prefix + name)
                return &p;
        }
        return nullptr;
    };
    const std::string self = stem(argv[0]);
    if (const Page* p = self.rfind(prefix, 0) == 0 ? find(self) : nullptr)
        return p->run(argc, argv);
    if (argc >= 2) {
        if (const Page* p = find(argv[1])) {
            // The page's own arguments follow its name, as if started as it.
            argv[1] = argv[0];
            return p->run(argc - 1, argv + 1);
        }
    }
    std::fprintf(stderr, "usage: %s PAGE [ARGUMENTS]\npages:", argv[0]);
    for (const Page& p : pages)
        std::fprintf(stderr, " %s", p.file.substr(prefix.size()).c_str());
    std::fprintf(stderr, "\n");
    return 2;
}

}  // namespace program_pages

#define VELTRONA_PROGRAM_PAGE(function)                               \
    [[maybe_unused]] static const bool veltronaProgramPageRegistered = \
        ::program_pages::add(__FILE__, &function);
