// Draws the users of a seeded business, the add-user dialog and its audit log (an invoice made,
// changed and deleted, a setting saved, users added and given roles), in the
// dark and the light theme at 1366 × 768, and saves each as a PNG into the
// folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_users /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/providers/theme_provider.h"
#include "features/settings/add_user_dialog.h"
#include "features/settings/audit_log_screen.h"
#include "features/settings/manage_users_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Fills a new shop with users, invoices and a setting, then photographs the screens that list
// them. seed() works mostly through the server's own API with the owner's token, so the audit log
// gets its entries from real requests; only the product is written straight into the database. It
// runs before the sign-in, so the data is there when the first screen loads. shotPage then builds
// the users screen and the audit log afresh for each theme, and the number of seeded users decides
// when the first of them counts as loaded.
void seed(test::TestServer& server, const QString& token) {
    const auto post = [&](const QString& path, const QJsonObject& body) {
        return server.post(path, body, token).json;
    };
    const struct {
        const char* name;
        const char* email;
        const char* role;
    } people[] = {{"Ravi Kumar", "ravi.kumar@example.in", "accountant"},
                  {"Sunita Deshpande", "sunita@example.in", "manager"},
                  {"Imran Shaikh", "imran.counter@example.in", "staff"},
                  {"Pooja Nair", "pooja.nair@example.in", "staff"}};
    for (const auto& p : people)
        post(QStringLiteral("/settings.php?action=invite_user"),
             {{"name", p.name}, {"email", p.email}, {"password", "welcome 123"}, {"role", p.role}});

    SqliteDb db;
    db.open(server.dbPath());
    // The highest id is the business registered last, here the one that Shop's constructor
    // registered on this server.
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // The price is in paise: 1200000 is 12,000 rupees, the same as the "12000" the invoices send.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, sale_price_paise, "
                              "track_stock) VALUES (?, 'Steel Almirah', 'Nos', 1200000, 0)"),
               {business});
    // Read straight after the insert and on the same connection, as SQLite keeps the last row id
    // per connection.
    const qint64 product = db.lastInsertRowId();
    const qint64 customer = post(QStringLiteral("/parties.php?action=add"),
                                 {{"type", "customer"}, {"name", "Sharma General Store"}})
                                .value("party")
                                .toObject()
                                .value("id")
                                .toInteger();
    // Only the quantity differs between the invoices, so 1, 2 and 3 come to 12,000, 24,000 and
    // 36,000 rupees at the listed price.
    const auto invoice = [&](const char* qty) {
        return QJsonObject{
            {"customer_id", QString::number(customer)},
            {"payment_mode", "Credit"},
            {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                             {"quantity", qty},
                                             {"price", "12000"},
                                             {"gst_rate", "18"}}}}};
    };
    const qint64 first = post(QStringLiteral("/sales.php?action=create_invoice"), invoice("1"))
                             .value("invoice")
                             .toObject()
                             .value("id")
                             .toInteger();
    // The update sends the whole invoice again with its id added, which takes the first one from
    // quantity 1 to 2.
    QJsonObject edit = invoice("2");
    edit.insert("id", QString::number(first));
    post(QStringLiteral("/sales.php?action=update_invoice"), edit);
    post(QStringLiteral("/sales.php?action=create_invoice"), invoice("3"));
    // The first invoice goes last, after its update, so that the log can show it made, changed and
    // deleted; the one with quantity 3 stays.
    server.request(QStringLiteral("DELETE"),
                   QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(first), {}, token);
    post(QStringLiteral("/settings.php?action=save_general_settings"), {{"upi_id", "shop@upi"}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_users", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Furniture House"));
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    // Failed saves are counted rather than returned at once, so one bad picture does not cost the
    // others.
    int failures = 0;
    for (const bool dark : {true, false}) {
        // Comparing before toggling makes the loop independent of the theme the shop starts with.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* users = new ManageUsersScreen;
            nav.setRootPage(users, {QStringLiteral("/settings/users"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Five is the owner plus the four people seed() invites. Inviting another there means
            // changing this number, or the wait runs its full 15 s.
            waitFor([&] { return users->cards().size() == 5; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("users_%1.png").arg(theme)))
                ++failures;
            // The add dialog, refusing an empty e-mail.
            users->openAddUser();
            AddUserDialog* dialog = nullptr;
            // The dialog is looked for while events run, so it may appear some time after
            // openAddUser() returns.
            waitFor([&] { return (dialog = users->findChild<AddUserDialog*>()) != nullptr; });
            if (dialog) {
                // Name and password are filled in so that the e-mail is the one thing missing. The
                // refused form adds nobody, which keeps the count at five for the second theme.
                dialog->nameField()->setText(QStringLiteral("Kavita Rao"));
                dialog->passwordField()->setText(QStringLiteral("welcome 123"));
                dialog->submit();
                settle(200);
                if (!shots::save(dialog, out, QStringLiteral("add_user_%1.png").arg(theme)))
                    ++failures;
                // Closes the dialog while the screen it was found under still exists; the stack
                // goes at the end of this block.
                dialog->reject();
                settle();
            }
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* log = new AuditLogScreen;
            nav.setRootPage(log, {QStringLiteral("/settings/audit-log"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // How many entries there are depends on what the server logs, so the wait asks for at
            // least five and not an exact number.
            waitFor([&] { return log->cards().size() >= 5; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("audit_log_%1.png").arg(theme)))
                ++failures;
        }
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
