// The GST tools of /business_tools.php: the GSTR-2B match, the GSTR-9
// summary and the two TDS registers.

#include "core/models/json_fields.h"
#include "core/repositories/business_tools_repository.h"
#include "core/utils/date_utils.h"
#include "core/utils/error_utils.h"

#include <QUrlQuery>

namespace {

const QString kTools = QStringLiteral("/business_tools.php");

QUrlQuery periodQuery(const QString& action, const QDate& from, const QDate& to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    q.addQueryItem(QStringLiteral("from"), isoDate(from));
    q.addQueryItem(QStringLiteral("to"), isoDate(to));
    return q;
}

}  // namespace

QCoro::Task<gst_tools::MatchResult> BusinessToolsRepository::matchGstr2b(QJsonValue file) {
    const QJsonObject body{{QStringLiteral("data"), file}};
    const QJsonObject reply =
        co_await api().post(kTools + QStringLiteral("?action=gstr2b_reconcile"), body);
    co_return gst_tools::MatchResult::fromReply(reply);
}

QCoro::Task<gst_tools::AnnualSummary> BusinessToolsRepository::getGstr9(int fyStartYear) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("gstr9"));
    q.addQueryItem(QStringLiteral("fy"), QString::number(fyStartYear));
    const QJsonObject reply = co_await api().get(kTools, q);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    if (!jsonfields::isAbsent(data) && !data.isObject())
        throw ParseError(QStringLiteral("The GSTR-9 data is not an object."));
    co_return gst_tools::AnnualSummary::fromData(data.toObject());
}

QCoro::Task<gst_tools::TdsReport> BusinessToolsRepository::getTdsRegister(QDate from, QDate to) {
    const ApiReply reply =
        co_await api().getWithBody(kTools, periodQuery(QStringLiteral("tds_register"), from, to));
    co_return gst_tools::TdsReport::fromReply(reply.body);
}

QCoro::Task<gst_tools::TdsReport> BusinessToolsRepository::getTdsReceivable(QDate from, QDate to) {
    const ApiReply reply =
        co_await api().getWithBody(kTools, periodQuery(QStringLiteral("tds_receivable"), from, to));
    co_return gst_tools::TdsReport::fromReply(reply.body);
}
