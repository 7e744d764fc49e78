// Draws the accounting hub, a customer's ledger, a vendor's statement of
// account and the outstanding report of a seeded business, in the dark and
// the light theme at 1366 × 768, and saves each as a PNG into the folder
// given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_ledger /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/providers/theme_provider.h"
#include "features/accounting/ledger/ledger_screen.h"
#include "features/accounting/outstanding/outstanding_screen.h"
#include "features/accounting/soa/party_soa_screen.h"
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

// Books a few weeks of sales, purchases, payments and notes for a test business through the
// server's own requests, then photographs four accounting screens in two themes. seed() returns
// the ids of the one customer and the one vendor whose accounts are shown, and shotPage() passes
// them to the screens as arguments. shoot() does the work common to the pictures: it places a
// screen in a fresh window, waits for it to finish loading and saves it. The seeding has to come
// first, since the screens show what it stored.
struct Seeded {
    qint64 customer = 0;
    qint64 vendor = 0;
};

Seeded seed(test::TestServer& server, const QString& token) {
    const auto post = [&](const QString& path, const QJsonObject& body) {
        return server.post(path, body, token).json;
    };
    // Adds a party and returns its id, or 0 if the reply has none. The balance type follows from
    // the party type: a vendor's opening balance is to be paid, a customer's to be received.
    const auto party = [&](const char* type, const char* name, const char* phone, int opening) {
        return post(QStringLiteral("/parties.php?action=add"),
                    {{"type", type},
                     {"name", QString::fromUtf8(name)},
                     {"phone", QString::fromUtf8(phone)},
                     {"opening_balance", QString::number(opening)},
                     {"balance_type",
                      QLatin1String(type) == QLatin1String("vendor") ? "to_pay" : "to_receive"}})
            .value("party")
            .toObject()
            .value("id")
            .toInteger();
    };
    SqliteDb db;
    db.open(server.dbPath());
    // Takes the newest business, the one with the highest id, as owner of the product.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // A single product without stock tracking serves all the invoices. Its price of 1200000 paise
    // (12000 rupees) does not matter to them, as their lines carry their own price.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, sale_price_paise, "
                              "track_stock) VALUES (?, 'Steel Almirah', 'Nos', 1200000, 0)"),
               {business});
    const QString product = QString::number(db.lastInsertRowId());
    // Builds a one-line invoice with quantity 1, so the amount passed in is the line's value
    // before any GST is added.
    const auto items = [&](int amount) {
        return QJsonArray{QJsonObject{{"product_id", product},
                                      {"quantity", "1"},
                                      {"price", QString::number(amount)},
                                      {"gst_rate", "18"}}};
    };
    const QDate today = QDate::currentDate();
    const auto day = [&](int ago) {
        return today.addDays(-ago).toString(Qt::ISODate);
    };

    Seeded s;
    // The ids of the other three parties are dropped; they have opening balances at most and no
    // bookings of their own.
    s.customer = party("customer", "Sharma General Store", "+91 98220-11223", 15000);
    party("customer", "Patel Kirana", "9822044556", 4200);
    party("customer", "Lakshmi Super Market", "", 0);
    s.vendor = party("vendor", "Deccan Steel Works", "020-2445 8811", 8000);
    party("vendor", "Modern Hardware", "9890012345", 2750);
    // Counts down by 7 for each invoice, so the five are dated 40, 33, 26, 19 and 12 days ago.
    int ago = 40;
    for (int amount : {18500, 7250, 12000, 3400, 9999}) {
        const qint64 invoice = post(QStringLiteral("/sales.php?action=create_invoice"),
                                    {{"customer_id", QString::number(s.customer)},
                                     {"date", day(ago)},
                                     {"payment_mode", amount == 3400 ? "Cash" : "Credit"},
                                     {"items", items(amount)}})
                                   .value("invoice")
                                   .toObject()
                                   .value("id")
                                   .toInteger();
        // The amount itself marks the invoice to be part-paid, as 3400 marks the cash sale above;
        // changing the list means changing these tests. With ago at 40 the payment is dated 35
        // days ago, five days after the invoice.
        if (amount == 18500)
            post(QStringLiteral("/sales.php?action=record_payment"),
                 {{"invoice_id", invoice},
                  {"amount", "10000"},
                  {"mode", "UPI"},
                  {"payment_date", day(ago - 5)}});
        ago -= 7;
    }
    // Money received from the customer as an advance, naming no invoice, unlike the payment inside
    // the loop.
    post(QStringLiteral("/accounting.php?action=add_payment"),
         {{"type", "receipt"},
          {"party_id", s.customer},
          {"party_type", "customer"},
          {"party_name", "Sharma General Store"},
          {"amount", 5000},
          {"payment_mode", "Cheque"},
          {"reference", "CHQ 004512"},
          {"date", day(3)},
          {"is_advance", 1}});
    post(QStringLiteral("/sales.php?action=create_credit_note"),
         {{"customer_id", QString::number(s.customer)}, {"date", day(2)}, {"amount", "1250"}});

    // The date comes from integer division: 22000 gives 30 - 11 = 19 days ago, 16500 gives 30 - 8
    // = 22. The invoice posted second therefore has the earlier date. Only the first carries a TDS
    // section and rate.
    for (int amount : {22000, 16500}) {
        post(QStringLiteral("/purchase.php?action=create_invoice"),
             {{"vendor_id", QString::number(s.vendor)},
              {"date", day(30 - amount / 2000)},
              {"payment_mode", "Credit"},
              {"tds_section", amount == 22000 ? "194C" : ""},
              {"tds_rate", amount == 22000 ? "1" : "0"},
              {"items", items(amount)}});
    }
    // Larger than all that is owed so far: 38500 for both invoices plus 18 percent GST of 6930 and
    // the opening 8000 make 53430.
    post(QStringLiteral("/purchase.php?action=record_vendor_advance"),
         {{"vendor_id", QString::number(s.vendor)},
          {"date", day(6)},
          {"amount", "60000"},
          {"mode", "Bank"}});
    post(QStringLiteral("/purchase.php?action=create_debit_note"),
         {{"vendor_id", QString::number(s.vendor)}, {"date", day(4)}, {"amount", "1800"}});
    return s;
}

