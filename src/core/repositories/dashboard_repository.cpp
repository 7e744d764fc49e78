#include "core/repositories/dashboard_repository.h"

#include "core/utils/error_utils.h"

DashboardRepository& DashboardRepository::instance() {
    static DashboardRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<DashboardSummary> DashboardRepository::getSummary(QString period) {
    const QString path = QStringLiteral("/dashboard.php?period=") + period;
    const QJsonObject reply = co_await api().get(path);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        throw ParseError(QStringLiteral("The dashboard summary is not an object."));
    co_return DashboardSummary::fromJson(data.toObject());
}
