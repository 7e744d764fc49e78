#include "base/sign_in_throttle.h"

#include <algorithm>

namespace srv {

namespace {
// Beyond this many remembered keys, forgotten ones are dropped first, then
// every key that is not waiting: memory stays bounded under a flood of
// made-up addresses.
constexpr qsizetype kMaxKeys = 50000;

qint64 waitAfter(int over) {
    qint64 wait = SignInThrottle::kFirstWaitSeconds;
    for (int i = 1; i < over && wait < SignInThrottle::kMaxWaitSeconds; ++i) wait *= 2;
    return std::min(wait, SignInThrottle::kMaxWaitSeconds);
}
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

SignInThrottle::Entry& SignInThrottle::count(QHash<QString, Entry>& map, const QString& key,
                                             qint64 now) {
    if (map.size() >= kMaxKeys && !map.contains(key))
        prune(map, now);
    Entry& e = map[key];
    if (now - e.lastFailure > kForgetAfterSeconds)
        e = Entry{};
    ++e.failures;
    e.lastFailure = now;
    return e;
}

void SignInThrottle::block(Entry& e, int over, qint64 from) {
    e.blockedUntil = over > 0 ? from + waitAfter(over) : 0;
}

SignInThrottle::Entry* SignInThrottle::takeBack(QHash<QString, Entry>& map, const QString& key) {
    const auto it = map.find(key);
    if (it == map.end())
        return nullptr;
    if (--it->failures > 0)
        return &*it;
    map.erase(it);
    return nullptr;
}

int SignInThrottle::pairOver(const Entry& at, const Entry* login) {
    // A login others are guessing at makes an address wait from its own
    // first failure there, longer with each of its own: never before it failed.
    const int loginOver = login ? login->failures - kFreeAccountFailures : 0;
    return std::max(at.failures - kFreeAccountFailures, std::min(loginOver, at.failures));
}

void SignInThrottle::prune(QHash<QString, Entry>& map, qint64 now) {
    map.removeIf(
        [&](const auto& it) { return now - it.value().lastFailure > kForgetAfterSeconds; });
    if (map.size() >= kMaxKeys)
        map.removeIf([&](const auto& it) { return it.value().blockedUntil <= now; });
}

qint64 SignInThrottle::attempt(const QString& emailKey, const QString& address, qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString pair = pairKey(emailKey, address);
    const qint64 wait = std::max(waitOf(m_addresses, address, now), waitOf(m_pairs, pair, now));
    const Entry& login = count(m_logins, emailKey, now);
    Entry& from = count(m_addresses, address, now);
    block(from, from.failures - kFreeAddressFailures, from.lastFailure);
    Entry& at = count(m_pairs, pair, now);
    block(at, pairOver(at, &login), at.lastFailure);
    return wait;
}

void SignInThrottle::succeeded(const QString& emailKey, const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_logins.remove(emailKey);
    m_pairs.remove(pairKey(emailKey, address));
    if (Entry* from = takeBack(m_addresses, address))
        block(*from, from->failures - kFreeAddressFailures, from->lastFailure);
}

void SignInThrottle::withdraw(const QString& emailKey, const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const Entry* login = takeBack(m_logins, emailKey);
    if (Entry* at = takeBack(m_pairs, pairKey(emailKey, address)))
        block(*at, pairOver(*at, login), at->lastFailure);
    if (Entry* from = takeBack(m_addresses, address))
        block(*from, from->failures - kFreeAddressFailures, from->lastFailure);
}

}  // namespace srv
