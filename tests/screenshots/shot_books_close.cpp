// Draws the business rows of the settings hub with the books closed up to
// 31 March 2025, the close-year choice, and the deleted transactions of a
// seeded business (and its empty state), in the dark and the light theme at
// 1366 × 768, and saves each as a PNG into the folder given on the command
// line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_books_close /tmp/shots

#include "core/platform/clock.h"
#include "core/providers/theme_provider.h"
#include "features/settings/close_year_tile.h"
#include "features/settings/deleted_transactions_screen.h"
#include "features/settings/settings_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QJsonArray>
#include <QScrollArea>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Five invoices, four of them deleted, the lock at 31 March 2025.
void seed(test::TestServer& server, const QString& token) {
    // Takes the whole path, as the calls below go to several endpoints, and returns just the JSON
    // body of the reply.
    const auto post = [&](const QString& path, const QJsonObject& body) {
        return server.post(path, body, token).json;
    };
    // The new id sits inside a "product" object, not at the top level. The opening stock of 40
    // covers the 1 + 2 + 3 + 4 + 5 = 15 pieces sold below.
    const qint64 product =
        post(QStringLiteral("/inventory.php?action=add"),
             {{"name", "Steel Almirah"}, {"sale_price", "12000"}, {"opening_stock", "40"}})
            .value("product")
            .toObject()
            .value("id")
            .toInteger();
    // Customers and dates are read with the same index, so both arrays must keep the same length
    // as the loop count of 5. The dates lie before the fixed clock of 15 December 2026, the oldest
    // 42 days back.
    const char* customers[] = {"Sharma General Store", "Patil Kirana", "Deshmukh Traders",
                               "Joshi Medical", "Kulkarni Stationers"};
    const char* dates[] = {"2026-11-03", "2026-11-12", "2026-11-20", "2026-12-02", "2026-12-09"};
    for (int i = 0; i < 5; ++i) {
        const qint64 customer = post(QStringLiteral("/parties.php?action=add"),
                                     {{"type", "customer"}, {"name", customers[i]}})
                                    .value("customer")
                                    .toObject()
                                    .value("id")
                                    .toInteger();
        // Invoice i sells i + 1 pieces, so the rows show different amounts: the first has 1 ×
        // 12000, the last 5 × 12000 as line price.
        const qint64 id =
            post(QStringLiteral("/sales.php?action=create_invoice"),
                 {{"customer_id", QString::number(customer)},
                  {"date", dates[i]},
                  {"payment_mode", "Credit"},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                   {"quantity", QString::number(i + 1)},
                                                   {"price", "12000"},
                                                   {"gst_rate", "18"}}}}})
                .value("invoice")
                .toObject()
                .value("id")
                .toInteger();
        // Leaves the third invoice, the one for Deshmukh Traders, in place and deletes the other
        // four. That four is the row count shotPage() waits for.
        if (i != 2)
            server.request(QStringLiteral("DELETE"),
                           QStringLiteral("/sales.php?action=delete_invoice&id=%1").arg(id), {},
                           token);
    }
    // The lock date is earlier than each invoice date above, so the invoices and their deletion
    // lie outside the closed period. The settings picture waits for this lock to show up in its
    // tile.
    post(QStringLiteral("/business_tools.php?action=set_books_lock"),
         {{"locked_until", "2025-03-31"}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_books_close", &out))
        return failed;
    // Fixes the clock before the shop, the data and the pages are created, so that code reading
    // Clock sees the same moment in each run, a few days after the last invoice.
    Clock::setForTesting([] { return QDateTime(QDate(2026, 12, 15), QTime(11, 0)); });
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Furniture House"));
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    // A failed save is counted and the run goes on; one or more failures make the exit code 1.
    const auto save = [&](QWidget* page, const QString& name) {
        if (!shots::save(page, out, name))
            ++failures;
    };
    for (const bool dark : {true, false}) {
        // Flips the theme just when it differs from the wanted one. The loop ends on light, which
        // is also the theme of the empty-state picture after it.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* hub = new SettingsScreen;
            nav.setRootPage(hub, {QStringLiteral("/settings"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Depends on the order of the hub's entries: the cast gives null if entry 13 is some
            // other widget, so moving entries means changing this index and the 11 below.
            auto* tile = qobject_cast<CloseYearTile*>(hub->entry(13));
            // lockedUntil() is an optional that gets its value once the lock date has been loaded;
            // a picture taken earlier would miss the closed period.
            waitFor([&] { return tile && tile->lockedUntil().has_value(); });
            tile->setFocus();
            // Scrolls until entry 11, two before the tile, is in view with a vertical margin of 40
            // pixels.
            hub->scrollArea()->ensureWidgetVisible(hub->entry(11), 0, 40);
            settle(200);
            save(&stack, QStringLiteral("books_close_hub_%1.png").arg(theme));
            // change() is a coroutine: it starts at once and gives control back while its dialog
            // is open, so this same function can go on to find, draw and dismiss that dialog. The
            // task is held in a variable until the block ends.
            const QCoro::Task<> changing = tile->change();
            CloseYearDialog* dialog = nullptr;
            // Looks the dialog up among the tile's children and stores it from inside the
            // condition, so this works as long as the dialog has the tile as an ancestor.
            waitFor([&] { return (dialog = tile->findChild<CloseYearDialog*>()) != nullptr; });
            if (dialog) {
                settle(200);
                save(dialog, QStringLiteral("books_close_choice_%1.png").arg(theme));
                // Dismisses the choice and lets events run while the tile, its page and the stack
                // still exist, as the pending coroutine belongs to that tile.
                dialog->reject();
                settle();
            }
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* screen = new DeletedTransactionsScreen;
            nav.setRootPage(screen, {QStringLiteral("/settings/deleted-transactions"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Four deleted invoices come from seed(); both theme rounds need them, which is why
            // restoring them waits until after the loop.
            waitFor([&] { return screen->rows().size() == 4; });
            settle(200);
            save(&stack, QStringLiteral("deleted_transactions_%1.png").arg(theme));
        }
    }
    // The empty state, once every deleted invoice is back.
    {
        // Asks the server for the deleted invoices and restores each by id, without going through
        // a screen. The ids arrive as numbers and are sent back as text.
        const QJsonArray rows =
            shop.server()
                .get(QStringLiteral("/sales.php?action=deleted_invoices"), shop.token())
                .json.value("data")
                .toArray();
        for (const QJsonValue& row : rows)
            shop.server().post(QStringLiteral("/sales.php?action=restore_invoice"),
                               {{"id", QString::number(row.toObject().value("id").toInteger())}},
                               shop.token());
        QStackedWidget stack;
        Navigator nav(&stack);
        auto* screen = new DeletedTransactionsScreen;
        nav.setRootPage(screen, {QStringLiteral("/settings/deleted-transactions"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        // Checks both conditions, so the picture isn't taken while the screen is still loading.
        waitFor([&] { return screen->showsEmptyState() && !screen->isLoading(); });
        settle(200);
        save(&stack, QStringLiteral("deleted_transactions_empty.png"));
    }
    // Takes the fixed time away again, since it was set through a static function and would not
    // end with this one.
    Clock::setForTesting({});
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
