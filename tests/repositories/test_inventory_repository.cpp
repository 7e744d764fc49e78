// InventoryRepository against a running veltrona-server, reached through a
// recording proxy (what was asked) that can go away (offline behaviour).

#include "core/database/local_database.h"
#include "core/platform/preferences.h"
#include "core/providers/products_provider.h"
#include "core/repositories/inventory_repository.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"

#include <QtTest>

namespace test_inventory_repository {

namespace {

InventoryRepository& repo() {
    return InventoryRepository::instance();
}

// Returns the first row whose name matches exactly, or a default Product when there is none, so a
// missing product shows up in the caller as a failed comparison on one of its fields.
Product productNamed(const QList<Product>& rows, const QString& name) {
    for (const auto& r : rows)
        if (r.name == name)
            return r;
    return {};
}

}  // namespace

// The server, the proxy and the client environment are built once and shared by the tests, so rows
// in the server's database pile up from test to test. Exact counts still hold because each test
// that talks to the server first makes its own business with newShop() and signs in to it.
class InventoryRepositoryTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Declared after the server it forwards to, so it is destroyed first.
    std::unique_ptr<test::RecordingProxy> m_proxy;

    // A new business, signed in, with `count` products "Item-1" … put
    // straight into the server's database.
    test::Shop newShop(const QString& tag, int count = 0) {
        // The test:: prefix is needed: a plain newShop would find this member function instead of
        // the free one.
        const test::Shop shop = test::newShop(*m_server, tag);
        SqliteDb db;
        db.open(m_server->dbPath());
        // One transaction covers all the rows, and it is committed before the client asks for
        // anything, since the server's own connection can't see uncommitted rows.
        db.exec("BEGIN");
        // The tests count on these values: Item-7 gets barcode 8907, a stock of 7, a sale price of
        // 7000 paise (70 rupees) and the second unit Box. A count of 0 inserts nothing.
        for (int i = 1; i <= count; ++i)
            db.execute(
                "INSERT INTO products (business_id, name, hsn_code, barcode, unit, "
                "sale_price_paise, purchase_price_paise, stock_micro, alt_unit) "
                "VALUES (?, ?, '3401', ?, 'Pcs', 7000, 5000, ?, 'Box')",
                {shop.businessId, QStringLiteral("Item-%1").arg(i), QStringLiteral("890%1").arg(i),
                 qint64(i) * Money::kScale});
        db.exec("COMMIT");
        // Moves the client's token and session scope to the new business, so the repository calls
        // that follow act for it and not for the shop of an earlier test.
        test::signInTo(*m_env, shop);
        return shop;
    }

    // Tells only whether a snapshot is stored under this key for the client's current base URL;
    // its contents are not looked at.
    bool hasSnapshot(const QString& key) const {
        return test::run(LocalDatabase::instance().getSnapshot(
                             key, RepositoryBase::cacheScope(ApiService::instance().baseUrl())))
            .has_value();
    }

private slots:
    void initTestCase() {
        // The order matters: the proxy needs the server's port, and the client is given the
        // proxy's address, not the server's, so that its requests are recorded.
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
    }

    // Qt Test runs this before each test function and each data row. Some tests end with the proxy
    // stopped, so it is started again here, and requests left from earlier are dropped.
    void init() {
        m_proxy->start();
        m_proxy->clear();
    }

    void adjustmentsSendTheSizeAndTheDirection_data() {
        QTest::addColumn<QString>("quantity");
        QTest::addColumn<double>("sent");
        QTest::addColumn<QString>("type");
        QTest::newRow("-3") << "-3" << 3.0 << "reduce";
        QTest::newRow("0") << "0" << 0.0 << "add";
        // Minus zero must not count as a reduction: the direction follows the parsed amount, not
        // the minus sign in the text.
        QTest::newRow("-0") << "-0" << 0.0 << "add";
        QTest::newRow("5") << "5" << 5.0 << "add";
        QTest::newRow("-2.25") << "-2.25" << 2.25 << "reduce";
    }

    void adjustmentsSendTheSizeAndTheDirection() {
        QFETCH(QString, quantity);
        QFETCH(double, sent);
        QFETCH(QString, type);
        // The whole object is compared, so an extra or missing key fails too. The reason keeps its
        // outer spaces, unlike the search text of a stock page, which is trimmed.
        const QJsonObject body =
            InventoryRepository::adjustmentBody(4, " Damaged ", Money::fromString(quantity));
        QCOMPARE(
            body,
            (QJsonObject{
                {"product_id", 4}, {"quantity", sent}, {"type", type}, {"reason", " Damaged "}}));
    }

