/*
 * Decides whether a role may use a permission by comparing ranks. A constant table gives each
 * permission its lowest role and its name, and is indexed by the enumerator's own value. can turns
 * the role text into a UserRole, fetches the permission's lowest role and compares the two as
 * integers, so the order of both enumerations matters.
 */
#include "core/utils/rbac.h"

#include <array>

namespace {

struct PermissionEntry {
    Permission permission;
    UserRole lowest;
    const char* name;
};

// One row per permission, in declared order; the static_asserts below keep
// the table and the enumeration in step.
constexpr std::array<PermissionEntry, kPermissionCount> kTable{{
    {Permission::viewDashboard, UserRole::staff, "viewDashboard"},
    {Permission::createInvoice, UserRole::staff, "createInvoice"},
    {Permission::editInvoice, UserRole::staff, "editInvoice"},
    {Permission::deleteInvoice, UserRole::manager, "deleteInvoice"},
    {Permission::createPurchase, UserRole::staff, "createPurchase"},
    {Permission::editPurchase, UserRole::staff, "editPurchase"},
    {Permission::deletePurchase, UserRole::manager, "deletePurchase"},
    {Permission::manageInventory, UserRole::manager, "manageInventory"},
    {Permission::manageParties, UserRole::manager, "manageParties"},
    {Permission::viewReports, UserRole::accountant, "viewReports"},
    {Permission::viewGstReports, UserRole::accountant, "viewGstReports"},
    {Permission::manageSettings, UserRole::manager, "manageSettings"},
    {Permission::manageUsers, UserRole::owner, "manageUsers"},
    {Permission::switchCompany, UserRole::owner, "switchCompany"},
    {Permission::backupData, UserRole::owner, "backupData"},
}};

// Runs at compile time. A row left out leaves a zeroed entry at the end, whose permission 0 does
// not match its index, so the build stops.
constexpr bool tableInOrder() {
    for (int i = 0; i < kPermissionCount; ++i) {
        if (int(kTable[size_t(i)].permission) != i)
            return false;
    }
    return true;
}
static_assert(tableInOrder(), "every permission needs its row, in declared order");

// Indexes without a search, which holds only while row and enumerator agree, as the assertion
// above ensures.
const PermissionEntry& entryOf(Permission permission) {
    return kTable[size_t(permission)];
}

}  // namespace

QString toString(UserRole role) {
    switch (role) {
        case UserRole::staff:
            return QStringLiteral("UserRole.staff");
        case UserRole::accountant:
            return QStringLiteral("UserRole.accountant");
        case UserRole::manager:
            return QStringLiteral("UserRole.manager");
        case UserRole::owner:
            return QStringLiteral("UserRole.owner");
    }
    // Reached only by a value outside the enumeration, which is named as the lowest role.
    return QStringLiteral("UserRole.staff");
}

QString toString(Permission permission) {
    return QStringLiteral("Permission.") + QLatin1String(entryOf(permission).name);
}

UserRole Rbac::roleFromString(const std::optional<QString>& role) {
    if (!role)
        return UserRole::staff;
    const QString lower = role->toLower();
    if (lower == QLatin1String("owner"))
        return UserRole::owner;
    if (lower == QLatin1String("manager"))
        return UserRole::manager;
    if (lower == QLatin1String("accountant"))
        return UserRole::accountant;
    return UserRole::staff;
}

UserRole Rbac::minimumRole(Permission permission) {
    return entryOf(permission).lowest;
}

// A manager (2) passes deleteInvoice, which needs manager (2); an accountant (1) does not. A
// missing role counts as staff (0).
bool Rbac::can(const std::optional<QString>& role, Permission permission) {
    return int(roleFromString(role)) >= int(minimumRole(permission));
}
