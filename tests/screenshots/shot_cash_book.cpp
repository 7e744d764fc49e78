// Draws the cash and bank book (both tabs) and the day book of a seeded
// business at 1366 × 768, in the light and the dark theme, and saves each as
// a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_cash_book /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "features/accounting/cash_book/cash_book_screen.h"
#include "features/accounting/day_book/day_book_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using shots::settle;

// The product is written straight into the server's database, and parties, bank and transactions
// go through its HTTP actions. The product comes first because the sales refer to its id.
void seed(shots::Shop& shop) {
    test::TestServer& server = shop.server();
    SqliteDb db;
    db.open(server.dbPath());
    // Takes the highest business id, which is the shop's own as long as no other business is added
    // after it.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Stock is stored in millionths and prices in paise: 1000000000 is 1000 pieces, and 52500 is
    // ₹525, the price the sales below send.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro, "
                              "sale_price_paise, purchase_price_paise) "
                              "VALUES (?, 'Basmati Rice 5kg', 'Pcs', 1000000000, 52500, 46000)"),
               {business});
    // Has to follow the insert directly on the same connection, as another insert would replace
    // this id.
    const qint64 product = db.lastInsertRowId();
    const auto post = [&](const char* path, const QJsonObject& body) {
        return server.post(QString::fromLatin1(path), body, shop.token());
    };
    // The reply holds the new party under its own type, "customer" or "vendor", so type is both
    // sent and used as the key for reading the id.
    const auto party = [&](const QString& type, const QString& name) {
        return post("/parties.php?action=add", {{"type", type}, {"name", name}})
            .json.value(type)
            .toObject()
            .value("id")
            .toInteger();
    };
    const qint64 asha = party("customer", "Asha General Stores");
    const qint64 ravi = party("customer", "Ravi Traders");
    const qint64 mill = party("vendor", "Shree Oil Mill");
    post("/accounting.php?action=add_bank", {{"name", "Current account"},
                                             {"bank_name", "State Bank of India"},
                                             {"opening_balance", "250000"}});

    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    // Counts from the first of the month and stops at today, so no date lies in the future. On the
    // 5th, day(2) is the 3rd, while day(9) is cut back to the 5th.
    const auto day = [&](int offset) {
        return std::min(first.addDays(offset), today).toString(Qt::ISODate);
    };
    const auto sale = [&](qint64 customer, const QString& date, const char* qty, const char* mode) {
        post("/sales.php?action=create_invoice",
             {{"customer_id", QString::number(customer)},
              {"date", date},
              {"payment_mode", mode},
              {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                               {"quantity", qty},
                                               {"price", "525"},
                                               {"gst_rate", "5"}}}}});
    };
    const auto expense = [&](const QString& date, const char* category, const char* amount,
                             const char* mode) {
        post("/purchase.php?action=add_expense", {{"amount", amount},
                                                  {"category", category},
                                                  {"description", ""},
                                                  {"payment_mode", mode},
                                                  {"date", date}});
    };
    // Mixes the rows by remainders. Rounds 0, 3, 6 and 9 sell 7 pieces and the others 2; rounds 3,
    // 7 and 11 are paid by UPI and the rest in cash. Expenses fall in rounds 1, 4, 7 and 10,
    // alternating between electricity and transport.
    for (int i = 0; i < 12; ++i) {
        sale(i % 2 ? asha : ravi, day(i), i % 3 ? "2" : "7", i % 4 == 3 ? "UPI" : "Cash");
        if (i % 3 == 1)
            expense(day(i), i % 2 ? "Electricity" : "Transport", i % 2 ? "1840" : "350", "Cash");
    }
    // Rent and the vendor advance are money going out by bank transfer and UPI, where the loop's
    // expenses are all paid in cash.
    expense(day(2), "Rent", "18000", "Bank Transfer");
    post("/purchase.php?action=record_vendor_advance",
         {{"vendor_id", mill}, {"amount", "5000"}, {"mode", "UPI"}, {"date", day(4)}});
    post("/accounting.php?action=add_payment", {{"type", "receipt"},
                                                {"party_name", "Walk-in"},
                                                {"party_type", "customer"},
                                                {"amount", 1200},
                                                {"payment_mode", "Cash"},
                                                {"date", today.toString(Qt::ISODate)},
                                                {"is_advance", 1}});
    // The loop's dates end on the 12th at the latest. Together with the receipt above, this sale
    // and the next expense give today some rows on whatever day of the month the program runs.
    sale(asha, today.toString(Qt::ISODate), "3", "Cash");
    expense(today.toString(Qt::ISODate), "Tea and snacks", "120", "Cash");
}

// Makes a Screen the root page of the caller's stack, waits for its load to end and returns it.
// The caller keeps stack and navigator alive for as long as it uses the page. Screen needs a
// state() that compares with ReportScreen::State.
template <typename Screen>
Screen* open(QStackedWidget& stack, Navigator& nav, const char* route) {
    auto* screen = new Screen;
    nav.setRootPage(screen, {QLatin1String(route), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    QElapsedTimer t;
    t.start();
    // Runs events until the report leaves the Loading state, whatever state follows, and gives up
    // after 15 seconds so that a stuck load can't hang the program.
    while (screen->state() == ReportScreen::State::Loading && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(250);
    return screen;
}

// Draws the three pictures in the current theme and returns how many could not be saved. The
// suffix goes before the extension: "cash_book" with "_dark" becomes cash_book_dark.png.
int shootAll(const QDir& out, const QString& suffix) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    int failures = 0;
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        CashBookScreen* books = open<CashBookScreen>(stack, nav, "/cash-book");
        // save() reports success, so its negation adds 1 for a failed picture and 0 otherwise.
        failures += !shots::save(&stack, out, name("cash_book"));
        // The second tab belongs to the page already loaded, so a short settle is enough here and
        // open() isn't called again.
        books->tabs()->setCurrentIndex(1);
        settle(150);
        failures += !shots::save(&stack, out, name("bank_book"));
    }
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        open<DayBookScreen>(stack, nav, "/day-book");
        failures += !shots::save(&stack, out, name("day_book"));
    }
    return failures;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_cash_book", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    seed(shop);
    if (!shop.signIn())
        return 1;
    // Brings the program to the light theme first, whichever it starts in. The single toggle below
    // then surely gives dark, which the "_dark" suffix relies on.
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    int failures = shootAll(out, QString());
    shop.theme().toggle();
    settle(150);
    failures += shootAll(out, QStringLiteral("_dark"));
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
