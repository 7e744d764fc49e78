// Draws the product list, the stock list, the stock summary, the categories
// and the bulk update grid of a seeded business at 1366 × 768 and saves each
// as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_inventory /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/models/bulk_edit_model.h"
#include "core/platform/preferences.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/money.h"
#include "features/inventory/bulk_update_products_screen.h"
#include "features/inventory/categories_screen.h"
#include "features/inventory/products_screen.h"
#include "features/inventory/stock_screen.h"
#include "features/inventory/stock_summary_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTextStream>

namespace {

using shots::settle;
using shots::waitFor;

// Fills a new shop's database with categories and products, then opens five inventory screens in
// turn and saves a picture of each. Rows are written before sign-in, so the screens find them on
// their first load. One template does the shooting: it builds the screen, waits on a readiness
// test supplied by the caller, optionally alters the screen, and saves it. The product provider is
// registered before the first screen, and its loading state is part of that screen's test.
// Failures are added up, so one bad shot does not keep the others from being taken.
void seed(test::TestServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Holds the new row ids in insertion order, so that a product can name its category by
    // position without knowing the id.
    QList<qint64> categories;
    for (const char* name : {"Grains", "Oils", "Snacks", "Cleaning"}) {
        db.execute(QStringLiteral("INSERT INTO categories (business_id, name) VALUES (?, ?)"),
                   {business, QString::fromLatin1(name)});
        categories << db.lastInsertRowId();
    }
    // One product in everyday units: category is an index into the list above, not a database id,
    // stock and alert are quantities, and the prices are whole rupees.
    struct Item {
        const char* name;
        const char* hsn;
        const char* barcode;
        const char* unit;
        int category;
        double stock, alert;
        int sale, purchase;
    };
    // The quantities cover the cases a stock list has to tell apart: well above the alert level
    // (42 against 10), below it (6.5 against 10), exactly on it (12 against 12), zero, negative
    // (-2), and an alert level of 0. Some rows leave out the barcode, and one the HSN code as
    // well.
    const Item items[] = {
        {"Basmati Rice 5kg", "1006", "8901234567890", "Bag", 0, 42, 10, 525, 460},
        {"Toor Dal", "0713", "", "Kg", 0, 6.5, 10, 142, 120},
        {"Sunflower Oil 1L", "1512", "8902233445566", "Btl", 1, 0, 12, 165, 140},
        {"Mustard Oil 1L", "1514", "", "Btl", 1, 24, 0, 180, 150},
        {"Parle-G Biscuits", "1905", "8901719101038", "Pcs", 2, 300, 50, 10, 8},
        {"Haldiram Bhujia", "2106", "", "Pcs", 2, 12, 12, 55, 44},
        {"Surf Excel 1kg", "3402", "8901030715671", "Pcs", 3, -2, 5, 140, 118},
        {"Phenyl 1L", "", "", "Btl", 3, 18, 0, 90, 65},
    };
    // Quantities are multiplied by Money::kScale before the cast to an integer, so the fraction in
    // 6.5 is not cut off first. Prices go from rupees to paise, for example 525 to 52500.
    for (const Item& i : items) {
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, hsn_code, barcode, "
                           "unit, category_id, stock_micro, low_stock_alert_micro, "
                           "sale_price_paise, purchase_price_paise) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {business, QString::fromUtf8(i.name), QString::fromLatin1(i.hsn),
             QString::fromLatin1(i.barcode), QString::fromLatin1(i.unit), categories[i.category],
             qint64(i.stock * Money::kScale), qint64(i.alert * Money::kScale), qint64(i.sale) * 100,
             qint64(i.purchase) * 100});
    }
}

// Screen must be named at each call, since no argument reveals it to the compiler; with it fixed,
// a plain lambda converts to the std::function parameter. The wait ends when ready() holds or
// after 15 seconds, and in both cases touch runs and the picture is taken, so touch should not
// rely on loaded data without a check.
template <typename Screen, typename Ready>
bool shoot(const QDir& out, const QString& file, const char* route, Ready ready,
           std::function<void(Screen*)> touch = {}) {
    QStackedWidget stack;
    Navigator nav(&stack);
    auto* screen = new Screen;
    nav.setRootPage(screen, {QLatin1String(route), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    QElapsedTimer t;
    t.start();
    while (!ready(screen) && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // An empty std::function tests false, so screens without a touch argument go straight to the
    // shot. The settling after it lets the changes be painted.
    if (touch)
        touch(screen);
    settle(250);
    return shots::save(&stack, out, file);
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_inventory", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    seed(shop.server());
    if (!shop.signIn())
        return 1;
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    auto* products = shop.stores().add(new ProductsProvider);

    int failures = 0;
    // Not loading is not enough here, as that can also hold before a load has begun; requiring a
    // product on show rules out a picture of an empty list.
    failures += !shoot<ProductsScreen>(
        out, QStringLiteral("products.png"), "/products",
        [&](ProductsScreen* s) { return !s->shownProducts().isEmpty() && !products->isLoading(); });
    failures += !shoot<StockScreen>(out, QStringLiteral("stock.png"), "/stock",
                                    [](StockScreen* s) { return !s->isLoading(); });
    failures +=
        !shoot<StockSummaryScreen>(out, QStringLiteral("stock_summary.png"), "/stock-summary",
                                   [](StockSummaryScreen* s) { return !s->isLoading(); });
    failures += !shoot<CategoriesScreen>(out, QStringLiteral("categories.png"), "/categories",
                                         [](CategoriesScreen* s) { return !s->isLoading(); });
    // The edits need loaded rows, so they are made in touch rather than up front. They give one
    // row a new sale price, clear the stock cell of another and call prepareSave(), so the picture
    // shows the grid after changes instead of untouched.
    failures += !shoot<BulkUpdateProductsScreen>(
        out, QStringLiteral("bulk_update.png"), "/products/bulk-update",
        [](BulkUpdateProductsScreen* s) { return !s->isLoading(); },
        [](BulkUpdateProductsScreen* s) {
            s->model()->setCell(1, BulkEditModel::SalePrice, QStringLiteral("150"));
            s->model()->setCell(3, BulkEditModel::Stock, QString());
            s->model()->prepareSave();
        });
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
