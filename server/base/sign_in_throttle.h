#pragma once

#include <QHash>
#include <QString>
#include <mutex>
#include <vector>

namespace srv {

// Failed sign-ins slow down guessing. Every attempt is counted as a failure
// the moment it arrives, before its password is checked, so guesses sent
// together count one by one, as guesses sent in turn do; a right password
// takes its attempt back. After a few failures for one login (by e-mail
// address, known or not), from one client address at it, or from one client
// address at any login, each further attempt from there makes the next wait
// longer, doubling up to a ceiling. A login's failures from all addresses
// make the first wait of an address that fails at it longer. An attempt made
// while its address waits is refused at once (429) without checking the
// password, so it costs no hashing and holds no worker; it counts all the
// same.
//
// Across addresses, the passwords checked against one login in any
// kWindowSeconds are bounded, however many addresses send them: at most
// kStrangerChecks from addresses the login has not signed in from lately,
// and kKnownChecks from those it has (a right password takes its check
// back). A guesser with fresh addresses cannot be told from the holder on a
// new one, but they can be told from the holder at a place the holder signed
// in from before: so the strangers' share running out never shuts the
// holder out there. Kept in memory: a restart forgets it.
class SignInThrottle {
public:
    // Failures allowed before the waits start: for a login (from one
    // address, and its first wait from any), and for an address at any
    // login, which gets more: an office may share one.
    static constexpr int kFreeAccountFailures = 5;
    static constexpr int kFreeAddressFailures = 20;
    static constexpr qint64 kFirstWaitSeconds = 2;
    static constexpr qint64 kMaxWaitSeconds = 15 * 60;
    // Failures older than this are forgotten.
    static constexpr qint64 kForgetAfterSeconds = 60 * 60;
    // The passwords of one login checked in any window of this long: from
    // addresses it has not signed in from, and from those it has within
    // kKnownForSeconds (at most kKnownAddresses of them, the latest).
    static constexpr qint64 kWindowSeconds = 15 * 60;
    static constexpr int kStrangerChecks = 20;
    static constexpr int kKnownChecks = 10;
    static constexpr qint64 kKnownForSeconds = 30 * 24 * 60 * 60;
    static constexpr int kKnownAddresses = 8;

    // Which limit made an attempt wait.
    enum class Limit {
        None,
        Address,         // the address's failures at any login
        LoginHere,       // the login's failures from this address
        LoginStrangers,  // the login's checks from addresses new to it
        LoginKnown,      // the login's checks from addresses it signed in from
    };
    struct Verdict {
        qint64 waitSeconds = 0;  // 0: the password may be checked now
        Limit limit = Limit::None;
    };

    // Whether the throttle guards this action (the password sign-in).
    static bool guards(const QString& module, const QString& action) {
        return module == QLatin1String("auth") && action == QLatin1String("login");
    }

    // Counts an attempt at the login (e-mail key) from the address as a
    // failure, before its password is checked. Answers no wait when the
    // password may be checked now, else the seconds the address must wait
    // and the limit that made it (the attempt is then refused, and stays
    // counted).
    Verdict attempt(const QString& emailKey, const QString& address, qint64 now);
    // The password was right: the attempt is taken back, the login's
    // failures are forgotten, from this address and in all (its checks
    // by others stay counted), and the address becomes one the login signed
    // in from.
    void succeeded(const QString& emailKey, const QString& address, qint64 now);
    // The password was not checked after all (the request was refused for
    // something else): the attempt is taken back.
    void withdraw(const QString& emailKey, const QString& address);
    // "45 seconds", "3 minutes": how long a refused attempt is told to wait.
    static QString waitText(qint64 seconds);
    // The refusal of a waiting attempt: the limit met and when to come back.
    static QString refusalText(const Verdict& verdict);

private:
    struct Entry {
        int failures = 0;
        qint64 lastFailure = 0;
        qint64 blockedUntil = 0;
    };
    static QString pairKey(const QString& emailKey, const QString& address) {
        return emailKey + QLatin1Char('\n') + address;
    }
    static qint64 waitOf(const QHash<QString, Entry>& map, const QString& key, qint64 now);
    // The entry counted one more failure; a forgotten one starts again.
    static Entry& count(QHash<QString, Entry>& map, const QString& key, qint64 now);
    // The entry waits as its failures over the free ones say, from `from`.
    static void block(Entry& entry, int over, qint64 from);
    // One failure fewer: the entry, none when it has none left.
    static Entry* takeBack(QHash<QString, Entry>& map, const QString& key);
    // The failures over the free ones an address's entry at a login waits for.
    static int pairOver(const Entry& at, const Entry* login);
    static void prune(QHash<QString, Entry>& map, qint64 now);

    // A password of a login let through to be checked, until the window
    // passes it or it is taken back.
    struct Check {
        qint64 at = 0;
        QString address;
        bool known = false;
    };
    // The login's checks in the window, oldest first (the window's start is
    // moved to `now`).
    std::vector<Check>& checksOf(const QString& emailKey, qint64 now);
    // The address's latest check of the login, taken back.
    void takeBackCheck(const QString& emailKey, const QString& address);
    bool isKnown(const QString& emailKey, const QString& address, qint64 now) const;

    std::mutex m_mutex;
    QHash<QString, std::vector<Check>> m_checks;  // by login
    // The addresses each login signed in from, with when.
    QHash<QString, QHash<QString, qint64>> m_known;
    QHash<QString, Entry> m_logins;     // a login's failures from every address
    QHash<QString, Entry> m_addresses;  // an address's failures at every login
    QHash<QString, Entry> m_pairs;      // a login's failures from one address
};

}  // namespace srv
