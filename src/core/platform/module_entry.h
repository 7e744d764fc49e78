#pragma once

// The one function a module (see app_modules.h) exports: its implementation
// of the interface named `interfaceId`, or null when it has none. Modules
// include this header only, not the loader's.
#define VELTRONA_MODULE_EXPORT __attribute__((visibility("default")))

extern "C" VELTRONA_MODULE_EXPORT void* veltrona_module_entry(const char* interfaceId);
