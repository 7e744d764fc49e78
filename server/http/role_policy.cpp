#include "http/role_policy.h"

#include "http/reply.h"

namespace srv {

namespace {

enum class Methods {
    Any,
    Writes,  // POST, PUT, DELETE
    Reads,   // GET
};

struct Rule {
    const char* module;  // "sales" for /sales.php
    const char* action;  // exact name, a prefix ending in "*", or "*" for every action
    Methods methods;
    std::optional<Permission> permission;  // none: open to every role
    RoleCheck check = RoleCheck::TokenBusiness;
};

using P = Permission;
constexpr Methods Any = Methods::Any;
constexpr Methods Writes = Methods::Writes;
constexpr Methods Reads = Methods::Reads;
constexpr std::optional<Permission> EveryRole = std::nullopt;

// First match wins: an action's own rows stand above its module's general rows.
// Every action must match a row, open ones included (EveryRole): a write that
// no row matches is refused to every role, so a new action is closed until it
// is given a row here.
const Rule kRules[] = {
    // /sales.php: deletes and restoring a deleted invoice need a manager;
    // creates, updates, payments, credit notes, conversions and challan status
    // are staff work.
    {"sales", "delete_*", Any, P::deleteInvoice},
    {"sales", "restore_invoice", Any, P::deleteInvoice},
    {"sales", "*", Writes, P::createInvoice},
    {"sales", "*", Reads, EveryRole},
    {"recurring", "delete", Any, P::deleteInvoice},
    {"recurring", "*", Writes, P::createInvoice},
    {"recurring", "*", Reads, EveryRole},

    {"purchase", "delete_invoice", Any, P::deletePurchase},
    {"purchase", "delete_debit_note", Any, P::deletePurchase},
    {"purchase", "delete_purchase_order", Any, P::deletePurchase},
    {"purchase", "purchase_report_*", Any, P::viewReports},
    {"purchase", "*", Writes, P::createPurchase},
    {"purchase", "*", Reads, EveryRole},

    {"inventory", "import_products", Writes, P::manageInventory},
    {"inventory", "*", Writes, P::manageInventory},
    {"inventory", "*", Reads, EveryRole},
    {"parties", "import_parties", Writes, P::manageParties},
    {"parties", "*", Writes, P::manageParties},
    {"parties", "*", Reads, EveryRole},

    {"dashboard", "*", Reads, EveryRole},

    {"accounting", "gst_reports", Any, P::viewGstReports},
    {"accounting", "gstr1_json", Any, P::viewGstReports},
    {"accounting", "*", Any, P::viewReports},
    {"cheques", "*", Any, P::viewReports},

    {"business_plus", "save_party_rate", Any, P::manageParties},
    {"business_plus", "delete_party_rate", Any, P::manageParties},
    {"business_plus", "add_serials", Any, P::manageInventory},
    {"business_plus", "delete_serial", Any, P::manageInventory},
    {"business_plus", "save_item_fields", Any, P::manageInventory},
    {"business_plus", "bill_wise_pl", Any, P::viewReports},
    {"business_plus", "party_wise_pl", Any, P::viewReports},
    {"business_plus", "tcs_register", Any, P::viewReports},
    {"business_plus", "invoice_profit", Any, P::viewReports},
    {"business_plus", "fixed_assets", Any, P::viewReports},
    {"business_plus", "save_fixed_asset", Any, P::viewReports},
    {"business_plus", "dispose_fixed_asset", Any, P::viewReports},
    {"business_plus", "delete_fixed_asset", Any, P::viewReports},
    {"business_plus", "*", Reads, EveryRole},

    {"business_tools", "save_salesman", Any, P::manageParties},
    {"business_tools", "delete_salesman", Any, P::manageParties},
    {"business_tools", "salesman_commission", Any, P::viewReports},
    {"business_tools", "save_godown", Any, P::manageInventory},
    {"business_tools", "delete_godown", Any, P::manageInventory},
    {"business_tools", "transfer_stock", Any, P::manageInventory},
    {"business_tools", "einvoice_candidates", Any, P::viewGstReports},
    {"business_tools", "einvoice_json", Any, P::viewGstReports},
    {"business_tools", "ewaybill_json", Any, P::viewGstReports},
    {"business_tools", "save_einvoice", Any, P::viewGstReports},
    {"business_tools", "save_ewaybill", Any, P::viewGstReports},
    {"business_tools", "gstr2b_reconcile", Any, P::viewGstReports},
    {"business_tools", "gstr9", Any, P::viewGstReports},
    {"business_tools", "tds_register", Any, P::viewGstReports},
    {"business_tools", "tds_receivable", Any, P::viewGstReports},
    // Closing a financial year sits with user management.
    {"business_tools", "set_books_lock", Any, P::manageUsers},
    {"business_tools", "*", Reads, EveryRole},

    {"settings", "save_general_settings", Any, P::manageSettings},
    {"settings", "save_invoice_settings", Any, P::manageSettings},
    {"settings", "save_branch", Any, P::manageSettings},
    {"settings", "list_users", Any, P::manageUsers},
    {"settings", "invite_user", Any, P::manageUsers},
    {"settings", "update_user_role", Any, P::manageUsers},
    {"settings", "remove_user", Any, P::manageUsers},
    {"settings", "audit_log", Any, P::manageUsers},
    {"settings", "backup", Any, P::backupData},
    {"settings", "restore", Any, P::backupData},
    {"settings", "export_settings", Any, P::backupData},
    {"settings", "import_settings", Any, P::backupData},
    // Each user's own password; the business setup checks its role itself
    // (creating a first business needs none, editing the current one does).
    {"settings", "change_password", Writes, EveryRole},
    {"settings", "setup_business", Writes, EveryRole},
    {"settings", "*", Reads, EveryRole},

    // Checked against the caller's role in the business switched to: a staff
    // member of one business may own another one and must be able to reach it.
    {"auth", "switch_company", Any, P::switchCompany, RoleCheck::TargetBusiness},
    // Signing in and out, registering and resetting a password belong to no
    // business role.
    {"auth", "login", Writes, EveryRole},
    {"auth", "register", Writes, EveryRole},
    {"auth", "logout", Writes, EveryRole},
    {"auth", "forgot_password", Writes, EveryRole},
    {"auth", "reset_password", Writes, EveryRole},
    {"auth", "change_password", Writes, EveryRole},
    {"auth", "*", Reads, EveryRole},
};

bool matches(const char* pattern, const QString& action) {
    const QLatin1String p(pattern);
    if (p.endsWith(QLatin1Char('*')))
        return action.startsWith(p.chopped(1));
    return action == p;
}

}  // namespace

std::optional<RoleRequirement> RolePolicy::requirementFor(const QString& module,
                                                          const QString& action, Method method) {
    const bool write = method != Method::Get;
    for (const Rule& rule : kRules) {
        if (module != QLatin1String(rule.module) || !matches(rule.action, action))
            continue;
        if ((rule.methods == Methods::Writes && !write) ||
            (rule.methods == Methods::Reads && write))
            continue;
        return RoleRequirement{rule.permission, rule.check};
    }
    return std::nullopt;
}

std::optional<Permission> RolePolicy::stricter(std::optional<Permission> a,
                                               std::optional<Permission> b) {
    if (!a)
        return b;
    if (!b)
        return a;
    return static_cast<int>(minimumRole(*b)) > static_cast<int>(minimumRole(*a)) ? b : a;
}

std::optional<Permission> RolePolicy::centralPermission(const Action& action) {
    const auto rule = requirementFor(action.module, action.action, action.method);
    std::optional<Permission> fromTable;
    if (rule && rule->permission && rule->check == RoleCheck::TokenBusiness)
        fromTable = rule->permission;
    return stricter(fromTable, action.permission);
}

void RolePolicy::requireInTarget(const QString& module, const QString& action, Method method,
                                 Role roleInTarget) {
    const auto rule = requirementFor(module, action, method);
    if (rule && rule->permission && rule->check == RoleCheck::TargetBusiness &&
        !can(roleInTarget, *rule->permission))
        throw ApiError(403, texts::forbidden());
}

void RolePolicy::checkRoleChange(const Caller& caller, qint64 targetUserId,
                                 std::optional<Role> targetCurrentRole, Role newRole) {
    if (!can(caller.role, Permission::manageUsers))
        throw ApiError(403, texts::forbidden());
    if (newRole == Role::owner)
        throw ApiError(403, QStringLiteral("The owner role cannot be given to anyone."));
    if (targetUserId == caller.userId)
        throw ApiError(403, QStringLiteral("You cannot change your own role."));
    if (targetCurrentRole == Role::owner)
        throw ApiError(403, QStringLiteral("The owner's role cannot be changed."));
}

}  // namespace srv
