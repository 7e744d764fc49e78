// Draws the chart of accounts, the journal entries with the "New Journal
// Entry" dialog filled in, and the bank accounts with the bank form of a
// seeded business, in the dark and the light theme at 1366 × 768, and saves
// each as a PNG into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_books /tmp/shots

#include "features/accounting/books/add_bank_screen.h"
#include "features/accounting/books/banks_screen.h"
#include "features/accounting/books/chart_of_accounts_screen.h"
#include "features/accounting/books/journal_entries_screen.h"
#include "shot_support.h"
#include "support/program_pages.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QJsonArray>
#include <QLineEdit>
#include <QStackedWidget>

namespace {

using shots::settle;
using shots::waitFor;

// Creates the accounts before the entries, because an entry names its accounts by the ids the
// server hands back. shotPage() waits for exactly three entries and three banks, so its counts
// have to change together with the data here.
void seed(test::TestServer& server, const QString& token) {
    // Returns the JSON body and drops the rest of the reply. A reply without an "id" then reads as
    // 0, since toInteger() falls back to 0 for a missing value.
    const auto post = [&](const QString& action, const QJsonObject& body) {
        return server.post(QStringLiteral("/accounting.php?action=") + action, body, token).json;
    };
    const qint64 rent =
        post(QStringLiteral("create_account"), {{"name", "Shop Rent"}, {"type", "EXPENSE"}})
            .value("id")
            .toInteger();
    const qint64 capital =
        post(QStringLiteral("create_account"), {{"name", "Owner Capital"}, {"type", "EQUITY"}})
            .value("id")
            .toInteger();
    const qint64 loan =
        post(QStringLiteral("create_account"), {{"name", "HDFC Term Loan"}, {"type", "LIABILITY"}})
            .value("id")
            .toInteger();
    // One amount serves both sides, so each entry balances: the second row debits rent with 18000
    // and credits capital with the same 18000. The last row has no narration, so the list also
    // shows an entry without one.
    const struct {
        qint64 debit, credit;
        int amount;
        const char* narration;
        int daysAgo;
    } entries[] = {{capital, loan, 250000, "Term loan taken over by the owner", 20},
                   {rent, capital, 18000, "Shop rent for the month, paid by the owner", 9},
                   {rent, loan, 4500, "", 2}};
    // Dates count back from the real current day, so they move with the day of the run: on 25
    // March the three entries fall on 5, 16 and 23 March.
    for (const auto& e : entries)
        post(QStringLiteral("create_journal_entry"),
             {{"date", QDate::currentDate().addDays(-e.daysAgo).toString(Qt::ISODate)},
              {"narration", QString::fromUtf8(e.narration)},
              {"lines", QJsonArray{QJsonObject{{"account_id", e.debit},
                                               {"entry_type", "DEBIT"},
                                               {"amount", e.amount}},
                                   QJsonObject{{"account_id", e.credit},
                                               {"entry_type", "CREDIT"},
                                               {"amount", e.amount}}}}});
    // The three banks differ in what they fill in. This one has each field, the next has a
    // negative opening balance with paise but no IFSC or UPI id, and the last has just a name and
    // a UPI id.
    post(QStringLiteral("add_bank"), {{"name", "SBI Current"},
                                      {"bank_name", "State Bank of India"},
                                      {"account_number", "30214567891"},
                                      {"ifsc_code", "SBIN0001234"},
                                      {"upi_id", "sharmastore@sbi"},
                                      {"opening_balance", "125000"}});
    post(QStringLiteral("add_bank"), {{"name", "HDFC Overdraft"},
                                      {"bank_name", "HDFC Bank"},
                                      {"account_number", "50200012345678"},
                                      {"opening_balance", "-42000.50"}});
    post(QStringLiteral("add_bank"), {{"name", "Petty UPI wallet"}, {"upi_id", "shop@ybl"}});
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    // A non-zero result from prepare() becomes the exit code; zero means the run goes on and the
    // pictures go to out.
    if (const int failed = shots::prepare(argc, argv, "shot_books", &out))
        return failed;
    shots::Shop shop(QStringLiteral("Ravi Sharma"), QStringLiteral("ravi@example.in"),
                     QStringLiteral("Sharma General Store"));
    // Seeding needs the server and the token but no signed-in user, so it comes first and the
    // screens find the data on their first load.
    seed(shop.server(), shop.token());
    if (!shop.signIn())
        return 1;

    int failures = 0;
    // Counts a failed save and carries on, so one bad picture doesn't cost the others; the count
    // decides the exit code at the end.
    const auto saveAs = [&](QWidget* w, const QString& name) {
        if (!shots::save(w, out, name))
            ++failures;
    };
    for (const bool dark : {true, false}) {
        // toggle() flips the theme rather than setting it, so it is called just when the current
        // theme is the wrong one. This works whichever theme the program starts in.
        if (shop.theme().isDark() != dark)
            shop.theme().toggle();
        settle();
        const QString theme = QLatin1String(dark ? "dark" : "light");
        {
            // Each page gets its own stack and navigator in a block of its own. The navigator is
            // declared after the stack it points to, so it is destroyed first.
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* chart = new ChartOfAccountsScreen;
            nav.setRootPage(chart, {QStringLiteral("/chart-of-accounts"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Loading runs through the event loop, so the picture waits until accounts have
            // arrived and the screen has stopped loading.
            waitFor([&] { return !chart->accounts().isEmpty() && !chart->isLoading(); });
            settle(200);
            saveAs(&stack, QStringLiteral("chart_of_accounts_%1.png").arg(theme));
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* journal = new JournalEntriesScreen;
            nav.setRootPage(journal, {QStringLiteral("/journal-entries"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            // Three is the number of journal entries that seed() posts.
            waitFor([&] { return journal->entries().size() == 3 && !journal->isLoading(); });
            settle(200);
            saveAs(&stack, QStringLiteral("journal_entries_%1.png").arg(theme));
            journal->openNewEntry();
            // The dialog is waited for rather than assumed to exist once openNewEntry() returns,
            // and its pointer is read after that.
            waitFor([&] { return journal->entryDialog() != nullptr; });
            JournalEntryDialog* dialog = journal->entryDialog();
            dialog->narrationField()->setText(QStringLiteral("Electricity and rent for March"));
            // Indexes 0 to 2 are used below, so the dialog must already hold at least two lines
            // before this one is added.
            dialog->addLine();
            const auto& lines = dialog->lineWidgets();
            // Accounts are picked from the end of the list: with 10 accounts the lines take
            // indexes 7, 9 and 6. The list needs at least four accounts, as a negative index would
            // leave a combo box with no choice. The amounts match up too: 18000 and 2500 make the
            // 20500 of the second line.
            const int accounts = lines[0].account->count();
            lines[0].account->setCurrentIndex(accounts - 3);
            lines[0].amount->setText(QStringLiteral("18000"));
            lines[1].account->setCurrentIndex(accounts - 1);
            lines[1].amount->setText(QStringLiteral("20500"));
            lines[2].account->setCurrentIndex(accounts - 4);
            lines[2].amount->setText(QStringLiteral("2500"));
            settle(200);
            saveAs(dialog, QStringLiteral("journal_entry_dialog_%1.png").arg(theme));
            // Closes the dialog while the journal page and its stack still exist, and lets events
            // settle before both go out of scope.
            dialog->reject();
            settle();
        }
        {
            QStackedWidget stack;
            Navigator nav(&stack);
            auto* banks = new BanksScreen;
            nav.setRootPage(banks, {QStringLiteral("/banks"), {}});
            stack.resize(shots::kLaptop);
            stack.show();
            waitFor([&] { return banks->banks().size() == 3 && !banks->isLoading(); });
            settle(200);
            saveAs(&stack, QStringLiteral("banks_%1.png").arg(theme));
            // Opens the form on an existing bank instead of a blank one. first() needs a non-empty
            // list, which the wait for three banks above is there to provide.
            auto* form = new AddBankScreen(banks->banks().first());
            // The form is pushed onto the same stack, so saving the stack again now shows the form
            // in place of the list.
            nav.pushPage(form);
            settle(200);
            saveAs(&stack, QStringLiteral("bank_form_%1.png").arg(theme));
        }
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
