/*
 * Issues one-time numeric codes and checks them against two tables. Requests are counted per email
 * key, apart from the codes, which are kept per user id, so the limit needs no user to exist. A
 * stored row carries its own salt, expiry and remaining tries, and checking a code either spends a
 * try or removes the row.
 */
#include "store/password_resets.h"

#include "base/secrets.h"
#include "core/database/sqlite_db.h"
#include "store/accounts.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <algorithm>

namespace srv {

namespace {
// Storing and checking both hash through here, so a change to the format makes the codes already
// stored fail.
QString codeHash(const QString& salt, const QString& code) {
    return QString::fromLatin1(QCryptographicHash::hash((salt + QLatin1Char(':') + code).toUtf8(),
                                                        QCryptographicHash::Sha256)
                                   .toHex());
}
}  // namespace

QString PasswordResets::newCode() {
    // Draws falling in the incomplete last block of a million are drawn again,
    // so every code is equally likely.
    constexpr quint32 kCodes = 1000000;
    // 2^32 is 4294967296, so the limit is 4294000000. Without the redraw, codes 000000 to 967295
    // would come up slightly more often.
    constexpr quint32 kLimit = quint32((quint64(1) << 32) / kCodes * kCodes);
    quint32 n = 0;
    do {
        n = QRandomGenerator::system()->generate();
    } while (n >= kLimit);
    // Pads with zeros: 42 becomes "000042".
    return QStringLiteral("%1").arg(n % kCodes, 6, 10, QLatin1Char('0'));
}

qint64 PasswordResets::requestWait(SqliteDb& db, const QString& email, qint64 now) {
    const qint64 windowStart = now - kRequestWindowSeconds;
    // Clears expired requests of every address, not just this one, so old rows don't pile up.
    db.execute(QStringLiteral("DELETE FROM password_reset_requests WHERE requested_at <= ?"),
               {windowStart});
    const QString key = Accounts::emailKey(email);
    const auto recent = db.query(QStringLiteral("SELECT COUNT(*) AS n, MIN(requested_at) AS oldest "
                                                "FROM password_reset_requests "
                                                "WHERE email_key = ? AND requested_at > ?"),
                                 {key, windowStart})
                            .first();
    // With the oldest request at 1000 and now at 4000, the wait is 1000 + 3600 - 4000 = 600
    // seconds. It stays at least 1 because 0 means the request may go ahead.
    if (recent.value(QStringLiteral("n")).toLongLong() >= kRequestsPerWindow)
        return std::max<qint64>(
            1, recent.value(QStringLiteral("oldest")).toLongLong() + kRequestWindowSeconds - now);
    db.execute(QStringLiteral(
                   "INSERT INTO password_reset_requests (email_key, requested_at) VALUES (?, ?)"),
               {key, now});
    return 0;
}

void PasswordResets::store(SqliteDb& db, qint64 userId, const QString& code, qint64 now) {
    const QString salt = QString::fromLatin1(Secrets::randomBytes(16).toHex());
    db.execute(QStringLiteral("INSERT OR REPLACE INTO password_resets "
                              "(user_id, code_salt, code_hash, expires_at, tries_left) "
                              "VALUES (?, ?, ?, ?, ?)"),
               {userId, salt, codeHash(salt, code), now + kLifetimeSeconds, kTries});
}

PasswordResets::Outcome PasswordResets::check(SqliteDb& db, qint64 userId, const QString& code,
                                              qint64 now) {
    const auto rows = db.query(QStringLiteral("SELECT code_salt, code_hash, expires_at, tries_left "
                                              "FROM password_resets WHERE user_id = ?"),
                               {userId});
    if (rows.isEmpty())
        return Outcome::NoCode;
    const QVariantMap& row = rows.first();
    const auto remove = [&] {
        db.execute(QStringLiteral("DELETE FROM password_resets WHERE user_id = ?"), {userId});
    };
    // The expiry second itself is too late: a code stored at 1000 works through 1899 and is
    // removed at 1900.
    if (row.value(QStringLiteral("expires_at")).toLongLong() <= now ||
        row.value(QStringLiteral("tries_left")).toLongLong() <= 0) {
        remove();
        return Outcome::NoCode;
    }
    const QString expected = row.value(QStringLiteral("code_hash")).toString();
    const QString given = codeHash(row.value(QStringLiteral("code_salt")).toString(), code);
    if (Secrets::constantTimeEquals(given.toLatin1(), expected.toLatin1())) {
        // Removed before answering, so the same code can't be accepted twice.
        remove();
        return Outcome::Accepted;
    }
    // From 5 tries, four wrong codes leave 1; the fifth deletes the row, and later checks answer
    // NoCode.
    if (row.value(QStringLiteral("tries_left")).toLongLong() <= 1)
        remove();
    else
        db.execute(QStringLiteral(
                       "UPDATE password_resets SET tries_left = tries_left - 1 WHERE user_id = ?"),
                   {userId});
    return Outcome::Wrong;
}

}  // namespace srv
