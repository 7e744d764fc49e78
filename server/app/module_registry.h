#pragma once

namespace srv {

class ActionRegistry;

// Registers every module (modules/modules.h); a new module adds one line here.
void registerAllModules(ActionRegistry& registry);

}  // namespace srv
