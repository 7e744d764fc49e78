/*
 * Reads and changes godowns, stock transfers and serial numbers, and reads the expiry report, over
 * "/business_tools.php" and "/business_plus.php". List reads go through whole_list::read, which
 * gathers all pages before the caller sees a row. Most writes post a JSON body to a path from
 * writePath and hand the reply to requireSuccess, which throws unless the server said success. The
 * object holds no lists of its own, so after a write the caller has to read again to see the
 * change.
 */
#include "core/repositories/stock_places_repository.h"

#include "core/models/json_fields.h"
#include "core/repositories/whole_list.h"

#include <QUrlQuery>

namespace {

const QString kTools = QStringLiteral("/business_tools.php");
const QString kPlus = QStringLiteral("/business_plus.php");

// Starts the query of a read; callers may add filters before it is sent. Writes put the action
// into the path with writePath instead, because post takes no query.
QUrlQuery actionQuery(const QString& action) {
    QUrlQuery q;
    q.addQueryItem(QStringLiteral("action"), action);
    return q;
}

// A write whose reply must say success true; else its message or `fallback`.
void requireSuccess(const QJsonObject& reply, const QString& fallback) {
    // Only a JSON true passes. A missing field, the number 1 or the text "true" all fall back to
    // false and raise the error.
    if (reply.value(QStringLiteral("success")).toBool(false))
        return;
    // Trimmed before the test, so a message of nothing but spaces gives way to the fallback and
    // the user never sees a blank error.
    const QString message = jsonTextForm(reply.value(QStringLiteral("message"))).trimmed();
    throw AppError(message.isEmpty() ? fallback : message);
}

// `action` is joined on without encoding, so it must be a plain word such as "save_godown".
QString writePath(const QString& module, const QString& action) {
    return module + QStringLiteral("?action=") + action;
}

}  // namespace

StockPlacesRepository& StockPlacesRepository::instance() {
    // Built on the first call; later calls get the same object.
    static StockPlacesRepository _instance(ApiService::instance());
    return _instance;
}

QCoro::Task<QList<Godown>> StockPlacesRepository::getGodowns() {
    // Returns the task of `read` itself instead of awaiting it. That works because `read` takes
    // path and query by value and keeps them in its own coroutine; the label is only a pointer, so
    // it has to be a string literal.
    return whole_list::read<Godown>(api(), kTools, actionQuery(QStringLiteral("godowns")),
                                    "godown list");
}

QCoro::Task<QList<GodownStockRow>> StockPlacesRepository::getGodownStock() {
    return whole_list::read<GodownStockRow>(
        api(), kTools, actionQuery(QStringLiteral("godown_stock")), "stock by godown");
}

QCoro::Task<QList<StockTransfer>> StockPlacesRepository::getTransfers() {
    return whole_list::read<StockTransfer>(api(), kTools, actionQuery(QStringLiteral("transfers")),
                                           "transfer list");
}

QCoro::Task<> StockPlacesRepository::saveGodown(std::optional<QJsonValue> id, QString name,
                                                QString address) {
    QJsonObject body;
    // Without an id the body has no "id" key at all, which is how a new godown differs from an
    // edited one. The value goes back in the JSON type it came in, so a number stays a number and
    // a text stays a text.
    if (id)
        body.insert(QStringLiteral("id"), *id);
    body.insert(QStringLiteral("name"), name.trimmed());
    body.insert(QStringLiteral("address"), address.trimmed());
    const auto path = writePath(kTools, QStringLiteral("save_godown"));
    const QJsonObject reply = co_await api().post(path, body);
    requireSuccess(reply, QStringLiteral("Could not save"));
}

QCoro::Task<> StockPlacesRepository::deleteGodown(QJsonValue id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = writePath(kTools, QStringLiteral("delete_godown"));
    const QJsonObject reply = co_await api().post(path, body);
    requireSuccess(reply, QStringLiteral("Could not delete"));
}

