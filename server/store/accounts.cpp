/*
 * Keeps users, businesses, memberships and login tokens in SQLite, with every method working on
 * the connection passed in and holding no state of its own. Emails are matched through a
 * normalised key, and tokens are stored and looked up by hash. A login typically runs from
 * findUserByEmail through businessForLogin to issueToken; later requests go through findToken,
 * then needsTouch and touchToken to keep the session from idling out. Missing rows come back as an
 * empty optional, an empty object or 0 rather than as an error.
 */
#include "store/accounts.h"

#include "base/secrets.h"
#include "core/database/sqlite_db.h"

namespace srv {

namespace {
// Reads columns by name, so kUserColumns must select each one used here. A NULL
// default_business_id turns into 0, meaning no default.
UserRow userFrom(const QVariantMap& row) {
    UserRow u;
    u.id = row.value(QStringLiteral("id")).toLongLong();
    u.name = row.value(QStringLiteral("name")).toString();
    u.email = row.value(QStringLiteral("email")).toString();
    u.passwordHash = row.value(QStringLiteral("password_hash")).toString();
    u.defaultBusinessId = row.value(QStringLiteral("default_business_id")).toLongLong();
    return u;
}

// Ends with the FROM clause, so callers put SELECT in front and append only a WHERE.
const QString kUserColumns =
    QStringLiteral("id, name, email, password_hash, default_business_id FROM users");
}  // namespace

QString Accounts::emailKey(const QString& email) {
    return email.trimmed().toLower();
}

std::optional<UserRow> Accounts::findUserByEmail(SqliteDb& db, const QString& email) {
    const auto rows =
        db.query(QStringLiteral("SELECT ") + kUserColumns + QStringLiteral(" WHERE email_key = ?"),
                 {emailKey(email)});
    if (rows.isEmpty())
        return std::nullopt;
    return userFrom(rows.first());
}

std::optional<UserRow> Accounts::findUser(SqliteDb& db, qint64 userId) {
    const auto rows = db.query(
        QStringLiteral("SELECT ") + kUserColumns + QStringLiteral(" WHERE id = ?"), {userId});
    if (rows.isEmpty())
        return std::nullopt;
    return userFrom(rows.first());
}

// Returns empty when the email key is already taken. The conflict clause lets the database decide,
// so no separate lookup is needed beforehand.
std::optional<qint64> Accounts::createUser(SqliteDb& db, const QString& name, const QString& email,
                                           const QString& passwordHash) {
    const int added =
        db.execute(QStringLiteral("INSERT INTO users (name, email, email_key, password_hash) "
                                  "VALUES (?, ?, ?, ?) ON CONFLICT (email_key) DO NOTHING"),
                   {name, email.trimmed(), emailKey(email), passwordHash});
    // After a skipped insert, lastInsertRowId would still give the id of some earlier insert, so
    // the count has to be checked first.
    if (added == 0)
        return std::nullopt;
    return db.lastInsertRowId();
}

// Also makes the new business the user's default, replacing any earlier choice.
qint64 Accounts::createBusiness(SqliteDb& db, qint64 userId, const QString& name, Role role) {
    db.execute(QStringLiteral("INSERT INTO businesses (name) VALUES (?)"), {name});
    // Must be read before the membership insert, which can change the last row id.
    const qint64 businessId = db.lastInsertRowId();
    db.execute(
        QStringLiteral("INSERT INTO memberships (user_id, business_id, role) VALUES (?, ?, ?)"),
        {userId, businessId, roleText(role)});
    db.execute(QStringLiteral("UPDATE users SET default_business_id = ? WHERE id = ?"),
               {businessId, userId});
    return businessId;
}

// Empty when the user is not a member, so the result serves as a membership check as well as a
// role lookup.
std::optional<Role> Accounts::roleIn(SqliteDb& db, qint64 userId, qint64 businessId) {
    const QVariant role = db.scalar(
        QStringLiteral("SELECT role FROM memberships WHERE user_id = ? AND business_id = ?"),
        {userId, businessId});
    if (role.isNull())
        return std::nullopt;
    return roleFromText(role.toString());
}

// With several owners the lowest user id wins, which keeps the answer stable between calls; with
// none the result is 0.
qint64 Accounts::ownerOf(SqliteDb& db, qint64 businessId) {
    return db
        .scalar(QStringLiteral("SELECT user_id FROM memberships WHERE business_id = ? AND "
                               "role = 'owner' ORDER BY user_id LIMIT 1"),
                {businessId})
        .toLongLong();
}

// Prefers the default business, but only while the user is still a member of it; otherwise takes
// the lowest business id. With memberships 3, 7 and 9, a default of 7 gives 7, while a default of
// 5 or NULL gives 3. Returns 0 when there are no memberships.
qint64 Accounts::businessForLogin(SqliteDb& db, qint64 userId) {
    const QVariant id = db.scalar(
        QStringLiteral("SELECT m.business_id FROM memberships m JOIN users u ON u.id = m.user_id "
                       "WHERE m.user_id = ? "
                       "ORDER BY (m.business_id = u.default_business_id) DESC, m.business_id "
                       "LIMIT 1"),
        {userId});
    return id.isNull() ? 0 : id.toLongLong();
}

QJsonObject Accounts::businessJson(SqliteDb& db, qint64 businessId) {
    const auto rows = db.query(
        QStringLiteral("SELECT id, name, type, category, gstin, state, city, address, pincode, "
                       "phone, email FROM businesses WHERE id = ?"),
        {businessId});
    if (rows.isEmpty())
        return {};
    QJsonObject out;
    const QVariantMap& row = rows.first();
    // Copies whatever the SELECT returns, so a column added there appears in the JSON under its
    // own name. Only id stays a number; the rest become strings, with NULL as an empty one.
    for (auto it = row.begin(); it != row.end(); ++it) {
        if (it.key() == QLatin1String("id"))
            out.insert(it.key(), it.value().toLongLong());
        else
            out.insert(it.key(), it.value().toString());
    }
    return out;
}

QJsonObject Accounts::userJson(const UserRow& user, Role role) {
    return QJsonObject{{QStringLiteral("id"), user.id},
                       {QStringLiteral("name"), user.name},
                       {QStringLiteral("email"), user.email},
                       {QStringLiteral("role"), roleText(role)}};
}

// The plain token exists only in the return value, since the table keeps just its hash. A
// businessId of 0 or less is stored as NULL, which findToken reads back as 0.
QString Accounts::issueToken(SqliteDb& db, qint64 userId, qint64 businessId) {
    const QString token = Secrets::newToken();
    db.execute(
        QStringLiteral("INSERT INTO tokens (token_hash, user_id, business_id) VALUES (?, ?, ?)"),
        {Secrets::tokenHash(token), userId, businessId > 0 ? QVariant(businessId) : QVariant()});
    return token;
}

// Gives a session only for a token that is known, not revoked and not idle too long. Here now must
// be in Unix seconds, to match strftime('%s'). Finding a token does not extend it; that takes a
// touchToken call.
std::optional<TokenSession> Accounts::findToken(SqliteDb& db, const QString& token, qint64 now) {
    if (token.isEmpty())
        return std::nullopt;
    // A token issued before its last use was recorded counts from its issue.
    const auto rows = db.query(
        QStringLiteral("SELECT id, user_id, business_id, COALESCE(last_used_at, "
                       "CAST(strftime('%s', created_at) AS INTEGER)) AS last_used FROM tokens "
                       "WHERE token_hash = ? AND revoked = 0"),
        {Secrets::tokenHash(token)});
    if (rows.isEmpty())
        return std::nullopt;
    const QVariantMap& row = rows.first();
    TokenSession session{row.value(QStringLiteral("id")).toLongLong(),
                         row.value(QStringLiteral("user_id")).toLongLong(),
                         row.value(QStringLiteral("business_id")).toLongLong(),
                         row.value(QStringLiteral("last_used")).toLongLong()};
    // The limit itself counts as expired: a token idle for exactly kTokenIdleSeconds is refused.
    if (now - session.lastUsed >= kTokenIdleSeconds)
        return std::nullopt;
    return session;
}

void Accounts::touchToken(SqliteDb& db, const QString& token, qint64 now) {
    db.execute(QStringLiteral("UPDATE tokens SET last_used_at = ? WHERE token_hash = ?"),
               {now, Secrets::tokenHash(token)});
}

// Lets a caller skip the database write while the recorded use is still recent, so that not every
// request has to update the row.
bool Accounts::needsTouch(const TokenSession& session, qint64 now) {
    return now - session.lastUsed >= kTokenTouchSeconds;
}

// Only moves the time forward. If requests at 105 and 100 arrive in that order, the second changes
// nothing and 105 stays.
void Accounts::touchToken(SqliteDb& db, qint64 tokenId, qint64 now) {
    db.execute(QStringLiteral("UPDATE tokens SET last_used_at = ? WHERE id = ? AND "
                              "(last_used_at IS NULL OR last_used_at < ?)"),
               {now, tokenId, now});
}

// The row is kept and only marked; findToken filters on revoked = 0, so the token stops working at
// the next lookup.
void Accounts::revokeToken(SqliteDb& db, qint64 tokenId) {
    db.execute(QStringLiteral("UPDATE tokens SET revoked = 1, "
                              "revoked_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') WHERE id = ?"),
               {tokenId});
}

// The revoked = 0 condition preserves the revoked_at time of tokens that were ended earlier.
void Accounts::revokeUserTokens(SqliteDb& db, qint64 userId) {
    db.execute(QStringLiteral("UPDATE tokens SET revoked = 1, "
                              "revoked_at = strftime('%Y-%m-%dT%H:%M:%SZ', 'now') "
                              "WHERE user_id = ? AND revoked = 0"),
               {userId});
}

// Leaves existing tokens working; ending those sessions takes a separate revokeUserTokens call.
void Accounts::setPasswordHash(SqliteDb& db, qint64 userId, const QString& passwordHash) {
    db.execute(QStringLiteral("UPDATE users SET password_hash = ? WHERE id = ?"),
               {passwordHash, userId});
}

// Membership is not checked here, but businessForLogin ignores a default the user does not belong
// to.
void Accounts::setDefaultBusiness(SqliteDb& db, qint64 userId, qint64 businessId) {
    db.execute(QStringLiteral("UPDATE users SET default_business_id = ? WHERE id = ?"),
               {businessId, userId});
}

// Sorted by name without regard to ASCII case, with the id settling equal names so the order is
// stable. Role text that roleFromText does not recognise is listed as staff.
QList<Accounts::Membership> Accounts::memberships(SqliteDb& db, qint64 userId) {
    const auto rows =
        db.query(QStringLiteral("SELECT b.id, b.name, b.type, m.role FROM memberships m "
                                "JOIN businesses b ON b.id = m.business_id WHERE m.user_id = ? "
                                "ORDER BY b.name COLLATE NOCASE, b.id"),
                 {userId});
    QList<Membership> out;
    for (const QVariantMap& row : rows) {
        out.append(
            {row.value(QStringLiteral("id")).toLongLong(),
             row.value(QStringLiteral("name")).toString(),
             row.value(QStringLiteral("type")).toString(),
             roleFromText(row.value(QStringLiteral("role")).toString()).value_or(Role::staff)});
    }
    return out;
}

}  // namespace srv
