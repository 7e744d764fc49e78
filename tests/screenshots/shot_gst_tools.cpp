// Draws the GST tools page of a seeded business at 1366 × 768, one shot per
// tab (the 2B tab after matching a portal file), in the light and the dark
// theme, and saves each as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_gst_tools /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "core/platform/file_dialogs.h"
#include "features/business/einvoice_actions.h"
#include "features/business/einvoice_dialogs.h"
#include "features/gst_tools/einvoice_tab.h"
#include "features/gst_tools/gst_tds_tab.h"
#include "features/gst_tools/gst_tools_screen.h"
#include "features/gst_tools/gstr2b_tab.h"
#include "features/gst_tools/gstr9_tab.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTemporaryDir>

namespace {

using shots::settle;

// Seeds a test shop's database with a supplier's bills, a receipt and sales for the current month,
// then photographs the GST tools page and three of its dialogs. The rows and the portal JSON are
// built to fit each other: supplier GSTIN, month and bill numbers are shared, with deliberate
// differences, so that matching has several outcomes to show. The shop must exist before seeding,
// and both seeding and sign-in come before a page is built. The whole set is then shot twice, in
// the light theme and again with a "_dark" suffix. Failed shots are counted rather than stopping
// the run, and a count above zero becomes exit status 1.
const char* kSupplier = "27AAPFU0939F1ZV";

// A supplier's bills this month (one with TDS), a payment in with TDS and a
// few sales with HSN codes, straight into the tables.
void seed(test::TestServer& server) {
    SqliteDb db;
    db.open(server.dbPath());
    // The business with the highest id is taken to be the shop's own, so the shop has to be
    // created before this runs. Every row below carries this id.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, gstin, state, "
                              "balance_paise) VALUES (?, 'vendor', 'Acme Cement Supplies', ?, "
                              "'Maharashtra', 0)"),
               {business, QString::fromLatin1(kSupplier)});
    const qint64 vendor = db.lastInsertRowId();
    const QDate today = Clock::today();
    // One purchase bill: the day falls in the current month, the taxable value is in whole rupees,
    // and an empty tds means no tax was deducted.
    struct Bill {
        const char* vendorInvoice;
        int day;
        qint64 taxable;  // rupees
        const char* tds;
    };
    // The first three numbers meet the portal file in different ways: "VB-101" appears there as
    // "vb101", "X/9" as "X-9" with lower tax, and "Z-1" not at all. Changing a number or amount
    // here means changing portalFile() too.
    const Bill bills[] = {{"VB-101", 1, 1000, ""},
                          {"X/9", 2, 2000, ""},
                          {"Z-1", 3, 500, ""},
                          {"AC-2291", 4, 100000, "194C"}};
    int n = 0;
    for (const Bill& b : bills) {
        // Rupees become paise, and CGST and SGST take 9% each. For VB-101, 1000 rupees is 100000
        // paise, each half is 9000 and the total is 118000, which equals the 1180 rupees in the
        // portal file.
        const qint64 taxable = b.taxable * 100;
        const qint64 half = taxable * 9 / 100;
        // An empty string starts with the zero terminator, so only AC-2291 counts as having TDS.
        // Its rate of 1'000'000 micro is 1%, and taxable / 100 gives 100000 paise, or 1000 rupees,
        // on a bill of 100000 rupees.
        const bool tds = *b.tds != 0;
        db.execute(QStringLiteral("INSERT INTO purchase_bills (business_id, bill_number, "
                                  "vendor_invoice, vendor_id, party_name, party_gstin, date, "
                                  "subtotal_paise, total_tax_paise, cgst_paise, sgst_paise, "
                                  "total_paise, tds_section, tds_rate_micro, tds_amount_paise) "
                                  "VALUES (?, ?, ?, ?, 'Acme Cement Supplies', ?, ?, ?, ?, ?, ?, "
                                  "?, ?, ?, ?)"),
                   {business, QStringLiteral("PB-%1").arg(++n, 4, 10, QLatin1Char('0')),
                    QString::fromLatin1(b.vendorInvoice), vendor, QString::fromLatin1(kSupplier),
                    QDate(today.year(), today.month(), b.day).toString(Qt::ISODate), taxable,
                    2 * half, half, half, taxable + 2 * half, QString::fromLatin1(b.tds),
                    tds ? 1'000'000 : 0, tds ? taxable / 100 : 0});
    }
    db.execute(QStringLiteral("INSERT INTO parties (business_id, type, name, gstin, state, "
                              "balance_paise) VALUES (?, 'customer', 'Asha Traders', "
                              "'27AAACA1234B1Z5', 'Maharashtra', 0)"),
               {business});
    const qint64 customer = db.lastInsertRowId();
    // The amount is what arrived after deduction: 49000 rupees received plus 1000 rupees of TDS
    // makes 50000, of which 1000 is the 2% given as 2000000 micro.
    db.execute(QStringLiteral("INSERT INTO payments (business_id, direction, party_id, "
                              "party_name, date, amount_paise, mode, reference, tds_section, "
                              "tds_rate_micro, tds_amount_paise) VALUES (?, 'receipt', ?, "
                              "'Asha Traders', ?, 4900000, 'Bank', 'UTR 88213', '194J', "
                              "2000000, 100000)"),
               {business, customer, today.toString(Qt::ISODate)});
    // This month's tax invoices: one with its IRN and e-way bill stored,
    // one with neither, and a sale to a walk-in buyer.
    struct Sale {
        const char* number;
        const char* party;
        const char* gstin;
        qint64 total;  // paise
        const char* irn;
        const char* ewb;
    };
    // Each total includes 18% tax and is chosen so that total * 100 / 118 divides without a
    // remainder: 11800000 gives 10000000, 5664000 gives 4800000 and 94400 gives 80000 paise.
    const Sale sales[] = {
        {"INV-0041", "Asha Traders", "27AAACA1234B1ZI", 11800000,
         "a3f1c9e2b4d5f6a7b8c9d0e1f2a3b4c5d6e7f8a9b0c1d2e3f4a5b6c7d8e9f0a1", "341009876512"},
        {"INV-0042", "Metro Hardware", "29AABCM5678D1Z9", 5664000, "", ""},
        {"INV-0043", "Walk-in Customer", "", 94400, "", ""},
    };
    // Counts the sales to spread their dates. The remainder by today's day keeps each date between
    // the 1st and today: on the 2nd of a month the three sales fall on days 1, 2 and 1, while from
    // the 3rd on they fall on days 1, 2 and 3.
    int day = 0;
    for (const Sale& sale : sales)
        db.execute(
            QStringLiteral("INSERT INTO sales_invoices (business_id, invoice_number, "
                           "customer_id, party_name, party_gstin, date, total_paise, "
                           "subtotal_paise, irn, ewb_no) VALUES (?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?)"),
            {business, QString::fromLatin1(sale.number), customer, QString::fromLatin1(sale.party),
             QString::fromLatin1(sale.gstin),
             QDate(today.year(), today.month(), 1 + day++ % today.day()).toString(Qt::ISODate),
             sale.total, sale.total * 100 / 118, QString::fromLatin1(sale.irn),
             QString::fromLatin1(sale.ewb)});
}

