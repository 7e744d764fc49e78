// /auth.php: connection test, registration, sign-in, sign-out, password reset
// by e-mailed code, and the user's businesses.

#include "base/request_values.h"
#include "base/role_policy.h"
#include "base/secrets.h"
#include "base/server_config.h"
#include "base/sign_in_throttle.h"
#include "core/database/sqlite_db.h"
#include "modules/action_context.h"
#include "modules/modules.h"
#include "store/accounts.h"
#include "store/mail_outbox.h"
#include "store/password_resets.h"
#include "store/server_store.h"

#include <QJsonArray>
#include <QRegularExpression>

namespace srv {

namespace {

constexpr int kMinPasswordLength = 6;

QString invalidCredentials() {
    return QStringLiteral("Invalid email or password");
}

// The sign-in screen only checks for an "@"; the server also wants something
// on both sides of it and no blanks, so a typing slip is caught here.
bool looksLikeEmail(const QString& email) {
    static const QRegularExpression pattern(QStringLiteral("^[^@\\s]+@[^@\\s]+$"));
    return pattern.match(email).hasMatch();
}

// The same rules for every new password: registration and reset.
void checkNewPassword(const QString& password) {
    if (password.isEmpty())
        throw ApiError(422, QStringLiteral("Password is required"));
    if (password.size() < kMinPasswordLength)
        throw ApiError(422, QStringLiteral("Password must be at least 6 characters"));
}

Reply test(ActionContext&) {
    return Reply::ok(QStringLiteral("Veltrona server is running"));
}

Reply registerUser(ActionContext& ctx) {
    const QString name = RequestValues::text(ctx.body, QStringLiteral("name")).trimmed();
    const QString email = RequestValues::text(ctx.body, QStringLiteral("email")).trimmed();
    const QString password = RequestValues::text(ctx.body, QStringLiteral("password"));
    if (name.isEmpty())
        throw ApiError(422, QStringLiteral("Name is required"));
    if (email.isEmpty())
        throw ApiError(422, QStringLiteral("Email is required"));
    if (!looksLikeEmail(email))
        throw ApiError(422, QStringLiteral("Enter a valid email"));
    checkNewPassword(password);

    const QString taken = QStringLiteral("An account with this email already exists");
    // Checked before the slow hash as well as atomically on insert.
    if (ctx.store().locked([&](SqliteDb& db) { return Accounts::findUserByEmail(db, email); }))
        throw ApiError(409, taken);
    const QString hash = PasswordHasher::hash(password, ctx.config.pbkdf2Iterations);

    return ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const auto userId = Accounts::createUser(db, name, email, hash);
            if (!userId)
                throw ApiError(409, taken);
            const QString token = Accounts::issueToken(db, *userId, 0);
            // A new account owns the first business it sets up.
            return Reply::ok(QStringLiteral("Registration successful"),
                             {{QStringLiteral("token"), token},
                              {QStringLiteral("user"),
                               Accounts::userJson(*Accounts::findUser(db, *userId), Role::owner)}});
        });
    });
}

Reply login(ActionContext& ctx) {
    const QString email = RequestValues::text(ctx.body, QStringLiteral("email")).trimmed();
    const QString password = RequestValues::text(ctx.body, QStringLiteral("password"));
    if (email.isEmpty() || password.isEmpty())
        throw ApiError(422, QStringLiteral("Email and password are required"));

    const auto user =
        ctx.store().locked([&](SqliteDb& db) { return Accounts::findUserByEmail(db, email); });
    if (!user) {
        PasswordHasher::burn(password, ctx.config.pbkdf2Iterations);
        throw ApiError(401, invalidCredentials());
    }
    if (!PasswordHasher::verify(password, user->passwordHash))
        throw ApiError(401, invalidCredentials());

    return ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const qint64 businessId = Accounts::businessForLogin(db, user->id);
            const Role role = businessId > 0
                                  ? Accounts::roleIn(db, user->id, businessId).value_or(Role::staff)
                                  : Role::owner;
            QJsonObject fields{
                {QStringLiteral("token"), Accounts::issueToken(db, user->id, businessId)},
                {QStringLiteral("user"), Accounts::userJson(*user, role)}};
            if (businessId > 0)
                fields.insert(QStringLiteral("business"), Accounts::businessJson(db, businessId));
            return Reply::ok(QStringLiteral("Login successful"), fields);
        });
    });
}

Reply logout(ActionContext& ctx) {
    Accounts::revokeToken(ctx.db(), ctx.caller.tokenId);
    return Reply::ok(QStringLiteral("Logged out"));
}

