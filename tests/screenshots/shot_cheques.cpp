// Draws the cheque register's "Received" and "Issued" tabs and the form of a
// new received cheque, filled in, for a seeded business, in the dark and the
// light theme at 1366 × 768, and saves each as a PNG into the folder given on
// the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_cheques /tmp/shots

#include "features/accounting/cheques/add_cheque_screen.h"
#include "features/accounting/cheques/cheque_list_page.h"
#include "features/accounting/cheques/cheques_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Fills the shop with seven cheques over the server's HTTP interface, then photographs the
// register and a filled-in entry form in each theme. Seeding comes before sign-in and before a
// page is built, so the lists find their rows on first load. The numbers of seeded cheques, five
// received and two issued, are also what shotPage waits for, so the two functions must change
// together. Each theme gets its own window, navigator and pages, and failed saves are counted and
// decide the exit code.
void seed(test::TestServer& server, const QString& token) {
    const QDate today = QDate::currentDate();
    // Returns the id from the server's reply, which status needs to move that cheque on. daysAgo
    // is subtracted from today, so a negative value gives a future date: -5 for Anand Medicos
    // dates that cheque five days ahead.
    const auto add = [&](const char* type, const char* party, int amount, const char* number,
                         const char* bank, int daysAgo, const char* notes) {
        return server
            .post(QStringLiteral("/cheques.php?action=add"),
                  {{"type", type},
                   {"party_name", party},
                   {"amount", amount},
                   {"cheque_no", number},
                   {"bank_name", bank},
                   {"cheque_date", today.addDays(-daysAgo).toString(Qt::ISODate)},
                   {"notes", notes}},
                  token)
            .json.value("id")
            .toInteger();
    };
    const auto status = [&](qint64 id, const QJsonObject& body) {
        server.post(QStringLiteral("/cheques.php?action=update_status&id=%1").arg(id), body, token);
    };
    add("received", "Gupta Kirana Stores", 18500, "004512", "State Bank of India", 0,
        "Against INV-0042");
    add("received", "Mehta Electricals", 42750, "118830", "HDFC Bank", 0, "");
    // The clearance date must not fall before the cheque date: this one is dated six days ago and
    // cleared two days ago.
    status(add("received", "Sai Traders", 9600, "556021", "ICICI Bank", 6, "Part payment"),
           {{"status", "cleared"}, {"clearance_date", today.addDays(-2).toString(Qt::ISODate)}});
    status(add("received", "Verma & Sons", 12000, "330912", "Punjab National Bank", 12, ""),
           {{"status", "bounced"}});
    add("received", "Anand Medicos", 5400, "774410", "Bank of Baroda", -5, "Post-dated");
    add("issued", "Shree Wholesale Mart", 65000, "000231", "State Bank of India", 1,
        "Bill PB-0017");
    status(add("issued", "Om Packaging", 8200, "000229", "State Bank of India", 9, ""),
           {{"status", "cleared"}, {"clearance_date", today.addDays(-7).toString(Qt::ISODate)}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_cheques", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Sharma"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Sharma General Store"));
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    // Counts a failed save instead of returning, so one bad picture does not stop the rest; a
    // count above zero makes the program exit with 1.
    const auto saveAs = [&](QWidget* w, const QString& name) {
        if (!shots::save(w, out, name))
            ++failures;
    };
    for (const bool dark : {true, false}) {
        // Toggles only when the current theme differs from the wanted one, so the pass is right
        // whichever theme the shop starts in.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        QStackedWidget stack;
        // Declared after stack, so it is destroyed first, while the widget it points to still
        // exists.
        Navigator nav(&stack);
        auto* screen = new ChequesScreen;
        nav.setRootPage(screen, {QStringLiteral("/cheques"), {}});
        stack.resize(shots::kLaptop);
        stack.show();
        ChequeListPage* received = screen->receivedPage();
        // Row count and loading flag are both checked, because an idle list may not have its rows
        // yet. The 5 is the number of received cheques in seed.
        waitFor([&] { return received->rows().size() == 5 && !received->isLoading(); });
        settle(200);
        saveAs(&stack, QStringLiteral("cheques_received_%1.png").arg(theme));
        screen->tabs()->setCurrentIndex(1);
        ChequeListPage* issued = screen->issuedPage();
        waitFor([&] { return issued->rows().size() == 2 && !issued->isLoading(); });
        settle(200);
        saveAs(&stack, QStringLiteral("cheques_issued_%1.png").arg(theme));

        // The form is filled in but never submitted, so the second theme still finds five and two
        // rows.
        auto* form = new AddChequeScreen(ChequeRegister::Received);
        nav.pushPage(form);
        // The same details as the first cheque in seed, so the form and the list tell one story.
        form->amountField()->setText(QStringLiteral("18500"));
        form->partyField()->setText(QStringLiteral("Gupta Kirana Stores"));
        form->chequeNoField()->setText(QStringLiteral("004512"));
        form->bankField()->setText(QStringLiteral("State Bank of India"));
        form->branchField()->setText(QStringLiteral("Andheri West"));
        form->notesField()->setPlainText(QStringLiteral("Against INV-0042"));
        settle(200);
        saveAs(&stack, QStringLiteral("cheque_form_%1.png").arg(theme));
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
