#pragma once

#include "core/database/local_database.h"
#include "core/models/paginated_result.h"
#include "core/transport/api_service.h"
#include "core/utils/error_utils.h"

#include <qcoro/qcorotask.h>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QUrlQuery>
#include <QVariantMap>
#include <exception>
#include <functional>
#include <optional>

// The request for one page of a server list: GET on the module path with
// action, page, limit, the list's own keys in their order, then the search
// text (trimmed, sent only when not empty).
struct PageRequest {
    QString path;  // the module path, "/sales.php"
    QString action;
    int page = 1;
    int limit = 50;
    QList<QPair<QString, QString>> keys;
    QString query;
    // The list's own keys go between action and page (a list whose filters
    // name it before its paging).
    bool keysFirst = false;

    QUrlQuery params() const;
};

// Where the first page of one list is kept on this machine: a snapshot of the
// list and rows in a table, both in the local database. Both are kept per
// session scope (server, business and user), so an offline list only ever
// shows rows of the business and user that cached them. Each write of the
// list replaces what was kept of it: rows no longer on page 1 leave.
template <typename T>
struct ListCache {
    enum class Snapshot {
        ReplyRows,   // the reply's data exactly as it arrived
        RecordJson,  // toJson of each record read from it
    };
    QString snapshotKey;  // "cache_…", before the scope is added
    Snapshot snapshot = Snapshot::ReplyRows;
    QString jsonTable;    // a document table, or empty
    QString columnTable;  // products, customers or vendors, or empty
    // The record as JSON: document-table rows and RecordJson snapshots.
    std::function<QJsonObject(const T&)> toJson;
    // Column-table rows and back.
    std::function<QVariantMap(const T&)> toColumns;
    std::function<T(const QVariantMap&)> fromColumns;
    // Which stored document-table rows belong to this list (one table may
    // hold two lists); none: every row. Runs on the database thread too, so
    // it may only read the row it is given.
    std::function<bool(const QJsonObject&)> keepTableRow;
};

// The page of a reply before its rows are turned into records.
struct RawPage {
    QJsonValue data;  // as it arrived (for snapshots of reply rows)
    QList<QJsonObject> rows;
    int total = 0;
    int page = 1;
    int limit = 0;
};

// What the four repositories share: page reads with the page-1 caches and
// their offline fallback, whole-list reads, and writes that drop the
// snapshots they make stale. A repository holds no state of its own.
class RepositoryBase {
public:
    // The scope that caches of the current session are kept under: an opaque
    // text naming the server, business and user; empty when nobody is signed in.
    static QString cacheScope(const QString& baseUrl);

    // Reads one page reply: data (absent or null: no rows; a list of objects,
    // else ParseError), then total, page and limit as whole numbers with
    // their fallbacks (rows read, page asked, limit asked).
    static RawPage readPage(const QJsonObject& reply, int askedPage, int askedLimit);

    // Raises the server's refusal when a write's reply says success false.
    static void checkAccepted(const QJsonObject& reply);
    // Stricter, for a save whose reply counts only with `success` true: any
    // other reply raises its message, else `noMessage`.
    static void checkSaved(const QJsonObject& reply, const QString& noMessage);

protected:
    explicit RepositoryBase(ApiService& api) : m_api(api) {}
    ~RepositoryBase() = default;

    ApiService& api() const { return m_api; }
    QString scope() const { return cacheScope(m_api.baseUrl()); }

    // The list snapshot of the current scope.
    QCoro::Task<> cache(QString key, QJsonValue rows) const;
    QCoro::Task<std::optional<QJsonValue>> fromCache(QString key) const;  // none: absent, or "null"
    // fromCache waited for on the calling thread (LocalDatabase::readSnapshotNow).
    // Snapshots an older version left in the preferences are not moved in
    // here: until fromCache has moved them, they read as absent.
    std::optional<QJsonValue> fromCacheNow(const QString& key) const;
    QCoro::Task<> invalidate(QString key) const;
    // invalidate for each key; failures are logged, not raised.
    QCoro::Task<> dropSnapshots(QStringList keys) const;

