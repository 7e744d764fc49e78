// Draws the report and register screens (godowns, batch expiry, serial
// numbers, salesmen and commission, fixed assets, stock summary) of a seeded
// business at 1366 × 768, in the light and the dark theme, and saves each as
// a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_reports /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/models/fixed_asset.h"
#include "core/platform/clock.h"
#include "core/repositories/business_tools_repository.h"
#include "core/repositories/fixed_assets_repository.h"
#include "core/repositories/stock_places_repository.h"
#include "core/utils/money.h"
#include "features/business/expiry_report_screen.h"
#include "features/business/fixed_assets_screen.h"
#include "features/business/godowns_screen.h"
#include "features/business/salesmen_screen.h"
#include "features/business_plus/serial_numbers_screen.h"
#include "features/inventory/stock_summary_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using shots::settle;

// Fills a shop with stock data in two stages and photographs nine views of its report screens in
// each theme, eighteen PNGs in all. Five products go directly into the database before sign-in;
// godowns, stock transfers, serials, salesmen and assets follow after it, through the app's own
// repositories. The product ids returned by the first stage tie the two together, and their order
// is relied on by index. Each view is a freshly built screen that is polled until its own test for
// readiness holds, then switched to another tab where the view needs it.
QList<qint64> seedProducts(test::TestServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    struct Item {
        const char* name;
        const char* unit;
        double stock;
        int sale, purchase;
    };
    // The order is a contract with seedThroughServer(), which moves items 0 and 2 between godowns
    // and gives serials to item 3. A new product belongs at the end of the list.
    const Item items[] = {
        {"Basmati Rice 5kg", "Bag", 42, 525, 460}, {"Toor Dal", "Kg", 6.5, 142, 120},
        {"Sunflower Oil 1L", "Btl", 20, 165, 140}, {"Mi Phone 12", "Pcs", 3, 12999, 11000},
        {"Surf Excel 1kg", "Pcs", 9, 140, 118},
    };
    QList<qint64> ids;
    for (const Item& i : items) {
        // Stock is a fraction here and an integer in the table, so 6.5 Kg is stored as 6.5 times
        // Money::kScale. Prices go from rupees to paise, which makes 142 into 14200.
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro, "
                           "sale_price_paise, purchase_price_paise) "
                           "VALUES (?, ?, ?, ?, ?, ?)"),
            {business, QString::fromUtf8(i.name), QString::fromLatin1(i.unit),
             qint64(i.stock * Money::kScale), qint64(i.sale) * 100, qint64(i.purchase) * 100});
        ids << db.lastInsertRowId();
    }
    return ids;
}

// Must run after sign-in: these calls pass no token of their own and rely on the session the
// repositories work with. Each one is run to its end before the next starts, because later steps
// use what earlier ones stored.
void seedThroughServer(const QList<qint64>& products) {
    StockPlacesRepository& places = StockPlacesRepository::instance();
    test::run(places.saveGodown(std::nullopt, QStringLiteral("Back Store"),
                                QStringLiteral("Shop No. 4, Station Road")));
    const QList<Godown> godowns = test::run(places.getGodowns());
    // A transfer needs two places, so the moves are skipped if the list holds fewer than two.
    if (godowns.size() >= 2) {
        // The main godown may be listed first or second, so its flag decides and the other of the
        // two becomes the back store. If entry 0 is not the main one, entry 1 is taken as main
        // without a further test.
        const int main = godowns[0].isMain ? *godowns[0].intId() : *godowns[1].intId();
        const int back = godowns[0].isMain ? *godowns[1].intId() : *godowns[0].intId();
        // 12 of the 42 bags of rice are moved, and below it 5 of the 20 bottles of oil, so both
        // amounts stay within the seeded stock.
        test::run(places.transferStock(int(products[0]), main, back, 12,
                                       QStringLiteral("Festival stock")));
        test::run(places.transferStock(int(products[2]), main, back, 5, QString()));
    }
    // One serial per line, three in all, which agrees with the phone's seeded stock of 3.
    test::run(
        places.addSerials(int(products[3]), QStringLiteral("MI12-0001\nMI12-0002\nMI12-0003")));
    BusinessToolsRepository& tools = BusinessToolsRepository::instance();
    test::run(tools.saveSalesman(std::nullopt, QStringLiteral("Suresh Patil"),
                                 QStringLiteral("9820012345"), Money::fromString(u"2.5")));
    test::run(tools.saveSalesman(std::nullopt, QStringLiteral("Meena Joshi"), QString(),
                                 Money::fromString(u"3")));
    // blank() supplies the fields that are not set here. The laptop keeps its depreciation method
    // from there, while the racks below set SLM themselves.
    FixedAssetInput laptop = FixedAssetInput::blank(QDate(2024, 4, 10));
    laptop.name = QStringLiteral("Billing Laptop");
    laptop.category = QStringLiteral("Computers");
    laptop.costText = QStringLiteral("58000");
    laptop.rateText = QStringLiteral("40");
    test::run(FixedAssetsRepository::instance().save(laptop));
    FixedAssetInput shelf = FixedAssetInput::blank(QDate(2023, 6, 1));
    shelf.name = QStringLiteral("Steel Racks");
    shelf.category = QStringLiteral("Furniture");
    shelf.costText = QStringLiteral("24500");
    shelf.method = QStringLiteral("SLM");
    shelf.rateText = QStringLiteral("10");
    test::run(FixedAssetsRepository::instance().save(shelf));
}

