#include "support/test_env.h"

#include "app/shell/app_shell.h"
#include "core/platform/app_folders.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"

namespace test {

TestEnv::TestEnv() {
    installAppShell();
    auto prefs = std::make_unique<MemoryPreferences>();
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
    AppFolders::setRootForTesting(QString());
    Preferences::install(std::make_unique<MemoryPreferences>());
    SecureStore::install(std::make_unique<MemorySecureStore>());
}

}  // namespace test
