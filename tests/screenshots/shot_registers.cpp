// Draws the sales and purchase registers, the bill-wise and party-wise
// profit reports, the TCS register and the invoice profit sheet of a seeded
// business at 1366 × 768, in the light and the dark theme, and saves each as
// a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_registers /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "features/accounting/purchase_summary_screen.h"
#include "features/accounting/sales_summary_screen.h"
#include "features/business_plus/bill_wise_pl_screen.h"
#include "features/business_plus/invoice_profit_sheet.h"
#include "features/business_plus/party_wise_pl_screen.h"
#include "features/business_plus/tcs_register_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStackedWidget>

namespace {

using shots::settle;

// Seeds a shop with four products, four parties, six sales and three purchases, then photographs
// six report views in the light theme and again in the dark, twelve PNGs in all. Products are
// written straight into the server's database, while parties and invoices are posted to it with
// the shop's token. All of this happens before sign-in, so the data is in place when the screens
// load. Seeded carries the id of the first invoice from seed() to the profit sheet, and failed
// saves are counted into the exit code.
struct Seeded {
    qint64 firstInvoice = 0;
};

// The figures travel as text, and the quantity is sent twice, as the amount and as its display
// form, both in Pcs. line(id, "10", "525", "5") is ten pieces at 525 with a GST rate of 5 and no
// discount.
QJsonObject line(qint64 product, const QString& qty, const QString& price, const QString& gst) {
    return {{"product_id", QString::number(product)},
            {"quantity", qty},
            {"qty_display", qty},
            {"unit_used", "Pcs"},
            {"price", price},
            {"discount", "0.0"},
            {"gst_rate", gst}};
}

// The business must exist already, because the row with the highest id in businesses is taken as
// the shop's own. Products and parties come first, since the invoices refer to both by id.
Seeded seed(shots::Shop& shop) {
    test::TestServer& server = shop.server();
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    struct Item {
        const char* name;
        int sale, purchase;
    };
    // Prices are whole rupees here and paise in the table, so 525 is stored as 52500. The phone is
    // the one item priced below its cost, 12999 against 13200, which leaves each piece sold 201
    // short.
    const Item items[] = {{"Basmati Rice 5kg", 525, 460},
                          {"Sunflower Oil 1L", 165, 140},
                          {"Mi Phone 12", 12999, 13200},
                          {"Surf Excel 1kg", 140, 118}};
    QList<qint64> products;
    for (const Item& i : items) {
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, stock_micro, "
                                  "sale_price_paise, purchase_price_paise) "
                                  "VALUES (?, ?, 'Pcs', 1000000000, ?, ?)"),
                   {business, QString::fromUtf8(i.name), qint64(i.sale) * 100,
                    qint64(i.purchase) * 100});
        // The ids keep the order of the list above, so products[2] is the phone. Each must be read
        // before the next insert replaces it.
        products << db.lastInsertRowId();
    }
    // The reply holds the new party under a key equal to its type, so a vendor is read from
    // "vendor" and a customer from "customer". If the key is absent, the chain of conversions ends
    // in 0.
    const auto party = [&](const QString& type, const QString& name, const QString& gstin) {
        const test::HttpResult r = server.post(QStringLiteral("/parties.php?action=add"),
                                               {{"type", type}, {"name", name}, {"gstin", gstin}},
                                               shop.token());
        return r.json.value(type).toObject().value("id").toInteger();
    };
    const qint64 asha = party("customer", "Asha General Stores", "27AAPFU0939F1ZV");
    const qint64 ravi = party("customer", "Ravi Traders", QString());
    const qint64 meena = party("customer", "Meena Caterers", QString());
    const qint64 mill = party("vendor", "Shree Oil Mill", QString());

    const QDate today = Clock::today();
    const QDate first(today.year(), today.month(), 1);
    struct Sale {
        qint64 customer;
        int day;
        const char* mode;
        QJsonArray items;
        const char* tcsSection;
        const char* tcsRate;
        const char* flatDiscount;
    };
    // The order matters, because the profit sheet later picks the fourth sale, the phone, by its
    // distance from the first. The fifth, 40 bags at 525 or 21000, is the only one sent with a TCS
    // section and a rate above zero.
    const QList<Sale> sales{
        {asha, 0, "Cash", {line(products[0], "10", "525", "5")}, "", "0", "0"},
        {ravi, 1, "Credit", {line(products[1], "24", "165", "5")}, "", "0", "0"},
        {meena, 2, "UPI", {line(products[3], "12", "140", "18")}, "", "0", "50"},
        {asha, 3, "Credit", {line(products[2], "1", "12999", "18")}, "", "0", "0"},
        {asha, 4, "Bank Transfer", {line(products[0], "40", "525", "5")}, "206C(1H)", "0.1", "0"},
        {ravi, 5, "Cash", {line(products[1], "6", "165", "5"), line(products[3], "5", "140", "18")},
         "", "0", "0"},
    };
    Seeded seeded;
    for (const Sale& s : sales) {
        // Early in the month the later offsets would fall in the future, so they are cut back to
        // today. On the 3rd, offsets 0, 1 and 2 give the 1st, 2nd and 3rd, and offsets 3, 4 and 5
        // all give the 3rd.
        const QDate date = std::min(first.addDays(s.day), today);
        const test::HttpResult r = server.post(
            QStringLiteral("/sales.php?action=create_invoice"),
            {{"customer_id", QString::number(s.customer)},
             {"date", date.toString(Qt::ISODate)},
             {"due_date", ""},
             {"invoice_type", "TAX_INVOICE"},
             {"payment_mode", s.mode},
             {"is_inter_state", "0"},
             {"is_inter_state_manual", "0"},
             {"round_off", "0"},
             {"notes", ""},
             {"flat_discount", s.flatDiscount},
             {"tcs_section", s.tcsSection},
             {"tcs_rate", s.tcsRate},
             {"items", s.items}},
            shop.token());
        // Zero stands for no id yet, so the first reply that carries one is kept and later replies
        // leave it alone.
        if (!seeded.firstInvoice)
            seeded.firstInvoice = r.json.value("invoice").toObject().value("id").toInteger();
    }
    // The three bills step two days at a time from the 1st, again no later than today. They run
    // from SOM/311 to SOM/313 for 48, 96 and 144 units at 140, and only the middle one is paid in
    // cash.
    for (int i = 0; i < 3; ++i)
        server.post(QStringLiteral("/purchase.php?action=create_invoice"),
                    {{"vendor_id", QString::number(mill)},
                     {"date", std::min(first.addDays(i * 2), today).toString(Qt::ISODate)},
                     {"due_date", ""},
                     {"vendor_invoice", QStringLiteral("SOM/%1").arg(311 + i)},
                     {"payment_mode", i == 1 ? "Cash" : "Credit"},
                     {"is_inter_state", "0"},
                     {"is_inter_state_manual", "0"},
                     {"round_off", "0"},
                     {"notes", ""},
                     {"items", QJsonArray{line(products[1], QString::number(48 * (i + 1)), "140",
                                               "5")}}},
                    shop.token());
    return seeded;
}