// Screen has to be named in the call, while Ready is deduced from the lambda. Each screen class
// reports loading in its own way, so the caller passes the test. After 15 seconds without success
// the shot is taken all the same.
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
    // The default is an empty function, which tests false and is skipped. It runs after the wait,
    // so that a tab is switched on a loaded screen, and before the settling, so that the new tab
    // has time to be drawn.
    if (touch)
        touch(screen);
    settle(250);
    return shots::save(&stack, out, file);
}

// Indexes start at 0, so 1 is the second tab. A screen without a tab widget is left as it is, and
// with several the one findChild() meets first is used.
void showTab(QWidget* screen, int index) {
    if (auto* tabs = screen->findChild<QTabWidget*>())
        tabs->setCurrentIndex(index);
}

int shootAll(const QDir& out, const QString& suffix) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    int failures = 0;
    failures += !shoot<GodownsScreen>(out, name("godowns"), "/godowns",
                                      [](GodownsScreen* s) { return !s->isLoading(); });
    // The same route is opened again for each tab, so no shot depends on the tab an earlier one
    // left open.
    failures += !shoot<GodownsScreen>(
        out, name("godown_stock"), "/godowns", [](GodownsScreen* s) { return !s->isLoading(); },
        [](GodownsScreen* s) { showTab(s, 1); });
    failures += !shoot<GodownsScreen>(
        out, name("godown_transfers"), "/godowns", [](GodownsScreen* s) { return !s->isLoading(); },
        [](GodownsScreen* s) { showTab(s, 2); });
    failures += !shoot<ExpiryReportScreen>(out, name("expiry"), "/expiry-report",
                                           [](ExpiryReportScreen* s) { return !s->isLoading(); });
    // Not loading is not enough here, as the list must also have rows. The three serials added
    // during seeding satisfy this; with none, the wait would run to its limit of 15 seconds.
    failures += !shoot<SerialNumbersScreen>(
        out, name("serials"), "/serial-numbers",
        [](SerialNumbersScreen* s) { return !s->isLoading() && !s->rows().isEmpty(); });
    // The screen opens on the tab saved as the commission picture, so this shot needs no touch.
    // The next one moves to index 1 for the list of salesmen.
    failures += !shoot<SalesmenScreen>(out, name("commission"), "/salesmen", [](SalesmenScreen* s) {
        return s->view() != SalesmenScreen::View::Loading;
    });
    failures += !shoot<SalesmenScreen>(
        out, name("salesmen"), "/salesmen",
        [](SalesmenScreen* s) { return s->view() != SalesmenScreen::View::Loading; },
        [](SalesmenScreen* s) { showTab(s, 1); });
    failures += !shoot<FixedAssetsScreen>(
        out, name("fixed_assets"), "/fixed-assets",
        [](FixedAssetsScreen* s) { return s->view() != FixedAssetsScreen::View::Loading; });
    failures += !shoot<StockSummaryScreen>(out, name("stock_summary"), "/stock-summary",
                                           [](StockSummaryScreen* s) { return !s->isLoading(); });
    return failures;
}

}  // namespace

// The name shotPage is used again in the other screenshot programs; static keeps this one local to
// its file, where the macro on the last line takes it up.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_reports", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    // This stage needs only the server's database file, so it can come before sign-in. The second
    // stage has to wait until signIn() has succeeded.
    const QList<qint64> products = seedProducts(shop.server());
    if (!shop.signIn())
        return 1;
    seedThroughServer(products);
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    int failures = shootAll(out, QString());
    shop.theme().toggle();
    settle(150);
    failures += shootAll(out, QStringLiteral("_dark"));
    // The count of failures is reduced to 0 or 1, so the exit code says that something failed but
    // not how much.
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