// Asks for a reset code. The answer is the same whether or not the address
// has an account, so it cannot be used to find out who has one; the limit on
// requests counts per address, known or not, for the same reason.
Reply forgotPassword(ActionContext& ctx) {
    const QString email = RequestValues::text(ctx.body, QStringLiteral("email")).trimmed();
    if (!looksLikeEmail(email))
        throw ApiError(422, QStringLiteral("Enter a valid email"));
    SqliteDb& db = ctx.db();
    const qint64 now = ctx.config.now();
    if (const qint64 wait = PasswordResets::requestWait(db, email, now); wait > 0) {
        throw ApiError(429,
                       QStringLiteral("Too many reset requests for this email: at most %1 an "
                                      "hour. Please try again in %2.")
                           .arg(PasswordResets::kRequestsPerWindow)
                           .arg(SignInThrottle::waitText(wait)),
                       wait);
    }
    const QString code = PasswordResets::newCode();
    if (const auto user = Accounts::findUserByEmail(db, email)) {
        PasswordResets::store(db, user->id, code, now);
        // Written last: a failure here undoes the stored code as well.
        MailOutbox::append(
            MailOutbox::pathFor(ctx.config.dbPath),
            {user->email, QStringLiteral("Your Veltrona password reset code"),
             QStringLiteral("Your password reset code is %1. It expires in %2 minutes. If you did "
                            "not ask to reset your password, ignore this message.")
                 .arg(code)
                 .arg(PasswordResets::kLifetimeSeconds / 60),
             now});
    }
    return Reply::ok(
        QStringLiteral("If an account exists for this email, a reset code has been sent."));
}

Reply resetPassword(ActionContext& ctx) {
    const QString email = RequestValues::text(ctx.body, QStringLiteral("email")).trimmed();
    const QString code = RequestValues::text(ctx.body, QStringLiteral("otp")).trimmed();
    const QString password = RequestValues::text(ctx.body, QStringLiteral("new_password"));
    if (email.isEmpty())
        throw ApiError(422, QStringLiteral("Email is required"));
    static const QRegularExpression sixDigits(QStringLiteral("^[0-9]{6}$"));
    if (!sixDigits.match(code).hasMatch())
        throw ApiError(422, QStringLiteral("Enter the 6-digit code"));
    checkNewPassword(password);

    // Hashed before the code is checked, outside the lock: the slow part
    // holds up no one, and the check and the change are one transaction.
    const QString hash = PasswordHasher::hash(password, ctx.config.pbkdf2Iterations);
    const qint64 now = ctx.config.now();
    const bool accepted = ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const auto user = Accounts::findUserByEmail(db, email);
            if (!user)
                return false;
            // A wrong code uses up a try: committed, although the reset is refused.
            if (PasswordResets::check(db, user->id, code, now) != PasswordResets::Outcome::Accepted)
                return false;
            Accounts::setPasswordHash(db, user->id, hash);
            // Whoever may have used the old password is signed out everywhere.
            Accounts::revokeUserTokens(db, user->id);
            return true;
        });
    });
    if (!accepted) {
        throw ApiError(400, QStringLiteral("The code is wrong or has expired. Check the code, or "
                                           "ask for a new one."));
    }
    return Reply::ok(QStringLiteral("Password reset successfully. Please sign in."));
}

Reply listCompanies(ActionContext& ctx) {
    const auto list = Accounts::memberships(ctx.db(), ctx.caller.userId);
    QJsonArray data;
    for (const auto& m : list) {
        data.append(QJsonObject{{QStringLiteral("id"), m.businessId},
                                {QStringLiteral("name"), m.name},
                                {QStringLiteral("role"), roleText(m.role)},
                                {QStringLiteral("type"), m.type}});
    }
    return Reply::list(data, data.size(), 1, data.size());
}

// A new token scoped to the chosen business. The token the request came with
// is revoked: a session holds one token, and a left-over token for the old
// business would keep working behind the user's back. The business also
// becomes the one the next login opens.
Reply switchCompany(ActionContext& ctx) {
    const auto id = RequestValues::integer(ctx.body.value(QStringLiteral("company_id")),
                                           QStringLiteral("Invalid company id"));
    if (!id || *id <= 0)
        throw ApiError(422, QStringLiteral("Choose a business to switch to"));
    return ctx.store().locked([&](SqliteDb& db) {
        return db.transaction([&] {
            const auto role = Accounts::roleIn(db, ctx.caller.userId, *id);
            if (!role)
                throw ApiError(403, QStringLiteral("You do not have access to that business."));
            RolePolicy::requireInTarget(QStringLiteral("auth"), QStringLiteral("switch_company"),
                                        ctx.method, *role);
            const auto user = Accounts::findUser(db, ctx.caller.userId);
            if (!user)
                throw ApiError(401, texts::unauthorized());
            Accounts::revokeToken(db, ctx.caller.tokenId);
            const QString token = Accounts::issueToken(db, user->id, *id);
            Accounts::setDefaultBusiness(db, user->id, *id);
            return Reply::ok(QStringLiteral("Switched business"),
                             {{QStringLiteral("token"), token},
                              {QStringLiteral("role"), roleText(*role)},
                              {QStringLiteral("user"), Accounts::userJson(*user, *role)},
                              {QStringLiteral("business"), Accounts::businessJson(db, *id)}});
        });
    });
}

}  // namespace

void registerAuthModule(ActionRegistry& registry) {
    // switch_company's permission is checked against the role in the
    // business switched to (role table); it keeps no idempotency record,
    // since the reply holds a token.
    registry.add("auth",
                 {
                     {"test", Method::Get, test, Access::Public, true},
                     {"register", Method::Post, registerUser, Access::Public, true},
                     {"login", Method::Post, login, Access::Public, true},
                     {"forgot_password", Method::Post, forgotPassword, Access::Public},
                     {"reset_password", Method::Post, resetPassword, Access::Public, true},
                     {"list_companies", Method::Get, listCompanies, Access::SignedIn},
                     {"switch_company", Method::Post, switchCompany, Access::SignedIn, true},
                     {"logout", Method::Post, logout, Access::SignedIn},
                 });
}

}  // namespace srv
