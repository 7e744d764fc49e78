// Draws the Payment In list, the payment form (a customer picked, two of
// its invoices ticked, TDS withheld, part left over as advance) and the
// payment reminders of a seeded business, in the dark and the light theme at
// 1366 × 768, and saves each as a PNG into the folder given on the command
// line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_payments /tmp/shots

#include "core/database/sqlite_db.h"
#include "core/providers/theme_provider.h"
#include "features/accounting/payments/add_payment_screen.h"
#include "features/accounting/payments/payment_list_screen.h"
#include "features/accounting/payments/payment_reminders_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QListWidget>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Stores customers, invoices and receipts for a test business, then photographs three payment
// screens per theme, driving the form by code as a user would by hand. The waits in shotPage()
// count cards, search results and invoice rows, and those numbers come from the tables in seed().
// Changing a table can therefore leave a wait unfulfilled. Each screen gets its own window, which
// is gone before the next one opens.
void seed(test::TestServer& server, const QString& token) {
    const auto post = [&](const QString& path, const QJsonObject& body) {
        return server.post(path, body, token).json;
    };
    SqliteDb db;
    db.open(server.dbPath());
    const qint64 business =
        db.scalar(QStringLiteral("SELECT id FROM businesses ORDER BY id DESC LIMIT 1"))
            .toLongLong();
    // Stock tracking is off, and the invoices bring their own prices, so this one product is
    // enough for all of them.
    db.execute(QStringLiteral("INSERT INTO products (business_id, name, unit, sale_price_paise, "
                              "track_stock) VALUES (?, 'Steel Almirah', 'Nos', 1200000, 0)"),
               {business});
    const qint64 product = db.lastInsertRowId();
    // Up to three invoice amounts per customer; a 0 marks an unused place. The first customer must
    // keep three amounts, as the form waits for three invoice rows.
    const struct {
        const char* name;
        const char* phone;
        int amounts[3];
        int daysAgo;
    } customers[] = {{"Sharma General Store", "+91 98220-11223", {6000, 7000, 10000}, 45},
                     {"Patel Kirana", "9822044556", {3500, 0, 0}, 12},
                     {"Lakshmi Super Market", "", {8200, 0, 0}, 3}};
    for (const auto& c : customers) {
        const qint64 id =
            post(QStringLiteral("/parties.php?action=add"), {{"type", "customer"},
                                                             {"name", QString::fromUtf8(c.name)},
                                                             {"phone", QString::fromUtf8(c.phone)}})
                .value("party")
                .toObject()
                .value("id")
                .toInteger();
        const QDate day = QDate::currentDate().addDays(-c.daysAgo);
        // Posts 3 + 1 + 1 = 5 invoices in all. The due date equals the invoice date, so they are
        // already overdue, by 45, 12 and 3 days, which gives the reminders something to show.
        for (int amount : c.amounts) {
            if (amount == 0)
                continue;
            post(QStringLiteral("/sales.php?action=create_invoice"),
                 {{"customer_id", QString::number(id)},
                  {"date", day.toString(Qt::ISODate)},
                  {"due_date", day.toString(Qt::ISODate)},
                  {"payment_mode", "Credit"},
                  {"items", QJsonArray{QJsonObject{{"product_id", QString::number(product)},
                                                   {"quantity", "1"},
                                                   {"price", QString::number(amount)},
                                                   {"gst_rate", "0"}}}}});
        }
    }
    // Receipts are booked by party name alone, without an id. "Walk-in customer" is not among the
    // customers added above.
    const struct {
        const char* name;
        const char* mode;
        const char* reference;
        int amount;
        int daysAgo;
    } payments[] = {{"Patel Kirana", "UPI", "UPI-8841", 1500, 1},
                    {"Lakshmi Super Market", "Cash", "", 2000, 2},
                    {"Walk-in customer", "Cash", "", 350, 2},
                    {"Sharma General Store", "Cheque", "CHQ 004512", 12500, 6}};
    for (const auto& p : payments)
        post(QStringLiteral("/accounting.php?action=add_payment"),
             {{"type", "receipt"},
              {"party_name", QString::fromUtf8(p.name)},
              {"party_type", "customer"},
              {"amount", p.amount},
              {"payment_mode", QString::fromUtf8(p.mode)},
              {"reference", QString::fromUtf8(p.reference)},
              {"date", QDate::currentDate().addDays(-p.daysAgo).toString(Qt::ISODate)},
              {"is_advance", 1}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_payments", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Meera Iyer"), QStringLiteral("meera@example.in"),
                     QStringLiteral("Iyer Furniture House"));
    seed(shop.server(), shop.token());
    // Without a signed-in user there is nothing to draw, so the program ends with 1.
    if (!shop.signIn())
        return 1;

    int failures = 0;
    for (const bool dark : {true, false}) {
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* list = new PaymentListScreen(true);
            nav.setRootPage(list, {QStringLiteral("/payment-in"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Matches the four receipts posted by seed(); adding one there means raising this
            // number.
            waitFor([&] { return list->cards().size() == 4; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("payment_in_list_%1.png").arg(theme)))
                ++failures;
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* form = new AddPaymentScreen(true);
            nav.setRootPage(form, {QStringLiteral("/payment-in/add"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // The amount covers the invoices of 6000 and 7000, 13000 together, and leaves 2000
            // over. It would not cover a pair with the 10000 invoice, so the part left over
            // depends on which two rows are ticked below.
            form->amountField()->setText(QStringLiteral("15000"));
            form->partyField()->setText(QStringLiteral("Sharma"));
            // Called directly because setText() does not emit textEdited() as typing does.
            form->searchParties(QStringLiteral("Sharma"));
            // "Sharma" matches one of the three customers. The result has to be there before
            // pickParty(0) can choose it.
            waitFor([&] { return form->partyResults()->count() == 1; });
            form->pickParty(0);
            // Rows 0 and 1 are clicked next, so they must exist by then.
            waitFor([&] { return form->invoiceRows().size() == 3; });
            form->invoiceRows()[0].check->click();
            form->invoiceRows()[1].check->click();
            form->tdsSectionBox()->setCurrentIndex(2);
            // setCurrentIndex() emits currentIndexChanged() but not activated(), which Qt keeps
            // for a choice made by the user, so the signal is sent by hand.
            emit form->tdsSectionBox()->activated(2);
            // Filled in after the section, so that 500 stands whatever the choice of a section
            // does to this field.
            form->tdsAmountField()->setText(QStringLiteral("500"));
            form->referenceField()->setText(QStringLiteral("NEFT 55120"));
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("payment_form_%1.png").arg(theme)))
                ++failures;
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* reminders = new PaymentRemindersScreen;
            nav.setRootPage(reminders, {QStringLiteral("/payment-reminders"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Asks for two cards or more and not an exact number, although three customers have
            // overdue invoices.
            waitFor([&] { return reminders->cards().size() >= 2; });
            settle(200);
            if (!shots::save(&stack, out, QStringLiteral("payment_reminders_%1.png").arg(theme)))
                ++failures;
        }
    }
    // One failed save is enough for exit code 1, even if the other pictures were written.
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
