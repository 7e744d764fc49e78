#include "store/server_store.h"

#include "store/migrations.h"
#include "store/restore_uploads.h"

#include <QDir>
#include <QRandomGenerator>

namespace srv {

void WriteTurns::lock() {
    std::unique_lock<std::mutex> guard(m_mutex);
    const quint64 ticket = m_next++;
    m_turn.wait(guard, [&] { return m_serving == ticket; });
}

bool WriteTurns::try_lock() {
    std::lock_guard<std::mutex> guard(m_mutex);
    if (m_next != m_serving)
        return false;
    ++m_next;
    return true;
}

void WriteTurns::unlock() {
    {
        std::lock_guard<std::mutex> guard(m_mutex);
        ++m_serving;
    }
    m_turn.notify_all();
}

quint64 WriteTurns::asked() {
    std::lock_guard<std::mutex> guard(m_mutex);
    return m_next;
}

ServerStore::ServerStore() = default;

ServerStore::~ServerStore() {
    close();
}

RestoreUploads& ServerStore::restoreUploads() {
    if (!m_restores)
        throw std::logic_error("the store is not open");
    return *m_restores;
}

void ServerStore::open(const QString& path) {
    std::lock_guard<WriteTurns> guard(m_turns);
    m_db.open(path);
    try {
        m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        const bool inMemory = path.isEmpty() || path == QLatin1String(":memory:") ||
                              path.startsWith(QLatin1String("file:"));
        if (!inMemory) {
            // WAL lets reads run beside the one writer. FULL syncs the log at
            // every commit, so an acknowledged write survives a power cut too.
            m_db.exec(QStringLiteral("PRAGMA journal_mode = WAL"));
            m_db.exec(QStringLiteral("PRAGMA synchronous = FULL"));
        }
        Migrations::apply(m_db);
        // Beside the database file; a database in memory has a folder of
        // its own among the temporary files.
        m_restores = std::make_unique<RestoreUploads>(
            inMemory ? QDir::temp().filePath(QStringLiteral("veltrona-restore-%1")
                                                 .arg(QRandomGenerator::system()->generate64(), 16,
                                                      16, QLatin1Char('0')))
                     : path + QStringLiteral("-restore"));
        std::lock_guard<std::mutex> readers(m_readersMutex);
        m_path = path;
        m_poolReads = !inMemory;
    } catch (...) {
        m_db.close();
        throw;
    }
}

void ServerStore::close() {
    // First: a restore under way needs the write lock to roll back.
    m_restores.reset();
    {
        std::lock_guard<std::mutex> readers(m_readersMutex);
        m_idleReaders.clear();
        m_readers = 0;
        m_poolReads = false;
    }
    std::lock_guard<WriteTurns> guard(m_turns);
    m_db.close();
}

bool ServerStore::isOpen() const {
    return m_db.isOpen();
}

std::unique_ptr<SqliteDb> ServerStore::takeReader() {
    std::unique_lock<std::mutex> lock(m_readersMutex);
    m_readerFree.wait(lock, [&] { return !m_idleReaders.empty() || m_readers < kMaxReaders; });
    if (!m_idleReaders.empty()) {
        auto db = std::move(m_idleReaders.back());
        m_idleReaders.pop_back();
        return db;
    }
    ++m_readers;
    const QString path = m_path;
    lock.unlock();
    try {
        auto db = std::make_unique<SqliteDb>();
        db->open(path);
        db->exec(QStringLiteral("PRAGMA query_only = ON"));
        return db;
    } catch (...) {
        lock.lock();
        --m_readers;
        m_readerFree.notify_one();
        throw;
    }
}

void ServerStore::giveBack(std::unique_ptr<SqliteDb> db) {
    {
        std::lock_guard<std::mutex> lock(m_readersMutex);
        if (!m_poolReads)
            return;  // the store closed meanwhile
        m_idleReaders.push_back(std::move(db));
    }
    m_readerFree.notify_one();
}

}  // namespace srv
