/*
 * Lists, saves and deletes customers and vendors through one server module, where the `type` value
 * separates the two. The public reads build a request with partyRequest and hand it to the base
 * class's pageRead or wholeListRead, with a ListCache where the result may be kept. The public
 * writes pass their type's constants to the private save, update and remove. The paged and the
 * whole-list read of a type share one snapshot key and one table, so dropping that key concerns
 * both.
 */
#include "core/repositories/parties_repository.h"
#include "core/config/preference_keys.h"

namespace {

const QString kParties = QStringLiteral("/parties.php");
const QString kCustomer = QStringLiteral("customer");
const QString kVendor = QStringLiteral("vendor");
// The key and the table name of a type belong together; pairing a customer key with the vendor
// table would mix the two lists in the cache.
const QString kCustomersKey = QString(PreferenceKeys::cacheCustomers);
const QString kVendorsKey = QString(PreferenceKeys::cacheVendors);
const QString kCustomersTable = QStringLiteral("customers");
const QString kVendorsTable = QStringLiteral("vendors");
const QStringList kNoScrub;

// The query is passed on as typed. Only cacheable trims it, and only for its own test.
PageRequest partyRequest(const QString& type, int limit, int page, const QString& query) {
    PageRequest request;
    request.path = kParties;
    request.action = QStringLiteral("list");
    request.page = page;
    request.limit = limit;
    request.keys.append({QStringLiteral("type"), type});
    request.query = query;
    return request;
}

// Records as JSON in the snapshot; the nine party columns in the table, read
// back through fromJson (so what the table lacks takes the record defaults).
template <typename T>
ListCache<T> partyCache(const QString& key, const QString& table) {
    ListCache<T> cache;
    cache.snapshotKey = key;
    cache.snapshot = ListCache<T>::Snapshot::RecordJson;
    cache.columnTable = table;
    cache.toJson = [](const T& record) {
        return record.toJson();
    };
    // Customer and Vendor share this function because partyRow takes their common Party; another T
    // must convert to Party as well.
    cache.toColumns = [](const T& record) {
        return PartiesRepository::partyRow(record);
    };
    // Reverse of toColumns. A row may carry `synced_at`, which partyRow does not write and which
    // is no part of the record, so it is taken out before fromJson reads the rest.
    cache.fromColumns = [](const QVariantMap& row) {
        QJsonObject json = QJsonObject::fromVariantMap(row);
        json.remove(QStringLiteral("synced_at"));
        return T::fromJson(json);
    };
    return cache;
}

// Page 1 without a search is the one page kept for offline use.
bool cacheable(int page, const QString& query) {
    // A query of three spaces trims to nothing, so page 1 with it counts as cacheable; page 2, or
    // page 1 with "abc", does not. The limit plays no part in the test.
    return page == 1 && query.trimmed().isEmpty();
}

}  // namespace

PartiesRepository& PartiesRepository::instance() {
    // Built on the first call and shared from then on; the language guarantees a single
    // construction even when threads arrive together.
    static PartiesRepository _instance(ApiService::instance());
    return _instance;
}

// Static, so the partyCache lambda can call it without an instance. The balance goes into the row
// as a double, and fromColumns gets it back as a JSON number.
QVariantMap PartiesRepository::partyRow(const Party& p) {
    return QVariantMap{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("name"), p.name},
        {QStringLiteral("phone"), p.phone},
        {QStringLiteral("email"), p.email},
        {QStringLiteral("gstin"), p.gstin},
        {QStringLiteral("address"), p.address},
        {QStringLiteral("city"), p.city},
        {QStringLiteral("state"), p.state},
        {QStringLiteral("balance"), p.balance.toDouble()},
    };
}

// ---- reads ----------------------------------------------------------------

