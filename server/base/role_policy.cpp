/*
 * Decides from one constant table which permission an action needs, and applies the role rules
 * that the table cannot express. requirementFor finds the row for a module, an action and a read
 * or write kind. From that row, centralPermission gives the permission to check in the token's
 * business, while requireInTarget looks the row up itself and checks it against the role held in
 * another business. checkRoleChange does not use the table: it limits which role changes a user
 * manager may make. Refusals leave as ApiError 403, and nothing here keeps state between calls.
 */
#include "base/role_policy.h"

#include "base/reply.h"

namespace srv {

namespace {

// Part of a row's key, not just a label: a row written with the wrong kind does not match the
// request, and the action then counts as having no row.
enum class Kind {
    Read,   // GET
    Write,  // POST, PUT, DELETE
};

// A row is matched on module, action and kind together, so one action name may stand in two rows
// with different needs: inventory/units is open to every role as a read but needs manageInventory
// as a write. The rows are filled by position, so the order of these fields must stay in step with
// the table.
struct Rule {
    // Compared character by character with case counted, so a request for "Sales" would not match
    // a row that says "sales".
    const char* module;  // "sales" for /sales.php
    const char* action;  // the action's exact name
    Kind kind;
    // An empty value is not the same as a missing row. An open row still gives a filled
    // RoleRequirement with no permission in it, while a missing row gives no RoleRequirement at
    // all.
    std::optional<Permission> permission;  // none: open to every role
    // The default lets a row stop after four values. A row whose permission belongs to another
    // business has to name TargetBusiness as its fifth value, as auth/switch_company does.
    RoleCheck check = RoleCheck::TokenBusiness;
};

using P = Permission;
// Kind is a scoped enum, so without these two constants each row would have to spell out
// Kind::Read or Kind::Write.
constexpr Kind Read = Kind::Read;
constexpr Kind Write = Kind::Write;
// Names the empty permission, so that an open row says so in words and cannot be mistaken for one
// whose permission was forgotten.
constexpr std::optional<Permission> EveryRole = std::nullopt;

// One row per action, reads included, each naming the action exactly: an
// action that no row names is refused to every role, so a new action stays
// closed until it is given its row here. Reads open to every role say so
// (EveryRole).
const Rule kRules[] = {
    // /sales.php: deletes need a manager; creates, updates, payments, credit
    // notes, conversions and challan status are staff work.
    {"sales", "invoices", Read, EveryRole},
    {"sales", "invoice_detail", Read, EveryRole},
    {"sales", "overdue", Read, EveryRole},
    {"sales", "quotations", Read, EveryRole},
    {"sales", "quotation_detail", Read, EveryRole},
    {"sales", "orders", Read, EveryRole},
    {"sales", "order_detail", Read, EveryRole},
    {"sales", "delivery_challans", Read, EveryRole},
    {"sales", "credit_notes", Read, EveryRole},
    {"sales", "create_invoice", Write, P::createInvoice},
    {"sales", "update_invoice", Write, P::createInvoice},
    {"sales", "record_payment", Write, P::createInvoice},
    {"sales", "create_quotation", Write, P::createInvoice},
    {"sales", "update_quotation", Write, P::createInvoice},
    {"sales", "create_order", Write, P::createInvoice},
    {"sales", "update_order", Write, P::createInvoice},
    {"sales", "quotation_to_invoice", Write, P::createInvoice},
    {"sales", "order_to_invoice", Write, P::createInvoice},
    {"sales", "create_delivery_challan", Write, P::createInvoice},
    {"sales", "update_challan_status", Write, P::createInvoice},
    {"sales", "create_credit_note", Write, P::createInvoice},
    {"sales", "delete_invoice", Write, P::deleteInvoice},
    {"sales", "deleted_invoices", Read, EveryRole},
    {"sales", "restore_invoice", Write, P::deleteInvoice},
    {"sales", "delete_quotation", Write, P::deleteInvoice},
    {"sales", "delete_order", Write, P::deleteInvoice},
    {"sales", "delete_delivery_challan", Write, P::deleteInvoice},
    {"sales", "delete_credit_note", Write, P::deleteInvoice},

    {"recurring", "list", Read, EveryRole},
    {"recurring", "create", Write, P::createInvoice},
    {"recurring", "toggle", Write, P::createInvoice},
    {"recurring", "generate_now", Write, P::createInvoice},
    {"recurring", "delete", Write, P::deleteInvoice},

    {"purchase", "invoices", Read, EveryRole},
    {"purchase", "invoice_detail", Read, EveryRole},
    {"purchase", "expenses", Read, EveryRole},
    {"purchase", "purchase_orders", Read, EveryRole},
    {"purchase", "purchase_order_detail", Read, EveryRole},
    {"purchase", "debit_notes", Read, EveryRole},
    {"purchase", "purchase_report_by_vendor", Read, P::viewReports},
    {"purchase", "purchase_report_by_product", Read, P::viewReports},
    {"purchase", "create_invoice", Write, P::createPurchase},
    {"purchase", "update_invoice", Write, P::createPurchase},
    {"purchase", "record_payment", Write, P::createPurchase},
    {"purchase", "record_vendor_advance", Write, P::createPurchase},
    {"purchase", "add_expense", Write, P::createPurchase},
    {"purchase", "create_purchase_order", Write, P::createPurchase},
    {"purchase", "update_purchase_order", Write, P::createPurchase},
    {"purchase", "receive_goods", Write, P::createPurchase},
    {"purchase", "create_purchase_return", Write, P::createPurchase},
    {"purchase", "create_debit_note", Write, P::createPurchase},
    {"purchase", "delete_invoice", Write, P::deletePurchase},
    {"purchase", "delete_purchase_order", Write, P::deletePurchase},
    {"purchase", "delete_debit_note", Write, P::deletePurchase},

    {"inventory", "products", Read, EveryRole},
    {"inventory", "get", Read, EveryRole},
    {"inventory", "categories", Read, EveryRole},
    {"inventory", "stock", Read, EveryRole},
    {"inventory", "stock_summary", Read, EveryRole},
    {"inventory", "units", Read, EveryRole},
    {"inventory", "units", Write, P::manageInventory},
    {"inventory", "add", Write, P::manageInventory},
    {"inventory", "update", Write, P::manageInventory},
    {"inventory", "delete", Write, P::manageInventory},
    {"inventory", "set_barcode", Write, P::manageInventory},
    {"inventory", "add_category", Write, P::manageInventory},
    {"inventory", "update_category", Write, P::manageInventory},
    {"inventory", "delete_category", Write, P::manageInventory},
    {"inventory", "adjust_stock", Write, P::manageInventory},
    {"inventory", "bulk_update", Write, P::manageInventory},
    {"inventory", "import_products", Write, P::manageInventory},

    {"parties", "list", Read, EveryRole},
    {"parties", "get", Read, EveryRole},
    {"parties", "add", Write, P::manageParties},
    {"parties", "update", Write, P::manageParties},
    {"parties", "delete", Write, P::manageParties},
    {"parties", "import_parties", Write, P::manageParties},

    // Records of a Tally export, as the screen and form of each kind allow;
    // a purchase voucher also needs createPurchase (checked by the action).
    {"parties", "upsert_from_tally", Write, P::manageParties},
    {"inventory", "upsert_from_tally", Write, P::manageInventory},
    {"sales", "upsert_from_tally", Write, P::createInvoice},
    {"accounting", "import_payment_from_tally", Write, P::viewReports},

    {"dashboard", "summary", Read, EveryRole},

    {"accounting", "outstanding", Read, P::viewReports},
    {"accounting", "day_book", Read, P::viewReports},
    {"accounting", "cash_book", Read, P::viewReports},
    {"accounting", "profit_loss", Read, P::viewReports},
    {"accounting", "ledger", Read, P::viewReports},
    {"accounting", "summary", Read, P::viewReports},
    {"accounting", "sales_summary", Read, P::viewReports},
    {"accounting", "purchase_summary", Read, P::viewReports},
    {"accounting", "gst_reports", Read, P::viewGstReports},
    {"accounting", "gstr1_json", Read, P::viewGstReports},
    // Payments in and out are the accountant's work.
    {"accounting", "outstanding_invoices", Read, P::viewReports},
    {"accounting", "payments", Read, P::viewReports},
    {"accounting", "add_payment", Write, P::viewReports},
    // The chart, journal vouchers and bank accounts are the accountant's too.
    {"accounting", "chart_of_accounts", Read, P::viewReports},
    {"accounting", "create_account", Write, P::viewReports},
    {"accounting", "journal_entries", Read, P::viewReports},
    {"accounting", "create_journal_entry", Write, P::viewReports},
    {"accounting", "banks", Read, P::viewReports},
    {"accounting", "add_bank", Write, P::viewReports},
    {"accounting", "update_bank", Write, P::viewReports},
    {"accounting", "delete_bank", Write, P::viewReports},
    // The financial statements, read from the same books.
    {"accounting", "trial_balance", Read, P::viewReports},
    {"accounting", "balance_sheet", Read, P::viewReports},
    {"accounting", "cash_flow", Read, P::viewReports},

    // The cheque register is the accountant's too.
    {"cheques", "list", Read, P::viewReports},
    {"cheques", "add", Write, P::viewReports},
    {"cheques", "update_status", Write, P::viewReports},
    {"cheques", "delete", Write, P::viewReports},

    {"business_plus", "pricing", Read, EveryRole},
    {"business_plus", "combinable", Read, EveryRole},
    {"business_plus", "item_fields", Read, EveryRole},
    {"business_plus", "party_rates", Read, EveryRole},
    {"business_plus", "serials", Read, EveryRole},
    {"business_plus", "save_party_rate", Write, P::manageParties},
    {"business_plus", "delete_party_rate", Write, P::manageParties},
    {"business_plus", "add_serials", Write, P::manageInventory},
    {"business_plus", "delete_serial", Write, P::manageInventory},
    {"business_plus", "save_item_fields", Write, P::manageInventory},
    {"business_plus", "bill_wise_pl", Read, P::viewReports},
    {"business_plus", "party_wise_pl", Read, P::viewReports},
    {"business_plus", "invoice_profit", Read, P::viewReports},
    {"business_plus", "tcs_register", Read, P::viewReports},
    {"business_plus", "fixed_assets", Read, P::viewReports},
    {"business_plus", "save_fixed_asset", Write, P::viewReports},
    {"business_plus", "dispose_fixed_asset", Write, P::viewReports},
    {"business_plus", "delete_fixed_asset", Write, P::viewReports},

    {"business_tools", "last_prices", Read, EveryRole},
    {"business_tools", "salesmen", Read, EveryRole},
    {"business_tools", "godowns", Read, EveryRole},
    {"business_tools", "godown_stock", Read, EveryRole},
    {"business_tools", "transfers", Read, EveryRole},
    {"business_tools", "expiry_report", Read, EveryRole},
    {"business_tools", "save_salesman", Write, P::manageParties},
    {"business_tools", "delete_salesman", Write, P::manageParties},
    {"business_tools", "salesman_commission", Read, P::viewReports},
    // GST tools: the 2B file is posted, but only read against the books.
    {"business_tools", "gstr2b_reconcile", Write, P::viewGstReports},
    {"business_tools", "gstr9", Read, P::viewGstReports},
    {"business_tools", "tds_register", Read, P::viewReports},
    {"business_tools", "tds_receivable", Read, P::viewReports},
    // E-invoice and e-way bill files are built, not sent; the numbers the
    // portals issued are stored on the invoice.
    {"business_tools", "einvoice_candidates", Read, P::viewGstReports},
    {"business_tools", "einvoice_json", Read, P::viewGstReports},
    {"business_tools", "ewaybill_json", Write, P::viewGstReports},
    {"business_tools", "save_einvoice", Write, P::viewGstReports},
    {"business_tools", "save_ewaybill", Write, P::viewGstReports},
    {"business_tools", "save_godown", Write, P::manageInventory},
    {"business_tools", "delete_godown", Write, P::manageInventory},
    {"business_tools", "transfer_stock", Write, P::manageInventory},
    {"business_tools", "books_lock", Read, EveryRole},
    {"business_tools", "set_books_lock", Write, P::manageUsers},

    {"settings", "get_general_settings", Read, EveryRole},
    {"settings", "save_general_settings", Write, P::manageSettings},
    {"settings", "backup", Read, P::backupData},
    {"settings", "export_settings", Read, P::backupData},
    {"settings", "restore", Write, P::backupData},
    {"settings", "restore_upload", Write, P::backupData},
    {"settings", "restore_start", Write, P::backupData},
    {"settings", "restore_status", Read, P::backupData},
    {"settings", "import_settings", Write, P::backupData},
    {"settings", "get_invoice_settings", Read, EveryRole},
    {"settings", "save_invoice_settings", Write, P::manageSettings},
    // A user changes their own password whatever their role.
    {"settings", "change_password", Write, EveryRole},
    {"settings", "list_branches", Read, EveryRole},
    {"settings", "save_branch", Write, P::manageSettings},
    // Creating a first business needs no role; updating the current one is
    // checked by the handler (manageSettings).
    {"settings", "setup_business", Write, EveryRole},
    // Who belongs to the business, and what was done in it: the owner's.
    {"settings", "list_users", Read, P::manageUsers},
    {"settings", "invite_user", Write, P::manageUsers},
    {"settings", "update_user_role", Write, P::manageUsers},
    {"settings", "remove_user", Write, P::manageUsers},
    {"settings", "audit_log", Read, P::manageUsers},

    // Signing in and out, registering and resetting a password belong to no
    // business role.
    {"auth", "test", Read, EveryRole},
    {"auth", "login", Write, EveryRole},
    {"auth", "register", Write, EveryRole},
    {"auth", "logout", Write, EveryRole},
    {"auth", "forgot_password", Write, EveryRole},
    {"auth", "reset_password", Write, EveryRole},
    {"auth", "list_companies", Read, EveryRole},
    // Checked against the caller's role in the business switched to: a staff
    // member of one business may own another one and must be able to reach it.
    {"auth", "switch_company", Write, P::switchCompany, RoleCheck::TargetBusiness},

    // The application asks before anyone signs in.
    {"update", "latest", Read, EveryRole},
};

// GET alone counts as a read. Any other method falls to Write and so can match only write rows,
// which means a new method needs no change here unless it should count as a read.
Kind kindOf(Method method) {
    return method == Method::Get ? Kind::Read : Kind::Write;
}

}  // namespace

// The result has two levels that callers must keep apart. GET sales/invoices returns a requirement
// with an empty permission (open), POST sales/delete_invoice returns one holding deleteInvoice,
// and GET sales/delete_invoice returns nothing, because that action has a write row only.
std::optional<RoleRequirement> RolePolicy::requirementFor(const QString& module,
                                                          const QString& action, Method method) {
    const Kind kind = kindOf(method);
    // The scan runs from the top and stops at the first match, so a second row with the same
    // module, action and kind would have no effect, whatever permission it named.
    for (const Rule& rule : kRules) {
        if (rule.kind == kind && module == QLatin1String(rule.module) &&
            action == QLatin1String(rule.action))
            return RoleRequirement{rule.permission, rule.check};
    }
    // Reached for an unknown or misspelt name and also for a known action asked for with the wrong
    // kind of method. It must stay distinct from an open row: returning an empty RoleRequirement
    // here would open every unlisted action.
    return std::nullopt;
}

// Lists what the table names without saying who may use it: the permission and the place of its
// check are left out, so a caller that needs them has to ask requirementFor.
QList<RoleRow> RolePolicy::rows() {
    QList<RoleRow> out;
    // Names are copied into QStrings and the kind becomes a plain flag, so the private Rule and
    // Kind types stay inside this file. An action with both a read and a write row, such as
    // inventory/units, appears twice.
    for (const Rule& rule : kRules)
        out.append(
            {QLatin1String(rule.module), QLatin1String(rule.action), rule.kind == Kind::Write});
    return out;
}

// An empty result means there is nothing to check in the token's business, not that the action is
// open. sales/invoices gives none because its row has no permission; auth/switch_company gives
// none although its row holds switchCompany. A handler of a TargetBusiness row must therefore call
// requireInTarget, or that permission is not checked.
std::optional<Permission> RolePolicy::centralPermission(const RoleRequirement& row) {
    return row.check == RoleCheck::TokenBusiness ? row.permission : std::nullopt;
}

// Takes the permission from the table rather than from the handler, so changing the row changes
// the check. The handler must pass the caller's role in the business named by the request: with
// the role from the token, someone who is staff in one business and owner of another would be
// judged by the wrong one.
void RolePolicy::requireInTarget(const QString& module, const QString& action, Method method,
                                 Role roleInTarget) {
    const auto rule = requirementFor(module, action, method);
    // The order of the tests matters: the row must be known to exist before its permission is
    // looked at, and the permission must be known to be set before it is dereferenced. Rows
    // checked in the token's business pass through here without a refusal, since centralPermission
    // hands out their permission.
    if (rule && rule->permission && rule->check == RoleCheck::TargetBusiness &&
        !can(roleInTarget, *rule->permission))
        throw ApiError(403, texts::forbidden());
}

// The tests run in a fixed order and the first that fails decides the message. An owner who tries
// to take a lower role passes the first two and stops at "You cannot change your own role.",
// although the last test would refuse it too. Nothing is stored here, so a handler must call this
// before it writes the new role.
void RolePolicy::checkRoleChange(const Caller& caller, qint64 targetUserId,
                                 std::optional<Role> targetCurrentRole, Role newRole) {
    // Coming first, this gives a caller without manageUsers the general refusal whatever the
    // target is, so the answer does not reveal whether that user is the owner.
    if (!can(caller.role, Permission::manageUsers))
        throw ApiError(403, texts::forbidden());
    // Holds for every caller, the owner included, so no role change that passes through here can
    // create a second owner.
    if (newRole == Role::owner)
        throw ApiError(403, QStringLiteral("The owner role cannot be given to anyone."));
    // Compares user ids rather than roles, so it also covers a new role equal to the present one.
    if (targetUserId == caller.userId)
        throw ApiError(403, QStringLiteral("You cannot change your own role."));
    // An empty optional never equals a role, so someone who is not a member yet passes here
    // without a separate test.
    if (targetCurrentRole == Role::owner)
        throw ApiError(403, QStringLiteral("The owner's role cannot be changed."));
}

}  // namespace srv