    // A page read. With a cache (the request is cacheable), page 1 is written
    // to it; and when no reply arrived at all (no connection, a time-out) the
    // page comes from it instead, marked fromCache, with at most `limit` rows.
    // A reply that refused (401, 403, 5xx …) or could not be read always
    // reaches the caller.
    template <typename T>
    QCoro::Task<PaginatedResult<T>> pageRead(PageRequest request,
                                             std::function<T(const QJsonObject&)> fromJson,
                                             std::optional<ListCache<T>> cache);

    // Every page of a list, 200 rows a request, then cached as a whole; when
    // the server cannot be reached, every cached row (marked fromCache).
    template <typename T>
    QCoro::Task<PaginatedResult<T>> wholeListRead(PageRequest first,
                                                  std::function<T(const QJsonObject&)> fromJson,
                                                  ListCache<T> cache);

    // Every page of a list that is never kept on this machine, one request
    // after another from `first`'s page, until the reply's figures say the
    // list is complete. Any failure is raised.
    template <typename T>
    QCoro::Task<QList<T>> allPagesRead(PageRequest first,
                                       std::function<T(const QJsonObject&)> fromJson);

    // A document list of typed records: the reply rows as they arrived in the
    // snapshot, each record's toJson in the document table.
    template <typename T>
    static ListCache<T> typedDocumentCache(const QString& key, const QString& table) {
        ListCache<T> cache;
        cache.snapshotKey = key;
        cache.jsonTable = table;
        cache.toJson = [](const T& record) {
            return record.toJson();
        };
        return cache;
    }

    // POST path with body; a reply with success false raises its message.
    // Then drops the snapshot keys (a queued reply counts as done).
    QCoro::Task<QJsonObject> postWrite(QString path, QJsonObject body, QStringList dropKeys);
    // As postWrite, with checkSaved's rule in place of checkAccepted's.
    QCoro::Task<QJsonObject> postSave(QString path, QJsonObject body, QStringList dropKeys,
                                      QString noMessage);
    // DELETE module?action=…&id=…; as postWrite, and the deleted record also
    // leaves the table (when given) and the rows of the scrub snapshots.
    QCoro::Task<QJsonObject> deleteWrite(QString path, qint64 id, QStringList dropKeys,
                                         QString table, QStringList scrubKeys);

    // An update body: `id` (a JSON number) followed by the caller's entries.
    static QJsonObject withId(qint64 id, const QJsonObject& body);

    // "module?action=…" and "module?action=…&id=…" write paths.
    static QString actionPath(const QString& module, const QString& action);
    static QString deletePath(const QString& module, const QString& action, qint64 id);

    // Document lists (sales and purchase): 50 rows a page, the reply rows
    // kept as they are both in the snapshot and in the document table.
    static PageRequest documentRequest(const QString& module, const QString& action, int page);
    static ListCache<QJsonObject> documentCache(const QString& key, const QString& table);
    QCoro::Task<PaginatedResult<QJsonObject>> documentPage(
        PageRequest request, std::optional<ListCache<QJsonObject>> cache);

    // Snapshots that older versions kept in the preferences store ("cache_…"
    // keys) move into the local database and leave the preferences; a
    // failure leaves them where they are for the next attempt.
    static QCoro::Task<> moveSnapshotsOutOfPreferences();

private:
    template <typename T>
    QCoro::Task<PaginatedResult<T>> pageReadUpTo(PageRequest request,
                                                 std::function<T(const QJsonObject&)> fromJson,
                                                 std::optional<ListCache<T>> cache,
                                                 int offlineRows);
    template <typename T>
    QCoro::Task<> writeCache(ListCache<T> cache, QJsonValue replyData, QList<T> rows,
                             bool asRecords);
    // maxRows: at most that many rows; less than 0: every row.
    template <typename T>
    QCoro::Task<std::optional<PaginatedResult<T>>> readCache(
        ListCache<T> cache, std::function<T(const QJsonObject&)> fromJson, int limit, int maxRows);
    template <typename T>
    static QList<T> toRecords(const QList<QJsonObject>& rows,
                              const std::function<T(const QJsonObject&)>& fromJson);

