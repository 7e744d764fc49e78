#pragma once

// Which role each action needs: one table (role_policy.cpp) with a row for
// every action, read or write, naming it exactly, from (module, action, read
// or write) to a permission, whose lowest role comes from minimumRole.
//
// ActionRegistry::add looks every action up here, so the dispatcher refuses a
// caller whose role in the token's business is too low (403) before the
// handler runs. There are no wildcards: an action that no row names, a read
// as much as a write, is refused to everyone, so a new action is closed until
// its row is written. Actions open to every role have rows too.
//
// Checks that depend on the request body (an `override_credit_limit` of "1",
// `setup_business` updating the current business) stay in their handlers,
// through ActionContext::require.

#include "base/action_registry.h"
#include "base/permissions.h"

#include <QList>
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

// What a row of the table names.
struct RoleRow {
    QString module;
    QString action;
    bool write = false;
};

class RolePolicy {
public:
    // The action's row, or none when no row names it.
    static std::optional<RoleRequirement> requirementFor(const QString& module,
                                                         const QString& action, Method method);
    // Every row, in the table's order.
    static QList<RoleRow> rows();

    // The permission the dispatcher checks for a row: the row's, when it is
    // checked in the token's business; none for rows open to every role and
    // for those their handler checks in another business.
    static std::optional<Permission> centralPermission(const RoleRequirement& row);

    // For handlers of TargetBusiness rows: refuses (403) unless the caller's
    // role in the business the request names holds the row's permission.
    static void requireInTarget(const QString& module, const QString& action, Method method,
                                Role roleInTarget);

    // Refuses (403) a role change no one may make: giving anyone the owner
    // role, changing one's own role, or changing the owner's role. For the
    // actions that invite members and change their roles. targetCurrentRole
    // is none when the target is not a member yet.
    static void checkRoleChange(const Caller& caller, qint64 targetUserId,
                                std::optional<Role> targetCurrentRole, Role newRole);
};

}  // namespace srv
