/*
 * Swaps the process-wide stores, folders and clocks for test ones while a TestEnv lives, and can
 * then start the network client and the offline queue on top. The whole process shares these, so
 * two TestEnv objects must not overlap. replayQueue() works on the queue that connectClient()
 * loads.
 */
#include "support/test_env.h"

#include "app/shell/app_shell.h"
#include "core/database/local_database.h"
#include "core/platform/app_folders.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "support/coro.h"

namespace test {

TestEnv::TestEnv() {
    installAppShell();
    auto prefs = std::make_unique<MemoryPreferences>();
    // Taken before the move, which leaves prefs empty; ownership passes on and this pointer only
    // observes.
    m_prefs = prefs.get();
    Preferences::install(std::move(prefs));
    auto secure = std::make_unique<MemorySecureStore>();
    m_secure = secure.get();
    SecureStore::install(std::move(secure));
    AppFolders::setRootForTesting(m_dir.path());
}

TestEnv::~TestEnv() {
    // A test's clock may read its locals: it ends with the test.
    Clock::setForTesting({});
    Clock::setMonotonicForTesting({});
    // Reset while the temporary directory still exists, as members are destroyed after this body.
    AppFolders::setRootForTesting(QString());
    Preferences::install(std::make_unique<MemoryPreferences>());
    SecureStore::install(std::make_unique<MemorySecureStore>());
}

void TestEnv::connectClient(const QString& baseUrl) {
    m_prefs->setString(QStringLiteral("api_base_url"), baseUrl);
    test::run(ApiService::instance().init());
    ApiService::instance().setTimeoutsForTesting(2000, 5000);
    // Comes before the queue's init(), which loads from this database.
    LocalDatabase::instance().resetForTesting(dir() + QStringLiteral("/veltrona_erp.db"));
    test::run(OfflineQueueService::instance().init());
}

int replayQueue() {
    const ReplaySender sender = [](QString method, QString path, QJsonObject body, QString key) {
        return ApiService::instance().replayRequest(method, path, body, key);
    };
    return test::run(OfflineQueueService::instance().replay(sender));
}

}  // namespace test
