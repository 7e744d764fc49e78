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

private:
    QTemporaryDir m_dir;
    MemoryPreferences* m_prefs = nullptr;
    MemorySecureStore* m_secure = nullptr;
};

}  // namespace test
