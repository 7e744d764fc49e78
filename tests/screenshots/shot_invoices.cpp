// Draws the sales invoice entry form (customer, three lines, live preview
// beside it) and the invoice list of a seeded business, in the dark and the
// light theme at 1366 × 768, plus the form without preview (lines as a
// table) and the form on a 1920 × 1080 screen, and saves each as a PNG into
// the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_invoices /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/money.h"
#include "features/invoices/add_invoice_screen.h"
#include "features/invoices/invoices_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "support/program_pages.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QStackedWidget>
#include <QTextStream>

namespace {

using shots::settle;
using shots::waitFor;

// Fills a test server's database with a small shop, signs in, then puts the screens into window
// stacks, waits for their data and saves the pictures. seed() writes products straight into SQLite
// and creates customers and invoices through HTTP requests, keeping the ids in Seeded so that the
// invoices can refer to them. Seeding comes before the sign-in, and the providers join the shop's
// stores before a screen is built. A failed save is only counted, so the remaining pictures are
// still drawn and the exit code reports the failure at the end.
struct Seeded {
    QList<qint64> customers;
    QList<qint64> products;
};

Seeded seed(test::TestServer& server, const QString& token) {
    Seeded s;
    SqliteDb db;
    db.open(server.dbPath());
    // The business with the highest id, which is the latest one added, receives the products.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Sale and purchase prices in paise, GST in percent.
    const auto product = [&](const char* name, const char* unit, const char* alt, int conv,
                             int paise, int costPaise, int gst) {
        // Prices go in as whole paise, while the conversion, GST rate and stock are multiplied by
        // Money::kScale for their micro columns. The factor is widened to qint64 first so that the
        // product is not computed in int.
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, unit, alt_unit, "
                           "alt_unit_conversion_micro, sale_price_paise, purchase_price_paise, "
                           "gst_rate_micro, stock_micro) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)"),
            {business, QString::fromUtf8(name), QString::fromLatin1(unit), QString::fromLatin1(alt),
             qint64(conv) * Money::kScale, paise, costPaise, qint64(gst) * Money::kScale,
             qint64(500) * Money::kScale});
        // Must be read straight after the insert, before another insert on this connection
        // replaces the value.
        s.products << db.lastInsertRowId();
    };
    product("Basmati Rice 5kg", "Bag", "", 1, 52500, 46000, 5);
    product("Toor Dal", "Kg", "", 1, 14200, 12100, 5);
    product("Parle-G Biscuits", "Pcs", "Box", 24, 1000, 820, 18);
    product("Sunflower Oil 1L", "Btl", "Case", 12, 16500, 14800, 5);
    // Both arrays follow the order of the product() calls above, with prices in rupees here: 52500
    // paise for the rice is 525. Reordering or repricing a product means changing these too.
    const int gstOf[] = {5, 5, 18, 5};
    const double priceOf[] = {525, 142, 10, 165};
    for (const char* name : {"Sharma General Store", "Patel Kirana", "Gupta & Sons Traders",
                             "Lakshmi Super Market", "Om Provisions"}) {
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("customer")},
                         {QStringLiteral("name"), QString::fromUtf8(name)},
                         {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                        token);
        s.customers << r.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }
    const QDate today = QDate::currentDate();
    // The remainders spread the invoices over products and customers and need four products and
    // five customers in the lists. For i = 7 the line is product 3 (Sunflower Oil) at 165 with
    // quantity 2 + 3 * 2 = 8, for customer 2, dated seven days ago and paid in cash. Credit falls
    // on i = 0, 3, 6, 9 and 12.
    for (int i = 0; i < 14; ++i) {
        const QJsonObject line{{"product_id", s.products[i % 4]},
                               {"quantity", 2 + 3 * (i % 5)},
                               {"price", priceOf[i % 4]},
                               {"gst_rate", gstOf[i % 4]}};
        const QJsonArray items{line};
        server.post(QStringLiteral("/sales.php?action=create_invoice"),
                    {{"customer_id", s.customers[i % 5]},
                     {"date", today.addDays(-i).toString(Qt::ISODate)},
                     {"payment_mode", i % 3 == 0 ? "Credit" : "Cash"},
                     {"items", items}},
                    token);
    }
    return s;
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    // A non-zero result from prepare() ends the program with that value as its exit code.
    if (const int failed = shots::prepare(argc, argv, "shot_invoices", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    const Seeded seeded = seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;
    // These two pointers are kept because the wait below has to see their lists filled.
    auto* customers = shop.stores().add(new CustomersProvider);
    auto* products = shop.stores().add(new ProductsProvider);
    shop.stores().add(new InvoicesProvider);

    int failures = 0;
    for (const bool dark : {true, false}) {
        // toggle() only flips the theme, so the current state is compared first; the loop then
        // works whichever theme is active at the start.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        for (const bool preview : {true, false}) {
            // The table form is drawn in the dark theme only, which leaves three passes through
            // the body: dark with preview, dark without, light with.
            if (!preview && !dark)
                continue;
            // Written before the screen is constructed, so that the new screen finds the setting
            // already in place.
            Preferences::instance().setBool(QStringLiteral("invoice_live_preview"), preview);
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* screen = new AddInvoiceScreen;
            nav.setRootPage(screen, {QStringLiteral("/invoices/add"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Waiting for the customers matters beyond looks: first() below must not be called on
            // an empty list.
            waitFor([&] {
                return screen->bodyState() == AddInvoiceScreen::BodyState::Form &&
                       !customers->customers().isEmpty() && !products->products().isEmpty();
            });
            screen->setLiteMode(false);
            test::run(screen->controller().selectCustomer(customers->customers().first()));
            InvoiceEntry& e = screen->controller().entry();
            const QList<Product> all = products->products();
            for (int i = 0; i < 3 && i < all.size(); ++i) {
                if (i > 0)
                    e.items.append(InvoiceEntryLine());
                e.applyProduct(i, all[i]);
                e.items[i].qtyText = QString::number(2 + i);
            }
            // Indexes 1 and 0 exist only if the loop found at least two products; seed() inserts
            // four.
            e.items[1].discountText = QStringLiteral("5");
            e.items[0].descriptionText = QStringLiteral("Aged, long grain");
            // The lines were written directly into the entry and not through the input fields.
            // Switching the mode there and back leaves the mode as it was, but takes the screen
            // through a mode change after the data is complete.
            screen->setLiteMode(true);
            screen->setLiteMode(false);
            settle(200);
            if (!shots::save(&stack, out,
                             QStringLiteral("invoice_entry_%1%2.png")
                                 .arg(theme, preview ? QString() : QStringLiteral("_table"))))
                ++failures;
            if (preview && dark) {
                // The same form on a full-HD screen.
                stack.resize(1920, 1080);
                settle(200);
                if (!shots::save(&stack, out, QStringLiteral("invoice_entry_dark_1920.png")))
                    ++failures;
            }
        }
        {
            // The inner block destroys this stack and navigator before the next theme is set.
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* list = new InvoicesScreen;
            nav.setRootPage(list, {QStringLiteral("/invoices"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            waitFor([&] { return list->bodyState() == InvoicesScreen::BodyState::List; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("invoice_list_%1.png").arg(theme)))
                ++failures;
        }
    }
    Q_UNUSED(seeded);
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
