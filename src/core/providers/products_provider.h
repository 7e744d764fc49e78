#pragma once

#include "core/models/category.h"
#include "core/models/paginated_result.h"
#include "core/models/product.h"
#include "core/providers/list_store.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

// Where the product store reads and writes: the repository in the
// application, a stand-in in tests.
struct ProductsSource {
    std::function<QCoro::Task<PaginatedResult<Product>>(int limit, int page, QString query,
                                                        std::optional<int> categoryId)>
        page;
    std::function<QCoro::Task<QList<Product>>()> all;
    std::function<QCoro::Task<QList<Category>>()> categories;
    std::function<QCoro::Task<>(ProductBody product)> save;
    std::function<QCoro::Task<>(int id, ProductBody product)> update;
    std::function<QCoro::Task<>(int id)> remove;
    std::function<QCoro::Task<>(QString name)> saveCategory;
};

// The products and categories shared by the screens: the product list reads
// page by page with its search and category, entry forms read every product.
// Makes no request until a screen asks. Writes are followed by a reload in
// the same mode, categories included; a failed write reaches the caller and
// reloads nothing.
class ProductsProvider : public ListStore {
    Q_OBJECT
public:
    // Over InventoryRepository.
    explicit ProductsProvider(QObject* parent = nullptr);
    explicit ProductsProvider(ProductsSource source, QObject* parent = nullptr);

    const QList<Product>& products() const { return m_products; }
    const QList<Category>& categories() const { return m_categories; }
    QString query() const { return m_query; }
    std::optional<int> categoryId() const { return m_categoryId; }
    bool loadedAll() const { return m_loadedAll; }

    // Every product, and every category too when asked or when none are held
    // (both read at the same time). The category filter is kept.
    QCoro::Task<> loadAll(bool refreshCategories = true);
    // Page 1 of the products matching the trimmed query and the category;
    // the categories are read first when asked or when none are held.
    QCoro::Task<> load(QString query = {}, std::optional<int> categoryId = {},
                       bool refreshCategories = false);
    // The next page of the same query and category; does nothing while a
    // read runs, after loadAll or when no page is left.
    QCoro::Task<> loadMore();

    // A new product; once the write went through (kept offline counts), it
    // goes to Tally as a stock item when auto-push is on, with "category"
    // set to the name of the category whose id is the body's (empty when
    // none matches), without waiting for Tally. Entry forms therefore push
    // nothing themselves.
    QCoro::Task<> save(ProductBody product);
    QCoro::Task<> update(int id, ProductBody product);
    QCoro::Task<> remove(int id);
    QCoro::Task<> saveCategory(QString name);

protected:
    void reset() override;

private:
    QCoro::Task<> reload();
    // The pages of the search and category held.
    PageOf<Product> pages();
    QString categoryNameOf(const QString& categoryId) const;

    ProductsSource m_source;
    QList<Product> m_products;
    QList<Category> m_categories;
    QString m_query;
    std::optional<int> m_categoryId;
    bool m_loadedAll = false;
};
