// /settings.php: the members of a business and their roles, and the
// business's audit log. The owner's work only (role table).

#include "base/page_request.h"
#include "base/request_values.h"
#include "base/role_policy.h"
#include "base/secrets.h"
#include "base/server_config.h"
#include "base/sign_in_throttle.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "modules/paged_list.h"
#include "store/accounts.h"
#include "store/audit_log.h"
#include "store/server_store.h"

#include <QJsonArray>
#include <QRegularExpression>
#include <algorithm>
#include <optional>

namespace srv {

namespace {

constexpr int kMinPasswordLength = 6;

bool looksLikeEmail(const QString& email) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

QJsonObject memberJson(const QVariantMap& row) {
    return {{QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong()},
            {QStringLiteral("name"), row.value(QStringLiteral("name")).toString()},
            {QStringLiteral("email"), row.value(QStringLiteral("email")).toString()},
            {QStringLiteral("role"), row.value(QStringLiteral("role")).toString()}};
}

QJsonObject memberOf(SqliteDb& db, qint64 businessId, qint64 userId) {
    const auto rows =
        db.query(QStringLiteral(
                     "SELECT u.id, u.name, u.email, m.role FROM memberships m "
                     "JOIN users u ON u.id = m.user_id WHERE m.business_id = ? AND m.user_id = ?"),
                 {businessId, userId});
    return rows.isEmpty() ? QJsonObject() : memberJson(rows.first());
}

// The owner first, then by name.
Reply listUsers(ActionContext& ctx) {
    QString from = QStringLiteral(
        "FROM memberships m JOIN users u ON u.id = m.user_id "
        "WHERE m.business_id = ?");
    QVariantList params{ctx.caller.businessId};
    const QString query = ctx.param(QStringLiteral("query"));
    if (!query.isEmpty()) {
        from += QStringLiteral(" AND (u.name LIKE ? ESCAPE '\\' OR u.email LIKE ? ESCAPE '\\')");
        const QString pattern = likePattern(query);
        params << pattern << pattern;
    }
    return pagedList(ctx, QStringLiteral("u.id, u.name, u.email, m.role"), from, params,
                     QStringLiteral("m.role <> 'owner', u.name COLLATE NOCASE, u.id"), memberJson);
}

qint64 targetUser(const ActionContext& ctx) {
    const auto id = RequestValues::integer(ctx.body.value(QStringLiteral("user_id")),
                                           QStringLiteral("Invalid user id"));
    if (!id || *id < 1)
        throw ApiError(422, QStringLiteral("Invalid user id"));
    return *id;
}

Role roleToGive(const ActionContext& ctx) {
    const auto role = roleFromText(RequestValues::text(ctx.body, QStringLiteral("role")).trimmed());
    if (!role)
        throw ApiError(422, QStringLiteral("Choose a role: accountant, manager or staff"));
    return *role;
}

// A new e-mail address gets a login with the password given. An address that
// already has one joins only with its holder's consent: the password typed
// must be that login's own (its holder types it in the owner's dialog), and
// stays as it is, since that login may hold other businesses the owner of
// this one has no say over; wrong passwords are slowed down as at sign-in.
// The password is hashed or checked before the write lock is taken; the
// membership, its audit row and the reply kept for a resend are written in
// one transaction.
Reply inviteUser(ActionContext& ctx) {
    const QString name = RequestValues::text(ctx.body, QStringLiteral("name")).trimmed();
    const QString email = RequestValues::text(ctx.body, QStringLiteral("email")).trimmed();
    const QString password = RequestValues::text(ctx.body, QStringLiteral("password"));
    const Role role = roleToGive(ctx);
    RolePolicy::checkRoleChange(ctx.caller, 0, std::nullopt, role);
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Name is required"));
    if (!looksLikeEmail(email))
        throw ApiError(422, QStringLiteral("Enter a valid email"));

    const qint64 business = ctx.caller.businessId;
    const auto existing =
        ctx.store().locked([&](SqliteDb& db) { return Accounts::findUserByEmail(db, email); });
    QString hash;
    if (!existing) {
        if (password.size() < kMinPasswordLength)
            throw ApiError(422, QStringLiteral("Password must be at least 6 characters"));
        hash = PasswordHasher::hash(password, ctx.config.pbkdf2Iterations);
    } else {
        SignInThrottle* guesses = ctx.passwordGuesses();
        const QString account = Accounts::emailKey(email);
        const QString inviter = QStringLiteral("user:%1").arg(ctx.caller.userId);
        const qint64 now = ctx.config.now();
        // Counted before the password is checked, as at sign-in.
        const qint64 wait = guesses ? guesses->attempt(account, inviter, now).waitSeconds : 0;
        if (wait > 0)
            throw ApiError(429,
                           QStringLiteral("Too many wrong passwords for %1. Please try again in "
                                          "%2.")
                               .arg(email, SignInThrottle::waitText(wait)),
                           wait);
        bool right = false;
        try {
            right = PasswordHasher::verify(password, existing->passwordHash);
        } catch (...) {
            if (guesses)
                guesses->withdraw(account, inviter);
            throw;
        }
        if (!right)
            throw ApiError(403, QStringLiteral("%1 already has a Veltrona login. To join this "
                                               "business, its holder types their own password "
                                               "here.")
                                    .arg(email));
        if (guesses)
            guesses->succeeded(account, inviter, now);
    }
    return ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            // The caller may have lost the business while the password was hashed.
            if (Accounts::roleIn(db, ctx.caller.userId, business) != Role::owner)
                throw ApiError(403, texts::forbidden());
            qint64 userId = 0;
            if (const auto user = Accounts::findUserByEmail(db, email)) {
                userId = user->id;
            } else if (hash.isEmpty()) {
                throw ApiError(409, QStringLiteral("Please try again."));
            } else {
                const auto created = Accounts::createUser(db, name, email, hash);
                if (!created)
                    throw ApiError(409, QStringLiteral("Please try again."));
                userId = *created;
            }
            if (Accounts::roleIn(db, userId, business))
                throw ApiError(409,
                               QStringLiteral("%1 is already a user of this business.").arg(email));
            db.execute(QStringLiteral("INSERT INTO memberships (user_id, business_id, role) "
                                      "VALUES (?, ?, ?)"),
                       {userId, business, roleText(role)});
            Reply added = Reply::ok(QStringLiteral("User added"),
                                    {{QStringLiteral("user"), memberOf(db, business, userId)}});
            ctx.recordSuccess(db, added);
            return added;
        });
    });
}

