#pragma once

// Reading every row of a list the server hands out a page at a time. The
// server caps `limit` at 500 rows a reply, so a screen that needs the whole
// list (a register, its tiles, its export, a picker) asks page after page
// until the reply's total is reached, an empty or short page arrives, or the
// bound of pages is hit.

#include "core/models/json_fields.h"
#include "core/repositories/repository_base.h"
#include "core/transport/api_service.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QUrlQuery>

namespace whole_list {

// The rows one reply carries at most.
inline constexpr int kPageRows = 500;
// 10,000 pages of 500: five million rows, far past any real list.
inline constexpr int kMaxPages = 10'000;

// Every row of the list action `query` names on `path`, each read with
// T::fromJson. `data` that is present but not a list of objects raises
// ParseError naming `what`.
template <typename T>
QCoro::Task<QList<T>> read(ApiService& api, QString path, QUrlQuery query, const char* what) {
    QList<T> out;
    for (int page = 1; page <= kMaxPages; ++page) {
        QUrlQuery q = query;
        q.addQueryItem(QStringLiteral("page"), QString::number(page));
        q.addQueryItem(QStringLiteral("limit"), QString::number(kPageRows));
        const QJsonObject reply = co_await api.get(path, q);
        const QJsonValue data = reply.value(QStringLiteral("data"));
        const QList<QJsonObject> rows =
            jsonfields::isAbsent(data) ? QList<QJsonObject>() : objectRows(data, what);
        for (const QJsonObject& row : rows) out << T::fromJson(row);
        const QJsonValue total = reply.value(QStringLiteral("total"));
        // A reply without a total is the whole list.
        if (jsonfields::isAbsent(total) || rows.size() < kPageRows || out.size() >= parseInt(total))
            break;
    }
    co_return out;
}

}  // namespace whole_list
