#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <chrono>
#include <optional>

// Holder of the bearer token in the secure store. The token is read from the
// store once and then kept in memory, in step with the store: a write or a
// clear changes the memory copy once the store has taken it, so a sign-in or
// a business switch serves the very next request. Secure-store failures
// reach the caller (and leave the memory copy to be read again).
class AuthStorage {
public:
    static AuthStorage& instance();

    QCoro::Task<std::optional<QString>> readToken();
    // Reads the store itself and takes what it holds (restoring a session).
    QCoro::Task<std::optional<QString>> reloadToken();
    QCoro::Task<> writeToken(QString token);
    QCoro::Task<> clear();

    // Clears what an earlier session left in the store, leftoverClearDelay()
    // from now, so that the start does not wait for the store's first use
    // (loading its backend, connecting to the session bus). Skipped when a
    // token is written meanwhile, which replaces what was left, or another
    // store is installed. A failed clear is tried again at the next start.
    void clearLeftoverLater();
    static std::chrono::milliseconds leftoverClearDelay();
    static void setLeftoverClearDelayForTesting(std::chrono::milliseconds delay);

private:
    AuthStorage() = default;

    bool isLoaded() const;
    void take(std::optional<QString> token);

    // The token as last read or written; loaded is false until then. The
    // copy belongs to the store installed when it was taken: another store
    // (a test environment) is read afresh.
    bool m_loaded = false;
    std::optional<QString> m_token;
    quint64 m_store = 0;
    quint64 m_writes = 0;  // token writes begun
};
