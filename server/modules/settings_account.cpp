// /settings.php: the signed-in user's password, and the business's branches.

#include "base/request_values.h"
#include "base/secrets.h"
#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "store/accounts.h"
#include "store/server_store.h"

namespace srv {

namespace {

constexpr int kMinPasswordLength = 6;

// The current password is checked against its hash and the new one hashed
// outside the store lock (both are slow on purpose); the change itself is
// one transaction that also makes sure nobody changed the password between
// the check and the write. Every other session of the user is signed out,
// since whoever knew the old password may hold one; the caller's stays.
Reply changePassword(ActionContext& ctx) {
    const QString current = RequestValues::text(ctx.body, QStringLiteral("current_password"));
    const QString next = RequestValues::text(ctx.body, QStringLiteral("new_password"));
    if (next.size() < kMinPasswordLength)
        throw ApiError(422, QStringLiteral("Password must be at least 6 characters"));

    const auto user =
        ctx.store().locked([&](SqliteDb& db) { return Accounts::findUser(db, ctx.caller.userId); });
    if (!user)
        throw ApiError(401, texts::unauthorized());
    const QString incorrect = QStringLiteral("Current password is incorrect.");
    if (!PasswordHasher::verify(current, user->passwordHash))
        throw ApiError(400, incorrect);
    const QString hash = PasswordHasher::hash(next, ctx.config.pbkdf2Iterations);

    const Reply changed = Reply::ok(QStringLiteral("Password changed successfully"));
    ctx.store().locked([&](SqliteDb& db) {
        db.transaction([&] {
            const auto now = Accounts::findUser(db, user->id);
            if (!now || now->passwordHash != user->passwordHash)
                throw ApiError(400, incorrect);
            Accounts::setPasswordHash(db, user->id, hash);
            db.execute(QStringLiteral("UPDATE tokens SET revoked = 1, "
                                      "revoked_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                                      "WHERE user_id = ? AND revoked = 0 AND id <> ?"),
                       {user->id, ctx.caller.tokenId});
            ctx.recordSuccess(db, changed);
        });
    });
    return changed;
}

QJsonObject branchJson(const QVariantMap& r) {
    return {
        {QStringLiteral("id"), r.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("name"), r.value(QStringLiteral("name")).toString()},
        {QStringLiteral("address"), r.value(QStringLiteral("address")).toString()},
        {QStringLiteral("created_at"), r.value(QStringLiteral("created_at")).toString()},
    };
}

Reply listBranches(ActionContext& ctx) {
    return pagedList(ctx, QStringLiteral("id, name, address, created_at"),
                     QStringLiteral("FROM branches WHERE business_id = ?"), {ctx.caller.businessId},
                     QStringLiteral("id"), branchJson);
}

Reply saveBranch(ActionContext& ctx) {
    ctx.requireOwnCompany();
    const QString name = RequestValues::text(ctx.body, QStringLiteral("name")).trimmed();
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Branch name is required"));
    const QString address = RequestValues::text(ctx.body, QStringLiteral("address")).trimmed();
    SqliteDb& db = ctx.db();
    db.execute(QStringLiteral("INSERT INTO branches (business_id, name, address) VALUES (?, ?, ?)"),
               {ctx.caller.businessId, name, address});
    const auto rows =
        db.query(QStringLiteral("SELECT id, name, address, created_at FROM branches WHERE id = ?"),
                 {db.lastInsertRowId()});
    return Reply::ok(QStringLiteral("Branch saved"),
                     {{QStringLiteral("branch"), branchJson(rows.first())}});
}

}  // namespace

void registerSettingsAccountActions(ActionRegistry& registry) {
    // change_password hashes, so it takes the store lock itself; its reply is
    // kept for a resend in the transaction that changes the password.
    registry.add("settings",
                 {
                     {"change_password", Method::Post, changePassword, Access::SignedIn, true},
                     {"list_branches", Method::Get, listBranches},
                     {"save_branch", Method::Post, saveBranch},
                 });
}

}  // namespace srv
