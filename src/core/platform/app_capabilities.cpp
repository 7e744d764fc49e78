/*
 * Turns the build's module kind into fixed texts, with a fallback for values outside the enum.
 */
#include "core/platform/app_capabilities.h"

QString AppCapabilities::label() {
    return QStringLiteral("Desktop Module");
}

QString AppCapabilities::moduleText(AppModule value) {
    switch (value) {
        case AppModule::desktopHybrid:
            return QStringLiteral("AppModule.desktopHybrid");
    }
    return QStringLiteral("AppModule.unknown");
}
