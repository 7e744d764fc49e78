/*
 * Reads and writes products, categories, stock lists and units through one server module, with the
 * action telling the requests apart. Most list reads build a PageRequest and hand it to pageRead
 * or wholeListRead, with a ListCache when the result may be kept. Product and category writes
 * build a body and name the snapshots they make stale, which keeps the cached lists in step with
 * the server. Units stand apart: they use no cache, and their add and rename return the server's
 * verdict to the caller instead of raising on a refusal.
 */
#include "core/repositories/inventory_repository.h"
#include "core/config/preference_keys.h"

#include "core/models/json_fields.h"

#include <QJsonArray>

namespace {

const QString kInventory = QStringLiteral("/inventory.php");
const QString kProductsKey = QString(PreferenceKeys::cacheProducts);
const QString kCategoriesKey = QString(PreferenceKeys::cacheCategories);
const QString kProductsTable = QStringLiteral("products");
const QStringList kNoScrub;

// Describes how products are kept in two forms: a JSON snapshot under kProductsKey and rows in the
// products table. toColumns and fromColumns must stay a matching pair, because rows written by the
// first are read back by the second.
ListCache<Product> productCache() {
    ListCache<Product> cache;
    cache.snapshotKey = kProductsKey;
    cache.snapshot = ListCache<Product>::Snapshot::RecordJson;
    cache.columnTable = kProductsTable;
    cache.toJson = [](const Product& p) {
        return p.toJson();
    };
    cache.toColumns = &InventoryRepository::productRow;
    // The column names double as JSON field names, which lets a table row go through the same
    // parser as a server reply. A product rebuilt this way has only the fields that productRow
    // wrote.
    cache.fromColumns = [](const QVariantMap& row) {
        QJsonObject json = QJsonObject::fromVariantMap(row);
        // This column is not one that productRow fills, so it is taken out before the row is
        // parsed as a product.
        json.remove(QStringLiteral("synced_at"));
        return Product::fromJson(json);
    };
    return cache;
}

// Categories have no table: the snapshot alone, the reply rows after a page
// read and the records after a whole-list read.
ListCache<Category> categoryCache() {
    ListCache<Category> cache;
    cache.snapshotKey = kCategoriesKey;
    cache.toJson = [](const Category& c) {
        return c.toJson();
    };
    return cache;
}

PageRequest productsRequest(int limit, int page, const QString& query,
                            std::optional<int> categoryId) {
    PageRequest request;
    request.path = kInventory;
    request.action = QStringLiteral("products");
    request.page = page;
    request.limit = limit;
    // The search goes before the category, so it is placed here by hand.
    const QString trimmed = query.trimmed();
    // A search of blanks alone is left out, and " tea " is sent as "tea".
    if (!trimmed.isEmpty())
        request.keys.append({QStringLiteral("query"), trimmed});
    // Only a missing category leaves the key out; an id of 0 is still sent.
    if (categoryId)
        request.keys.append({QStringLiteral("category_id"), QString::number(*categoryId)});
    return request;
}

// Unlike the product request, the search goes into the request's own query field, and it is not
// trimmed here.
PageRequest categoriesRequest(int limit, int page, const QString& query) {
    PageRequest request;
    request.path = kInventory;
    request.action = QStringLiteral("categories");
    request.page = page;
    request.limit = limit;
    request.query = query;
    return request;
}

// Shared by both stock reads, which differ only in the action, so their page size and the place of
// the filter stay the same.
PageRequest stockRequest(const QString& action, const QString& filter, int page,
                         const QString& query) {
    PageRequest request;
    request.path = kInventory;
    request.action = action;
    request.page = page;
    request.limit = 50;
    request.keys.append({QStringLiteral("filter"), filter});  // sent even when empty
    request.query = query;
    return request;
}

}  // namespace

InventoryRepository& InventoryRepository::instance() {
    static InventoryRepository _instance(ApiService::instance());
    return _instance;
}