QCoro::Task<PaginatedResult<Customer>> PartiesRepository::getCustomersPage(int limit, int page,
                                                                           QString query) {
    const PageRequest request = partyRequest(kCustomer, limit, page, query);
    // Left empty for a search or a later page, so pageRead gets no cache then. Passing one would
    // let a filtered or later page stand in for the first page under the same key.
    std::optional<ListCache<Customer>> cache;
    if (cacheable(page, query))
        cache = partyCache<Customer>(kCustomersKey, kCustomersTable);
    const std::function<Customer(const QJsonObject&)> fromJson = &Customer::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<PaginatedResult<Vendor>> PartiesRepository::getVendorsPage(int limit, int page,
                                                                       QString query) {
    const PageRequest request = partyRequest(kVendor, limit, page, query);
    std::optional<ListCache<Vendor>> cache;
    if (cacheable(page, query))
        cache = partyCache<Vendor>(kVendorsKey, kVendorsTable);
    const std::function<Vendor(const QJsonObject&)> fromJson = &Vendor::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<QList<Customer>> PartiesRepository::getCustomers() {
    const PageRequest first = partyRequest(kCustomer, 200, 1, QString());
    // No cacheable test is needed, as this request is fixed to page 1 and an empty query.
    const ListCache<Customer> cache = partyCache<Customer>(kCustomersKey, kCustomersTable);
    const std::function<Customer(const QJsonObject&)> fromJson = &Customer::fromJson;
    PaginatedResult<Customer> all = co_await wholeListRead(first, fromJson, cache);
    // Only the rows are handed out; the total and the fromCache mark stay behind, so a caller
    // cannot tell here whether the list came from the cache.
    co_return std::move(all.data);
}

QCoro::Task<QList<Vendor>> PartiesRepository::getVendors() {
    const PageRequest first = partyRequest(kVendor, 200, 1, QString());
    const ListCache<Vendor> cache = partyCache<Vendor>(kVendorsKey, kVendorsTable);
    const std::function<Vendor(const QJsonObject&)> fromJson = &Vendor::fromJson;
    PaginatedResult<Vendor> all = co_await wholeListRead(first, fromJson, cache);
    co_return std::move(all.data);
}

// ---- writes ---------------------------------------------------------------

QCoro::Task<> PartiesRepository::save(QString type, QString snapshotKey, QJsonObject fields) {
    QJsonObject body{{QStringLiteral("type"), type}};
    // insert replaces a key that is already there, so a `type` among the fields would win over the
    // one set above; the fields must not carry it.
    for (auto it = fields.begin(); it != fields.end(); ++it) body.insert(it.key(), it.value());
    const QStringList drop{snapshotKey};
    const QString path = kParties + QStringLiteral("?action=add");
    co_await postWrite(path, body, drop);
}

QCoro::Task<> PartiesRepository::update(QString type, QString snapshotKey, int id,
                                        QJsonObject fields) {
    QJsonObject body{{QStringLiteral("type"), type}, {QStringLiteral("id"), id}};
    // The same holds here for `id` as well as `type`: a field of that name would redirect the
    // update to another record.
    for (auto it = fields.begin(); it != fields.end(); ++it) body.insert(it.key(), it.value());
    const QStringList drop{snapshotKey};
    const QString path = kParties + QStringLiteral("?action=update");
    co_await postWrite(path, body, drop);
}

QCoro::Task<> PartiesRepository::remove(QString type, QString snapshotKey, QString table, int id) {
    // A delete has no body, so the path names the record: deleteCustomer(7) gives
    // "/parties.php?action=delete&type=customer&id=7". The id also goes to deleteWrite separately,
    // next to the table it belongs to.
    const QString path = kParties + QStringLiteral("?action=delete&type=") + type +
                         QStringLiteral("&id=") + QString::number(id);
    const QStringList drop{snapshotKey};
    co_await deleteWrite(path, id, drop, table, kNoScrub);
}

QCoro::Task<> PartiesRepository::saveCustomer(PartyBody body) {
    const auto json = body.toJson();
    co_await save(kCustomer, kCustomersKey, json);
}

QCoro::Task<> PartiesRepository::saveCustomer(NewCustomer customer) {
    const QJsonObject fields = customer.toJson();
    co_await save(kCustomer, kCustomersKey, fields);
}

QCoro::Task<> PartiesRepository::updateCustomer(int id, PartyBody body) {
    const auto json = body.toJson();
    co_await update(kCustomer, kCustomersKey, id, json);
}

QCoro::Task<> PartiesRepository::deleteCustomer(int id) {
    co_await remove(kCustomer, kCustomersKey, kCustomersTable, id);
}

QCoro::Task<> PartiesRepository::saveVendor(PartyBody body) {
    const auto json = body.toJson();
    co_await save(kVendor, kVendorsKey, json);
}

QCoro::Task<> PartiesRepository::updateVendor(int id, PartyBody body) {
    const auto json = body.toJson();
    co_await update(kVendor, kVendorsKey, id, json);
}

QCoro::Task<> PartiesRepository::deleteVendor(int id) {
    co_await remove(kVendor, kVendorsKey, kVendorsTable, id);
}
