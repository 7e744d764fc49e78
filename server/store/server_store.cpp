#include "store/server_store.h"

#include "store/migrations.h"

namespace srv {

void ServerStore::open(const QString& path) {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_db.open(path);
    try {
        m_db.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
        Migrations::apply(m_db);
    } catch (...) {
        m_db.close();
        throw;
    }
}

void ServerStore::close() {
    std::lock_guard<std::mutex> guard(m_mutex);
    m_db.close();
}

bool ServerStore::isOpen() const {
    return m_db.isOpen();
}

}  // namespace srv
