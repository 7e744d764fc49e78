/*
 * Reads and writes party rates and fetches the orders and challans that can be combined. Reads
 * name their action in a query and turn reply rows into models; the two writes build a JSON body
 * and go through postWrite. No state is kept beyond the shared instance, so a caller sees a saved
 * rate by reading the list again.
 */
#include "core/repositories/business_plus_repository.h"

#include "core/models/json_fields.h"
#include "core/repositories/whole_list.h"

#include <QUrlQuery>

namespace {

const QString kPath = QStringLiteral("/business_plus.php");

QUrlQuery actionQuery(const QString& action) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    return q;
}

// An absent list counts as empty, but a present value of the wrong shape makes objectRows raise
// ParseError instead of passing for no rows.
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
    // This is no coroutine: the task made by whole_list::read goes straight to the caller to
    // await.
    return whole_list::read<PartyRate>(api(), kPath, actionQuery(QStringLiteral("party_rates")),
                                       "party rates");
}

QCoro::Task<> BusinessPlusRepository::savePartyRate(std::optional<qint64> replacing, int customerId,
                                                    int productId, Money rate) {
    QJsonObject body{{QStringLiteral("customer_id"), customerId},
                     {QStringLiteral("product_id"), productId},
                     {QStringLiteral("rate"), rate.toDouble()}};
    // The id is left out for a new rate, so its presence alone marks a replacement.
    if (replacing)
        body.insert(QStringLiteral("id"), *replacing);
    const auto path = actionPath(kPath, QStringLiteral("save_party_rate"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<> BusinessPlusRepository::deletePartyRate(qint64 id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = actionPath(kPath, QStringLiteral("delete_party_rate"));
    const QStringList noDrops;
    co_await postWrite(path, body, noDrops);
}

QCoro::Task<CombinableDocuments> BusinessPlusRepository::getCombinable() {
    const auto query = actionQuery(QStringLiteral("combinable"));
    const QJsonObject reply = co_await api().get(kPath, query);
    CombinableDocuments docs;
    // Both lists come from one reply, so a malformed one fails the whole call and no half-filled
    // result is returned.
    for (const QJsonObject& o : rowsOf(reply, "orders")) docs.orders << PendingOrder::fromJson(o);
    for (const QJsonObject& o : rowsOf(reply, "challans"))
        docs.challans << PendingChallan::fromJson(o);
    co_return docs;
}
