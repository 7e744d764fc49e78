#include "core/services/auth_storage.h"
#include "core/config/preference_keys.h"

#include "core/platform/secure_store.h"

#include <QTimer>

namespace {
const QString kTokenKey = QString(PreferenceKeys::authTokenSecure);
const QString kSessionKey = QString(PreferenceKeys::authSessionV1);

// Well after the first page has painted on any machine.
std::chrono::milliseconds gLeftoverClearDelay{2000};

// Nobody awaits this task: nothing escapes it.
QCoro::Task<> clearQuietly(AuthStorage& storage) {
    try {
        co_await storage.clear();
    } catch (...) {
    }
}
}  // namespace

AuthStorage& AuthStorage::instance() {
    static AuthStorage storage;
    return storage;
}

bool AuthStorage::isLoaded() const {
    return m_loaded && m_store == SecureStore::installCount();
}

void AuthStorage::take(std::optional<QString> token) {
    m_token = std::move(token);
    m_store = SecureStore::installCount();
    m_loaded = true;
}

QCoro::Task<std::optional<QString>> AuthStorage::readToken() {
    // Returned as copies: QCoro moves whatever co_return names.
    if (isLoaded())
        co_return std::optional<QString>(m_token);
    const std::optional<QString> token = co_await SecureStore::instance().read(kTokenKey);
    // A write or clear that finished while the store was read is newer.
    if (!isLoaded())
        take(token);
    co_return std::optional<QString>(m_token);
}

QCoro::Task<std::optional<QString>> AuthStorage::reloadToken() {
    const std::optional<QString> token = co_await SecureStore::instance().read(kTokenKey);
    take(token);
    co_return token;
}

QCoro::Task<> AuthStorage::writeToken(QString token) {
    // Requests meanwhile still carry the old token: the new one serves only
    // once the store holds it, and the caller moves the session on at once.
    ++m_writes;
    SecureStore& store = SecureStore::instance();
    try {
        co_await store.write(kTokenKey, token);
        co_await store.write(kSessionKey, QStringLiteral("1"));
    } catch (...) {
        m_loaded = false;  // what the store holds now is read again
        throw;
    }
    take(token);
}

QCoro::Task<> AuthStorage::clear() {
    SecureStore& store = SecureStore::instance();
    try {
        co_await store.remove(kTokenKey);
        co_await store.remove(kSessionKey);
    } catch (...) {
        m_loaded = false;
        throw;
    }
    take(std::nullopt);
}

void AuthStorage::clearLeftoverLater() {
    const quint64 writes = m_writes;
    const quint64 store = SecureStore::installCount();
    QTimer::singleShot(gLeftoverClearDelay, [this, writes, store] {
        if (m_writes == writes && SecureStore::installCount() == store)
            clearQuietly(*this);
    });
}

std::chrono::milliseconds AuthStorage::leftoverClearDelay() {
    return gLeftoverClearDelay;
}

void AuthStorage::setLeftoverClearDelayForTesting(std::chrono::milliseconds delay) {
    gLeftoverClearDelay = delay;
}
