#pragma once

#include "core/models/category.h"
#include "core/models/inventory_summary.h"
#include "core/models/paginated_result.h"
#include "core/models/product.h"
#include "core/models/unit_row.h"
#include "core/repositories/repository_base.h"
#include "core/utils/money.h"

#include <qcoro/qcorotask.h>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

// The client's access to the server module "/inventory.php": products,
// categories, the stock list, the stock summary and stock adjustments.
//
// Page 1 of products (no search, no category) and of categories (no search),
// and every whole-list read, are kept for the signed-in business and answered
// from there while the server cannot be reached; products also leave ten
// columns in a table, categories only a snapshot. The stock lists are never
// cached. Writes fail on an error status or a reply with success false; a
// write kept in the offline queue counts as done.
class InventoryRepository : public RepositoryBase {
public:
    static InventoryRepository& instance();

    // Reads
    QCoro::Task<PaginatedResult<Product>> getProductsPage(int limit, int page, QString query = {},
                                                          std::optional<int> categoryId = {});
    QCoro::Task<QList<Product>> getProducts();  // pages of 200, one after another
    QCoro::Task<PaginatedResult<Category>> getCategoriesPage(int limit, int page,
                                                             QString query = {});
    QCoro::Task<QList<Category>> getCategories();
    // `filter` "all" or "low"; 50 rows a page.
    QCoro::Task<PaginatedResult<Product>> getStockPage(QString filter, int page, QString query);
    // `filter` "all", "low" or "out"; 50 rows a page, with the totals of the list.
    QCoro::Task<StockSummaryPage> getStockSummaryPage(QString filter, int page, QString query);

    // Writes
    QCoro::Task<> saveProduct(ProductBody product);
    QCoro::Task<> saveProduct(NewProduct product);
    QCoro::Task<> updateProduct(int id, ProductBody product);
    QCoro::Task<> deleteProduct(int id);
    // Above zero adds stock, below zero removes it.
    QCoro::Task<> adjustStock(int productId, QString reason, Money quantity);
    // A category is sent by its name alone.
    QCoro::Task<> saveCategory(QString name);
    QCoro::Task<> updateCategory(int id, QString name);
    QCoro::Task<> deleteCategory(int id);
    // Sets the given figures of each product.
    QCoro::Task<> bulkUpdate(QList<ProductFigures> items);

    // Units of measurement: the whole list in one reply, never cached.
    QCoro::Task<QList<UnitRow>> getUnits();
    // The server's answer to a unit add or rename: accepted only for
    // `success` exactly true, else its `message` (may be empty). A write
    // kept offline is accepted.
    struct UnitWrite {
        bool accepted = false;
        QString message;
    };
    QCoro::Task<UnitWrite> addUnit(QString name, QString symbol);
    QCoro::Task<UnitWrite> renameUnit(QJsonValue id, QString name, QString symbol);
    // The reply is not read: only a failed request raises.
    QCoro::Task<> deleteUnit(QJsonValue id);

    // The ten columns a product leaves in the table `products`.
    static QVariantMap productRow(const Product& product);
    // The body of a stock adjustment: the size of the quantity and its direction.
    static QJsonObject adjustmentBody(int productId, const QString& reason, Money quantity);

private:
    explicit InventoryRepository(ApiService& api) : RepositoryBase(api) {}

    QCoro::Task<> addProduct(QJsonObject body);
};
