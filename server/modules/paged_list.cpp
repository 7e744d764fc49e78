/*
 * Builds list replies one page at a time. A request's page and limit become a row window, which is
 * cut either from a query or from rows the caller can produce by index. For a query, the count is
 * settled first and the rows are fetched later by a callback that the reply holds, so that
 * callback owns copies of what it needs.
 */
#include "modules/paged_list.h"

#include "base/request_values.h"
#include "core/database/sqlite_db.h"
#include "store/sql_rows.h"

#include <QJsonArray>
#include <algorithm>
#include <memory>
#include <optional>

namespace srv {

QString likePattern(const QString& text) {
    QString escaped = text;
    // Backslashes are doubled first; done last, this would double the ones added for % and _. The
    // text 50% becomes %50\%%.
    escaped.replace(QLatin1Char('\\'), QStringLiteral("\\\\"))
        .replace(QLatin1Char('%'), QStringLiteral("\\%"))
        .replace(QLatin1Char('_'), QStringLiteral("\\_"));
    return QLatin1Char('%') + escaped + QLatin1Char('%');
}

Reply pagedList(ActionContext& ctx, const QString& columns, const QString& from,
                const QVariantList& params, const QString& orderBy, const RowJson& toJson,
                const PageShortcuts& shortcuts) {
    const PageRequest p = readPage(ctx.query);
    SqliteDb& db = ctx.db();
    const qint64 total =
        shortcuts.total ? *shortcuts.total
                        : db.scalar(QStringLiteral("SELECT COUNT(*) ") + from, params).toLongLong();
    Reply reply = Reply::list({}, total, p.page, p.limit);
    if (p.pastEnd(total))
        return reply;
    const qint64 first = p.offset();
    const qint64 end = std::min(first + p.limit, total);
    // From the end when that skips fewer rows: the same rows, read backwards.
    const bool backwards = !shortcuts.reverseOrderBy.isEmpty() && first > total - end;
    QVariantList pageParams = params;
    // With 95 rows and a limit of 20, page 4 has first = 60 and end = 80. Since 60 > 15, it reads
    // backwards with LIMIT 20 OFFSET 15.
    if (backwards)
        pageParams << end - first << total - end;
    else
        pageParams << p.limit << first;
    const QString sql = QStringLiteral("SELECT %1 %2 ORDER BY %3 LIMIT ? OFFSET ?")
                            .arg(columns, from, backwards ? shortcuts.reverseOrderBy : orderBy);
    // The page's rows are read as the reply is written; one read backwards
    // is turned round first (a page at most).
    reply.withRows(QStringLiteral("data"),
                   [sql, pageParams, backwards, toJson](SqliteDb& db) -> Reply::NextRow {
                       if (backwards) {
                           auto rows =
                               std::make_shared<QList<QVariantMap>>(db.query(sql, pageParams));
                           return [rows, toJson](QJsonObject& row) {
                               if (rows->isEmpty())
                                   return false;
                               // The query gave the page's last row first, so taking from the back
                               // restores the caller's order.
                               row = toJson(rows->takeLast());
                               return true;
                           };
                       }
                       return rowsRead(db, sql, pageParams, toJson);
                   });
    return reply;
}

Reply::NextRow rowsRead(SqliteDb& db, const QString& sql, const QVariantList& params,
                        RowJson toJson) {
    // Shared ownership keeps the open cursor alive between calls, and copies of the callback
    // advance the same position.
    auto rows = std::make_shared<SqlRows>(db, sql, params);
    return [rows, toJson = std::move(toJson)](QJsonObject& row) {
        if (!rows->next())
            return false;
        row = toJson(rows->map());
        return true;
    };
}

Reply pagedRows(ActionContext& ctx, qint64 total, const std::function<QJsonObject(qint64)>& row) {
    const PageRequest p = readPage(ctx.query);
    QJsonArray data;
    // With 45 rows and a limit of 20, page 3 asks for rows 40 to 44.
    if (!p.pastEnd(total))
        for (qint64 i = p.offset(), end = std::min(i + p.limit, total); i < end; ++i)
            data.append(row(i));
    return Reply::list(data, total, p.page, p.limit);
}

}  // namespace srv
