#pragma once

#include <QTemporaryDir>
#include <memory>

class MemoryPreferences;
class MemorySecureStore;

namespace test {

// Installs an in-memory preferences store and secure store and points every
// well-known folder at a fresh temporary directory. Undone on destruction.
class TestEnv {
public:
    TestEnv();
    ~TestEnv();
    TestEnv(const TestEnv&) = delete;
    TestEnv& operator=(const TestEnv&) = delete;

    MemoryPreferences& prefs() const { return *m_prefs; }
    MemorySecureStore& secure() const { return *m_secure; }
    QString dir() const { return m_dir.path(); }

    // Points the client at the server under `baseUrl`, with short network
    // time-outs, a fresh local database in dir() and the offline queue
    // loaded from it.
    void connectClient(const QString& baseUrl);

private:
    QTemporaryDir m_dir;
    MemoryPreferences* m_prefs = nullptr;
    MemorySecureStore* m_secure = nullptr;
};

// Replays the offline queue through ApiService, as the app does when the
// server is back; answers how many writes went out.
int replayQueue();

}  // namespace test
