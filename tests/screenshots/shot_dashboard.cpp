// Draws the dashboard of a seeded business (a week of invoices, a purchase
// bill, expenses, low stock, an overdue invoice) in the dark and the light
// theme, wide and narrow, and once in Hindi, and saves each as a PNG into the folder given on
// the command line. The figures come from a veltrona-server started here.
//
//   QT_QPA_PLATFORM=offscreen ./shot_dashboard /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/money.h"
#include "features/dashboard/dashboard_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTextStream>
#include <memory>
#include <tuple>
#include <utility>

namespace {

using shots::settle;
using shots::waitFor;

// A business with a week of sales to several customers, a bill, expenses
// and some products running low.
void seed(test::TestServer& server, const QString& token) {
    // Opens the server's own database file, so products, the bill, expenses and the order can be
    // written as plain rows, while customers and invoices go through the server's HTTP interface.
    SqliteDb db;
    db.open(server.dbPath());
    // The highest id is the business registered last, which is the one the rows below must belong
    // to.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Stock and alert level are stored in millionths of a unit, hence the scale factor; the cast
    // to 64 bits comes first so the multiplication is not done in int. Returns the new row's id,
    // which must be read before another insert replaces it.
    const auto product = [&](const char* name, const char* unit, int stock, int alert) {
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro,"
                                  " low_stock_alert_micro, track_stock) VALUES (?, ?, ?, ?, ?, 0)"),
                   {business, QString::fromUtf8(name), QString::fromLatin1(unit),
                    qint64(stock) * Money::kScale, qint64(alert) * Money::kScale});
        return db.lastInsertRowId();
    };
    // Only this id is kept, because each invoice below sells rice. Rice, dal and oil are below
    // their alert levels (3 of 10, 4 of 15, 2 of 12), while sugar at 80 against 20 is the one
    // product that is not low.
    const qint64 rice = product("Basmati Rice 5kg", "Bag", 3, 10);
    product("Toor Dal", "Kg", 4, 15);
    product("Sunflower Oil 1L", "Btl", 2, 12);
    product("Sugar", "Kg", 80, 20);

    QList<qint64> customers;
    for (const char* name : {"Sharma General Store", "Patel Kirana", "Gupta & Sons Traders",
                             "Lakshmi Super Market", "Om Provisions"}) {
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("customer")},
                         {QStringLiteral("name"), QString::fromUtf8(name)}},
                        token);
        // Ids are kept in the order of the names; the invoice loop picks customers by position and
        // the sales order takes the first.
        customers << r.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }

    const QDate today = QDate::currentDate();
    const int amounts[] = {18500, 9200, 24750, 13400, 31200, 8600, 27300};
    // Makes two invoices for each of seven steps, fourteen in all, with i moving from six days ago
    // (0) to today (6).
    for (int i = 0; i < 7; ++i) {
        for (int k = 0; k < 2; ++k) {
            // The step of 3 gives the two invoices of one pass different customers, since 3 is not
            // a multiple of 5. With i = 4 they are customers 4 and 2.
            const qint64 customer = customers[(i + k * 3) % customers.size()];
            // The second invoice takes the next amount in the table and halves it: for i = 0 the
            // two are 18500 and 9200 / 2 = 4600. The modulo wraps i = 6, k = 1 back to the first
            // amount, giving 9250.
            const int amount = amounts[(i + k) % 7] / (k + 1);
            // i + k cycles through Credit, Cash and UPI, so the very first invoice is on credit,
            // which the overdue case below depends on.
            const QString mode = (i + k) % 3 == 0 ? QStringLiteral("Credit")
                                                  : ((i + k) % 3 == 1 ? QStringLiteral("Cash")
                                                                      : QStringLiteral("UPI"));
            // The first invoice is moved back 20 more days, to 26 days ago. With its due date five
            // days later it fell due 21 days ago, and it is the only credit invoice past its date,
            // as the other credit ones get 30 days.
            const QDate day = today.addDays(i - 6 - (i == 0 && k == 0 ? 20 : 0));
            server.post(
                QStringLiteral("/sales.php?action=create_invoice"),
                {{QStringLiteral("customer_id"), QString::number(customer)},
                 {QStringLiteral("date"), day.toString(Qt::ISODate)},
                 {QStringLiteral("due_date"), day.addDays(i == 0 ? 5 : 30).toString(Qt::ISODate)},
                 {QStringLiteral("payment_mode"), mode},
                 {QStringLiteral("is_inter_state"), QStringLiteral("0")},
                 {QStringLiteral("round_off"), QStringLiteral("1")},
                 {QStringLiteral("items"),
                  QJsonArray{QJsonObject{{QStringLiteral("product_id"), QString::number(rice)},
                                         {QStringLiteral("quantity"), QStringLiteral("1")},
                                         {QStringLiteral("qty_display"), QStringLiteral("1")},
                                         {QStringLiteral("price"), QString::number(amount)},
                                         {QStringLiteral("discount"), QStringLiteral("0")},
                                         {QStringLiteral("gst_rate"), QStringLiteral("5")}}}}},
                token);
        }
    }

    // The vendor is written straight to the table, and its id is read at once because the next
    // insert changes what lastInsertRowId returns.
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name) VALUES (?, 'vendor',"
                              " 'Agarwal Wholesale')"),
               {business});
    const qint64 vendor = db.lastInsertRowId();
    const QString day = today.toString(Qt::ISODate);
    // Money columns hold paise, so rupees are multiplied by 100. The bill is for 42000 rupees with
    // 15000 paid, which leaves 27000 owing.
    db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, vendor_id,"
                              " date, total_paise, paid_paise) VALUES (?, 'PB-0001', ?, ?, ?, ?)"),
               {business, vendor, day, qint64(42000) * 100, qint64(15000) * 100});
    const qint64 bill = db.lastInsertRowId();
    // Carries the same 15000 rupees as paid_paise on the bill; change both together or the bill
    // and its payment disagree.
    db.execute(QStringLiteral("INSERT INTO vendor_payments (business_id, vendor_id, bill_id, kind,"
                              " date, amount_paise, mode) VALUES (?, ?, ?, 'bill', ?, ?, 'Cash')"),
               {business, vendor, bill, day, qint64(15000) * 100});
    // Two expenses dated today, 2500 in cash and 6800 by bank transfer, together 9300 rupees.
    for (const auto& [amount, mode] : {std::pair{2500, "Cash"}, std::pair{6800, "Bank Transfer"}}) {
        db.execute(QStringLiteral("INSERT INTO expenses (business_id, date, category,"
                                  " payment_mode, amount_paise) VALUES (?, ?, 'Rent', ?, ?)"),
                   {business, day, QString::fromLatin1(mode), qint64(amount) * 100});
    }
    db.execute(QStringLiteral("INSERT INTO sales_orders (business_id, order_number, status,"
                              " customer_id, date) VALUES (?, 'SO-0001', 'PENDING', ?, ?)"),
               {business, customers.first(), day});
}

}  // namespace

