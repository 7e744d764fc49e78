/*
 * Compares roles by rank and converts them to and from their words.
 */
#include "base/permissions.h"

namespace srv {

bool can(Role role, Permission permission) {
    // Relies on the numeric order of the UserRole enumerators: a role holds each permission whose
    // minimum role ranks no higher, so reordering them changes who may do what.
    return static_cast<int>(role) >= static_cast<int>(minimumRole(permission));
}

std::optional<Role> roleFromText(const QString& text) {
    if (text == QLatin1String("owner"))
        return Role::owner;
    if (text == QLatin1String("manager"))
        return Role::manager;
    if (text == QLatin1String("accountant"))
        return Role::accountant;
    if (text == QLatin1String("staff"))
        return Role::staff;
    return std::nullopt;
}

QString roleText(Role role) {
    switch (role) {
        case Role::owner:
            return QStringLiteral("owner");
        case Role::manager:
            return QStringLiteral("manager");
        case Role::accountant:
            return QStringLiteral("accountant");
        case Role::staff:
            return QStringLiteral("staff");
    }
    // Reached only by a value outside the four enumerators.
    return QStringLiteral("staff");
}

}  // namespace srv