    ApiService& m_api;
};

// ---------------------------------------------------------------------------

// Rows of a JSON list as objects; anything else is a ParseError.
QList<QJsonObject> objectRows(const QJsonValue& list, const char* what);
// Logs a failed cache write; the fresh rows are answered all the same.
void warnCacheWrite(const QString& key, std::exception_ptr error);

template <typename T>
QList<T> RepositoryBase::toRecords(const QList<QJsonObject>& rows,
                                   const std::function<T(const QJsonObject&)>& fromJson) {
    QList<T> out;
    out.reserve(rows.size());
    for (const QJsonObject& row : rows) out.append(fromJson(row));
    return out;
}

template <typename T>
QCoro::Task<> RepositoryBase::writeCache(ListCache<T> cache, QJsonValue replyData, QList<T> rows,
                                         bool asRecords) {
    const QString scopeText = scope();
    QJsonValue snapshot = replyData;
    if (asRecords || cache.snapshot == ListCache<T>::Snapshot::RecordJson) {
        QJsonArray records;
        for (const T& row : rows) records.append(cache.toJson(row));
        snapshot = records;
    }
    co_await this->cache(cache.snapshotKey, snapshot);
    if (!cache.jsonTable.isEmpty()) {
        QList<QJsonObject> tableRows;
        tableRows.reserve(rows.size());
        for (const T& row : rows) tableRows.append(cache.toJson(row));
        const LocalDatabase::RowFilter belongs = cache.keepTableRow;
        co_await LocalDatabase::instance().replaceJsonRows(cache.jsonTable, tableRows, scopeText,
                                                           belongs);
    } else if (!cache.columnTable.isEmpty()) {
        QList<QVariantMap> tableRows;
        tableRows.reserve(rows.size());
        for (const T& row : rows) tableRows.append(cache.toColumns(row));
        co_await LocalDatabase::instance().replaceAll(cache.columnTable, tableRows, scopeText);
    }
}

template <typename T>
QCoro::Task<std::optional<PaginatedResult<T>>> RepositoryBase::readCache(
    ListCache<T> cache, std::function<T(const QJsonObject&)> fromJson, int limit, int maxRows) {
    const QString scopeText = scope();
    PaginatedResult<T> page;
    page.page = 1;
    page.limit = limit;
    page.fromCache = true;
    const auto full = [&] {
        return maxRows >= 0 && page.data.size() >= maxRows;
    };
    if (!cache.jsonTable.isEmpty()) {
        const int readLimit = cache.keepTableRow ? -1 : maxRows;
        const QList<QJsonObject> stored =
            co_await LocalDatabase::instance().getAllJson(cache.jsonTable, scopeText, readLimit);
        for (const QJsonObject& row : stored) {
            if (full())
                break;
            if (!cache.keepTableRow || cache.keepTableRow(row))
                page.data.append(fromJson(row));
        }
    } else if (!cache.columnTable.isEmpty()) {
        const QList<QVariantMap> stored =
            co_await LocalDatabase::instance().getAll(cache.columnTable, scopeText, maxRows);
        for (const QVariantMap& row : stored) page.data.append(cache.fromColumns(row));
    }
    if (page.data.isEmpty()) {
        const std::optional<QJsonValue> snapshot = co_await fromCache(cache.snapshotKey);
        if (!snapshot)
            co_return std::nullopt;
        const QList<QJsonObject> rows = objectRows(*snapshot, "cached list");
        for (const QJsonObject& row : rows) {
            if (full())
                break;
            page.data.append(fromJson(row));
        }
    }
    page.total = int(page.data.size());
    co_return page;
}

