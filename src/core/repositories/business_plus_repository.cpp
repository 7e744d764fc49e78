#include "core/repositories/business_plus_repository.h"

#include "core/models/json_fields.h"

#include <QUrlQuery>

namespace {

const QString kPath = QStringLiteral("/business_plus.php");

QUrlQuery actionQuery(const QString& action) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    return q;
}

QList<QJsonObject> rowsOf(const QJsonObject& reply, const char* key) {
    const QJsonValue v = reply.value(QLatin1String(key));
    if (jsonfields::isAbsent(v))
        return {};
    return objectRows(v, key);
}

}  // namespace

BusinessPlusRepository& BusinessPlusRepository::instance() {
    static BusinessPlusRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<QList<PartyRate>> BusinessPlusRepository::getPartyRates() {
    QList<PartyRate> out;
    QUrlQuery query = actionQuery(QStringLiteral("party_rates"));
    // The server hands out at most one page of rows a request; the list is
    // short, so the rest come page by page until the total is reached.
    for (int page = 1;; ++page) {
        const QJsonObject reply = co_await api().get(kPath, query);
        const QList<QJsonObject> rows = rowsOf(reply, "data");
        for (const QJsonObject& row : rows) out << PartyRate::fromJson(row);
        const int total = parseInt(reply.value(QStringLiteral("total")));
        if (rows.isEmpty() || out.size() >= total || page >= 1000)
            break;
        query = actionQuery(QStringLiteral("party_rates"));
        query.addQueryItem(QStringLiteral("page"), QString::number(page + 1));
    }
    co_return out;
}

QCoro::Task<> BusinessPlusRepository::savePartyRate(std::optional<qint64> replacing, int customerId,
                                                    int productId, Money rate) {
    QJsonObject body{{QStringLiteral("customer_id"), customerId},
                     {QStringLiteral("product_id"), productId},
                     {QStringLiteral("rate"), rate.toDouble()}};
    if (replacing)
        body.insert(QStringLiteral("id"), *replacing);
    co_await postWrite(actionPath(kPath, QStringLiteral("save_party_rate")), body, {});
}

QCoro::Task<> BusinessPlusRepository::deletePartyRate(qint64 id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    co_await postWrite(actionPath(kPath, QStringLiteral("delete_party_rate")), body, {});
}

QCoro::Task<CombinableDocuments> BusinessPlusRepository::getCombinable() {
    const QJsonObject reply = co_await api().get(kPath, actionQuery(QStringLiteral("combinable")));
    CombinableDocuments docs;
    for (const QJsonObject& o : rowsOf(reply, "orders")) docs.orders << PendingOrder::fromJson(o);
    for (const QJsonObject& o : rowsOf(reply, "challans"))
        docs.challans << PendingChallan::fromJson(o);
    co_return docs;
}
