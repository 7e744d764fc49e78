/*
 * Ties a list's rows to the session they were read under and to the writes that put them out of
 * date. A changed session resets the paging fields here and the read state in m_read, which turns
 * outstanding replies stale. Writes are followed by a reload, started by the writer or by the
 * DataChanges signal.
 */
#include "core/providers/list_store.h"

#include "core/utils/run_quietly.h"

#include <QPointer>
#include <QTimer>

ListStore::ListStore(QObject* parent)
    : QObject(parent),
      m_read(this, [this] { notifyListeners(); }),
      m_scope(SessionScope::current()) {
    // A reply that arrives after the session changed empties the store, and
    // so makes itself stale, before it is judged.
    m_read.setBeforeReply([this] { checkSession(); });
}

void ListStore::sessionChanged() {
    checkSession();
}

void ListStore::checkSession() {
    const SessionScope now = SessionScope::current();
    if (now == m_scope)
        return;
    // Stored before listeners are told, so a listener that calls back into the store finds the
    // scopes equal and does not empty it again.
    m_scope = now;
    reset();
    notifyListeners();
}

void ListStore::reset() {
    m_read.reset();
    m_currentPage = 1;
    m_hasMore = true;
    m_fromCache = false;
}

PagedRead::Apply ListStore::wholeListApplied(PagedRead::Apply keep) {
    return [this, keep] {
        keep();
        m_currentPage = 1;
        m_hasMore = false;
        m_fromCache = false;
    };
}

bool ListStore::stillCurrent(int ticket) {
    checkSession();
    return m_read.isLatest(ticket);
}

QCoro::Task<> ListStore::writeThenReload(std::function<QCoro::Task<>()> write,
                                         std::function<QCoro::Task<>()> reload) {
    checkSession();
    QPointer<ListStore> self(this);
    co_await write();
    if (self)
        co_await reload();
}

void ListStore::followWrites(HeldSet shows, std::function<QCoro::Task<>()> reload) {
    connect(&DataChanges::instance(), &DataChanges::written, this,
            [this, shows, reload](HeldSet what) {
                if (!(what & shows) || m_read.loads() == 0)
                    return;
                // With loads() at 4 now, a reload begun before the timer fires makes it 5 and this
                // one is skipped; two signals in one turn therefore cause one reload.
                const int at = m_read.loads();
                // After the writer's turn: its own reload, begun since, counts.
                QTimer::singleShot(0, this, [this, at, reload] {
                    if (m_read.loads() != at || m_read.loads() == 0)
                        return;
                    runQuietly(reload());
                });
            });
}
