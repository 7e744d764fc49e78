#pragma once

#include <qcoro/qcorotask.h>
#include <QString>
#include <optional>

// Holder of the bearer token in the secure store. Nothing is kept in memory:
// every request reads the token afresh, so a sign-in or a business switch
// serves the very next request. Secure-store failures reach the caller.
class AuthStorage {
public:
    static AuthStorage& instance();

    QCoro::Task<std::optional<QString>> readToken();
    QCoro::Task<> writeToken(QString token);
    QCoro::Task<> clear();

private:
    AuthStorage() = default;
};
