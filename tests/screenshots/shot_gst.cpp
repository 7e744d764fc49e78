// Draws the reports hub (its overview and, scrolled down, the exports) and
// the GST returns screen (both tabs) of a seeded business at 1366 × 768, in
// the light and the dark theme, and saves each as a PNG into the folder
// given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_gst /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "features/accounting/gst_reports_screen.h"
#include "features/accounting/reports_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using shots::settle;

// A month of invoices (this month), a bill, a credit note, payments and an
// expense, straight into the tables; the triggers keep the running figures.
void seed(test::TestServer& server) {
    // Opens the database file of the running server, so the rows are there when the screens ask
    // for their reports.
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // The home state decides which sales below count as inter-state: Maharashtra customers are
    // inside it, Karnataka ones outside.
    db.execute(QStringLiteral("UPDATE businesses SET gstin = '27AAPFU0939F1ZV', "
                              "state = 'Maharashtra' WHERE id = ?"),
               {business});
    const QDate today = Clock::today();
    // One invoice with a single line. The taxable amount is in whole rupees and the rate in
    // percent; both are converted when the rows are written. inter must agree with the state,
    // because it alone chooses how the tax is split.
    struct Sale {
        const char* customer;
        const char* gstin;
        const char* state;
        int day;
        qint64 taxable;  // rupees
        int rate;
        bool inter;
    };
    // Each row has a different rate, 0 to 28 percent, and the set mixes customers with and without
    // a GSTIN, inside and outside the state, so the reports have several kinds of sale to show.
    const Sale sales[] = {
        {"Asha Traders", "27AAACA1234B1Z5", "Maharashtra", 1, 42000, 18, false},
        {"Bengaluru Mart", "29AAACB5678C1Z2", "Karnataka", 2, 18500, 12, true},
        {"Walk-in Customer", "", "Maharashtra", 3, 2350, 5, false},
        {"Walk-in Customer", "", "Maharashtra", 4, 780, 0, false},
        {"Mysuru Buyer", "", "Karnataka", 5, 125000, 28, true},
    };
    int n = 0;
    for (const Sale& s : sales) {
        db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, gstin, state, "
                                  "balance_paise) VALUES (?, 'customer', ?, ?, ?, 0)"),
                   {business, QString::fromLatin1(s.customer), QString::fromLatin1(s.gstin),
                    QString::fromLatin1(s.state)});
        const qint64 customer = db.lastInsertRowId();
        const qint64 taxable = s.taxable * 100;
        // Integer arithmetic in paise: 2350 rupees at 5 percent is 235000 * 5 / 100 = 11750 paise.
        const qint64 tax = taxable * s.rate / 100;
        // Inside the state the tax is halved, and SGST is later taken as what remains (tax - cgst
        // - igst), so the parts add up to the tax even when it is odd. For 11750 both are 5875.
        // Between states the whole tax is IGST and the other two come out as 0.
        const qint64 cgst = s.inter ? 0 : tax / 2;
        const qint64 igst = s.inter ? tax : 0;
        // Caps the day at today, so no invoice is dated in the future and all stay in this month.
        // On the 2nd, the sales for days 3 to 5 are dated the 2nd as well.
        const QString date =
            QDate(today.year(), today.month(), std::min(s.day, today.day())).toString(Qt::ISODate);
        // n is raised while the invoice number is built and read again for paid_paise at the end
        // of the same list. Braces evaluate their items from left to right, so the number must
        // stay ahead of that test. Odd invoices are stored as fully paid, even ones as unpaid.
        db.execute(QStringLiteral(
                       "INSERT INTO sales_invoices (business_id, invoice_number, customer_id, "
                       "party_name, party_gstin, party_state, date, is_inter_state, "
                       "subtotal_paise, total_tax_paise, cgst_paise, sgst_paise, igst_paise, "
                       "total_paise, paid_paise) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?)"),
                   {business, QStringLiteral("INV-%1").arg(++n, 4, 10, QLatin1Char('0')), customer,
                    QString::fromLatin1(s.customer), QString::fromLatin1(s.gstin),
                    QString::fromLatin1(s.state), date, s.inter ? 1 : 0, taxable, tax, cgst,
                    tax - cgst - igst, igst, taxable + tax, n % 2 ? taxable + tax : 0});
        const qint64 invoice = db.lastInsertRowId();
        // The line has quantity 1, so its price equals the taxable amount. One paisa is 10000
        // millionths of a rupee, which is why 235000 paise becomes 2350000000. The tax figures
        // repeat those of the invoice and must match them.
        db.execute(QStringLiteral("INSERT INTO sales_invoice_items (invoice_id, position, "
                                  "product_id, product_name, hsn_code, quantity_micro, "
                                  "qty_display_micro, price_micro, gst_rate_micro, "
                                  "taxable_paise, gst_paise, cgst_paise, sgst_paise, igst_paise, "
                                  "total_paise) VALUES (?, 1, 0, 'Goods', '1006', 1000000, "
                                  "1000000, ?, ?, ?, ?, ?, ?, ?, ?)"),
                   {invoice, taxable * 10000, qint64(s.rate) * 1000000, taxable, tax, cgst,
                    tax - cgst - igst, igst, taxable + tax});
        // Follows the same odd and even rule as paid_paise. Invoices 1, 3 and 5 get a payment for
        // the full total, the first in cash and the others by UPI; 2 and 4 leave their total as
        // the customer's balance, 2072000 paise for invoice 2.
        if (n % 2)
            db.execute(QStringLiteral("INSERT INTO invoice_payments (business_id, invoice_id, "
                                      "customer_id, date, amount_paise, mode) "
                                      "VALUES (?, ?, ?, ?, ?, ?)"),
                       {business, invoice, customer, date, taxable + tax,
                        n == 1 ? QStringLiteral("Cash") : QStringLiteral("UPI")});
        else
            db.execute(QStringLiteral("UPDATE parties SET balance_paise = ? WHERE id = ?"),
                       {taxable + tax, customer});
    }
    // The opening balance equals the total of the one bill below, which has no payment, so the
    // vendor is owed exactly that bill.
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, state, "
                              "balance_paise) VALUES (?, 'vendor', 'Pune Wholesale', "
                              "'Maharashtra', 1298000)"),
               {business});
    const qint64 vendor = db.lastInsertRowId();
    // 1100000 paise at 18 percent gives 198000 tax in two halves of 99000, and 1298000 in total.
    // The first of the month can never be later than today.
    db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, vendor_id, "
                              "date, subtotal_paise, total_tax_paise, cgst_paise, sgst_paise, "
                              "total_paise) VALUES (?, 'PB-0001', ?, ?, 1100000, 198000, 99000, "
                              "99000, 1298000)"),
               {business, vendor, QDate(today.year(), today.month(), 1).toString(Qt::ISODate)});
    // The business id is bound twice, once for the row and once for the subquery that finds its
    // customer with the lowest id. The amount includes tax: 50000 plus 18 percent is 59000 paise.
    db.execute(QStringLiteral("INSERT INTO credit_notes (business_id, credit_number, "
                              "customer_id, date, amount_paise, taxable_paise) "
                              "VALUES (?, 'CN-0001', (SELECT MIN(id) FROM parties WHERE "
                              "business_id = ? AND type = 'customer'), ?, 59000, 50000)"),
               {business, business, today.toString(Qt::ISODate)});
    db.execute(QStringLiteral("INSERT INTO expenses (business_id, date, category, "
                              "payment_mode, amount_paise) VALUES (?, ?, 'Rent', 'Cash', 1500000)"),
               {business, today.toString(Qt::ISODate)});
}

