#pragma once

#include <QString>

// The kind of build this is. The About dialog shows the label.
enum class AppModule { desktopHybrid };

// The constant description of this build.
struct AppCapabilities {
    static constexpr AppModule module = AppModule::desktopHybrid;

    // "Desktop Module"
    static QString label();
    // "AppModule." followed by the value's name, e.g. "AppModule.desktopHybrid".
    static QString moduleText(AppModule value);
};
