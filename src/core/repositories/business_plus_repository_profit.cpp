// The profit reports and the TCS register of BusinessPlusRepository.

#include "core/models/json_fields.h"
#include "core/repositories/business_plus_repository.h"
#include "core/repositories/whole_list.h"
#include "core/transport/api_service.h"
#include "core/utils/date_utils.h"

#include <QJsonArray>
#include <QUrlQuery>

namespace {

const QString kPath = QStringLiteral("/business_plus.php");

QUrlQuery periodQuery(const QString& action, QDate from, QDate to) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    q.addQueryItem(QStringLiteral("from"), isoDate(from));
    q.addQueryItem(QStringLiteral("to"), isoDate(to));
    return q;
}

QList<QJsonObject> listOf(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    return jsonfields::isAbsent(v) ? QList<QJsonObject>() : objectRows(v, key);
}

// Every row of the period: the server hands out 500 rows a reply, so the
// pages are read until the reply's total is reached (a reply without one is
// the whole report); the totals are the first reply's.
QCoro::Task<ProfitReport> profitReport(ApiService& api, QString action, QDate from, QDate to) {
    ProfitReport report;
    for (int page = 1; page <= whole_list::kMaxPages; ++page) {
        QUrlQuery q = periodQuery(action, from, to);
        q.addQueryItem(QStringLiteral("page"), QString::number(page));
        q.addQueryItem(QStringLiteral("limit"), QString::number(whole_list::kPageRows));
        const QJsonObject reply = co_await api.get(kPath, q);
        if (page == 1)
            report.totals =
                ProfitFigures::fromJson(reply.value(QStringLiteral("totals")).toObject());
        const QList<QJsonObject> rows = listOf(reply, "data");
        for (const QJsonObject& o : rows) report.rows << ProfitRow::fromJson(o);
        const QJsonValue total = reply.value(QStringLiteral("total"));
        if (jsonfields::isAbsent(total) || rows.isEmpty() || report.rows.size() >= parseInt(total))
            break;
    }
    co_return report;
}

}  // namespace

// The whole period in one reply (`all=1`): the server writes it as it reads
// the invoices, so a year of a busy business is one request, not hundreds
// of pages.
QCoro::Task<ProfitReport> BusinessPlusRepository::getBillWiseProfit(QDate from, QDate to) {
    QUrlQuery q = periodQuery(QStringLiteral("bill_wise_pl"), from, to);
    q.addQueryItem(QStringLiteral("all"), QStringLiteral("1"));
    const QJsonObject reply = co_await api().get(kPath, q);
    ProfitReport report;
    report.totals = ProfitFigures::fromJson(reply.value(QStringLiteral("totals")).toObject());
    for (const QJsonObject& o : listOf(reply, "data")) report.rows << ProfitRow::fromJson(o);
    co_return report;
}

QCoro::Task<ProfitReport> BusinessPlusRepository::getPartyWiseProfit(QDate from, QDate to) {
    return profitReport(api(), QStringLiteral("party_wise_pl"), from, to);
}

QCoro::Task<TcsReport> BusinessPlusRepository::getTcsRegister(QDate from, QDate to) {
    const auto query = periodQuery(QStringLiteral("tcs_register"), from, to);
    const QJsonObject reply = co_await api().get(kPath, query);
    TcsReport report;
    for (const QJsonObject& o : listOf(reply, "data")) report.rows << TcsRow::fromJson(o);
    report.total = reply.value(QStringLiteral("total"));
    const QJsonObject bySection = reply.value(QStringLiteral("by_section")).toObject();
    // A JSON object keeps no order; `sections` gives the server's.
    QStringList order;
    for (const QJsonValue& v : reply.value(QStringLiteral("sections")).toArray())
        if (v.isString() && bySection.contains(v.toString()) && !order.contains(v.toString()))
            order << v.toString();
    for (const QString& key : bySection.keys())
        if (!order.contains(key))
            order << key;
    for (const QString& key : order) report.bySection.append({key, bySection.value(key)});
    co_return report;
}

QCoro::Task<InvoiceProfit> BusinessPlusRepository::getInvoiceProfit(qint64 invoiceId) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), QStringLiteral("invoice_profit"));
    q.addQueryItem(QStringLiteral("id"), QString::number(invoiceId));
    const QJsonObject reply = co_await api().get(kPath, q);
    InvoiceProfit profit;
    profit.invoice = ProfitFigures::fromJson(reply.value(QStringLiteral("invoice")).toObject());
    for (const QJsonObject& o : listOf(reply, "items"))
        profit.items << InvoiceProfitItem::fromJson(o);
    co_return profit;
}
