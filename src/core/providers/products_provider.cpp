/*
 * Holds the product rows together with the categories, in one of two modes: every product, or the
 * pages of one search. A read builds a fetch that returns the change to make, and m_read decides
 * whether that change is applied. Writes run through writeThenReload(), whose reload picks the
 * mode from m_loadedAll. The default source forwards to the InventoryRepository singleton.
 */
#include "core/providers/products_provider.h"

#include "core/repositories/inventory_repository.h"
#include "core/services/tally_auto_push.h"

#include <QPointer>
#include <exception>
#include <optional>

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
    : ListStore(parent), m_source(std::move(source)) {
    // Stock moves with every document, note and import made anywhere.
    followWrites(Held::Products, [this] { return reload(); });
}

// Emptying the categories also makes the next load() or loadAll() read them again, even when
// refreshCategories is false, because both test for an empty list.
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
    // Set before the reply comes, so a loadMore() called meanwhile returns at once and a reload
    // after a write repeats this mode.
    m_loadedAll = true;
    const bool withCategories = refreshCategories || m_categories.isEmpty();
    const PagedRead::Fetch read = [this, withCategories]() -> QCoro::Task<PagedRead::Apply> {
        // Both reads start before either is awaited, and both are awaited.
        QCoro::Task<QList<Product>> productsTask = m_source.all();
        std::optional<QCoro::Task<QList<Category>>> categoriesTask;
        if (withCategories)
            categoriesTask.emplace(m_source.categories());
        // A products failure is held back until the categories have been awaited too. If both
        // fail, the products' failure is the one reported.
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
        // One failure discards both lists: PagedRead::reply() catches it, no change is applied,
        // and the rows held before stay.
        if (failure)
            std::rethrow_exception(failure);
        const PagedRead::Apply keep = [this, products, categories, withCategories] {
            m_products = products;
            // When no categories were asked for, the captured list is empty and would wipe the
            // held ones.
            if (withCategories)
                m_categories = categories;
            m_query.clear();
        };
        co_return wholeListApplied(keep);
    };
    co_await m_read.first(read);
}

QCoro::Task<> ProductsProvider::load(QString query, std::optional<int> categoryId,
                                     bool refreshCategories) {
    checkSession();
    // This read has a categories step and does not go through readFirstPage(), so it starts the
    // paging over itself.
    m_currentPage = 1;
    m_hasMore = true;
    m_query = query.trimmed();
    m_categoryId = categoryId;
    m_loadedAll = false;
    const bool withCategories = refreshCategories || m_categories.isEmpty();
    // Must come after m_query and m_categoryId are set, because pages() copies them. The page
    // asked for once the categories are in then still belongs to this search.
    const PageOf<Product> fetch = pages();
    const PagedRead::Fetch read = [this, fetch, withCategories]() -> QCoro::Task<PagedRead::Apply> {
        // The categories first; categories that cannot be read end the load
        // before the products, and a load replaced meanwhile asks no page.
        if (withCategories) {
            QPointer<ProductsProvider> self(this);
            // The closure is started from first(), which has raised the generation by then, so
            // loads() is this read's own ticket.
            const int ticket = m_read.loads();
            const QList<Category> categories = co_await m_source.categories();
            // `self` is tested first because stillCurrent() touches members. The empty change
            // returned here is never run, as reply() finds the owner gone or the ticket stale.
            if (!self || !stillCurrent(ticket))
                co_return PagedRead::Apply();
            // Stored straight away and not as part of the returned change, so the new categories
            // stay even if the products page then fails.
            m_categories = categories;
        }
        PaginatedResult<Product> page = co_await fetch(1);
        const TakeRows<Product> keep = [this](QList<Product> rows) {
            m_products = rows;
        };
        co_return pageApplied(std::move(page), keep, true);
    };
    co_await m_read.first(read);
}

QCoro::Task<> ProductsProvider::loadMore() {
    checkSession();
    if (m_loadedAll)
        co_return;
    const PageOf<Product> fetch = pages();
    const TakeRows<Product> add = [this](QList<Product> rows) {
        // Runs only if no first read began since the page was asked for, so the new rows follow
        // the ones they belong to: 50 held and 20 read give 70.
        m_products = m_products + rows;
    };
    co_await readNextPage(fetch, add);
}

// The search and category are copied when this is called, while the source is looked up through
// `this` on each page request, so the store must still exist then.
ListStore::PageOf<Product> ProductsProvider::pages() {
    return [this, query = m_query, categoryId = m_categoryId](int page) {
        return m_source.page(kPageSize, page, query, categoryId);
    };
}

// In paged mode the list goes back to page 1: after three full pages, the 150 rows held are
// replaced by at most 50.
QCoro::Task<> ProductsProvider::reload() {
    if (m_loadedAll)
        co_await loadAll(true);
    else
        co_await load(m_query, m_categoryId, true);
}

QCoro::Task<> ProductsProvider::save(ProductBody product) {
    // The store may be destroyed during the write or the reload. `product` lives in this
    // coroutine's frame, so the push below still has its data and only the category name is left
    // empty.
    QPointer<ProductsProvider> self(this);
    const std::function<QCoro::Task<>()> write = [this, product] {
        return m_source.save(product);
    };
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    // A failed write throws out of here and skips the push. A failed reload lands in error()
    // without throwing, so the push still follows, with the name looked up in the categories held.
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
        // Ids are compared as text, because the body carries its category id as a string: "7"
        // matches id 7, but "07" matches nothing.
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

// The row is not cut out of m_products here; it stays in the list until the reload's reply
// replaces the rows.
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
    // reload() asks for the categories even when some are held, which is how the new one gets into
    // m_categories.
    const std::function<QCoro::Task<>()> thenReload = [this] {
        return reload();
    };
    co_await writeThenReload(write, thenReload);
}
