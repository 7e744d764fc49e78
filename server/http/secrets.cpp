/*
 * Makes random tokens and salts, and hashes and checks passwords. PasswordHasher::hash draws a
 * salt from Secrets::randomBytes and stores it with the iteration count beside the derived key.
 * verify reads both back, derives again through the same helper and compares the keys in constant
 * time.
 */
#include "http/secrets.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace srv {

namespace {
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
// Bounds new hashes and stored ones alike, so a damaged stored count cannot keep verify busy
// without limit.
constexpr int kMaxIterations = 10000000;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}
}  // namespace

QByteArray Secrets::randomBytes(int count) {
    // Rounded up to whole 32-bit words: 5 bytes need (5 + 3) / 4 = 2 words, of which the first 5
    // bytes are kept.
    QList<quint32> words((count + 3) / 4);
    QRandomGenerator::system()->fillRange(words.data(), words.size());
    return QByteArray(reinterpret_cast<const char*>(words.constData()), count);
}

QString Secrets::newToken() {
    return QString::fromLatin1(randomBytes(32).toHex());
}

QString Secrets::tokenHash(const QString& token) {
    return QString::fromLatin1(
        QCryptographicHash::hash(token.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool Secrets::constantTimeEquals(const QByteArray& a, const QByteArray& b) {
    if (a.size() != b.size())
        return false;
    unsigned char diff = 0;
    // Differences are gathered with OR and no early exit, so the time depends on the length alone.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString PasswordHasher::hash(const QString& password, int iterations) {
    // The clamped count is both used and stored; storing the raw argument would make verify refuse
    // or derive another key.
    const int n = qBound(1, iterations, kMaxIterations);
    const QByteArray salt = Secrets::randomBytes(kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(n)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, n).toBase64()));
}

bool PasswordHasher::verify(const QString& password, const QString& stored) {
    // Base64 has no "$", so a well-formed text splits into exactly four parts.
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    return Secrets::constantTimeEquals(derive(password, salt, iterations), expected);
}

void PasswordHasher::burn(const QString& password, int iterations) {
    (void)derive(password, QByteArray(kSaltBytes, '\0'), qBound(1, iterations, kMaxIterations));
}

}  // namespace srv
