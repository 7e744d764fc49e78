#pragma once

#include "core/utils/rbac.h"

#include <QString>
#include <optional>

namespace srv {

// The roles and permissions are the client's own (core/utils/rbac.h): one
// table of lowest roles, so the controls a screen hides and the actions the
// server refuses cannot drift apart.
using Role = UserRole;
using Permission = ::Permission;

inline Role minimumRole(Permission permission) {
    return Rbac::minimumRole(permission);
}
bool can(Role role, Permission permission);

// "owner", "manager", "accountant", "staff" (exactly, lower case) → the role;
// anything else → none. Stored roles are always one of the four words.
std::optional<Role> roleFromText(const QString& text);
QString roleText(Role role);

}  // namespace srv
