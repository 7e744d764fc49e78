#include "http/permissions.h"

namespace srv {

Role minimumRole(Permission permission) {
    switch (permission) {
        case Permission::ViewDashboard:
        case Permission::CreateInvoice:
        case Permission::EditInvoice:
        case Permission::CreatePurchase:
        case Permission::EditPurchase:
            return Role::Staff;
        case Permission::ViewReports:
        case Permission::ViewGstReports:
            return Role::Accountant;
        case Permission::DeleteInvoice:
        case Permission::DeletePurchase:
        case Permission::ManageInventory:
        case Permission::ManageParties:
        case Permission::ManageSettings:
            return Role::Manager;
        case Permission::ManageUsers:
        case Permission::SwitchCompany:
        case Permission::BackupData:
            return Role::Owner;
    }
    return Role::Owner;  // unreachable; the strictest answer if it ever is
}

bool can(Role role, Permission permission) {
    return static_cast<int>(role) >= static_cast<int>(minimumRole(permission));
}

std::optional<Role> roleFromText(const QString& text) {
    if (text == QLatin1String("owner"))
        return Role::Owner;
    if (text == QLatin1String("manager"))
        return Role::Manager;
    if (text == QLatin1String("accountant"))
        return Role::Accountant;
    if (text == QLatin1String("staff"))
        return Role::Staff;
    return std::nullopt;
}

QString roleText(Role role) {
    switch (role) {
        case Role::Owner:
            return QStringLiteral("owner");
        case Role::Manager:
            return QStringLiteral("manager");
        case Role::Accountant:
            return QStringLiteral("accountant");
        case Role::Staff:
            return QStringLiteral("staff");
    }
    return QStringLiteral("staff");
}

}  // namespace srv
