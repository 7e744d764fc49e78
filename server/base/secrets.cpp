/*
 * Makes random tokens and their hashes, and turns passwords into salted PBKDF2 text and checks
 * them against it. hash, verify and burn all reach the slow work through derive, which holds a
 * HashingGate::Slot meanwhile, so each of them may throw ApiError 429 instead of returning. The
 * slots count themselves in one Gate shared by all threads.
 */
#include "base/secrets.h"

#include "base/reply.h"

#include <QCryptographicHash>
#include <QList>
#include <QPasswordDigestor>
#include <QRandomGenerator>
#include <algorithm>
#include <condition_variable>
#include <mutex>

namespace srv {

namespace {
constexpr int kSaltBytes = 16;
constexpr int kKeyBytes = 32;
constexpr int kMaxIterations = 10000000;
const QString kScheme = QStringLiteral("pbkdf2-sha256");

// The mutex guards the two limits as well as the two counts, since configure may change the limits
// while slots are in use.
struct Gate {
    std::mutex mutex;
    std::condition_variable freed;
    int capacity = 4;
    int queue = 8;
    int busy = 0;
    int waiting = 0;
};

Gate& gate() {
    static Gate g;
    return g;
}

QByteArray derive(const QString& password, const QByteArray& salt, int iterations) {
    // Taken before the key is worked out and given back on return. If it throws, no hashing has
    // started.
    const HashingGate::Slot slot;
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, kKeyBytes);
}
}  // namespace

void HashingGate::configure(int capacity, int queue) {
    Gate& g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        g.capacity = std::max(1, capacity);
        g.queue = std::max(0, queue);
    }
    // A raised capacity may make room for several waiters, so all are woken to test again.
    g.freed.notify_all();
}

HashingGate::Slot::Slot() {
    Gate& g = gate();
    std::unique_lock<std::mutex> lock(g.mutex);
    if (g.busy >= g.capacity) {
        if (g.waiting >= g.queue) {
            throw ApiError(429,
                           QStringLiteral("The server is checking as many passwords as it "
                                          "takes: at most %1 at once, %2 more waiting. "
                                          "Please try again in 2 seconds.")
                               .arg(g.capacity)
                               .arg(g.queue),
                           2);
        }
        ++g.waiting;
        // Waiting releases the mutex, which lets a finishing slot lower busy. The condition is
        // tested again after each wake, as another thread may have taken the place first.
        g.freed.wait(lock, [&] { return g.busy < g.capacity; });
        --g.waiting;
    }
    ++g.busy;
}

HashingGate::Slot::~Slot() {
    Gate& g = gate();
    {
        std::lock_guard<std::mutex> lock(g.mutex);
        --g.busy;
    }
    g.freed.notify_one();
}

QByteArray Secrets::randomBytes(int count) {
    // Rounds up to whole 32-bit words: 33 bytes need 9 words, and the 3 spare bytes are dropped
    // below.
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
    // Gathers the differences of every byte instead of stopping at the first one.
    for (qsizetype i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

QString PasswordHasher::hash(const QString& password, int iterations) {
    const int n = qBound(1, iterations, kMaxIterations);
    const QByteArray salt = Secrets::randomBytes(kSaltBytes);
    return QStringLiteral("%1$%2$%3$%4")
        .arg(kScheme)
        .arg(n)
        .arg(QString::fromLatin1(salt.toBase64()),
             QString::fromLatin1(derive(password, salt, n).toBase64()));
}

bool PasswordHasher::verify(const QString& password, const QString& stored) {
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    // The same range that hash clamps to, so a count it wrote is accepted here.
    if (!ok || iterations < 1 || iterations > kMaxIterations)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts[2].toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts[3].toLatin1());
    // Refused before derive is called, so a malformed text takes no slot.
    if (salt.isEmpty() || expected.size() != kKeyBytes)
        return false;
    return Secrets::constantTimeEquals(derive(password, salt, iterations), expected);
}

void PasswordHasher::burn(const QString& password, int iterations) {
    (void)derive(password, QByteArray(kSaltBytes, '\0'), qBound(1, iterations, kMaxIterations));
}

}  // namespace srv