Reply updateUserRole(ActionContext& ctx) {
    const qint64 userId = targetUser(ctx);
    const Role role = roleToGive(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const auto current = Accounts::roleIn(db, userId, business);
    if (!current)
        throw ApiError(404, QStringLiteral("This user is not a member of this business."));
    RolePolicy::checkRoleChange(ctx.caller, userId, current, role);
    db.execute(QStringLiteral("UPDATE memberships SET role = ? WHERE user_id = ? AND "
                              "business_id = ?"),
               {roleText(role), userId, business});
    return Reply::ok(QStringLiteral("Role updated"),
                     {{QStringLiteral("user"), memberOf(db, business, userId)}});
}

// Ends the membership; the login and its other businesses stay. Every
// request checks membership, so the user's tokens stop working here at once.
Reply removeUser(ActionContext& ctx) {
    const qint64 userId = targetUser(ctx);
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const auto current = Accounts::roleIn(db, userId, business);
    if (!current)
        throw ApiError(404, QStringLiteral("This user is not a member of this business."));
    if (*current == Role::owner)
        throw ApiError(403, QStringLiteral("The owner cannot be removed."));
    if (userId == ctx.caller.userId)
        throw ApiError(403, QStringLiteral("You cannot remove yourself."));
    const QJsonObject user = memberOf(db, business, userId);
    db.execute(QStringLiteral("DELETE FROM memberships WHERE user_id = ? AND business_id = ?"),
               {userId, business});
    return Reply::ok(QStringLiteral("User removed"), {{QStringLiteral("user"), user}});
}

QJsonObject eventJson(const QVariantMap& row) {
    QJsonObject o{
        {QStringLiteral("id"), row.value(QStringLiteral("id")).toLongLong()},
        {QStringLiteral("action_type"), row.value(QStringLiteral("action_type")).toString()},
        {QStringLiteral("entity_type"), row.value(QStringLiteral("entity_type")).toString()},
        {QStringLiteral("description"), row.value(QStringLiteral("description")).toString()},
        {QStringLiteral("created_at"), row.value(QStringLiteral("created_at")).toString()}};
    const QVariant entity = row.value(QStringLiteral("entity_id"));
    if (!entity.isNull())
        o.insert(QStringLiteral("entity_id"), entity.toLongLong());
    // No name: a write of the system, or of a user since deleted.
    const QVariant user = row.value(QStringLiteral("user_name"));
    if (!user.isNull())
        o.insert(QStringLiteral("user_name"), user.toString());
    return o;
}

// Newest first, paged as every list is. Events are numbered within the
// business (seq) and never removed, so any page is a range of the
// (business_id, seq) index, however long the log: no count, no offset.
Reply auditLog(ActionContext& ctx) {
    const PageRequest asked = readPage(ctx.query);
    const qint64 page = asked.page, limit = asked.limit;
    SqliteDb& db = ctx.db();
    const qint64 business = ctx.caller.businessId;
    const qint64 total = AuditLog::count(db, business);
    QJsonArray data;
    if (page - 1 <= total / limit) {
        const qint64 newest = total - (page - 1) * limit;
        const qint64 oldest = std::max<qint64>(1, newest - limit + 1);
        const auto rows = db.query(
            QStringLiteral("SELECT a.id, a.action_type, a.entity_type, a.entity_id, "
                           "a.description, a.created_at, u.name AS user_name FROM audit_log a "
                           "LEFT JOIN users u ON u.id = a.user_id WHERE a.business_id = ? "
                           "AND a.seq BETWEEN ? AND ? ORDER BY a.seq DESC"),
            {business, oldest, newest});
        for (const QVariantMap& row : rows) data.append(eventJson(row));
    }
    return Reply::list(data, total, page, limit);
}

}  // namespace

void registerSettingsUserActions(ActionRegistry& registry) {
    registry.add("settings", {
                                 {"list_users", Method::Get, listUsers},
                                 {"invite_user", Method::Post, inviteUser, Access::Business, true},
                                 {"update_user_role", Method::Post, updateUserRole},
                                 {"remove_user", Method::Post, removeUser},
                                 {"audit_log", Method::Get, auditLog},
                             });
}

}  // namespace srv
