#include "core/repositories/accounting_repository.h"

#include "core/utils/error_utils.h"

AccountingRepository& AccountingRepository::instance() {
    static AccountingRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<ReportsOverview> AccountingRepository::getOverview() {
    const QJsonObject reply = co_await api().get(QStringLiteral("/accounting.php?action=summary"));
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!data.isUndefined() && !data.isNull() && !data.isObject())
        throw ParseError(QStringLiteral("The summary is not an object."));
    co_return ReportsOverview{data.toObject()};
}

namespace {

QString monthPath(const char* action, int month, int year) {
    return QStringLiteral("/accounting.php?action=%1&month=%2&year=%3")
        .arg(QLatin1String(action))
        .arg(month)
        .arg(year);
}

}  // namespace

QCoro::Task<GstReturnFigures> AccountingRepository::getGstReturns(int month, int year) {
    const QJsonObject reply = co_await api().get(monthPath("gst_reports", month, year));
    GstReturnFigures f;
    f.month = month;
    f.year = year;
    f.gstr1 = reply.value(QStringLiteral("gstr1")).toObject();
    f.gstr3b = reply.value(QStringLiteral("gstr3b")).toObject();
    co_return f;
}

QCoro::Task<gst_returns::Gstr1File> AccountingRepository::getGstr1File(int month, int year) {
    const ApiReply reply = co_await api().getWithBody(monthPath("gstr1_json", month, year));
    co_return gst_returns::readGstr1Reply(reply.body);
}
