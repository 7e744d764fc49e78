#pragma once

#include <QHash>
#include <QString>
#include <mutex>

namespace srv {

// Failed sign-ins slow down guessing: after a few failures for one account
// (by e-mail address, known or not) or from one client address, each further
// failure makes the next attempt wait longer, doubling up to a ceiling. A
// waiting attempt is refused at once (429) without checking the password, so
// it costs no hashing and holds no worker. Kept in memory: a restart forgets it.
class SignInThrottle {
public:
    // Failures allowed before the waits start. An address gets more: an
    // office may share one.
    static constexpr int kFreeAccountFailures = 5;
    static constexpr int kFreeAddressFailures = 20;
    static constexpr qint64 kFirstWaitSeconds = 2;
    static constexpr qint64 kMaxWaitSeconds = 15 * 60;
    // Failures older than this are forgotten.
    static constexpr qint64 kForgetAfterSeconds = 60 * 60;

    // Whether the throttle guards this action (the password sign-in).
    static bool guards(const QString& module, const QString& action) {
        return module == QLatin1String("auth") && action == QLatin1String("login");
    }

    // Seconds until the account (e-mail key) or the address may try again; 0: now.
    qint64 waitFor(const QString& emailKey, const QString& address, qint64 now);
    void recordFailure(const QString& emailKey, const QString& address, qint64 now);
    // A correct password clears the account's failures (not the address's).
    void recordSuccess(const QString& emailKey);
    // "45 seconds", "3 minutes": how long a refused attempt is told to wait.
    static QString waitText(qint64 seconds);

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };
    static qint64 waitOf(const QHash<QString, Entry>& map, const QString& key, qint64 now);
    static void fail(QHash<QString, Entry>& map, const QString& key, int freeFailures, qint64 now);
    static void prune(QHash<QString, Entry>& map, qint64 now);

    std::mutex m_mutex;
    QHash<QString, Entry> m_accounts;
    QHash<QString, Entry> m_addresses;
};

}  // namespace srv
