/*
 * Serves an entry form with a customer's price level, party rates and last sale prices, and also
 * lists, saves and deletes salesmen and reads their commission. Reads share actionQuery and hand
 * the reply to model parsers; writes build a JSON body and go through postWrite. Pricing comes
 * from a different path than the rest, so the path is spelled out at each call.
 */
#include "core/repositories/business_tools_repository.h"

#include "core/models/json_fields.h"
#include "core/repositories/whole_list.h"
#include "core/utils/date_utils.h"

#include <QUrlQuery>

namespace {

// The customer is optional because the salesman actions have none; without one the parameter is
// omitted, not sent empty.
QUrlQuery actionQuery(const QString& action, std::optional<int> customerId = std::nullopt) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    if (customerId)
        q.addQueryItem(QStringLiteral("customer_id"), QString::number(*customerId));
    return q;
}

}  // namespace

BusinessToolsRepository& BusinessToolsRepository::instance() {
    // Built on the first call and shared from then on; C++ makes this initialisation thread-safe.
    static BusinessToolsRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<CustomerPricing> BusinessToolsRepository::getPricing(int customerId) {
    const auto query = actionQuery(QStringLiteral("pricing"), customerId);
    const QJsonObject reply = co_await api().get(QStringLiteral("/business_plus.php"), query);
    CustomerPricing pricing;
    // When the reply gives no level, priceLevel stays empty, so the caller can tell no level from
    // a level that is an empty text.
    if (const auto level = jsonfields::optionalTextForm(reply, QLatin1String("price_level")))
        pricing.priceLevel = *level;
    pricing.partyRates =
        CustomerPrices::partyRatesFromJson(reply.value(QStringLiteral("party_rates")));
    co_return pricing;
}

QCoro::Task<LastSalePriceMap> BusinessToolsRepository::getLastPrices(int customerId) {
    const auto query = actionQuery(QStringLiteral("last_prices"), customerId);
    const QJsonObject reply = co_await api().get(QStringLiteral("/business_tools.php"), query);
    co_return CustomerPrices::lastPricesFromJson(reply.value(QStringLiteral("data")));
}

QCoro::Task<QList<Salesman>> BusinessToolsRepository::getSalesmen() {
    return whole_list::read<Salesman>(api(), QStringLiteral("/business_tools.php"),
                                      actionQuery(QStringLiteral("salesmen")), "salesmen");
}

QCoro::Task<> BusinessToolsRepository::saveSalesman(std::optional<int> id, QString name,
                                                    QString phone, Money commissionPct) {
    // The percentage is carried as Money and leaves as a JSON number, not as text.
    QJsonObject body{{QStringLiteral("name"), name},
                     {QStringLiteral("phone"), phone},
                     {QStringLiteral("commission_pct"), commissionPct.toDouble()}};
    // With an id the body names an existing salesman; without one the key is absent, which means a
    // new salesman.
    if (id)
        body.insert(QStringLiteral("id"), *id);
    const auto path =
        actionPath(QStringLiteral("/business_tools.php"), QStringLiteral("save_salesman"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<> BusinessToolsRepository::deleteSalesman(int id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path =
        actionPath(QStringLiteral("/business_tools.php"), QStringLiteral("delete_salesman"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<CommissionReport> BusinessToolsRepository::getSalesmanCommission(
    QDate from, QDate to, CommissionBasis basis) {
    QUrlQuery q = actionQuery(QStringLiteral("salesman_commission"));
    q.addQueryItem(QStringLiteral("from"), isoDate(from));
    q.addQueryItem(QStringLiteral("to"), isoDate(to));
    q.addQueryItem(QStringLiteral("basis"), SalesmanDisplay::basisKey(basis));
    const QJsonObject reply = co_await api().get(QStringLiteral("/business_tools.php"), q);
    CommissionReport report;
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Absent data leaves the report without rows, and the total below is still read. Data that is
    // present but not a list of objects fails in objectRows.
    if (!jsonfields::isAbsent(data)) {
        const QList<QJsonObject> rows = objectRows(data, "commission rows");
        for (const QJsonObject& row : rows) report.rows << CommissionRow::fromJson(row);
    }
    // The total is the server's own figure and is not summed from the rows, so the two can differ.
    report.totalCommission = parseDouble(reply.value(QStringLiteral("total_commission")));
    co_return report;
}