    // One long scenario in which each step builds on the state left by the one before, so steps
    // can't be reordered or removed on their own.
    void productsCategoriesAndStockAgree() {
        newShop(QStringLiteral("stock"));
        test::run(repo().saveCategory(QStringLiteral("Soaps")));
        QList<Category> categories = test::run(repo().getCategories());
        QCOMPARE(categories.size(), 1);
        const int soapsId = categories[0].id;

        const ProductBody soap{.name = "Neem Soap",
                               .hsnCode = "3401",
                               .salePrice = "70",
                               .purchasePrice = "50",
                               .openingStock = "10",
                               .lowStockAlert = "5",
                               .gstRate = "18.0",
                               .unit = "Pcs",
                               .categoryId = QString::number(soapsId)};
        test::run(repo().saveProduct(soap));
        // With an opening stock of 0 this product is the one counted as out of stock, and it adds
        // 0 × 120 to the stock value.
        const ProductBody oil{.name = "Mustard Oil", .purchasePrice = "120", .openingStock = "0"};
        test::run(repo().saveProduct(oil));

        QList<Product> products = test::run(repo().getProducts());
        QCOMPARE(products.size(), 2);
        const Product neem = productNamed(products, "Neem Soap");
        QCOMPARE(neem.stock, Money(10));
        QCOMPARE(neem.category, QStringLiteral("Soaps"));
        QCOMPARE(neem.categoryId, soapsId);
        QCOMPARE(test::run(repo().getCategories())[0].itemCount, 1);

        // -3 lowers the stock by 3; a reason is kept with the move.
        test::run(repo().adjustStock(neem.id, QStringLiteral("Damaged"), Money(-3)));
        // A second move of the same size shows that moves add up: 10 − 3 − 3 = 4.
        test::run(repo().adjustStock(neem.id, QStringLiteral("Recount"), Money(-3)));
        QCOMPARE(productNamed(test::run(repo().getProducts()), "Neem Soap").stock, Money(4));

        // The summary: 2 items worth 4 × 50, one low (4 ≤ 5), one out.
        StockSummaryPage summary =
            test::run(repo().getStockSummaryPage(QStringLiteral("all"), 1, QString()));
        QCOMPARE(summary.data.size(), 2);
        QCOMPARE(summary.summary.totalItems, 2);
        QCOMPARE(summary.summary.totalValue, Money(200));
        // Mustard Oil is not counted here although its stock is 0: an item that is out is not also
        // low.
        QCOMPARE(summary.summary.lowStockCount, 1);
        QCOMPARE(summary.summary.outOfStockCount, 1);
        summary = test::run(repo().getStockSummaryPage(QStringLiteral("out"), 1, QString()));
        QCOMPARE(summary.data.size(), 1);
        QCOMPARE(summary.data[0].name, QStringLiteral("Mustard Oil"));

        // Cleared so that the comparison below sees just the requests of the next call; it also
        // fails if more than one is sent.
        m_proxy->clear();
        const auto low =
            test::run(repo().getStockPage(QStringLiteral("low"), 1, QStringLiteral(" Neem ")));
        QCOMPARE(low.data.size(), 1);
        QCOMPARE(low.data[0].stock, Money(4));
        QCOMPARE(m_proxy->requests(),
                 QStringList{"GET /erp/api/inventory.php?action=stock&page=1&limit=50&filter=low"
                             "&query=Neem"});

        // A product page of one category: sent after the search, never cached.
        m_proxy->clear();
        const auto inCategory =
            test::run(repo().getProductsPage(50, 1, QStringLiteral("soap"), soapsId));
        QCOMPARE(inCategory.data.size(), 1);
        QCOMPARE(m_proxy->requests(),
                 QStringList{QStringLiteral("GET /erp/api/inventory.php?action=products&page=1"
                                            "&limit=50&query=soap&category_id=%1")
                                 .arg(soapsId)});

        // Categories: renamed, refused while in use, deleted when empty.
        test::run(repo().updateCategory(soapsId, QStringLiteral("Bath Soaps")));
        QCOMPARE(productNamed(test::run(repo().getProducts()), "Neem Soap").category,
                 QStringLiteral("Bath Soaps"));
        QCOMPARE(test::run(repo().getCategories())[0].name, QStringLiteral("Bath Soaps"));
        // Neem Soap still belongs to the category, so the server refuses. The refusal must leave
        // the snapshot, stored by the read just above, in place.
        QVERIFY(!test::errorOf(repo().deleteCategory(soapsId)).isEmpty());
        QVERIFY(hasSnapshot("cache_categories"));
        test::run(repo().deleteProduct(neem.id));
        test::run(repo().deleteCategory(soapsId));
        // Checked before the lists are read again, because a read can store a snapshot anew.
        QVERIFY(!hasSnapshot("cache_categories"));
        QVERIFY(!hasSnapshot("cache_products"));
        QVERIFY(test::run(repo().getCategories()).isEmpty());
        QCOMPARE(test::run(repo().getProducts()).size(), 1);
    }