// Works for screens whose state() uses ReportScreen's values. The loop turns events by hand, as no
// exec() is running, and after 15 seconds it goes on and saves whatever is drawn. The result
// therefore tells whether the file was written, not whether the load finished.
template <typename Screen>
bool shoot(const QDir& out, const QString& file, const char* route) {
    QStackedWidget stack;
    // The navigator is given the stack's address, so it is declared second and destroyed first.
    Navigator nav(&stack);
    auto* screen = new Screen;
    nav.setRootPage(screen, {QLatin1String(route), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    QElapsedTimer t;
    t.start();
    while (screen->state() == ReportScreen::State::Loading && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    settle(250);
    return shots::save(&stack, out, file);
}

// The picture is of the sheet alone; the stack is only its parent. Running load() to its end here
// takes the place of the polling loop in shoot().
bool shootSheet(const QDir& out, const QString& file, qint64 invoice) {
    QStackedWidget stack;
    stack.resize(shots::kLaptop);
    stack.show();
    auto* sheet = new InvoiceProfitSheet(invoice, &stack);
    sheet->show();
    test::run(sheet->load());
    settle(250);
    const bool saved = shots::save(sheet, out, file);
    // Deleting the sheet takes it out of its parent's children, so the stack does not delete it a
    // second time.
    delete sheet;
    return saved;
}

// A shot returns true on success, so each failure adds 1 and the remaining shots still run. The
// suffix goes before the extension: "sales_register" with "_dark" becomes sales_register_dark.png.
int shootAll(const QDir& out, const QString& suffix, const Seeded& seeded) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    int failures = 0;
    failures += !shoot<SalesSummaryScreen>(out, name("sales_register"), "/sales-summary");
    failures += !shoot<PurchaseSummaryScreen>(out, name("purchase_register"), "/purchase-summary");
    failures += !shoot<BillWisePlScreen>(out, name("bill_wise_pl"), "/bill-wise-pl");
    failures += !shoot<PartyWisePlScreen>(out, name("party_wise_pl"), "/party-wise-pl");
    failures += !shoot<TcsRegisterScreen>(out, name("tcs_register"), "/tcs-register");
    // With ids handed out one after another, the phone sale lies three after the first: if that is
    // 1, the sheet opens invoice 4.
    failures += !shootSheet(out, name("invoice_profit"), seeded.firstInvoice + 3);
    return failures;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    // A result other than zero is already the exit code, and the run ends before a shop is set up.
    if (const int failed = shots::prepare(argc, argv, "shot_registers", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    const Seeded seeded = seed(shop);
    if (!shop.signIn())
        return 1;
    // The starting theme may be either one, so it is brought to light first. The single toggle
    // further down then surely gives dark, matching the suffixes.
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    int failures = shootAll(out, QString(), seeded);
    shop.theme().toggle();
    settle(150);
    failures += shootAll(out, QStringLiteral("_dark"), seeded);
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
