// Draws the quotation entry form (customer, two lines, totals with round-off)
// as a table at 1366 × 768 and as cards on a narrow window, the sales order
// form, and the quotation list of a seeded business, in the dark and the
// light theme, and saves each as a PNG into the folder given on the command
// line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_quotations /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "core/utils/money.h"
#include "features/quotations/add_order_screen.h"
#include "features/quotations/add_quotation_screen.h"
#include "features/quotations/quotations_screen.h"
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

// Adds two products by SQL, then customers and nine quotations through the server, in that order
// because a quotation needs the ids of both.
void seed(test::TestServer& server, const QString& token) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    QList<qint64> products;
    const auto product = [&](const char* name, const char* unit, int paise, int gst) {
        // The price is in paise and the rate is multiplied by Money::kScale. Both products share
        // the one HSN code written into the statement.
        db.execute(
            QStringLiteral("INSERT INTO products (business_id, name, unit, hsn_code, "
                           "sale_price_paise, gst_rate_micro) VALUES (?, ?, ?, '1006', ?, ?)"),
            {business, QString::fromUtf8(name), QString::fromLatin1(unit), paise,
             qint64(gst) * Money::kScale});
        products << db.lastInsertRowId();
    };
    // 52550 paise is ₹525.50, the price that the quotations below send as "525.5".
    product("Basmati Rice 5kg", "Bag", 52550, 5);
    product("Steel Almirah", "Pcs", 1249900, 18);
    QList<qint64> customers;
    for (const char* name : {"Sharma General Store", "Patel Kirana", "Gupta & Sons Traders"}) {
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("customer")},
                         {QStringLiteral("name"), QString::fromUtf8(name)},
                         {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}},
                        token);
        // Read from the "customer" object of the answer, the counterpart of the type sent. Without
        // it the id would be 0.
        customers << r.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }
    // Nine quotations over three customers give each of them three, dated from today back to eight
    // days ago.
    for (int i = 0; i < 9; ++i) {
        // The product alternates and the quantity runs from 1.0 to 4.0 and starts over, while
        // price and rate are the same for both products. For i = 1 that is 2 × 525.50 = 1051.00
        // plus 52.55 GST, 1103.55, which leaves paise for the round-off.
        const QJsonArray items{QJsonObject{{"product_id", QString::number(products[i % 2])},
                                           {"quantity", QString::number(1 + i % 4) + ".0"},
                                           {"price", "525.5"},
                                           {"gst_rate", "5.0"}}};
        server.post(QStringLiteral("/sales.php?action=create_quotation"),
                    {{"customer_id", QString::number(customers[i % 3])},
                     {"date", QDate::currentDate().addDays(-i).toString(Qt::ISODate)},
                     {"round_off", "1"},
                     {"is_proforma", "0"},
                     {"items", items}},
                    token);
    }
}

}  // namespace

// Saves six pictures: an entry form and a list for each theme, plus the proforma cards and the
// order form once. Failures to save are counted and decide the exit code at the end.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_quotations", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // Has to come before the providers and screens, which would otherwise find no customers,
    // products or quotations to show.
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;
    // Shared by all the entry forms drawn below. The pointers are kept so that entry() can tell
    // when the lists have arrived.
    auto* customers = shop.stores().add(new CustomersProvider);
    auto* products = shop.stores().add(new ProductsProvider);

    int failures = 0;
    // Builds, fills and saves one form in a window of its own. The kind decides which screen is
    // created, while the size decides between the table and the cards.
    const auto entry = [&](SalesDocKind kind, QSize size, const QString& name) {
        QStackedWidget stack;
        Navigator nav(&stack);
        // Both branches fit one pointer because AddOrderScreen derives from AddQuotationScreen, so
        // all three kinds are filled by the same code below. The order screen needs no kind passed
        // to it.
        auto* screen =
            kind == SalesDocKind::Order ? new AddOrderScreen : new AddQuotationScreen(kind);
        nav.setRootPage(screen, {QStringLiteral("/quotations/add"), {}});
        stack.resize(size);
        stack.show();
        // first() below must not be called on an empty list, so the wait covers the customers and
        // products as well as the form itself.
        waitFor([&] {
            return screen->bodyState() == AddQuotationScreen::BodyState::Form &&
                   !customers->customers().isEmpty() && !products->products().isEmpty();
        });
        screen->controller().selectCustomer(customers->customers().first());
        QuotationEntry& e = screen->controller().entry();
        // Taken in the provider's order and not sorted, so which product comes first depends on
        // how the provider keeps them.
        const QList<Product> all = products->products();
        for (int i = 0; i < 2 && i < all.size(); ++i) {
            if (i > 0)
                e.items.append(QuotationLine());
            e.applyProduct(i, all[i]);
            // Gives quantities 3 and 2. Set after applyProduct(), so nothing that call does to the
            // line can replace them.
            e.items[i].qtyText = QString::number(3 - i);
        }
        e.notesText = QStringLiteral("Prices valid for delivery within Pune.");
        // The quantities and notes were assigned without a signal, so the screen has to be told
        // once before it is drawn.
        emit screen->controller().changed();
        settle(200);
        if (!shots::save(&stack, out, name))
            ++failures;
    };
    for (const bool dark : {true, false}) {
        // Compares first, so the loop reaches the dark and then the light theme from either
        // starting point.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        entry(SalesDocKind::Quotation, shots::kLaptop,
              QStringLiteral("quotation_entry_%1.png").arg(theme));
        // These two are drawn in the dark pass only. Without the condition the light pass would
        // save over the same file names, which carry no %1 for the theme.
        if (dark) {
            entry(SalesDocKind::Proforma, QSize(720, 768),
                  QStringLiteral("proforma_entry_cards.png"));
            entry(SalesDocKind::Order, shots::kLaptop, QStringLiteral("order_entry_dark.png"));
        }
        // A separate window for the list. The forms drawn before it were filled but not submitted
        // here, so the list still holds just the seeded quotations.
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* list = new QuotationsScreen(false);
        nav.setRootPage(list, {QStringLiteral("/quotations"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // Waits until rows are shown, so that neither an unfinished load nor another state ends up
        // in the picture.
        waitFor([&] { return list->view() == SalesDocListScreen::View::List; });
        settle(200);
        if (!shots::save(&stack, out, QStringLiteral("quotation_list_%1.png").arg(theme)))
            ++failures;
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
