#include "core/providers/list_store.h"

#include <QPointer>

ListStore::ListStore(QObject* parent) : QObject(parent), m_scope(SessionScope::current()) {}

void ListStore::sessionChanged() {
    checkSession();
}

void ListStore::checkSession() {
    const SessionScope now = SessionScope::current();
    if (now == m_scope)
        return;
    m_scope = now;
    reset();
    notifyListeners();
}

int ListStore::listTicket() {
    return ++m_listGeneration;
}

void ListStore::reset() {
    ++m_listGeneration;
    m_isLoading = false;
    m_isLoadingMore = false;
    m_error.clear();
    m_currentPage = 1;
    m_hasMore = true;
    m_fromCache = false;
}

bool ListStore::stillCurrent(int ticket) {
    checkSession();
    return isCurrentList(ticket);
}

QCoro::Task<> ListStore::writeThenReload(std::function<QCoro::Task<>()> write,
                                         std::function<QCoro::Task<>()> reload) {
    checkSession();
    QPointer<ListStore> self(this);
    co_await write();
    if (self)
        co_await reload();
}
