#include "core/services/auth_storage.h"
#include "core/config/preference_keys.h"

#include "core/platform/secure_store.h"

namespace {
const QString kTokenKey = QString(PreferenceKeys::authTokenSecure);
const QString kSessionKey = QString(PreferenceKeys::authSessionV1);
}  // namespace

AuthStorage& AuthStorage::instance() {
    static AuthStorage storage;
    return storage;
}

QCoro::Task<std::optional<QString>> AuthStorage::readToken() {
    co_return co_await SecureStore::instance().read(kTokenKey);
}

QCoro::Task<> AuthStorage::writeToken(QString token) {
    co_await SecureStore::instance().write(kTokenKey, token);
    co_await SecureStore::instance().write(kSessionKey, QStringLiteral("1"));
}

QCoro::Task<> AuthStorage::clear() {
    co_await SecureStore::instance().remove(kTokenKey);
    co_await SecureStore::instance().remove(kSessionKey);
}
