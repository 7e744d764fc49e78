/*
 * Fetches the home screen figures of one period and keeps a local copy, so that a later call can
 * show them without a request. getSummary parses the reply and stores its raw data under a key of
 * its period, keepOverdueCount stores one count shared by all periods, and keptFigures joins the
 * two again. Storing and reading back both need a non-empty scope; without one the request still
 * runs, but nothing is kept or found.
 */
#include "core/repositories/dashboard_repository.h"

#include "core/utils/error_utils.h"

#include <QDebug>
#include <algorithm>

DashboardRepository& DashboardRepository::instance() {
    // Built on the first call, so ApiService::instance() is not asked for before then.
    static DashboardRepository _instance(ApiService::instance());
    return _instance;
}

namespace {

// "month" gives "cache_dashboard_month". A period must not be "overdue", as that key belongs to
// kOverdueKey.
QString figuresKey(const QString& period) {
    return QStringLiteral("cache_dashboard_") + period;
}

const QString kOverdueKey = QStringLiteral("cache_dashboard_overdue");

}  // namespace

QCoro::Task<DashboardSummary> DashboardRepository::getSummary(QString period) {
    const QString path = QStringLiteral("/dashboard.php?period=") + period;
    const QJsonObject reply = co_await api().get(path);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        throw ParseError(QStringLiteral("The dashboard summary is not an object."));
    DashboardSummary summary = DashboardSummary::fromJson(data.toObject());
    // Storing comes after the type check and the parse, so data of a wrong type never replaces the
    // figures kept earlier. Missing data is stored as an empty object.
    if (!scope().isEmpty()) {
        try {
            const auto key = figuresKey(period);
            const auto object = data.toObject();
            co_await cache(key, object);
        } catch (...) {
            qWarning().noquote() << "The dashboard's figures were not kept:"
                                 << friendlyError(std::current_exception());
        }
    }
    co_return summary;
}

QCoro::Task<> DashboardRepository::keepOverdueCount(int count) {
    if (scope().isEmpty())
        co_return;
    try {
        co_await cache(kOverdueKey, count);
    } catch (...) {
        qWarning().noquote() << "The overdue count was not kept:"
                             << friendlyError(std::current_exception());
    }
}

std::optional<DashboardRepository::KeptFigures> DashboardRepository::keptFigures(
    const QString& period) {
    if (scope().isEmpty())
        return std::nullopt;
    try {
        const std::optional<QJsonValue> data = fromCacheNow(figuresKey(period));
        if (!data || !data->isObject())
            return std::nullopt;
        KeptFigures kept;
        kept.summary = DashboardSummary::fromJson(data->toObject());
        // The count is optional: without one the summary is still returned with 0. A stored -3 or
        // a value that is not a number also gives 0.
        if (const std::optional<QJsonValue> overdue = fromCacheNow(kOverdueKey))
            kept.overdueCount = std::max(0, overdue->toInt());
        return kept;
    } catch (...) {
        return std::nullopt;  // the server's reply follows all the same
    }
}
