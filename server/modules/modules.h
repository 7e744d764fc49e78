#pragma once

namespace srv {

class ActionRegistry;

// One function per module file (server/modules/<module>.cpp).
void registerAuthModule(ActionRegistry& registry);
void registerPartiesModule(ActionRegistry& registry);
void registerSettingsModule(ActionRegistry& registry);
void registerSalesModule(ActionRegistry& registry);

// Registers every module; a new module adds one line here.
void registerAllModules(ActionRegistry& registry);

}  // namespace srv