// Works for a screen class that offers loads(), settledLoads() and isLoading(). The window lasts
// for one call, so a new screen must be passed in each time. Returns whether the picture was
// saved.
template <typename Screen>
bool shoot(Screen* screen, const char* route, const QDir& out, const QString& file) {
    QStackedWidget stack;
    Navigator nav(&stack);
    nav.setRootPage(screen, {QLatin1String(route), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    // Both conditions have to hold, so that the picture is not taken while a load is still under
    // way.
    waitFor([&] { return screen->loads() == screen->settledLoads() && !screen->isLoading(); });
    settle(250);
    return shots::save(&stack, out, file);
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_ledger", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Furniture House"));
    const Seeded seeded = seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    for (const bool dark : {true, false}) {
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        // The name is typed again here, as is the vendor's below, and must be kept the same as in
        // seed(); only the id comes from the seeded data.
        const QVariantMap customer{{"party_id", seeded.customer},
                                   {"party_name", "Sharma General Store"},
                                   {"type", "customer"}};
        const QVariantMap vendor{
            {"party_id", seeded.vendor}, {"party_name", "Deccan Steel Works"}, {"type", "vendor"}};
        // Without arguments LedgerScreen shows the hub; given a party, as in the next call, it
        // shows that party's ledger under the same route.
        if (!shoot(new LedgerScreen, "/ledger", out,
                   QStringLiteral("accounting_hub_%1.png").arg(theme)))
            ++failures;
        if (!shoot(new LedgerScreen(customer), "/ledger", out,
                   QStringLiteral("party_ledger_%1.png").arg(theme)))
            ++failures;
        if (!shoot(new PartySoaScreen(vendor), "/party-soa", out,
                   QStringLiteral("statement_of_account_%1.png").arg(theme)))
            ++failures;
        if (!shoot(new OutstandingScreen, "/outstanding", out,
                   QStringLiteral("outstanding_%1.png").arg(theme)))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
