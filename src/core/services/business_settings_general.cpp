#include "core/services/business_settings_service.h"

// A settings dialog opens with the server's values when it can get them and
// with the local mirror otherwise, without a message: the mirror is what the
// rest of the application uses meanwhile.
QCoro::Task<GeneralSettings> BusinessSettingsService::loadGeneral() {
    try {
        co_return GeneralSettings::fromJson(co_await loadRemote());
    } catch (...) {
    }
    co_return general();
}