// The portal's file for this month: VB-101 as billed, X-9 ₹10 short of its
// bill, VB-102 in no bill; Z-1 is in no 2B.
QByteArray portalFile() {
    // The period and the dates follow the same clock as seed(), so file and bills stay in one
    // month. The three-argument arg() fills every %3 at once, and "rtnprd" is written as month
    // then year, such as 042025 for April 2025.
    const QDate today = Clock::today();
    return QStringLiteral(
               R"({"chksum": "x", "data": {"gstin": "27AAACB1234C1Z5", "rtnprd": "%1",
        "docdata": {"b2b": [{"ctin": "%2", "trdnm": "Acme Cement Supplies", "inv": [
          {"inum": "vb101", "dt": "01-%3", "val": 1180,
           "items": [{"rt": 18, "txval": 1000, "cgst": 90, "sgst": 90}]},
          {"inum": "VB-102", "dt": "05-%3", "val": 590,
           "items": [{"rt": 18, "txval": 500, "cgst": 45, "sgst": 45}]},
          {"inum": "X-9", "dt": "02-%3", "val": 2350,
           "items": [{"rt": 18, "txval": 2000, "cgst": 175, "sgst": 175}]}]}]}}})")
        .arg(today.toString(QStringLiteral("MMyyyy")), QString::fromLatin1(kSupplier),
             today.toString(QStringLiteral("MM-yyyy")))
        .toUtf8();
}

