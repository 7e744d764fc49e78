// Draws the trial balance, the balance sheet, the profit and loss and the
// cash flow of a seeded business (opening balances, sales paid and on
// credit, a bill, expenses, the owner's capital and a machine), in the dark
// and the light theme at 1366 × 768, and saves each as a PNG into the folder
// given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_statements /tmp/shots

#include "features/accounting/statements/balance_sheet_screen.h"
#include "features/accounting/statements/cash_flow_screen.h"
#include "features/accounting/statements/profit_loss_screen.h"
#include "features/accounting/statements/trial_balance_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Builds a small set of books through the server's HTTP calls alone, then photographs four
// financial statements in each theme, eight PNGs in all. Ids returned by early requests feed later
// ones: parties and the product come before the invoices, and accounts are looked up before the
// journal entry. Seeding runs with the shop's token before sign-in, so the figures are on the
// server when the screens load. Each statement gets its own stack and navigator, and the picture
// waits until a load has settled.
void seed(test::TestServer& server, const QString& token) {
    const auto post = [&](const QString& path, const QJsonObject& body) {
        return server.post(path, body, token).json;
    };
    const QString today = QDate::currentDate().toString(Qt::ISODate);
    // A vendor's opening balance is owed by the shop and any other party's is owed to it, so 8000
    // for the vendor goes in as to_pay and 12000 for the customer as to_receive. The id is 0 if
    // the reply holds no party.
    const auto partyId = [&](const char* type, const char* name, int opening) {
        return post(QStringLiteral("/parties.php?action=add"),
                    {{"type", type},
                     {"name", name},
                     {"opening_balance", QString::number(opening)},
                     {"balance_type",
                      QLatin1String(type) == QLatin1String("vendor") ? "to_pay" : "to_receive"}})
            .value("party")
            .toObject()
            .value("id")
            .toInteger();
    };
    const qint64 customer = partyId("customer", "Mehta Traders", 12000);
    const qint64 walkIn = partyId("customer", "Anil Kumar", 0);
    const qint64 vendor = partyId("vendor", "Gupta Wholesale", 8000);
    post(QStringLiteral("/inventory.php?action=add"),
         {{"name", "Basmati Rice 5kg"}, {"sale_price", "650"}, {"opening_stock", "500"}});
    // The id is taken from the product list and not from the reply to the add. The first row is
    // the right one because seeding adds just this one product.
    const qint64 product = server.get("/inventory.php?action=products&page=1&limit=50", token)
                               .json.value("data")
                               .toArray()
                               .first()
                               .toObject()
                               .value("id")
                               .toInteger();
    // Numbers are turned into text for the request. items(40, 650) is one line of 40 units worth
    // 26000, with a GST rate of 5.
    const auto items = [&](int quantity, int price) {
        return QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                      {"quantity", QString::number(quantity)},
                                      {"price", QString::number(price)},
                                      {"gst_rate", "5"}}};
    };
    // The credit sale leaves 26000 before tax to be collected, while the next one brings 7800 in
    // cash. Together they take 52 units, well within the opening stock of 500.
    post(QStringLiteral("/sales.php?action=create_invoice"),
         {{"customer_id", QString::number(customer)},
          {"date", today},
          {"payment_mode", "Credit"},
          {"items", items(40, 650)}});
    post(QStringLiteral("/sales.php?action=create_invoice"),
         {{"customer_id", QString::number(walkIn)},
          {"date", today},
          {"payment_mode", "Cash"},
          {"items", items(12, 650)}});
    // 60 units at 480 make a bill of 28800 before tax, and on credit it adds to what the vendor is
    // owed.
    post(QStringLiteral("/purchase.php?action=create_invoice"),
         {{"vendor_id", QString::number(vendor)},
          {"date", today},
          {"payment_mode", "Credit"},
          {"items", items(60, 480)}});
    // The three come to 40200, of which 37000 is paid from the bank and 3200 in cash.
    const struct {
        const char *category, *amount, *mode;
    } expenses[] = {{"Rent", "15000", "Bank"},
                    {"Electricity", "3200", "Cash"},
                    {"Salaries and Wages", "22000", "Bank"}};
    for (const auto& e : expenses)
        post(QStringLiteral("/purchase.php?action=add_expense"), {{"amount", e.amount},
                                                                  {"category", e.category},
                                                                  {"payment_mode", e.mode},
                                                                  {"date", today}});
    post(QStringLiteral("/business_plus.php?action=save_fixed_asset"),
         {{"name", "Delivery Van"},
          {"category", "Vehicles"},
          {"purchase_date", QDate::currentDate().addMonths(-8).toString(Qt::ISODate)},
          {"cost", 450000},
          {"paid_from", "Bank"},
          {"depreciation_method", "WDV"},
          {"depreciation_rate", 15},
          {"salvage_value", 0},
          {"notes", ""}});
    // The name must match exactly, including case, and the chart is fetched again on each call.
    // The 0 for no match is written as qint64 because a lambda without a stated return type needs
    // the same type from each return.
    const auto accountId = [&](const QString& name) {
        for (const QJsonValue& v : server.get("/accounting.php?action=chart_of_accounts", token)
                                       .json.value("accounts")
                                       .toArray())
            if (v.toObject().value("name").toString() == name)
                return v.toObject().value("id").toInteger();
        return qint64(0);
    };
    // The two sides must be equal for the entry to balance, so a change to one amount needs the
    // same change in the other. By the amounts seeded here, 500000 less 450000 for the van and
    // 37000 for expenses leaves 13000 at the bank.
    post(QStringLiteral("/accounting.php?action=create_journal_entry"),
         {{"date", today},
          {"narration", "Capital brought in"},
          {"lines", QJsonArray{QJsonObject{{"account_id", accountId("Bank Accounts")},
                                           {"entry_type", "DEBIT"},
                                           {"amount", 500000}},
                               QJsonObject{{"account_id", accountId("Capital Account")},
                                           {"entry_type", "CREDIT"},
                                           {"amount", 500000}}}}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    // prepare() fills in the output folder and returns zero when the run may go on; any other
    // value is passed on as the exit code.
    if (const int failed = shots::prepare(argc, argv, "shot_statements", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Sharma"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Sharma General Store"));
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    // Takes the screen through its base class, so one lambda serves all four statements. The
    // screen must be newly made for each call, since it becomes the root page of a stack that ends
    // with the call.
    const auto show = [&](ReportScreen* screen, const QString& route, const QString& name) {
        QStackedWidget stack;
        Navigator nav(&stack);
        nav.setRootPage(screen, {route, {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // Both conditions are needed. A screen whose first load has not begun may also report that
        // it is not loading, so at least one load must have settled as well.
        waitFor([&] { return screen->settledLoads() > 0 && !screen->isLoading(); });
        settle(200);
        // A failed save is only counted, so the statements after it are still drawn.
        if (!shots::save(&stack, out, name))
            ++failures;
    };
    for (const bool dark : {true, false}) {
        // The theme is toggled only when it differs from the one wanted, so the result does not
        // depend on how the shop starts.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        // Lets the theme change work through before new screens are built.
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        show(new TrialBalanceScreen, QStringLiteral("/trial-balance"),
             QStringLiteral("trial_balance_%1.png").arg(theme));
        show(new BalanceSheetScreen, QStringLiteral("/balance-sheet"),
             QStringLiteral("balance_sheet_%1.png").arg(theme));
        show(new ProfitLossScreen, QStringLiteral("/profit-loss"),
             QStringLiteral("profit_loss_%1.png").arg(theme));
        show(new CashFlowScreen, QStringLiteral("/cash-flow"),
             QStringLiteral("cash_flow_%1.png").arg(theme));
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
