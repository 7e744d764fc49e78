#pragma once

#include "core/models/paginated_result.h"
#include "core/providers/paged_read.h"
#include "core/services/data_changes.h"
#include "core/services/session_scope.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>

// What the list stores share: the loading and paging state, the error text,
// the change notification, and the rule that a reply belongs to the read
// that asked it (PagedRead: a search typed quickly ends with the result of
// the last text typed, whatever order the replies come in; a further page of
// rows read again since is dropped).
//
// The rows belong to the signed-in user and business. sessionChanged()
// empties the store when either differs from the one its rows were read
// under; every read checks the same before it starts and when its reply
// arrives. The root view connects AuthService::changed to sessionChanged()
// of each store.
class ListStore : public QObject {
    Q_OBJECT
public:
    explicit ListStore(QObject* parent = nullptr);

    bool isLoading() const { return m_read.isLoading(); }
    bool isLoadingMore() const { return m_read.isLoadingMore(); }
    // The text of the last failure; empty when there is none.
    QString error() const { return m_read.error(); }
    int currentPage() const { return m_currentPage; }
    bool hasMore() const { return m_hasMore; }
    // Whether the rows held were read from this computer's copy because the
    // server did not answer.
    bool fromCache() const { return m_fromCache; }

    // Rows per page of the paged reads.
    static constexpr int kPageSize = 50;

public slots:
    // Empties the store when the signed-in user or business has changed
    // since its rows were read.
    void sessionChanged();

signals:
    void changed();

protected:
    template <typename T>
    using PageOf = std::function<QCoro::Task<PaginatedResult<T>>(int page)>;
    template <typename T>
    using TakeRows = std::function<void(QList<T> rows)>;

    void notifyListeners() { emit changed(); }

    // Page 1 from `fetch`, its rows replacing the held ones through `keep`,
    // the paging figures and the offline mark following it.
    template <typename T>
    QCoro::Task<> readFirstPage(PageOf<T> fetch, TakeRows<T> keep);
    // The next page of the same list, its rows appended through `add`.
    // Does nothing while a read runs or when no page is left; a failure
    // lands in error() and keeps hasMore(), so the next try asks the same page.
    template <typename T>
    QCoro::Task<> readNextPage(PageOf<T> fetch, TakeRows<T> add);
    // The change a page's reply makes once it counts: its rows to `take`,
    // the page number and whether more follow; a first page also says
    // whether it is the offline copy.
    template <typename T>
    PagedRead::Apply pageApplied(PaginatedResult<T> page, TakeRows<T> take, bool first);
    // The change the reply of a whole list makes once it counts: `keep`
    // takes its rows, which are one page with nothing after it, read fresh.
    PagedRead::Apply wholeListApplied(PagedRead::Apply keep);

    // A reply still counts when no newer read replaced it and the session
    // is the one it was asked under (a read of several steps asks between
    // them). `ticket` is m_read.loads() when the read began.
    bool stillCurrent(int ticket);

    // Reloads the rows (through `reload`, in the mode they were read) when a
    // write anywhere in the client changed any of `shows` (DataChanges'
    // table), once the store has read anything: a list of invoices read
    // before a receipt settled two of them reads them PAID without being
    // asked. A reload the writer itself started after its write stands in
    // for it; a failure lands in error() as any read's does.
    void followWrites(HeldSet shows, std::function<QCoro::Task<>()> reload);

    // Runs a write, then (the store still being there) the reload after it;
    // a failed write reaches the caller and reloads nothing.
    QCoro::Task<> writeThenReload(std::function<QCoro::Task<>()> write,
                                  std::function<QCoro::Task<>()> reload);

    // Empties the store (as sessionChanged does) when the session differs
    // from the rows' one; every operation calls it before it starts.
    void checkSession();
    // Back to the first values; every outstanding reply becomes stale.
    virtual void reset();

    PagedRead m_read;
    int m_currentPage = 1;
    bool m_hasMore = true;
    bool m_fromCache = false;

private:
    SessionScope m_scope;
};

template <typename T>
PagedRead::Apply ListStore::pageApplied(PaginatedResult<T> page, TakeRows<T> take, bool first) {
    return [this, page, take, first] {
        take(page.data);
        m_currentPage = page.page;
        m_hasMore = page.hasMore();
        if (first)
            m_fromCache = page.fromCache;
    };
}

template <typename T>
QCoro::Task<> ListStore::readFirstPage(PageOf<T> fetch, TakeRows<T> keep) {
    m_currentPage = 1;
    m_hasMore = true;
    const PagedRead::Fetch read = [this, fetch, keep]() -> QCoro::Task<PagedRead::Apply> {
        PaginatedResult<T> page = co_await fetch(1);
        co_return pageApplied(std::move(page), keep, true);
    };
    co_await m_read.first(read);
}

template <typename T>
QCoro::Task<> ListStore::readNextPage(PageOf<T> fetch, TakeRows<T> add) {
    if (isLoading() || isLoadingMore() || !m_hasMore)
        co_return;
    const int next = m_currentPage + 1;
    const PagedRead::Fetch read = [this, fetch, add, next]() -> QCoro::Task<PagedRead::Apply> {
        PaginatedResult<T> page = co_await fetch(next);
        co_return pageApplied(std::move(page), add, false);
    };
    co_await m_read.more(read, PagedRead::MoreFailure::InError);
}
