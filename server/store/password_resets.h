#pragma once

#include <QString>

class SqliteDb;

namespace srv {

// Password-reset codes: six digits from the system's secure random source,
// stored only salted and hashed, one live code per user (a new one replaces
// the old), valid for 15 minutes and for 5 tries. Every function runs on a
// connection the caller has locked; times are seconds since the epoch.
class PasswordResets {
public:
    static constexpr qint64 kLifetimeSeconds = 15 * 60;
    static constexpr int kTries = 5;
    // Codes asked for one address (known or not) within the window.
    static constexpr int kRequestsPerWindow = 5;
    static constexpr qint64 kRequestWindowSeconds = 60 * 60;

    // "000000" to "999999", uniformly.
    static QString newCode();

    // Counts a code request for the address and answers 0; when the address
    // has used up its requests for the window, counts nothing and answers the
    // seconds until its oldest request leaves the window.
    static qint64 requestWait(SqliteDb& db, const QString& email, qint64 now);

    // Stores the user's new code, replacing any earlier one.
    static void store(SqliteDb& db, qint64 userId, const QString& code, qint64 now);

    enum class Outcome {
        Accepted,  // the code was right; it is used up
        Wrong,     // a try is used up; the last try removes the code
        NoCode,    // none live: never asked for, expired, used or out of tries
    };
    static Outcome check(SqliteDb& db, qint64 userId, const QString& code, qint64 now);
};

}  // namespace srv
