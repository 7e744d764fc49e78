// The item-master lists with 20,000 products on a real veltrona-server over
// HTTP, from the screen's construction to its first page shown:
// - the product list (page 1 of 50 and the categories through the store);
// - the stock summary (page 1 of 50 and the tiles over every product);
// - the stock list (page 1 of both tabs at once).
//
//   QT_QPA_PLATFORM=offscreen ./bench_inventory_lists

#include "core/database/sqlite_db.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/inventory/products_screen.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_summary_screen.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "support/program_pages.h"

#include <benchmark/benchmark.h>
#include <QApplication>

namespace {

// Used both to seed the database and to check the summary's total, so the two cannot drift apart.
constexpr int kProducts = 20'000;
constexpr int kWaitMs = 60'000;

// Both are null until benchPage sets them, which it does before any benchmark runs.
AuthService* auth = nullptr;
ProductsProvider* products = nullptr;

void BM_ProductListFirstPageShown(benchmark::State& state) {
    for (auto _ : state) {
        // The store outlives the screen: wait for the read this screen starts.
        bool sawLoading = false;
        // Connected before the screen exists, so a read begun in its constructor is seen too.
        // Without sawLoading, the second iteration could pass at once on the idle store and the 50
        // products left by the first.
        const QMetaObject::Connection watch =
            QObject::connect(products, &ProductsProvider::changed,
                             [&] { sawLoading = sawLoading || products->isLoading(); });
        ProductsScreen screen;
        screen.resize(1366, 768);
        screen.show();
        if (!test::waitUntil(
                {products}, [&] { return sawLoading && !products->isLoading(); }, kWaitMs) ||
            screen.shownProducts().size() != 50)
            state.SkipWithError("the first page did not arrive");
        // The lambda refers to this iteration's sawLoading while the store lives on, so the
        // connection must end before the variable does.
        QObject::disconnect(watch);
        QCoreApplication::processEvents();  // painted
    }
}

void BM_StockSummaryFirstPageShown(benchmark::State& state) {
    for (auto _ : state) {
        StockSummaryScreen screen;
        screen.resize(1366, 768);
        screen.show();
        // No watch is needed here: the loading flag is asked of the screen, which is new in each
        // iteration. The total must be all 20,000 products although the page holds 50.
        if (!test::waitUntil([&] { return !screen.isLoading(); }, kWaitMs) ||
            screen.rows().size() != 50 || screen.summary().totalItems != kProducts)
            state.SkipWithError("the first page did not arrive");
        QCoreApplication::processEvents();
    }
}

void BM_StockListBothTabsShown(benchmark::State& state) {
    for (auto _ : state) {
        StockScreen screen;
        screen.resize(1366, 768);
        screen.show();
        if (!test::waitUntil([&] { return !screen.isLoading(); }, kWaitMs) ||
            screen.rows(StockScreen::All).size() != 50)
            state.SkipWithError("the first pages did not arrive");
        QCoreApplication::processEvents();
    }
}

// Writes straight into the server's database file rather than through its HTTP calls. For i = 38
// the row is "Product 00038", barcode 8900000038, stock 1,000,000 and alert level 3,000,000, so
// the stock is below its alert. The sale price is 500 above the purchase price in every row.
void seedProducts(test::TestServer& server, qint64 businessId) {
    SqliteDb db;
    db.open(server.dbPath());
    // One transaction for all 20,020 inserts; otherwise SQLite would commit each one on its own,
    // which is far slower. Other connections see none of the rows until COMMIT.
    db.execute(QStringLiteral("BEGIN"));
    for (int c = 1; c <= 20; ++c)
        db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
                   {businessId, QStringLiteral("Category %1").arg(c)});
    for (int i = 0; i < kProducts; ++i)
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, hsn_code, barcode, "
                           "stock_micro, low_stock_alert_micro, purchase_price_paise, "
                           "sale_price_paise) VALUES (?, ?, '1006', ?, ?, ?, ?, ?)"),
            {businessId, QStringLiteral("Product %1").arg(i, 5, 10, QLatin1Char('0')),
             QStringLiteral("89%1").arg(i, 8, 10, QLatin1Char('0')), qint64(i % 37) * 1'000'000,
             qint64(i % 5) * 1'000'000, qint64(1000 + i % 900), qint64(1500 + i % 900)});
    db.execute(QStringLiteral("COMMIT"));
}

// Registered when this page runs, not at start: the benchmark programs of a
// group share one binary (support/program_pages.h).
void registerBenchmarks() {
    // Real time, because much of a page load is spent waiting for the server, which this thread's
    // CPU time would leave out.
    benchmark::RegisterBenchmark("BM_ProductListFirstPageShown", BM_ProductListFirstPageShown)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_StockSummaryFirstPageShown", BM_StockSummaryFirstPageShown)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("BM_StockListBothTabsShown", BM_StockListBothTabsShown)->Unit(benchmark::kMillisecond)->UseRealTime();
}

}  // namespace

static int benchPage(int argc, char** argv) {
    // Set before QApplication, which picks its platform when constructed. A value given by the
    // caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    test::TestEnv env;
    test::TestServer server;
    env.connectClient(server.baseUrl());
    // Declared after the application and the server, so it is destroyed before them.
    AppStores stores;
    auth = stores.add(new AuthService);
    products = stores.add(new ProductsProvider);
    CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"), QStringLiteral("₹"));

    const QString email = QStringLiteral("bench@inventory.example.in");
    const QString password = QStringLiteral("secret pass 1");
    // The business name given here is the one the query below looks up to get the id for the
    // seeded rows.
    server.registerAndLogin(QStringLiteral("Bench"), email, password,
                            QStringLiteral("Bench Stores"));
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 businessId =
        db.scalar(QStringLiteral("SELECT id FROM businesses WHERE name = 'Bench Stores'"))
            .toLongLong();
    seedProducts(server, businessId);
    // The login yields an error when it fails; the page then ends with 1 and no benchmark runs.
    if (test::run(auth->login(email, password)))
        return 1;

    registerBenchmarks();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

VELTRONA_PROGRAM_PAGE(benchPage)