// The keys serve as table columns and, on the way back in productCache, as the JSON names
// Product::fromJson reads. Renaming one here alone would lose that figure when products are read
// from the table. The rates, prices and stock figures are stored as doubles.
QVariantMap InventoryRepository::productRow(const Product& p) {
    return QVariantMap{
        {QStringLiteral("id"), p.id},
        {QStringLiteral("name"), p.name},
        {QStringLiteral("hsn_code"), p.hsnCode},
        {QStringLiteral("unit"), p.unit},
        {QStringLiteral("category"), p.category},
        {QStringLiteral("gst_rate"), p.gstRate.toDouble()},
        {QStringLiteral("sale_price"), p.salePrice.toDouble()},
        {QStringLiteral("purchase_price"), p.purchasePrice.toDouble()},
        {QStringLiteral("stock"), p.stock.toDouble()},
        {QStringLiteral("low_stock_alert"), p.lowStockAlert.toDouble()},
    };
}

QJsonObject InventoryRepository::adjustmentBody(int productId, const QString& reason,
                                                Money quantity) {
    return QJsonObject{
        {QStringLiteral("product_id"), productId},
        {QStringLiteral("quantity"), jsonfields::number(quantity.abs())},
        {QStringLiteral("type"),
         quantity.isNegative() ? QStringLiteral("reduce") : QStringLiteral("add")},
        {QStringLiteral("reason"), reason},
    };
}

// ---- reads ----------------------------------------------------------------

