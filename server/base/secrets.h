#pragma once

#include <QByteArray>
#include <QString>

namespace srv {

// Random secrets and their safe handling.
class Secrets {
public:
    // Bytes from the operating system's random source.
    static QByteArray randomBytes(int count);
    // A new bearer token: 32 random bytes as 64 lower-case hex digits.
    static QString newToken();
    // What is stored for a token: the hex SHA-256 of its text. The token itself
    // is never stored or logged.
    static QString tokenHash(const QString& token);
    // Compares two secrets in time that does not depend on where they differ.
    static bool constantTimeEquals(const QByteArray& a, const QByteArray& b);
};

// At most a few password hashes are worked out at once, and at most a few more
// wait for their turn; beyond that PasswordHasher refuses with ApiError 429.
// Hashing is slow on purpose, so without a bound a flood of sign-ins would
// take every worker and the whole CPU. Shared by the whole process.
class HashingGate {
public:
    static void configure(int capacity, int queue);

    // Holds a slot while it lives. Throws ApiError(429) when every slot is
    // busy and the queue is full.
    class Slot {
    public:
        Slot();
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;
    };
};

// Password hashes: PBKDF2-SHA256 with a per-user random salt. The stored text
// is "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>", so each hash
// keeps the iteration count it was made with. Each call holds a HashingGate slot.
class PasswordHasher {
public:
    static QString hash(const QString& password, int iterations);
    // False for a wrong password and for a stored text that does not parse.
    static bool verify(const QString& password, const QString& stored);
    // Does the same amount of work as verify against a hash of `iterations`,
    // so an unknown e-mail address takes as long to refuse as a wrong password.
    static void burn(const QString& password, int iterations);
};

}  // namespace srv
