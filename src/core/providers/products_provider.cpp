#include "core/providers/products_provider.h"

#include "core/repositories/inventory_repository.h"
#include "core/services/tally_auto_push.h"
#include "core/utils/error_utils.h"

#include <QPointer>
#include <exception>

namespace {

ProductsSource repositorySource() {
    ProductsSource source;
    source.page = [](int limit, int page, QString query, std::optional<int> categoryId) {
        return InventoryRepository::instance().getProductsPage(limit, page, query, categoryId);
    };
    source.all = [] {
        return InventoryRepository::instance().getProducts();
    };
    source.categories = [] {
        return InventoryRepository::instance().getCategories();
    };
    source.save = [](ProductBody product) {
        return InventoryRepository::instance().saveProduct(product);
    };
    source.update = [](int id, ProductBody product) {
        return InventoryRepository::instance().updateProduct(id, product);
    };
    source.remove = [](int id) {
        return InventoryRepository::instance().deleteProduct(id);
    };
    source.saveCategory = [](QString name) {
        return InventoryRepository::instance().saveCategory(name);
    };
    return source;
}

}  // namespace

ProductsProvider::ProductsProvider(QObject* parent)
    : ProductsProvider(repositorySource(), parent) {}

ProductsProvider::ProductsProvider(ProductsSource source, QObject* parent)
    : ListStore(parent), m_source(std::move(source)) {}

void ProductsProvider::reset() {
    ListStore::reset();
    m_products = {};
    m_categories = {};
    m_query.clear();
    m_categoryId.reset();
    m_loadedAll = false;
}

QCoro::Task<> ProductsProvider::loadAll(bool refreshCategories) {
    checkSession();
    QPointer<ProductsProvider> self(this);
    const int ticket = listTicket();
    m_isLoading = true;
    m_isLoadingMore = false;
    m_error.clear();
    m_loadedAll = true;
    notifyListeners();

    // Both reads start before either is awaited, and both are awaited.
    const bool withCategories = refreshCategories || m_categories.isEmpty();
    QCoro::Task<QList<Product>> productsTask = m_source.all();
    std::optional<QCoro::Task<QList<Category>>> categoriesTask;
    if (withCategories)
        categoriesTask.emplace(m_source.categories());

    std::exception_ptr failure;
    QList<Product> products;
    QList<Category> categories;
    try {
        products = co_await std::move(productsTask);
    } catch (...) {
        failure = std::current_exception();
    }
    if (categoriesTask) {
        try {
            categories = co_await std::move(*categoriesTask);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
    }
    if (!self || !stillCurrent(ticket))
        co_return;
    if (failure) {
        m_error = friendlyError(failure);
    } else {
        m_products = products;
        if (withCategories)
            m_categories = categories;
        m_currentPage = 1;
        m_hasMore = false;
        m_fromCache = false;
        m_query.clear();
        m_error.clear();
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> ProductsProvider::load(QString query, std::optional<int> categoryId,
                                     bool refreshCategories) {
    checkSession();
    QPointer<ProductsProvider> self(this);
    const int ticket = listTicket();
    m_isLoading = true;
    m_isLoadingMore = false;
    m_error.clear();
    m_currentPage = 1;
    m_hasMore = true;
    m_query = query.trimmed();
    m_categoryId = categoryId;
    m_loadedAll = false;
    notifyListeners();

    std::exception_ptr failure;
    if (refreshCategories || m_categories.isEmpty()) {
        QList<Category> categories;
        try {
            categories = co_await m_source.categories();
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !stillCurrent(ticket))
            co_return;
        if (!failure)
            m_categories = categories;
    }
    PaginatedResult<Product> page;
    if (!failure) {
        try {
            page = co_await m_source.page(kPageSize, 1, m_query, m_categoryId);
        } catch (...) {
            failure = std::current_exception();
        }
        if (!self || !stillCurrent(ticket))
            co_return;
    }
    if (failure) {
        m_error = friendlyError(failure);
    } else {
        m_products = page.data;
        m_currentPage = page.page;
        m_hasMore = page.hasMore();
        m_fromCache = page.fromCache;
        m_error.clear();
    }
    m_isLoading = false;
    notifyListeners();
}

QCoro::Task<> ProductsProvider::loadMore() {
    checkSession();
    if (m_isLoading || m_isLoadingMore || !m_hasMore || m_loadedAll)
        co_return;
    QPointer<ProductsProvider> self(this);
    const int ticket = pageTicket();
    m_isLoadingMore = true;
    notifyListeners();

    std::exception_ptr failure;
    PaginatedResult<Product> page;
    try {
        page = co_await m_source.page(kPageSize, m_currentPage + 1, m_query, m_categoryId);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !stillCurrent(ticket))
        co_return;
    if (failure) {
        m_error = friendlyError(failure);
    } else {
        m_products = m_products + page.data;
        m_currentPage = page.page;
        m_hasMore = page.hasMore();
    }
    m_isLoadingMore = false;
    notifyListeners();
}

QCoro::Task<> ProductsProvider::reload() {
    if (m_loadedAll)
        co_await loadAll(true);
    else
        co_await load(m_query, m_categoryId, true);
}

QCoro::Task<> ProductsProvider::save(ProductBody product) {
    QPointer<ProductsProvider> self(this);
    const std::function<QCoro::Task<>()> write = [this, product] {
        return m_source.save(product);
    };
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    co_await writeThenReload(write, thenReload);
    // Tally knows the category by its name, as this store has just read it.
    QJsonObject saved = product.toJson();
    saved.insert(QStringLiteral("category"), self ? categoryNameOf(product.categoryId) : QString());
    co_await TallyAutoPush::stockItem(saved);
}

QString ProductsProvider::categoryNameOf(const QString& categoryId) const {
    if (categoryId.isEmpty())
        return {};
    for (const Category& category : m_categories) {
        if (QString::number(category.id) == categoryId)
            return category.name;
    }
    return {};
}

QCoro::Task<> ProductsProvider::update(int id, ProductBody product) {
    const std::function<QCoro::Task<>()> write = [this, id, product] {
        return m_source.update(id, product);
    };
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    co_await writeThenReload(write, thenReload);
}

QCoro::Task<> ProductsProvider::remove(int id) {
    const std::function<QCoro::Task<>()> write = [this, id] {
        return m_source.remove(id);
    };
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    co_await writeThenReload(write, thenReload);
}

QCoro::Task<> ProductsProvider::saveCategory(QString name) {
    const std::function<QCoro::Task<>()> write = [this, name] {
        return m_source.saveCategory(name);
    };
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    co_await writeThenReload(write, thenReload);
}