QCoro::Task<> StockPlacesRepository::transferStock(int productId, int fromGodownId, int toGodownId,
                                                   double quantity, QString notes) {
    // Ids and quantity go out as given; nothing here compares the two godowns or checks the
    // quantity, so a refusal has to come from the server.
    const QJsonObject body{{QStringLiteral("product_id"), productId},
                           {QStringLiteral("from_godown_id"), fromGodownId},
                           {QStringLiteral("to_godown_id"), toGodownId},
                           {QStringLiteral("quantity"), quantity},
                           {QStringLiteral("notes"), notes.trimmed()}};
    const auto path = writePath(kTools, QStringLiteral("transfer_stock"));
    const QJsonObject reply = co_await api().post(path, body);
    requireSuccess(reply, QStringLiteral("Transfer failed"));
}

QCoro::Task<ExpiryReport> StockPlacesRepository::getExpiryReport(int days) {
    QUrlQuery q = actionQuery(QStringLiteral("expiry_report"));
    q.addQueryItem(QStringLiteral("days"), QString::number(days));
    // The report is a single reply and not a paged list, so it is fetched directly and not through
    // whole_list::read.
    const QJsonObject reply = co_await api().get(kTools, q);
    co_return ExpiryReport::fromReply(reply);
}

QCoro::Task<QList<SerialRow>> StockPlacesRepository::getSerials(SerialFilter filter) {
    QUrlQuery q = actionQuery(QStringLiteral("serials"));
    // Each filter is sent only when it is set, and an empty SerialFilter asks for all serials. The
    // product is tested for presence and not for its value, so an id of 0 would still be sent.
    if (filter.productId)
        q.addQueryItem(QStringLiteral("product_id"), QString::number(*filter.productId));
    if (!filter.status.isEmpty())
        q.addQueryItem(QStringLiteral("status"), filter.status);
    if (!filter.search.isEmpty())
        q.addQueryItem(QStringLiteral("q"), filter.search);
    co_return co_await whole_list::read<SerialRow>(api(), kPlus, q, "serial number list");
}

QCoro::Task<QStringList> StockPlacesRepository::getInStockSerials(int productId) {
    SerialFilter filter;
    filter.productId = productId;
    filter.status = QStringLiteral("IN_STOCK");
    // getSerials reads to the end of the list, so the picker is not cut off at one page: 1,200
    // serials in stock arrive as pages of 500, 500 and 200, and the short third page ends the
    // reading.
    const QList<SerialRow> rows = co_await getSerials(filter);
    QStringList out;
    for (const SerialRow& r : rows) out << r.serialNo;
    co_return out;
}

QCoro::Task<StockPlacesRepository::Added> StockPlacesRepository::addSerials(int productId,
                                                                            QString serials) {
    // `serials` is passed on as one text; splitting it into single numbers is left to the server.
    const QJsonObject body{{QStringLiteral("product_id"), productId},
                           {QStringLiteral("serials"), serials}};
    const auto path = writePath(kPlus, QStringLiteral("add_serials"));
    const QJsonObject reply = co_await api().post(path, body);
    Added out;
    // Stays without a value when the reply has no such field, which callers take as queued offline
    // and must keep apart from a count of "0".
    out.added = jsonfields::optionalTextForm(reply, QLatin1String("added"));
    bool ok = false;
    // Read by way of its text, so a count sent as the text "3" is taken as 3.
    const qint64 d = jsonTextForm(reply.value(QStringLiteral("duplicates"))).toLongLong(&ok);
    // A missing or unreadable count becomes 0 and does not fail the call, as the serials have
    // already been sent.
    out.duplicates = ok ? d : 0;
    co_return out;
}

QCoro::Task<> StockPlacesRepository::deleteSerial(QJsonValue id) {
    const QJsonObject body{{QStringLiteral("id"), id}};
    const auto path = writePath(kPlus, QStringLiteral("delete_serial"));
    const QJsonObject reply = co_await api().post(path, body);
    requireSuccess(reply, QStringLiteral("Could not delete"));
}

QCoro::Task<> StockPlacesRepository::setBarcode(int productId, QString barcode) {
    const QJsonObject body{{QStringLiteral("product_id"), productId},
                           {QStringLiteral("barcode"), barcode}};
    const auto path = writePath(QStringLiteral("/inventory.php"), QStringLiteral("set_barcode"));
    // Still awaited though the reply is unused, so that a failed post reaches the caller as an
    // exception.
    co_await api().post(path, body);
}
