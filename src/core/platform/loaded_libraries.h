#pragma once

// Header only: the bare-window program of the launch benchmark counts the
// same way without linking any of the app's code.

#include <link.h>

// How many shared objects the process has loaded (the program itself not
// counted).
inline int loadedSharedLibraries() {
    int count = 0;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* data) {
            if (info->dlpi_name && info->dlpi_name[0] != '\0')
                ++*static_cast<int*>(data);
            return 0;
        },
        &count);
    return count;
}
