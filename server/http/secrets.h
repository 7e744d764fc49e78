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

// Password hashes: PBKDF2-SHA256 with a per-user random salt. The stored text
// is "pbkdf2-sha256$<iterations>$<salt base64>$<key base64>", so each hash
// keeps the iteration count it was made with.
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
