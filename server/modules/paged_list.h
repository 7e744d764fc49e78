#pragma once

// Every list action is paged, indexed and bounded:
// - paged: it answers through pagedList, so `limit` is capped (kMaxPageRows)
//   and a request without one gets the first kMaxPageRows rows, never the
//   whole table;
// - indexed: its WHERE and ORDER BY are served by an index (store/schema),
//   partial on the live rows where the list leaves deleted ones out, so the
//   count and the skipped rows of a deep page read the index alone;
// - bounded: a total the screen shows for the whole history comes from a
//   running figure (a trigger-kept table) or a covering index, never a scan
//   of the documents' rows.

#include "base/page_request.h"
#include "base/reply.h"
#include "modules/action_context.h"

#include <QJsonObject>
#include <QString>
#include <QVariantList>
#include <QVariantMap>
#include <functional>
#include <optional>

namespace srv {

// A LIKE pattern for `text` anywhere, with its wildcards escaped (ESCAPE '\').
QString likePattern(const QString& text);

using RowJson = std::function<QJsonObject(const QVariantMap&)>;

// What a caller may know that makes a page cheaper.
struct PageShortcuts {
    // The number of rows of `from`, when the caller keeps it running: no COUNT.
    std::optional<qint64> total;
    // `orderBy` reversed (a total order, e.g. ending in id): a page in the
    // second half is read from the end, so OFFSET skips at most half the rows.
    QString reverseOrderBy;
};

// The list reply of a query with the request's `page` and `limit` (whole
// numbers from 1, else 422; no limit or one above kMaxPageRows: kMaxPageRows).
// `total` counts `SELECT COUNT(*) <from>` unless the shortcuts give it; the page
// holds `SELECT <columns> <from> ORDER BY <orderBy>`, each row as toJson gives
// it, read as the reply is written (so toJson must hold nothing of the
// action's by reference). `params` bind the placeholders of `from`.
// `columns`, `from` and `orderBy` are the caller's constants, never request
// data.
Reply pagedList(ActionContext& ctx, const QString& columns, const QString& from,
                const QVariantList& params, const QString& orderBy, const RowJson& toJson,
                const PageShortcuts& shortcuts = {});

// The rows of `sql` (the caller's constant; `params` bind it) as a reply's
// array gives them (Reply::withRows), each as toJson makes it.
Reply::NextRow rowsRead(SqliteDb& db, const QString& sql, const QVariantList& params,
                        RowJson toJson);

// The list reply of `total` rows the caller holds in order (a few thousand at
// most, summed from running figures): the request's page of them, with the
// same `page` and `limit` rules; `row(i)` gives the i-th (from 0).
Reply pagedRows(ActionContext& ctx, qint64 total, const std::function<QJsonObject(qint64)>& row);

}  // namespace srv
