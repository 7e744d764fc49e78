/*
 * Slows password guessing with failure counts per login, per client address and per pair of both,
 * plus a list of the password checks let through for each login. attempt() counts first and
 * answers with a wait or none; succeeded() or withdraw() then undoes that count, and must be given
 * the same key and address. Waits are worked out afresh from the counts, not added up. These three
 * methods take the one mutex, and the private helpers that touch the maps rely on it being held.
 */
#include "base/sign_in_throttle.h"

#include <algorithm>

namespace srv {

namespace {
// Beyond this many remembered keys, forgotten ones are dropped first, then
// every key that is not waiting: memory stays bounded under a flood of
// made-up addresses.
constexpr qsizetype kMaxKeys = 50000;

// Doubles from the first wait: 1 over the free failures gives 2 seconds, 2 gives 4, 9 gives 512,
// and 10 reaches 1024, cut to 900. The loop stops at the ceiling, so a very large count cannot
// overflow.
qint64 waitAfter(int over) {
    qint64 wait = SignInThrottle::kFirstWaitSeconds;
    for (int i = 1; i < over && wait < SignInThrottle::kMaxWaitSeconds; ++i) wait *= 2;
    return std::min(wait, SignInThrottle::kMaxWaitSeconds);
}
}  // namespace

QString SignInThrottle::waitText(qint64 seconds) {
    if (seconds < 120)
        return QStringLiteral("%1 seconds").arg(seconds);
    // Rounded up, so nobody is told to return too early: 121 seconds reads as 3 minutes.
    return QStringLiteral("%1 minutes").arg((seconds + 59) / 60);
}

QString SignInThrottle::refusalText(const Verdict& verdict) {
    const QString when = waitText(verdict.waitSeconds);
    switch (verdict.limit) {
        case Limit::Address:
            return QStringLiteral(
                       "Too many failed sign-in attempts from your address. Please "
                       "try again in %1.")
                .arg(when);
        case Limit::LoginStrangers:
            return QStringLiteral(
                       "This account has had too many failed sign-in attempts from "
                       "places it has not signed in from (%1 in %2 minutes). Please "
                       "try again in %3, or from a place you have signed in from "
                       "before.")
                .arg(kStrangerChecks)
                .arg(kWindowSeconds / 60)
                .arg(when);
        case Limit::LoginKnown:
            return QStringLiteral(
                       "This account has had too many failed sign-in attempts (%1 in "
                       "%2 minutes). Please try again in %3.")
                .arg(kKnownChecks)
                .arg(kWindowSeconds / 60)
                .arg(when);
        case Limit::LoginHere:
        case Limit::None:
            break;
    }
    return QStringLiteral(
               "Too many failed sign-in attempts at this account. Please try again "
               "in %1.")
        .arg(when);
}

qint64 SignInThrottle::waitOf(const QHash<QString, Entry>& map, const QString& key, qint64 now) {
    const auto it = map.constFind(key);
    if (it == map.constEnd())
        return 0;
    return std::max<qint64>(0, it->blockedUntil - now);
}

SignInThrottle::Entry& SignInThrottle::count(QHash<QString, Entry>& map, const QString& key,
                                             qint64 now) {
    // Pruning comes before the entry is taken, since removing entries could invalidate a reference
    // into the map. A key already present adds nothing and skips it.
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
    // lastFailure is left as it is, so callers recompute the wait from the same moment. Taking
    // back the last failure removes the entry, and the null answer tells callers there is no wait
    // left to set.
    if (--it->failures > 0)
        return &*it;
    map.erase(it);
    return nullptr;
}

int SignInThrottle::pairOver(const Entry& at, const Entry* login) {
    // A login others are guessing at makes an address wait from its own
    // first failure there, longer with each of its own: never before it failed.
    const int loginOver = login ? login->failures - kFreeAccountFailures : 0;
    // With 9 failures at the login and 1 from this address, the login is 4 over, capped by the
    // address's own 1: the result is 1, a 2 second wait. Without a login entry only the address's
    // own excess counts.
    return std::max(at.failures - kFreeAccountFailures, std::min(loginOver, at.failures));
}

void SignInThrottle::prune(QHash<QString, Entry>& map, qint64 now) {
    map.removeIf(
        [&](const auto& it) { return now - it.value().lastFailure > kForgetAfterSeconds; });
    if (map.size() >= kMaxKeys)
        map.removeIf([&](const auto& it) { return it.value().blockedUntil <= now; });
}

std::vector<SignInThrottle::Check>& SignInThrottle::checksOf(const QString& emailKey, qint64 now) {
    // Only logins checked within the window keep an entry, and checks are
    // as few as the password hashing lets through: such entries are never
    // dropped to make room, else spraying other logins would start a
    // login's window afresh.
    if (m_checks.size() >= kMaxKeys && !m_checks.contains(emailKey)) {
        m_checks.removeIf([&](const auto& it) {
            return it.value().empty() || it.value().back().at <= now - kWindowSeconds;
        });
    }
    std::vector<Check>& checks = m_checks[emailKey];
    // New checks go to the end, so the expired ones are at the front. With a 900 second window, a
    // check made at 100 still counts at 999 and is gone at 1000.
    const auto current = std::find_if(checks.begin(), checks.end(),
                                      [&](const Check& c) { return c.at > now - kWindowSeconds; });
    checks.erase(checks.begin(), current);
    return checks;
}

bool SignInThrottle::isKnown(const QString& emailKey, const QString& address, qint64 now) const {
    const auto login = m_known.constFind(emailKey);
    if (login == m_known.constEnd())
        return false;
    const auto at = login->constFind(address);
    return at != login->constEnd() && now - *at <= kKnownForSeconds;
}

void SignInThrottle::takeBackCheck(const QString& emailKey, const QString& address) {
    const auto it = m_checks.find(emailKey);
    if (it == m_checks.end())
        return;
    std::vector<Check>& checks = *it;
    const auto latest = std::find_if(checks.rbegin(), checks.rend(),
                                     [&](const Check& c) { return c.address == address; });
    // base() of a reverse iterator points one past its element, so next() comes first to erase the
    // match itself.
    if (latest != checks.rend())
        checks.erase(std::next(latest).base());
}

SignInThrottle::Verdict SignInThrottle::attempt(const QString& emailKey, const QString& address,
                                                qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const QString pair = pairKey(emailKey, address);
    Verdict verdict;
    // Read before this attempt is counted, so its own failure does not refuse it. The longer wait
    // is reported; equal ones are put down to the address.
    const qint64 fromAddress = waitOf(m_addresses, address, now);
    const qint64 here = waitOf(m_pairs, pair, now);
    if (fromAddress > 0 || here > 0)
        verdict = fromAddress >= here ? Verdict{fromAddress, Limit::Address}
                                      : Verdict{here, Limit::LoginHere};
    std::vector<Check>& checks = checksOf(emailKey, now);
    const bool known = isKnown(emailKey, address, now);
    if (verdict.waitSeconds == 0) {
        // The share of the window this address draws on; when it is used
        // up, the wait until its oldest check leaves the window.
        const Check* oldest = nullptr;
        int taken = 0;
        for (const Check& c : checks) {
            if (c.known != known)
                continue;
            if (!oldest)
                oldest = &c;
            ++taken;
        }
        // The oldest check frees the next place: 20 stranger checks, the oldest made at 1000, give
        // a wait of 300 seconds at 1600. taken is above 0 here, so oldest is set.
        if (taken >= (known ? kKnownChecks : kStrangerChecks))
            verdict = {std::max<qint64>(1, oldest->at + kWindowSeconds - now),
                       known ? Limit::LoginKnown : Limit::LoginStrangers};
    }
    // Refused attempts are counted too. The three references stay valid together because each
    // points into a different map; the login comes first because pairOver reads its new count.
    const Entry& login = count(m_logins, emailKey, now);
    Entry& from = count(m_addresses, address, now);
    block(from, from.failures - kFreeAddressFailures, from.lastFailure);
    Entry& at = count(m_pairs, pair, now);
    block(at, pairOver(at, &login), at.lastFailure);
    // Only a password let through uses up the window.
    if (verdict.waitSeconds == 0)
        checks.push_back({now, address, known});
    return verdict;
}

void SignInThrottle::succeeded(const QString& emailKey, const QString& address, qint64 now) {
    std::lock_guard<std::mutex> lock(m_mutex);
    takeBackCheck(emailKey, address);
    // Makes room by dropping logins with no sign-in in the last 30 days; one recent place keeps
    // the login.
    if (m_known.size() >= kMaxKeys && !m_known.contains(emailKey))
        m_known.removeIf([&](const auto& it) {
            return std::all_of(it.value().cbegin(), it.value().cend(),
                               [&](qint64 at) { return now - at > kKnownForSeconds; });
        });
    QHash<QString, qint64>& places = m_known[emailKey];
    places.insert(address, now);
    if (places.size() > kKnownAddresses) {
        // The place signed in from longest ago gives way.
        auto oldest = places.begin();
        for (auto it = places.begin(); it != places.end(); ++it)
            if (it.value() < oldest.value())
                oldest = it;
        places.erase(oldest);
    }
    m_logins.remove(emailKey);
    m_pairs.remove(pairKey(emailKey, address));
    // The address keeps its other failures, which may belong to other logins; only this attempt
    // leaves.
    if (Entry* from = takeBack(m_addresses, address))
        block(*from, from->failures - kFreeAddressFailures, from->lastFailure);
}

void SignInThrottle::withdraw(const QString& emailKey, const QString& address) {
    std::lock_guard<std::mutex> lock(m_mutex);
    takeBackCheck(emailKey, address);
    // Lowered before the pair, whose wait depends on it; null, when no failure is left, counts as
    // none over.
    const Entry* login = takeBack(m_logins, emailKey);
    if (Entry* at = takeBack(m_pairs, pairKey(emailKey, address)))
        block(*at, pairOver(*at, login), at->lastFailure);
    if (Entry* from = takeBack(m_addresses, address))
        block(*from, from->failures - kFreeAddressFailures, from->lastFailure);
}

}  // namespace srv