template <typename T>
QCoro::Task<PaginatedResult<T>> RepositoryBase::pageRead(
    PageRequest request, std::function<T(const QJsonObject&)> fromJson,
    std::optional<ListCache<T>> cache) {
    // An offline page is one page: never more rows than the page asked.
    const int offlineRows = request.limit > 0 ? request.limit : -1;
    co_return co_await pageReadUpTo(request, fromJson, cache, offlineRows);
}

template <typename T>
QCoro::Task<PaginatedResult<T>> RepositoryBase::pageReadUpTo(
    PageRequest request, std::function<T(const QJsonObject&)> fromJson,
    std::optional<ListCache<T>> cache, int offlineRows) {
    const QUrlQuery params = request.params();
    std::exception_ptr failure;
    QJsonObject reply;
    try {
        reply = co_await m_api.get(request.path, params);
    } catch (const ApiError& e) {
        // Old rows stand in only for a server that could not be asked; a
        // reply that refused is the answer, not something to hide.
        if (!cache || !e.noReply())
            throw;
        failure = std::current_exception();
    }
    if (!failure) {
        const RawPage raw = readPage(reply, request.page, request.limit);
        PaginatedResult<T> page;
        page.data = toRecords(raw.rows, fromJson);
        page.total = raw.total;
        page.page = raw.page;
        page.limit = raw.limit;
        if (cache) {
            try {
                co_await writeCache(*cache, raw.data, page.data, false);
            } catch (...) {
                warnCacheWrite(cache->snapshotKey, std::current_exception());
            }
        }
        co_return page;
    }
    std::optional<PaginatedResult<T>> cached =
        co_await readCache(*cache, fromJson, request.limit, offlineRows);
    if (!cached)
        std::rethrow_exception(failure);
    co_return std::move(*cached);
}

template <typename T>
QCoro::Task<QList<T>> RepositoryBase::allPagesRead(PageRequest first,
                                                   std::function<T(const QJsonObject&)> fromJson) {
    const std::optional<ListCache<T>> none;
    PageRequest request = first;
    PaginatedResult<T> page = co_await pageRead(request, fromJson, none);
    QList<T> all = page.data;
    // Ends by the reply's own figures; a page size of 0 or less, or a page
    // number that does not grow, ends it as well.
    while (page.hasMore() && page.page >= request.page) {
        request.page = page.page + 1;
        page = co_await pageRead(request, fromJson, none);
        all += page.data;
    }
    co_return all;
}

template <typename T>
QCoro::Task<PaginatedResult<T>> RepositoryBase::wholeListRead(
    PageRequest first, std::function<T(const QJsonObject&)> fromJson, ListCache<T> cache) {
    PaginatedResult<T> all;
    std::exception_ptr failure;
    try {
        PageRequest request = first;
        request.page = 1;
        std::optional<ListCache<T>> firstCache = cache;
        // Offline, the whole cached list is the answer.
        PaginatedResult<T> page = co_await pageReadUpTo(request, fromJson, firstCache, -1);
        if (page.fromCache)
            co_return page;
        all.data = page.data;
        // Ends by the reply's own figures; a page size of 0 or less, or a
        // page number that does not grow, ends it as well.
        while (page.hasMore() && page.page >= request.page) {
            request.page = page.page + 1;
            const std::optional<ListCache<T>> none;
            page = co_await pageRead(request, fromJson, none);
            all.data += page.data;
        }
    } catch (const ApiError& e) {
        if (!e.noReply())
            throw;
        failure = std::current_exception();
    }
    if (failure) {
        std::optional<PaginatedResult<T>> cached =
            co_await readCache(cache, fromJson, first.limit, -1);
        if (!cached)
            std::rethrow_exception(failure);
        co_return std::move(*cached);
    }
    try {
        const QJsonValue noReplyRows;
        co_await writeCache(cache, noReplyRows, all.data, true);
    } catch (...) {
        warnCacheWrite(cache.snapshotKey, std::current_exception());
    }
    all.total = int(all.data.size());
    all.page = 1;
    all.limit = int(all.data.size());
    co_return all;
}
