#pragma once

// Which role each action needs: one table (role_policy.cpp) from (module,
// action, method) to a permission, whose lowest role comes from minimumRole.
//
// ActionRegistry::add looks every action up here, so the dispatcher refuses a
// caller whose role in the token's business is too low (403) before the
// handler runs. A module that registers a new action is covered by the rows
// for its module without editing anything; an action that needs a different
// permission gets a row of its own above the module's general rows. Actions
// open to every role have rows too: a write that no row names is refused to
// everyone.
//
// Checks that depend on the request body (an `override_credit_limit` of "1",
// `setup_business` updating the current business) stay in their handlers,
// through ActionContext::require.

#include "http/action_registry.h"
#include "http/permissions.h"

#include <QString>
#include <optional>

namespace srv {

// Where a permission is checked.
enum class RoleCheck {
    TokenBusiness,   // the caller's role in the token's business, by the dispatcher
    TargetBusiness,  // the caller's role in the business the request names, by the handler
};

struct RoleRequirement {
    std::optional<Permission> permission;  // none: open to every role
    RoleCheck check = RoleCheck::TokenBusiness;
};

class RolePolicy {
public:
    // The first row of the table that matches, or none when no row names the action.
    static std::optional<RoleRequirement> requirementFor(const QString& module,
                                                         const QString& action, Method method);

    // The permission the dispatcher checks for an action: the stricter of the
    // table's (checked in the token's business) and the one the module gave.
    static std::optional<Permission> centralPermission(const Action& action);

    // For handlers of TargetBusiness rows: refuses (403) unless the caller's
    // role in the business the request names holds the row's permission.
    static void requireInTarget(const QString& module, const QString& action, Method method,
                                Role roleInTarget);

    // The stricter of two permissions (the one whose lowest role ranks higher).
    static std::optional<Permission> stricter(std::optional<Permission> a,
                                              std::optional<Permission> b);

    // Refuses (403) a role change no one may make: giving anyone the owner
    // role, changing one's own role, or changing the owner's role. For the
    // actions that invite members and change their roles. targetCurrentRole
    // is none when the target is not a member yet.
    static void checkRoleChange(const Caller& caller, qint64 targetUserId,
                                std::optional<Role> targetCurrentRole, Role newRole);
};

}  // namespace srv
