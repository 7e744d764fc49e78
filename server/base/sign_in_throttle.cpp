#include "base/sign_in_throttle.h"

#include <algorithm>

namespace srv {

namespace {
// Beyond this many remembered keys, forgotten ones are dropped first, then
// every key that is not waiting: memory stays bounded under a flood of
// made-up addresses.
constexpr qsizetype kMaxKeys = 50000;
}  // namespace

QString SignInThrottle::waitText(qint64 seconds) {
    if (seconds < 120)
        return QStringLiteral("%1 seconds").arg(seconds);
    return QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
}

qint64 SignInThrottle::waitOf(const QHash<QString, Entry>& map, const QString& key, qint64 now) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return 0;
    return std::max<qint64>(0, it->blockedUntil - now);
}

qint64 SignInThrottle::waitFor(const QString& emailKey, const QString& address, qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return std::max(waitOf(m_accounts, emailKey, now), waitOf(m_addresses, address, now));
}

void SignInThrottle::fail(QHash<QString, Entry>& map, const QString& key, int freeFailures,
                          qint64 now) {
    if (map.size() >= kMaxKeys && !map.contains(key))
        prune(map, now);
    Entry& e = map[key];
    if (now - e.lastFailure > kForgetAfterSeconds)
        e = Entry{};
    ++e.failures;
    e.lastFailure = now;
    const int over = e.failures - freeFailures;
    if (over > 0) {
        qint64 wait = kFirstWaitSeconds;
        for (int i = 1; i < over && wait < kMaxWaitSeconds; ++i) wait *= 2;
        e.blockedUntil = now + std::min(wait, kMaxWaitSeconds);
    }
}

void SignInThrottle::prune(QHash<QString, Entry>& map, qint64 now) {
    map.removeIf(
        [&](const auto& it) { return now - it.value().lastFailure > kForgetAfterSeconds; });
    if (map.size() >= kMaxKeys)
        map.removeIf([&](const auto& it) { return it.value().blockedUntil <= now; });
}

void SignInThrottle::recordFailure(const QString& emailKey, const QString& address, qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    fail(m_accounts, emailKey, kFreeAccountFailures, now);
    fail(m_addresses, address, kFreeAddressFailures, now);
}

void SignInThrottle::recordSuccess(const QString& emailKey) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_accounts.remove(emailKey);
}

}  // namespace srv
