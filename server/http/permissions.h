#pragma once

#include <QString>
#include <optional>

namespace srv {

// A user's role in one business. The order is the rank, lowest first.
enum class Role { Staff = 0, Accountant = 1, Manager = 2, Owner = 3 };

// What an action needs. Each permission is held by one role and every role
// above it (see minimumRole).
enum class Permission {
    ViewDashboard,
    CreateInvoice,
    EditInvoice,
    DeleteInvoice,
    CreatePurchase,
    EditPurchase,
    DeletePurchase,
    ManageInventory,
    ManageParties,
    ViewReports,
    ViewGstReports,
    ManageSettings,
    ManageUsers,
    SwitchCompany,
    BackupData,
};

Role minimumRole(Permission permission);
bool can(Role role, Permission permission);

// "owner", "manager", "accountant", "staff" (exactly, lower case) → the role;
// anything else → none. Stored roles are always one of the four words.
std::optional<Role> roleFromText(const QString& text);
QString roleText(Role role);

}  // namespace srv
