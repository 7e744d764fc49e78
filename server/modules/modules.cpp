/*
 * Passes one action registry to four modules in turn, so that it holds their actions.
 */
#include "modules/modules.h"

namespace srv {

void registerAllModules(ActionRegistry& registry) {
    registerAuthModule(registry);
    registerPartiesModule(registry);
    registerSettingsModule(registry);
    registerSalesModule(registry);
}

}  // namespace srv