    void productListsPageByPageWholeAndOffline() {
        newShop(QStringLiteral("shelf"), 250);
        const auto first = test::run(repo().getProductsPage(50, 1));
        QCOMPARE(first.data.size(), 50);
        QCOMPARE(first.total, 250);
        QVERIFY(first.hasMore());
        QCOMPARE(first.data[0].barcode, QStringLiteral("8901"));

        m_proxy->clear();
        // The whole list is read 200 rows at a time: 200 on the first page and 50 on the second,
        // with no third request.
        QCOMPARE(test::run(repo().getProducts()).size(), 250);
        QCOMPARE(m_proxy->requests(),
                 (QStringList{"GET /erp/api/inventory.php?action=products&page=1&limit=200",
                              "GET /erp/api/inventory.php?action=products&page=2&limit=200"}));
        const QString category = QStringLiteral("Daily");
        test::run(repo().saveCategory(category));
        // This read, made while the server can still be reached, stores the snapshot that answers
        // getCategories() offline further down.
        QCOMPARE(test::run(repo().getCategoriesPage(50, 1)).data.size(), 1);

        // Offline: products from the table (ten columns, the rest defaults),
        // one page of them, or all for the whole list; categories from the
        // snapshot, a category filter from nowhere.
        m_proxy->stop();
        const auto offline = test::run(repo().getProductsPage(50, 1));
        // No further page is offered offline, even though the table holds all 250 products.
        QVERIFY(offline.fromCache && !offline.hasMore());
        QCOMPARE(offline.data.size(), 50);
        QCOMPARE(test::run(repo().getProducts()).size(), 250);
        // Item-7 must be among the first 50 rows. It is in order of insertion, but would not be if
        // names were sorted as plain text, where the names starting with Item-1 and Item-2 alone
        // fill 173 places.
        const Product item = productNamed(offline.data, "Item-7");
        QCOMPARE(item.stock, Money(7));
        QCOMPARE(item.salePrice, Money(70));
        // The server has barcode 8907 and the unit Box for this item, so the empty values show
        // that the row came from the local table.
        QVERIFY(item.barcode.isEmpty());
        QVERIFY(!item.hasAltUnit());
        QVERIFY(item.trackStock);
        QCOMPARE(test::run(repo().getCategories()).size(), 1);
        // A filtered page fails offline instead of quietly returning products of other categories.
        QCOMPARE(test::errorOf(repo().getProductsPage(50, 1, QString(), 1)),
                 QStringLiteral("Cannot connect to server."));
        QCOMPARE(test::errorOf(repo().getStockPage(QStringLiteral("all"), 1, QString())),
                 QStringLiteral("Cannot connect to server."));

        // A category saved offline is queued and drops the snapshot: with no
        // table behind it, the category list then fails.
        test::run(repo().saveCategory(category));
        QCOMPARE(test::errorOf(repo().getCategoriesPage(50, 1)),
                 QStringLiteral("Cannot connect to server."));
    }

    // More rows than one reply may carry (the server caps a page at 500):
    // both whole lists page to the end, and offline answer what they cached.
    void wholeListsReadPastTheServersPageCap() {
        // 600 is above the cap of 500 and also an exact multiple of the 200-row product page, so
        // the last page with rows is a full one.
        const test::Shop shop = newShop(QStringLiteral("warehouse"), 600);
        SqliteDb db;
        db.open(m_server->dbPath());
        db.exec("BEGIN");
        for (int i = 1; i <= 600; ++i)
            db.execute("INSERT INTO categories (business_id, name) VALUES (?, ?)",
                       {shop.businessId, QStringLiteral("Shelf-%1").arg(i)});
        db.exec("COMMIT");

        const QList<Product> products = test::run(repo().getProducts());
        QCOMPARE(products.size(), 600);
        // Counting distinct ids catches pages that overlap: a repeated row and a skipped one would
        // still add up to 600.
        QSet<int> ids;
        for (const Product& p : products) ids.insert(p.id);
        QCOMPARE(ids.size(), 600);
        QCOMPARE(test::run(repo().getCategories()).size(), 600);

        m_proxy->stop();
        QCOMPARE(test::run(repo().getProducts()).size(), 600);
        QCOMPARE(test::run(repo().getCategories()).size(), 600);
    }

    void theProductStoreOverTheServer() {
        newShop(QStringLiteral("store"), 60);
        ProductsProvider store;
        test::run(store.loadAll());
        QVERIFY(store.error().isEmpty());
        // 60 rows are more than one page of 50, so this shows that loadAll() doesn't stop after a
        // first page of that size.
        QCOMPARE(store.products().size(), 60);
        QVERIFY(store.categories().isEmpty());

        const Product item = productNamed(store.products(), "Item-9");
        // This goes to the repository directly, not through the store. The stock of 6 checked
        // below (9 − 3) arrives with the reload that save() makes.
        test::run(InventoryRepository::instance().adjustStock(item.id, "Sold loose", Money(-3)));
        const ProductBody fields{.name = "Item-61", .openingStock = "2"};
        test::run(store.save(fields));
        QCOMPARE(store.products().size(), 61);  // all-rows mode reloads every product
        QCOMPARE(productNamed(store.products(), "Item-9").stock, Money(6));

        // The search leaves all-rows mode. Names such as Item-16 don't match, because the text
        // Item-6 has to appear in one piece.
        test::run(store.load(QStringLiteral("Item-6")));
        QCOMPARE(store.products().size(), 3);  // Item-6, Item-60, Item-61
        QVERIFY(!store.hasMore());
    }
};

QTEST_GUILESS_MAIN(InventoryRepositoryTest)

}  // namespace test_inventory_repository

#include "test_inventory_repository.moc"
