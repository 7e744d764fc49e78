#pragma once

// A business on the test server with its owner signed in on the client, as
// sign-in leaves it: the token in the secure store, the session scope set.

#include "core/database/sqlite_db.h"
#include "core/platform/secure_store.h"
#include "core/services/auth_storage.h"
#include "core/services/session_scope.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"

#include <QString>

namespace test {

struct Shop {
    QString email;
    QString token;
    qint64 businessId = 0;
};

inline Shop newShop(TestServer& server, const QString& tag) {
    Shop shop;
    shop.email = tag + QStringLiteral("@example.in");
    const QString business = tag + QStringLiteral(" Traders");
    shop.token =
        server.registerAndLogin(tag, shop.email, QStringLiteral("secret pass 1"), business);
    SqliteDb db;
    db.open(server.dbPath());
    shop.businessId =
        db.scalar("SELECT id FROM businesses WHERE name = ? ORDER BY id DESC LIMIT 1", {business})
            .toLongLong();
    return shop;
}

inline void signInTo(TestEnv& env, const Shop& shop) {
    Q_UNUSED(env);
    test::run(AuthStorage::instance().writeToken(shop.token));
    SessionScope::setCurrent({QString::number(shop.businessId), shop.email});
}

}  // namespace test
