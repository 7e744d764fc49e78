// Draws the bill list of a seeded business, one bill's detail (partly paid,
// with TDS and round-off) and the expense entry form at 1366 × 768 in the
// light theme, and saves each as a PNG into the folder given on the command
// line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_purchase_bills /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/providers/theme_provider.h"
#include "features/purchase/add_expense_screen.h"
#include "features/purchase/purchase_invoice_detail_screen.h"
#include "features/purchase/purchase_invoices_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Vendors, a product and a dozen bills, some paid; answers the id of a
// partly paid bill with TDS and a round-off.
qint64 seed(test::TestServer& server, const QString& token) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // The price of 152550 paise is ₹1,525.50 and the rate of 5000000 is 5 percent in millionths.
    // They agree with the "1525.5" and "5" sent with the bills below, so change them together.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, hsn_code, "
                              "purchase_price_paise, gst_rate_micro) VALUES (?, 'Basmati Rice "
                              "25kg', 'Bag', '1006', 152550, 5000000)"),
               {business});
    // Refers to the latest insert on this connection, so it must be read before another one is
    // made.
    const qint64 product = db.lastInsertRowId();
    QList<qint64> vendors;
    for (const char* name : {"Kisan Agro Supplies", "Deccan Packaging Co.", "Shree Ganesh Oils"}) {
        // The vendors get the same phone and GSTIN and differ only by name.
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("vendor")},
                         {QStringLiteral("name"), QString::fromUtf8(name)},
                         {QStringLiteral("phone"), QStringLiteral("9822012345")},
                         {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                        token);
        // The id comes from the server's answer. If the answer has no vendor object, toInteger()
        // gives 0 and the bills for that vendor would be sent with id 0.
        vendors << r.json.value(QStringLiteral("vendor")).toObject().value("id").toInteger();
    }
    qint64 shown = 0;
    // Bill i is dated i days ago, so the first one created is the newest by date. The vendors take
    // turns by i % 3, four bills each.
    for (int i = 0; i < 12; ++i) {
        // Quantities run from 2 to 6 and start over: i = 4 gives 6, i = 5 gives 2 again. The
        // displayed quantity equals the real one because the line uses the product's own unit,
        // Bag.
        const QJsonArray items{QJsonObject{{"product_id", QString::number(product)},
                                           {"quantity", QString::number(2 + i % 5)},
                                           {"qty_display", QString::number(2 + i % 5)},
                                           {"unit_used", "Bag"},
                                           {"price", "1525.5"},
                                           {"gst_rate", "5"}}};
        // Date and due date both move back by i, which keeps them 30 days apart. The mode is Cash
        // for i = 1, 5 and 9 and Credit for the other nine, and the vendor's numbers run from
        // KAS/2041 to KAS/2052.
        QJsonObject body{{"vendor_id", QString::number(vendors[i % 3])},
                         {"date", QDate::currentDate().addDays(-i).toString(Qt::ISODate)},
                         {"due_date", QDate::currentDate().addDays(30 - i).toString(Qt::ISODate)},
                         {"vendor_invoice", QStringLiteral("KAS/%1").arg(2041 + i)},
                         {"payment_mode", i % 4 == 1 ? "Cash" : "Credit"},
                         {"is_inter_state", "0"},
                         {"round_off", "1"},
                         {"notes", ""},
                         {"items", items}};
        // Only the first bill carries TDS. It is also a credit bill, since 0 % 4 is not 1, so it
        // still has an amount open for the payment below.
        if (i == 0) {
            body.insert("tds_section", "194Q");
            body.insert("tds_rate", "0.1");
        }
        const test::HttpResult r =
            server.post(QStringLiteral("/purchase.php?action=create_invoice"), body, token);
        const qint64 id = r.json.value("invoice").toObject().value("id").toInteger();
        // Two bags make 2 × 1525.50 = 3051.00, and 5 percent GST of 152.55 brings it to 3203.55.
        // That leaves paise to round off, and a payment of 2000 covers only part of it.
        if (i == 0) {
            shown = id;
            server.post(QStringLiteral("/purchase.php?action=record_payment"),
                        {{"invoice_id", id}, {"amount", "2000"}, {"mode", "UPI"}}, token);
        }
    }
    // The id of the first bill, which the detail picture opens. It is 0 if the server's answer
    // held no invoice id.
    return shown;
}

}  // namespace

// Draws its three pictures one after the other, each in a block of its own. A failed save adds to
// the count without stopping the rest, while a failed prepare() or sign-in ends the run before
// anything is drawn.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_purchase_bills", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // The bills must exist before the list opens, and the id returned here is needed for the
    // detail screen further down.
    const qint64 billId = seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;
    // All three pictures are in the light theme, so it is set once, before the first window is
    // built.
    if (shop.theme().isDark())
        shop.theme().toggle();
    settle();

    int failures = 0;
    {
        // The block ends the life of this stack and navigator before the next picture builds its
        // own, so no two windows are open together.
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* list = new PurchaseInvoicesScreen;
        nav.setRootPage(list, {QStringLiteral("/purchase-invoices"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // Waits for the view that shows rows, so the picture is not taken in another state of the
        // screen. The pause after it leaves time for the layout.
        waitFor([&] { return list->view() == DocumentListScreen::View::List; });
        settle(200);
        if (!shots::save(&stack, out, QStringLiteral("bill_list.png")))
            ++failures;
    }
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        // The bill is named by the id given to the constructor. The route arguments below stay
        // empty, so the screen would not learn the id from there.
        auto* detail = new PurchaseInvoiceDetailScreen(QJsonObject{{"id", billId}});
        nav.setRootPage(detail, {QStringLiteral("/purchase-invoices/detail"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // The detail is fetched after the screen is shown, so saving right away could catch it
        // without the bill.
        waitFor([&] { return detail->isLoaded(); });
        settle(200);
        if (!shots::save(&stack, out, QStringLiteral("bill_detail.png")))
            ++failures;
    }
    {
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* form = new AddExpenseScreen;
        nav.setRootPage(form, {QStringLiteral("/expenses/add"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // Filled in directly after show(), with no list to wait for. The form is only drawn:
        // nothing here submits it, so no expense is added.
        form->amountField()->setText(QStringLiteral("2500"));
        form->descriptionField()->setPlainText(QStringLiteral("Shop electricity, April"));
        settle(200);
        if (!shots::save(&stack, out, QStringLiteral("expense_form.png")))
            ++failures;
    }
    // The count is reduced to 0 or 1, so the exit code says whether a picture is missing but not
    // how many.
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
