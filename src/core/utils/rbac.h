#pragma once

#include <QString>
#include <optional>

// The user's role in the current business. The declared order is the rank,
// lowest first.
enum class UserRole { staff, accountant, manager, owner };

// What the user interface offers. Each permission is held by one lowest role
// and every role above it.
enum class Permission {
    viewDashboard,
    createInvoice,
    editInvoice,
    deleteInvoice,
    createPurchase,
    editPurchase,
    deletePurchase,
    manageInventory,
    manageParties,
    viewReports,
    viewGstReports,
    manageSettings,
    manageUsers,
    switchCompany,
    backupData,
};

inline constexpr int kPermissionCount = int(Permission::backupData) + 1;

// "UserRole.owner", "Permission.viewReports".
QString toString(UserRole role);
QString toString(Permission permission);

// The role check behind every action a screen offers. The check only hides
// controls; the server enforces the same table on its side.
class Rbac {
public:
    // Lower-cased, not trimmed: "Owner" is the owner, " owner" is staff, and
    // anything unknown (or none) is staff.
    static UserRole roleFromString(const std::optional<QString>& role);
    // The lowest role that holds the permission.
    static UserRole minimumRole(Permission permission);
    static bool can(const std::optional<QString>& role, Permission permission);
};
