// Draws the recurring invoice templates list (three templates of a seeded
// business, one paused with runs skipped, one already generated) and the entry form with two
// lines, in the dark and the light theme at 1366 × 768, and saves each as a
// PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_recurring /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/providers/customers_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/auth_service.h"
#include "core/transport/api_service.h"
#include "features/recurring/add_recurring_invoice_screen.h"
#include "features/recurring/recurring_invoices_screen.h"
#include "shot_support.h"
#include "support/coro.h"
#include "support/program_pages.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"

#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QTextStream>

namespace {

using shots::settle;
using shots::waitFor;

// Products, customers and templates are matched by index: template i uses product i and customer
// i. All three lists need the same length and order.
void seed(test::TestServer& server, const QString& token) {
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    QList<qint64> products;
    for (const auto& [name, paise] :
         {std::pair{"Cloud Hosting Plan", 149900}, std::pair{"Annual Maintenance", 1200000},
          std::pair{"Support Hours", 150000}}) {
        // Stock is not tracked for these products, as they are services. The amounts are paise, so
        // 149900 is ₹1,499.00.
        db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, "
                                  "sale_price_paise, track_stock) VALUES (?, ?, 'Nos', ?, 0)"),
                   {business, QString::fromUtf8(name), paise});
        products << db.lastInsertRowId();
    }
    QList<qint64> customers;
    for (const char* name : {"Sharma General Store", "Patel Kirana", "Lakshmi Super Market"}) {
        const test::HttpResult r =
            server.post(QStringLiteral("/parties.php?action=add"),
                        {{QStringLiteral("type"), QStringLiteral("customer")},
                         {QStringLiteral("name"), QString::fromUtf8(name)}},
                        token);
        customers << r.json.value(QStringLiteral("customer")).toObject().value("id").toInteger();
    }
    const QDate today = QDate::currentDate();
    // days is the distance from today to the next run, so the pictures show sensible dates
    // whenever the program runs. With 0 the yearly template is due on the very day.
    const struct {
        const char* title;
        const char* frequency;
        int days;
    } templates[] = {{"Monthly Hosting", "monthly", 12},
                     {"Yearly AMC", "yearly", 0},
                     {"Weekly Support", "weekly", 3}};
    for (int i = 0; i < 3; ++i) {
        // Only the second template has the yearly price; 12000.0 matches its product's 1200000
        // paise.
        const QJsonObject item{{"product_id", QString::number(products[i])},
                               {"quantity", "1.0"},
                               {"price", i == 1 ? "12000.0" : "1499.0"},
                               {"discount", "0.0"},
                               {"gst_rate", "18.0"}};
        const test::HttpResult r =
            server.post(QStringLiteral("/recurring.php?action=create"),
                        {{"customer_id", QString::number(customers[i])},
                         {"title", QString::fromUtf8(templates[i].title)},
                         {"frequency", QString::fromUtf8(templates[i].frequency)},
                         {"next_date", today.addDays(templates[i].days).toString(Qt::ISODate)},
                         {"end_date", ""},
                         {"payment_mode", "Credit"},
                         {"is_inter_state", "0"},
                         {"is_inter_state_manual", "0"},
                         {"notes", ""},
                         {"items", QJsonArray{item}}},
                        token);
        // Needed for the toggle request below, which names the template by id.
        const qint64 id = r.json.value("template").toObject().value("id").toInteger();
        // Index 2 is the weekly template. The action flips the state, so it must be sent exactly
        // once to leave the template paused; a second call would turn it back.
        if (i == 2)
            server.post(QStringLiteral("/recurring.php?action=toggle"), {{"id", id}}, token);
    }
    // The weekly one was paused for months: its catch-up skipped the old dates.
    db.execute(QStringLiteral("UPDATE recurring_templates SET skipped_runs = 13, skipped_from = ?, "
                              "skipped_to = ? WHERE business_id = ? AND title = 'Weekly Support'"),
               {today.addDays(-180).toString(Qt::ISODate), today.addDays(-96).toString(Qt::ISODate),
                business});
}

}  // namespace

// Draws the list and the form for each theme, four pictures in all. Setup failures end the run at
// once, while a failed save is only counted.
static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_recurring", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Provision Stores"));
    // Seeded before the screens exist, since both wait below for exact numbers of rows and would
    // not find them in an empty business.
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;
    // The form's boxes are filled from these stores. No pointers are kept, because the wait below
    // looks at the boxes themselves.
    shop.stores().add(new CustomersProvider);
    shop.stores().add(new ProductsProvider);

    int failures = 0;
    for (const bool dark : {true, false}) {
        // Switches only if needed, so the pictures get the right names whichever theme the shop
        // starts in.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        {
            // This window lives only to the end of its block, so the list is gone before the form
            // opens.
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* list = new RecurringInvoicesScreen;
            nav.setRootPage(list, {QStringLiteral("/recurring-invoices"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // One card for each template added by seed(). A fourth template there would need a 4
            // here, or the condition would not come true.
            waitFor([&] { return list->cards().size() == 3; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("recurring_list_%1.png").arg(theme)))
                ++failures;
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* form = new AddRecurringInvoiceScreen;
            nav.setRootPage(form, {QStringLiteral("/recurring-invoices/add"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // The box of the first row may not exist yet, so it is tested before its count is
            // read. The counts match the three seeded products and customers exactly, so a box
            // that is still filling does not pass.
            waitFor([&] {
                return form->view() == AddRecurringInvoiceScreen::View::Form &&
                       form->productBox(0) && form->productBox(0)->count() == 3 &&
                       form->customerBox()->count() == 3;
            });
            form->titleField()->setText(QStringLiteral("Monthly Hosting"));
            form->customerBox()->setCurrentIndex(0);
            // setCurrentIndex() does not send activated(), which Qt keeps for a choice made by the
            // user. It is sent by hand so that the form reacts as if the customer had been picked.
            emit form->customerBox()->activated(0);
            // The row learns the product from the index in the signal, so 0 stands for the first
            // entry in the box.
            emit form->productBox(0)->activated(0);
            settle(100);
            // Adds the second row. productBox(1) and qtyField(1) exist only after this, hence the
            // pause before they are used.
            form->items()->addButton()->click();
            settle(100);
            // Picks the third entry for the second row, so the two lines show different products.
            // The quantity is typed after the pause, once the form has dealt with the choice.
            emit form->productBox(1)->activated(2);
            settle(100);
            // Typed over, as a person does.
            form->qtyField(1)->selectAll();
            // insert() replaces the selected text, so the field ends up as 4. Without the
            // selection the 4 would be added to what was already there.
            form->qtyField(1)->insert(QStringLiteral("4"));
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("recurring_form_%1.png").arg(theme)))
                ++failures;
        }
    }
    // Any picture that could not be saved turns the exit code into 1, even if the others were
    // written.
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
