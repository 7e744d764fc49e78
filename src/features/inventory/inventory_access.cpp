/*
 * Looks up the role afresh on each call; a missing store registry or auth service gives Rbac an
 * empty role.
 */
#include "features/inventory/inventory_access.h"

#include "core/services/auth_service.h"
#include "core/utils/rbac.h"
#include "ui_base/app_stores.h"

bool mayManageInventory() {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return Rbac::can(auth ? auth->role() : std::nullopt, Permission::manageInventory);
}
