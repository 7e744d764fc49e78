#include "core/transport/paged_api_loader.h"

#include "core/transport/api_service.h"

#include <QJsonObject>
#include <QJsonValue>
#include <cmath>
#include <optional>

namespace {
// The list's `total` read as a whole number: numeric text or a whole JSON
// number; anything else counts as missing.
std::optional<qint64> readTotal(const QJsonValue& v) {
    if (v.isString()) {
        bool ok = false;
        const qint64 n = v.toString().toLongLong(&ok);
        if (ok)
            return n;
    } else if (v.isDouble()) {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d))
            return qint64(d);
    }
    return std::nullopt;
}
}  // namespace

QCoro::Task<QJsonArray> PagedApiLoader::fetchAll(QString path) {
    QJsonArray rows;
    const QString separator =
        path.contains(QLatin1Char('?')) ? QStringLiteral("&") : QStringLiteral("?");
    for (int page = 1;; ++page) {
        const QJsonObject reply = co_await ApiService::instance().get(
            path + separator + QStringLiteral("page=%1&limit=%2").arg(page).arg(kPageSize));
        const QJsonArray data = reply.value(QStringLiteral("data")).toArray();
        for (const QJsonValue& row : data) rows.append(row);

        if (data.size() < kPageSize)
            break;
        // Without a readable total, a full page means there may be more: go on
        // until a short or empty page rather than stop at the first 200 rows.
        const std::optional<qint64> total = readTotal(reply.value(QStringLiteral("total")));
        if (total && rows.size() >= *total)
            break;
    }
    co_return rows;
}