// Opens one screen in its own window, waits for it to load, lets touch change it and saves the
// picture, returning whether the save worked. Screen cannot be worked out from a lambda, so
// callers name it; the type must be default constructible and have isLoading().
template <typename Screen>
bool shoot(const QDir& out, const QString& file, const char* route,
           std::function<void(Screen*)> touch = {}) {
    QStackedWidget stack;
    Navigator nav(&stack);
    auto* screen = new Screen;
    nav.setRootPage(screen, {QLatin1String(route), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    QElapsedTimer t;
    t.start();
    // Processes events during the wait so that loading can finish, and gives up after 15 seconds,
    // after which the picture is taken anyway.
    while (screen->isLoading() && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Layout has to settle before touch runs, because a scroll bar's maximum is known only once
    // the content has its size.
    settle(100);
    // The default is an empty function, and calling one would throw, so it is tested first.
    if (touch)
        touch(screen);
    // Gives the scrolled page or newly chosen tab time to repaint before the picture is taken.
    settle(250);
    return shots::save(&stack, out, file);
}

// Moves each visible scroll area to its end and skips those on hidden pages. It must run after
// layout, since before that the maximum may still be 0 and nothing would move.
void scrollToEnd(QWidget* screen) {
    for (QScrollArea* area : screen->findChildren<QScrollArea*>())
        if (area->isVisible())
            area->verticalScrollBar()->setValue(area->verticalScrollBar()->maximum());
}

// Takes the four pictures of one theme and returns how many failed; each negated result adds 1 for
// a failure and 0 for a success. The suffix keeps the themes apart: reports_hub.png and
// reports_hub_dark.png.
int shootAll(const QDir& out, const QString& suffix) {
    const auto name = [&](const char* base) {
        return QString::fromLatin1(base) + suffix + QStringLiteral(".png");
    };
    int failures = 0;
    failures += !shoot<ReportsScreen>(out, name("reports_hub"), "/reports");
    failures += !shoot<ReportsScreen>(out, name("reports_hub_exports"), "/reports",
                                      [](ReportsScreen* s) { scrollToEnd(s); });
    failures += !shoot<GstReportsScreen>(out, name("gst_reports"), "/gst-reports");
    // Index 1 is the second tab; the shot before it shows the screen as it opens.
    failures +=
        !shoot<GstReportsScreen>(out, name("gst_reports_3b"), "/gst-reports",
                                 [](GstReportsScreen* s) { s->tabs()->setCurrentIndex(1); });
    return failures;
}

}  // namespace

// Seeds before signing in, then takes the whole set twice, first light and then dark, eight
// pictures in all. Failures from both rounds are added up before the exit code is chosen.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_gst", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    seed(shop.server());
    if (!shop.signIn())
        return 1;
    // Brings the shop to the light theme whatever it started with, so that the single toggle
    // between the two rounds is certain to lead to dark.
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