QCoro::Task<PaginatedResult<Product>> InventoryRepository::getProductsPage(
    int limit, int page, QString query, std::optional<int> categoryId) {
    const PageRequest request = productsRequest(limit, page, query, categoryId);
    std::optional<ListCache<Product>> cache;
    // The cache key holds neither page, search nor category, so only the plain first page may use
    // it. Were page 2 or a search for "tea" kept as well, it would take the place of the general
    // list and be shown as such offline. A search of blanks counts as none, in line with
    // productsRequest.
    if (page == 1 && query.trimmed().isEmpty() && !categoryId)
        cache = productCache();
    const std::function<Product(const QJsonObject&)> fromJson = &Product::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<QList<Product>> InventoryRepository::getProducts() {
    const std::optional<int> noCategory;
    // The request describes the first page only; wholeListRead goes on from there. It uses the
    // same cache as the plain first page of getProductsPage, so both keep their result under one
    // key.
    const PageRequest first = productsRequest(200, 1, QString(), noCategory);
    const ListCache<Product> cache = productCache();
    const std::function<Product(const QJsonObject&)> fromJson = &Product::fromJson;
    PaginatedResult<Product> all = co_await wholeListRead(first, fromJson, cache);
    // The list is a member of a local object, which a return does not move by itself, hence the
    // explicit move. The total and page numbers are dropped.
    co_return std::move(all.data);
}

QCoro::Task<PaginatedResult<Category>> InventoryRepository::getCategoriesPage(int limit, int page,
                                                                              QString query) {
    const PageRequest request = categoriesRequest(limit, page, query);
    std::optional<ListCache<Category>> cache;
    // The same rule as for products: a search or a later page must not overwrite the one category
    // snapshot.
    if (page == 1 && query.trimmed().isEmpty())
        cache = categoryCache();
    const std::function<Category(const QJsonObject&)> fromJson = &Category::fromJson;
    co_return co_await pageRead(request, fromJson, cache);
}

QCoro::Task<QList<Category>> InventoryRepository::getCategories() {
    const PageRequest first = categoriesRequest(200, 1, QString());
    const ListCache<Category> cache = categoryCache();
    const std::function<Category(const QJsonObject&)> fromJson = &Category::fromJson;
    PaginatedResult<Category> all = co_await wholeListRead(first, fromJson, cache);
    co_return std::move(all.data);
}

QCoro::Task<PaginatedResult<Product>> InventoryRepository::getStockPage(QString filter, int page,
                                                                        QString query) {
    const PageRequest request = stockRequest(QStringLiteral("stock"), filter, page, query);
    // Left empty on purpose: these rows are products too, but a list filtered to "low" must not
    // replace the full product list in the cache.
    const std::optional<ListCache<Product>> noCache;
    const std::function<Product(const QJsonObject&)> fromJson = &Product::fromJson;
    co_return co_await pageRead(request, fromJson, noCache);
}

// Does by hand what pageRead does for the other lists, because the summary stands beside the rows
// in the reply and would be lost if only the page came back. The request and page helpers are
// still shared, so paging works as in getStockPage.
QCoro::Task<StockSummaryPage> InventoryRepository::getStockSummaryPage(QString filter, int page,
                                                                       QString query) {
    const PageRequest request = stockRequest(QStringLiteral("stock_summary"), filter, page, query);
    const auto params = request.params();
    const QJsonObject reply = co_await api().get(request.path, params);
    const RawPage raw = readPage(reply, request.page, request.limit);

    const QJsonValue summary = reply.value(QStringLiteral("summary"));
    // An absent summary is accepted and later parsed from an empty object. A summary of another
    // type, such as a list, raises an error before any row is converted.
    if (!jsonfields::isAbsent(summary) && !summary.isObject())
        throw ParseError(
            QStringLiteral("The stock summary in the server's reply is not an object."));

    StockSummaryPage result;
    result.data.reserve(raw.rows.size());
    for (const QJsonObject& row : raw.rows) result.data.append(Product::fromJson(row));
    result.total = raw.total;
    result.page = raw.page;
    result.limit = raw.limit;
    result.summary = InventorySummary::fromJson(summary.toObject());
    co_return result;
}

// ---- writes ---------------------------------------------------------------

QCoro::Task<> InventoryRepository::addProduct(QJsonObject body) {
    // The category snapshot is dropped along with the products whenever a product is added,
    // updated or deleted. Changes to figures alone, as in adjustStock and bulkUpdate, drop only
    // the products.
    const QStringList drop{kProductsKey, kCategoriesKey};
    const QString path = actionPath(kInventory, QStringLiteral("add"));
    co_await postWrite(path, body, drop);
}

// Both overloads end in addProduct, so the two body types share one path and one set of dropped
// snapshots.
QCoro::Task<> InventoryRepository::saveProduct(ProductBody product) {
    const QJsonObject body = product.toJson();
    co_await addProduct(body);
}

QCoro::Task<> InventoryRepository::saveProduct(NewProduct product) {
    const QJsonObject body = product.toJson();
    co_await addProduct(body);
}

QCoro::Task<> InventoryRepository::updateProduct(int id, ProductBody product) {
    // The path carries no id here, so the body has to name the product. The deletes differ: they
    // put the id in the path as well.
    const QJsonObject body = withId(id, product.toJson());
    const QStringList drop{kProductsKey, kCategoriesKey};
    const QString path = actionPath(kInventory, QStringLiteral("update"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<> InventoryRepository::deleteProduct(int id) {
    const QStringList drop{kProductsKey, kCategoriesKey};
    const QString path = deletePath(kInventory, QStringLiteral("delete"), id);
    // Products also live in a table, so its name is passed beside the snapshot keys; clearing the
    // snapshots alone would not cover the stored row.
    co_await deleteWrite(path, id, drop, kProductsTable, kNoScrub);
}

QCoro::Task<> InventoryRepository::adjustStock(int productId, QString reason, Money quantity) {
    // The signed quantity is split into size and direction before sending, so callers pass a
    // negative number to take stock away.
    const QJsonObject body = adjustmentBody(productId, reason, quantity);
    const QStringList drop{kProductsKey};
    const QString path = actionPath(kInventory, QStringLiteral("adjust_stock"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<> InventoryRepository::saveCategory(QString name) {
    const QJsonObject body{{QStringLiteral("name"), name}};
    // The product snapshot goes too, because each product record carries its category: after "Tea"
    // is renamed, cached products would still show the old name. The update and delete of a
    // category follow the same rule.
    const QStringList drop{kCategoriesKey, kProductsKey};
    const QString path = actionPath(kInventory, QStringLiteral("add_category"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<> InventoryRepository::updateCategory(int id, QString name) {
    const QJsonObject body = withId(id, QJsonObject{{QStringLiteral("name"), name}});
    const QStringList drop{kCategoriesKey, kProductsKey};
    const QString path = actionPath(kInventory, QStringLiteral("update_category"));
    co_await postWrite(path, body, drop);
}

QCoro::Task<> InventoryRepository::deleteCategory(int id) {
    const QStringList drop{kCategoriesKey, kProductsKey};
    const QString path = deletePath(kInventory, QStringLiteral("delete_category"), id);
    // Categories leave no table rows, so there is no table to name, unlike in deleteProduct.
    const QString noTable;
    co_await deleteWrite(path, id, drop, noTable, kNoScrub);
}

QCoro::Task<> InventoryRepository::bulkUpdate(QList<ProductFigures> items) {
    // All items travel in one request, in the order given. An empty list is not stopped here: it
    // is posted as an empty items array.
    QJsonArray rows;
    for (const ProductFigures& item : items) rows.append(item.toJson());
    const QJsonObject body{{QStringLiteral("items"), rows}};
    const QStringList drop{kProductsKey};
    const QString path = actionPath(kInventory, QStringLiteral("bulk_update"));
    co_await postWrite(path, body, drop);
}

// ---- units ----------------------------------------------------------------

namespace {

// Only the boolean true is accepted; 1, "true" or a missing success is a refusal. A numeric
// message is turned into text with up to 17 significant digits, so 42 gives "42" and 0.1 gives
// "0.10000000000000001". Any other type gives an empty text.
InventoryRepository::UnitWrite unitWriteOf(const QJsonObject& reply) {
    const QJsonValue success = reply.value(QStringLiteral("success"));
    const QJsonValue message = reply.value(QStringLiteral("message"));
    QString text = message.isString()   ? message.toString()
                   : message.isDouble() ? QString::number(message.toDouble(), 'g', 17)
                                        : QString();
    return {success.isBool() && success.toBool(), text};
}

}  // namespace

QCoro::Task<QList<UnitRow>> InventoryRepository::getUnits() {
    const QString path = actionPath(kInventory, QStringLiteral("units"));
    const QJsonObject reply = co_await api().get(path);
    const QJsonValue data = reply.value(QStringLiteral("data"));
    // Missing or null data passes this check and goes on to unitRowsOf; only data of another type,
    // such as an object, raises.
    if (!jsonfields::isAbsent(data) && !data.isArray())
        throw ParseError(QStringLiteral("The unit list in the server's reply is not a list."));
    co_return unitRowsOf(data);
}

QCoro::Task<InventoryRepository::UnitWrite> InventoryRepository::addUnit(QString name,
                                                                         QString symbol) {
    const QJsonObject body{{QStringLiteral("sub_action"), QStringLiteral("add")},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("symbol"), symbol}};
    const QString path = actionPath(kInventory, QStringLiteral("units"));
    // Uses the plain post instead of postWrite, so a reply with success false comes back as a
    // UnitWrite whose message the caller can show. There is no snapshot to drop, since units are
    // not cached.
    const QJsonObject reply = co_await api().post(path, body);
    co_return unitWriteOf(reply);
}

QCoro::Task<InventoryRepository::UnitWrite> InventoryRepository::renameUnit(QJsonValue id,
                                                                            QString name,
                                                                            QString symbol) {
    // The id is passed on as the JSON value the caller holds, so a number stays a number and a
    // text stays a text.
    const QJsonObject body{{QStringLiteral("sub_action"), QStringLiteral("update")},
                           {QStringLiteral("id"), id},
                           {QStringLiteral("name"), name},
                           {QStringLiteral("symbol"), symbol}};
    const QString path = actionPath(kInventory, QStringLiteral("units"));
    const QJsonObject reply = co_await api().post(path, body);
    co_return unitWriteOf(reply);
}

QCoro::Task<> InventoryRepository::deleteUnit(QJsonValue id) {
    // All three unit writes post to the same path that getUnits reads, so sub_action alone tells
    // the server which one is meant.
    const QJsonObject body{{QStringLiteral("sub_action"), QStringLiteral("delete")},
                           {QStringLiteral("id"), id}};
    const QString path = actionPath(kInventory, QStringLiteral("units"));
    co_await api().post(path, body);
}
