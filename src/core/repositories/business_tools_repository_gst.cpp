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
    // The server answers at most a page of bills a request: the register asks
    // page after page until it holds the period's `count`; the figures come
    // with each page and the first one's are kept. A reply without `count`
    // is a server that sent every bill at once.
    constexpr int kPageRows = 500;
    gst_tools::TdsReport report;
    for (int page = 1;; ++page) {
        QUrlQuery q = periodQuery(QStringLiteral("tds_register"), from, to);
        q.addQueryItem(QStringLiteral("page"), QString::number(page));
        q.addQueryItem(QStringLiteral("limit"), QString::number(kPageRows));
        auto pending = api().getWithBody(kTools, q);
        const ApiReply reply = co_await std::move(pending);
        gst_tools::TdsReport part = gst_tools::TdsReport::fromReply(reply.body);
        const qsizetype got = part.rows.size();
        if (page == 1)
            report = std::move(part);
        else
            report.rows += part.rows;
        const QJsonValue count = reply.object.value(QStringLiteral("count"));
        if (got < kPageRows || !count.isDouble() || report.rows.size() >= count.toInteger())
            break;
    }
    co_return report;
}

QCoro::Task<gst_tools::TdsReport> BusinessToolsRepository::getTdsReceivable(QDate from, QDate to) {
    const auto query = periodQuery(QStringLiteral("tds_receivable"), from, to);
    const ApiReply reply = co_await api().getWithBody(kTools, query);
    co_return gst_tools::TdsReport::fromReply(reply.body);
}