// Builds a fresh page for each shot, so no state carries over from the tab before. The result is
// false only when saving fails; a page still loading at the time limit is photographed as it
// stands.
bool shoot(const QDir& out, const QString& file, int tab, const QString& portalPath) {
    QStackedWidget stack;
    Navigator nav(&stack);
    auto* screen = new GstToolsScreen(tab);
    nav.setRootPage(screen, {QStringLiteral("/gst-tools"), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    QElapsedTimer t;
    t.start();
    // Waits on four tabs whichever one is shown. The 2B tab is not among them, because its content
    // comes from the file picked further down.
    const auto busy = [screen] {
        return screen->einvoiceTab()->isLoading() || screen->gstr9Tab()->isLoading() ||
               screen->tdsTab()->isLoading() || screen->receivableTab()->isLoading();
    };
    while (busy() && t.elapsed() < 15000) QApplication::processEvents(QEventLoop::AllEvents, 10);
    // Index 1 is the 2B tab. The queued path stands in for the user's choice, so it must be in
    // place before pickAndMatch() asks for a file, and test::run() drives the coroutine to its end
    // before the picture is taken.
    if (tab == 1) {
        auto dialogs = std::make_unique<MemoryFileDialogs>();
        dialogs->answerNext(portalPath);
        FileDialogs::install(std::move(dialogs));
        test::run(screen->gstr2bTab()->pickAndMatch());
    }
    settle(250);
    return shots::save(&stack, out, file);
}

// The e-invoice tab's dialogs as they open over it.
int shootDialogs(const QDir& out, const QString& suffix) {
    QStackedWidget stack;
    Navigator nav(&stack);
    auto* screen = new GstToolsScreen(0);
    nav.setRootPage(screen, {QStringLiteral("/gst-tools"), {}});
    stack.resize(shots::kLaptop);
    stack.show();
    EInvoiceTab* tab = screen->einvoiceTab();
    QElapsedTimer t;
    t.start();
    while (tab->isLoading() && t.elapsed() < 15000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);
    int failures = 0;
    // Takes a generic pointer so that one lambda serves three dialog classes. A null dialog adds
    // one failure and skips the save through the short circuit. Rejecting the dialog and settling
    // again lets the waiting coroutine finish before the next dialog opens.
    const auto grab = [&](auto* dialog, const char* name) {
        settle(200);
        failures +=
            !dialog ||
            !shots::save(dialog, out, QString::fromLatin1(name) + suffix + QStringLiteral(".png"));
        if (dialog)
            dialog->reject();
        settle(50);
    };
    // The task is kept in a variable and not awaited: the coroutine runs until it waits on its
    // dialog, and control returns here so that the open dialog can be looked up as a child of the
    // tab. Awaiting it would block until someone answered.
    const QCoro::Task<bool> irn = EInvoiceActions::enterIrn(tab, 1);
    grab(tab->findChild<IrnDialog*>(), "gst_tools_einvoice_irn");
    const QCoro::Task<> transport = EInvoiceActions::exportEwayBillJson(tab, {1});
    grab(tab->findChild<TransportDialog*>(), "gst_tools_einvoice_transport");
    // The messages are written out here rather than gathered from the seeded invoices, so the
    // picture does not depend on what validation finds.
    const QCoro::Task<> problems = EInvoiceActions::showProblems(
        tab, QStringLiteral("Fix before e-invoicing"),
        {QStringLiteral("Invoice INV-0043: the customer has no GSTIN (B2C invoices are not "
                        "e-invoiced)"),
         QStringLiteral("Invoice INV-0042: the customer has no 6-digit PIN code")});
    grab(tab->findChild<ProblemsDialog*>(), "gst_tools_einvoice_problems");
    return failures;
}

int shootAll(const QDir& out, const QString& suffix, const QString& portalPath) {
    // The position in this list is the tab index handed to the page, so the order must follow the
    // page's tabs and the loop bound must equal the number of names.
    const char* names[] = {"gst_tools_einvoice", "gst_tools_2b", "gst_tools_gstr9", "gst_tools_tds",
                           "gst_tools_tds_receivable"};
    int failures = 0;
    for (int tab = 0; tab < 5; ++tab)
        failures += !shoot(out, QString::fromLatin1(names[tab]) + suffix + QStringLiteral(".png"),
                           tab, portalPath);
    failures += shootDialogs(out, suffix);
    return failures;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    // A non-zero result from prepare() ends the program and is passed on as the exit code.
    if (const int failed = shots::prepare(argc, argv, "shot_gst_tools", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Kumar"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Kumar Kirana Stores"));
    seed(shop.server());
    if (!shop.signIn())
        return 1;
    // Deleted with its contents when this function returns, so it has to live through both rounds
    // of shots, which each read the file.
    QTemporaryDir dir;
    const QString portalPath = dir.filePath(QStringLiteral("gstr2b.json"));
    QFile file(portalPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(portalFile()) < 0)
        return 1;
    // Closing flushes the buffered JSON to disk before the 2B tab reads it by path.
    file.close();
    // The starting theme is not assumed: it is forced to light here, so that the single toggle
    // below surely gives dark and the suffixes fit the pictures.
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle(150);
    int failures = shootAll(out, QString(), portalPath);
    shop.theme().toggle();
    settle(150);
    failures += shootAll(out, QStringLiteral("_dark"), portalPath);
    FileDialogs::install(nullptr);
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
