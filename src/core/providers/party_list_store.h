#pragma once

#include "core/models/customer.h"
#include "core/models/paginated_result.h"
#include "core/providers/list_store.h"
#include "core/services/tally_auto_push.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <functional>
#include <type_traits>

// Where a party store reads and writes its rows: the repository in the
// application, a stand-in in tests.
template <typename T>
struct PartyListSource {
    std::function<QCoro::Task<PaginatedResult<T>>(int limit, int page, QString query)> page;
    std::function<QCoro::Task<QList<T>>()> all;
    std::function<QCoro::Task<>(PartyBody body)> save;
    std::function<QCoro::Task<>(int id, PartyBody body)> update;
    std::function<QCoro::Task<>(int id)> remove;
};

// A store of one party list (customers or vendors), read page by page
// (load, loadMore) or whole (loadAll). A list is replaced as a whole, never
// edited in place. Writes go through the source and are followed by a reload
// in the same mode; a failed write reaches the caller and reloads nothing.
template <typename T>
class PartyListStore : public ListStore {
public:
    const QList<T>& rows() const { return m_rows; }
    // The trimmed search of the paged list; empty after loadAll.
    QString query() const { return m_query; }
    // The list holds every row (loadAll); loadMore then does nothing.
    bool loadedAll() const { return m_loadedAll; }

    // Page 1 of the rows matching the trimmed query.
    QCoro::Task<> load(QString query = {}) {
        checkSession();
        m_query = query.trimmed();
        m_loadedAll = false;
        const PageOf<T> fetch = pages();
        const TakeRows<T> keep = [this](QList<T> rows) {
            m_rows = rows;
        };
        co_await readFirstPage(fetch, keep);
    }

    // Every row (the source reads the server's list in pages of 200).
    QCoro::Task<> loadAll() {
        checkSession();
        m_loadedAll = true;
        const PagedRead::Fetch read = [this]() -> QCoro::Task<PagedRead::Apply> {
            QList<T> rows = co_await m_source.all();
            const PagedRead::Apply keep = [this, rows] {
                m_rows = rows;
                m_query.clear();
            };
            co_return wholeListApplied(keep);
        };
        co_await m_read.first(read);
    }

    // Appends the next page of the same search. Does nothing while a read
    // runs, after loadAll or when no page is left. A failure lands in error()
    // and keeps hasMore(), so the next scroll to the end asks the same page.
    QCoro::Task<> loadMore() {
        checkSession();
        if (m_loadedAll)
            co_return;
        const TakeRows<T> add = [this](QList<T> rows) {
            m_rows = m_rows + rows;
        };
        const PageOf<T> fetch = pages();
        co_await readNextPage(fetch, add);
    }

    // A new party; once the write went through (kept offline counts), the
    // saved map goes to Tally as a ledger when auto-push is on, without
    // waiting for Tally. Entry forms therefore push nothing themselves.
    QCoro::Task<> save(PartyBody body) {
        const std::function<QCoro::Task<>()> write = [this, body] {
            return m_source.save(body);
        };
        const std::function<QCoro::Task<>()> thenReload = [this] {
            return reload();
        };
        co_await writeThenReload(write, thenReload);
        const QJsonObject saved = body.toJson();
        co_await TallyAutoPush::ledger(saved, std::is_same_v<T, Customer>);
    }

    QCoro::Task<> update(int id, PartyBody body) {
        const std::function<QCoro::Task<>()> write = [this, id, body] {
            return m_source.update(id, body);
        };
        const std::function<QCoro::Task<>()> thenReload = [this] {
            return reload();
        };
        co_await writeThenReload(write, thenReload);
    }

    QCoro::Task<> remove(int id) {
        const std::function<QCoro::Task<>()> write = [this, id] {
            return m_source.remove(id);
        };
        const std::function<QCoro::Task<>()> thenReload = [this] {
            return reload();
        };
        co_await writeThenReload(write, thenReload);
    }

protected:
    PartyListStore(PartyListSource<T> source, QObject* parent)
        : ListStore(parent), m_source(std::move(source)) {
        followWrites(Held::Parties, [this] { return reload(); });
    }

    void reset() override {
        ListStore::reset();
        m_rows = {};
        m_query.clear();
        m_loadedAll = false;
    }

private:
    // The pages of the search held in m_query.
    PageOf<T> pages() {
        return [this, query = m_query](int page) {
            return m_source.page(kPageSize, page, query);
        };
    }

    // The same mode as before the write: every row, or page 1 of the search.
    QCoro::Task<> reload() {
        if (m_loadedAll)
            co_await loadAll();
        else
            co_await load(m_query);
    }

    PartyListSource<T> m_source;
    QList<T> m_rows;
    QString m_query;
    bool m_loadedAll = false;
};
