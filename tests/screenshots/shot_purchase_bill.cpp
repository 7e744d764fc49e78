// Draws the purchase bill entry form (vendor, a line in boxes, a batch line
// with its expiry, a serial-tracked line, TDS and round-off) as a table at
// 1366 × 768 in the dark and the light theme and as cards on a narrow
// window, and saves each as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_purchase_bill /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/utils/money.h"
#include "features/purchase/add_purchase_invoice_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <algorithm>

namespace {

using shots::settle;
using shots::waitFor;

void seed(test::TestServer& server, const QString& token) {
    SqliteDb db;
    db.open(server.dbPath());
    // The highest business id is taken as the shop's own, so this has to run while no later
    // business exists in the same database.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Purchase prices in paise, GST in percent.
    const auto product = [&](const char* name, const char* unit, const char* alt, int conv,
                             int costPaise, int gst, int batch, int serial) {
        // Ten bound values match the ten placeholders, and the HSN code is a constant. Rates,
        // stock and the unit conversion are stored multiplied by Money::kScale, so a GST of 18
        // goes in as 18 * kScale. The qint64 casts make those multiplications 64-bit.
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, unit, alt_unit, "
                           "alt_unit_conversion_micro, purchase_price_paise, gst_rate_micro, "
                           "stock_micro, track_batch, track_serial, hsn_code) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, '3004')"),
            {business, QString::fromUtf8(name), QString::fromLatin1(unit), QString::fromLatin1(alt),
             qint64(conv) * Money::kScale, costPaise, qint64(gst) * Money::kScale,
             qint64(40) * Money::kScale, batch, serial});
    };
    product("Parle-G Biscuits", "Pcs", "Box", 24, 820, 18, 0, 0);
    product("Cough Syrup 100ml", "Btl", "", 1, 6450, 12, 1, 0);
    product("Redmi 13C Phone", "Pcs", "", 1, 789900, 18, 0, 1);
    for (const char* name : {"Mehta Wholesale Traders", "Shree Ganesh Distributors"})
        server.post(QStringLiteral("/parties.php?action=add"),
                    {{QStringLiteral("type"), QStringLiteral("vendor")},
                     {QStringLiteral("name"), QString::fromUtf8(name)},
                     {QStringLiteral("state"), QStringLiteral("Maharashtra")}},
                    token);
}

}  // namespace

// Returns early with the code of prepare() when that is not zero, and with 1 when the sign-in
// fails. After that a picture that can't be saved is only counted, so the remaining ones are still
// drawn and the exit code tells at the end.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_purchase_bill", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // Seeded before sign-in and before the providers are created, so the rows are already there
    // when the stores and screens first ask for them.
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;
    // Both providers stay registered for the whole run. The pointers are kept because entry()
    // waits on their lists and reads the vendor and products from them.
    auto* vendors = shop.stores().add(new VendorsProvider);
    auto* products = shop.stores().add(new ProductsProvider);

    int failures = 0;
    // Draws one picture from a new stack, navigator and screen, so nothing typed for one picture
    // carries over to the next. With bottom set, the form is scrolled to its end before saving.
    // The navigator is declared after the stack it points to, so it is destroyed first.
    const auto entry = [&](QSize size, const QString& name, bool bottom = false) {
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* screen = new AddPurchaseInvoiceScreen;
        nav.setRootPage(screen, {QStringLiteral("/purchase-invoices/add"), {}});
        stack.resize(size);
        stack.show();
        // The steps below call first() on the vendors and write to items[1] and items[2], so a
        // visible form is not enough: a vendor and three products must have arrived too.
        waitFor([&] {
            return screen->bodyState() == AddPurchaseInvoiceScreen::BodyState::Form &&
                   !vendors->vendors().isEmpty() && products->products().size() >= 3;
        });
        // The controller takes a party, so the vendor is converted first. This function is no
        // coroutine and can't await the task, so the handle is held in a local until the picture
        // is done.
        const QCoro::Task<> picked = screen->controller().selectCustomer(
            PurchaseBillEntry::asParty(vendors->vendors().first()));
        // A reference to the controller's own entry, not a copy: the edits below change the bill
        // on the screen directly.
        PurchaseBillEntry& e = screen->controller().entry();
        // In the order seeded, whatever order the store keeps.
        QList<Product> all = products->products();
        // Ids rise in the order of insertion, so after sorting index 0 is the boxed product, 1 the
        // batch-tracked and 2 the serial-tracked one. The sort works on a local list and leaves
        // the provider's order alone.
        std::sort(all.begin(), all.end(),
                  [](const Product& a, const Product& b) { return a.id < b.id; });
        for (int i = 0; i < 3 && i < all.size(); ++i) {
            if (i > 0)
                e.items.append(DocumentLine());
            e.applyProduct(i, all[i]);
        }
        // Switched to Box before the quantity is written, so the 2 below counts boxes: 2 × 24 = 48
        // Pcs.
        e.toggleAltUnit(0);
        e.items[0].qtyText = QStringLiteral("2");
        e.items[1].qtyText = QStringLiteral("12");
        e.items[1].batchText = QStringLiteral("CS2611");
        // Counted from today, so the batch is still 18 months from expiry whenever the program
        // runs. The date in the picture changes with the day.
        e.items[1].expiry = QDate::currentDate().addMonths(18);
        // Two serial numbers separated by a comma, to agree with the quantity of 2 set on the same
        // line.
        e.items[2].serialText = QStringLiteral("861234056789012, 861234056789020");
        e.items[2].qtyText = QStringLiteral("2");
        e.vendorInvoiceText = QStringLiteral("MWT/2526/1184");
        e.chooseTdsSection(QStringLiteral("194Q"));
        e.notesText = QStringLiteral("Received in good condition.");
        // The fields above were assigned directly, which sends no signal. One changed() after the
        // last edit tells the screen to catch up with all of them, and the pause gives it time
        // before the picture.
        emit screen->controller().changed();
        settle(200);
        if (bottom) {
            // The maximum of the bar depends on the finished layout, so it is read only after the
            // form has settled with its three lines. Scrolling needs a short pause of its own.
            QScrollBar* bar = qobject_cast<QScrollArea*>(screen->formColumn())->verticalScrollBar();
            bar->setValue(bar->maximum());
            settle(100);
        }
        if (!shots::save(&stack, out, name))
            ++failures;
    };
    // Toggles only when the current theme differs from the wanted one, so the theme the shop
    // starts with does not matter.
    for (const bool dark : {true, false}) {
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QLatin1String theme(dark ? "dark" : "light");
        entry(shots::kLaptop, QStringLiteral("purchase_bill_entry_%1.png").arg(theme));
        // The same form again, scrolled down to the summary, which does not depend on the first
        // picture because entry() builds everything anew.
        entry(shots::kLaptop, QStringLiteral("purchase_bill_summary_%1.png").arg(theme), true);
    }
    // Drawn after the loop, whose last pass was the light one, so the cards appear in the light
    // theme only.
    entry(QSize(720, 768), QStringLiteral("purchase_bill_entry_cards.png"));
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