// Checks the arguments before starting a shop, seeds it, signs in, then draws three sizes in each
// theme and one Hindi page, seven pictures in all. A failed save is counted and the run goes on,
// so the exit code reports on the whole set.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_dashboard", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // Must come before a dashboard is built, since each screen reads its figures when it loads.
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    // Dark goes first so that the loop ends in the light theme, which the Hindi picture after it
    // relies on.
    for (const bool dark : {true, false}) {
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        // The first two sizes are tall, to fit more of the page in one picture; the last is the
        // shared laptop size.
        for (const auto& [width, height, tag] :
             {std::tuple{1180, 1900, "wide"}, std::tuple{560, 2300, "narrow"},
              std::tuple{shots::kLaptop.width(), shots::kLaptop.height(), "laptop"}}) {
            // A new window and screen for each size, so layout and loading start afresh. The
            // navigator is declared after the window it uses and is therefore destroyed before it.
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* screen = new DashboardScreen;
            nav.setRootPage(screen, {QStringLiteral("/dashboard"), {}});
            stack.resize(width, height);
            stack.show();
            QElapsedTimer t;
            t.start();
            // Keeps events running while it waits, because the screen can only finish loading if
            // replies are delivered. After 15 seconds it goes on and draws whatever is there.
            while (screen->isLoading() && t.elapsed() < 15000)
                QApplication::processEvents(QEventLoop::AllEvents, 10);
            settle(200);
            // A load error is printed to stderr but does not add to failures; the picture is still
            // saved and shows the page as it stands.
            if (!screen->errorText().isEmpty())
                QTextStream(stderr) << "dashboard failed: " << screen->errorText() << "\n";
            // Theme and size tag make each name unique, for example dashboard_dark_wide.png.
            const QString name =
                QStringLiteral("dashboard_%1_%2.png")
                    .arg(QLatin1String(dark ? "dark" : "light"), QLatin1String(tag));
            if (!shots::save(&stack, out, name))
                ++failures;
        }
    }

    // Hindi, where labels run longer.
    shop.theme().setLocale(QStringLiteral("hi"));
    // Lets the change of language reach the event loop before a new screen is built. The locale is
    // not set back, so a picture added after this point would be in Hindi too.
    settle();
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* screen = new DashboardScreen;
        nav.setRootPage(screen, {QStringLiteral("/dashboard"), {}});
        stack.resize(1180, 1900);
        stack.show();
        QElapsedTimer t;
        t.start();
        while (screen->isLoading() && t.elapsed() < 15000)
            QApplication::processEvents(QEventLoop::AllEvents, 10);
        settle(200);
        // The word light in the name is fixed and is true only because the theme loop finished on
        // light.
        if (!shots::save(&stack, out, QStringLiteral("dashboard_light_wide_hi.png")))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
