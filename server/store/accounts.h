#pragma once

#include "base/permissions.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv {

struct UserRow {
    qint64 id = 0;
    QString name;
    QString email;
    QString passwordHash;
    qint64 defaultBusinessId = 0;  // 0: none chosen
};

// A live bearer token: who it belongs to and the business it is scoped to.
struct TokenSession {
    qint64 tokenId = 0;
    qint64 userId = 0;
    qint64 businessId = 0;  // 0: the user had no business when it was issued
    qint64 lastUsed = 0;    // seconds since the epoch, as last recorded
};

// Users, businesses, memberships and tokens. Every function runs on a
// connection the caller has locked.
class Accounts {
public:
    // The form an e-mail address is unique in: trimmed and lower-cased.
    static QString emailKey(const QString& email);

    static std::optional<UserRow> findUserByEmail(SqliteDb& db, const QString& email);
    static std::optional<UserRow> findUser(SqliteDb& db, qint64 userId);
    // The new user's id, or none when the address is taken.
    static std::optional<qint64> createUser(SqliteDb& db, const QString& name, const QString& email,
                                            const QString& passwordHash);

    // A new business (only `name` for now) with `userId` holding `role` in it.
    // It becomes the user's default business, so their next login is scoped to it.
    static qint64 createBusiness(SqliteDb& db, qint64 userId, const QString& name, Role role);
    static std::optional<Role> roleIn(SqliteDb& db, qint64 userId, qint64 businessId);
    // The user who made the business and holds it for good (the owner role
    // is never given, changed or taken); 0 for no such business.
    static qint64 ownerOf(SqliteDb& db, qint64 businessId);
    // The business a login is scoped to: the default one while the user is still
    // a member, else the oldest membership; 0 when the user has none.
    static qint64 businessForLogin(SqliteDb& db, qint64 userId);
    // The `business` object of the login, switch and setup replies.
    static QJsonObject businessJson(SqliteDb& db, qint64 businessId);
    static QJsonObject userJson(const UserRow& user, Role role);

    // Issues a new token and stores only its hash.
    static QString issueToken(SqliteDb& db, qint64 userId, qint64 businessId);
    // A token not used for this long no longer signs in.
    static constexpr qint64 kTokenIdleSeconds = 30 * 24 * 60 * 60;
    // Its last use is written at most this often, so most requests only read.
    static constexpr qint64 kTokenTouchSeconds = 60;

    // The live token with this text, if any: not revoked and used within
    // kTokenIdleSeconds before `now`.
    static std::optional<TokenSession> findToken(SqliteDb& db, const QString& token, qint64 now);
    // Whether the session's last use is old enough to be written again.
    static bool needsTouch(const TokenSession& session, qint64 now);
    static void touchToken(SqliteDb& db, qint64 tokenId, qint64 now);
    // Records `now` as the last use of a token just handed out, by its text.
    static void touchToken(SqliteDb& db, const QString& token, qint64 now);
    static void revokeToken(SqliteDb& db, qint64 tokenId);
    // Revokes every live token of the user (after a password reset).
    static void revokeUserTokens(SqliteDb& db, qint64 userId);

    static void setPasswordHash(SqliteDb& db, qint64 userId, const QString& passwordHash);
    // The business the user's next login is scoped to.
    static void setDefaultBusiness(SqliteDb& db, qint64 userId, qint64 businessId);

    struct Membership {
        qint64 businessId = 0;
        QString name;
        QString type;
        Role role = Role::staff;
    };
    // The user's businesses, by name.
    static QList<Membership> memberships(SqliteDb& db, qint64 userId);
};

}  // namespace srv
