// The chart of accounts, journal entries and bank accounts screens against a
// running veltrona-server, reached through a recording proxy: adding an
// account (refused blank, refused by the server with the dialog kept, shown
// in its group), the journal dialog's lines and its save in paise, and the
// bank cards, form, delete question and an offline save.

#include "app/routes/app_routes.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/books/add_bank_screen.h"
#include "features/accounting/books/banks_screen.h"
#include "features/accounting/books/chart_of_accounts_screen.h"
#include "features/accounting/books/journal_entries_screen.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_books_screens {

// Every test starts with signIn(), which registers a new user and business on the one shared
// server, so rows left by an earlier test do not show up in its screens. The members are destroyed
// in reverse order: navigator, stack and stores go before the proxy, the server and the
// environment they work with.
class BooksScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    int m_shops = 0;

    // Takes the previous session down first, the navigator before the stack it points to and the
    // stores last, then builds them anew. The counter makes each name unique: the first call uses
    // "books1" and "books1 Traders".
    void signIn() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        const QString tag = QStringLiteral("books%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business);
        // Only the token comes back from the registration, so the id is looked up in the database
        // by the unique business name.
        withDb([&](SqliteDb& db) {
            m_shop.businessId =
                db.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
        });
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        const auto json = [](const QJsonObject& o) {
            return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        };
        // The stored user and business are written before AuthService is created and asked for its
        // state.
        prefs.setString(QStringLiteral("user_data"),
                        json({{"name", tag}, {"email", m_shop.email}, {"role", "owner"}}));
        prefs.setString(QStringLiteral("business_data"),
                        json({{"id", m_shop.businessId}, {"name", business}}));
        m_stores = std::make_unique<AppStores>();
        auto* auth = m_stores->add(new AuthService);
        test::run(auth->checkAuthState());
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), AppRoutes::routes());
        m_nav->push(QStringLiteral("/day-book"));  // a page beneath to close back to
        // Forgets the requests made while signing in, so a test sees only what its own steps
        // cause.
        m_proxy->clear();
    }

    // Opens the server's own database file for the length of one call, so a test can check the
    // stored rows and not just what a screen shows. A QCOMPARE that fails inside fn leaves only
    // fn, but the test still counts as failed.
    template <typename Fn>
    void withDb(Fn fn) {
        SqliteDb db;
        db.open(m_server->dbPath());
        fn(db);
    }

    // Sends a request as the signed-in shop without going through a screen, which is how tests put
    // accounts and banks in place before opening one.
    QJsonObject post(const QString& action, const QJsonObject& body) {
        return m_server
            ->post(QStringLiteral("/accounting.php?action=") + action, body, m_shop.token)
            .json;
    }

    // Matches by substring, in the order recorded: "update_bank" finds "POST
    // /erp/api/accounting.php?action=update_bank&id=7". A longer action name that contains the
    // text would match as well.
    QStringList requests(const char* action) const {
        QStringList out;
        for (const QString& r : m_proxy->requests())
            if (r.contains(QLatin1String(action)))
                out << r;
        return out;
    }

    // Pushes the route and waits until the screen has settled at least one load and is not
    // loading, so its lists can be read at once. Answers null if the route leads to another type
    // of page, which callers check first.
    template <typename Screen>
    Screen* open(const QString& route) {
        m_nav->push(route);
        auto* screen = qobject_cast<Screen*>(m_nav->currentPage());
        if (screen)
            test::waitUntil({screen},
                            [&] { return screen->settledLoads() >= 1 && !screen->isLoading(); });
        return screen;
    }

    QString barText() const { return MessageBar::currentText(m_stack.get()); }

    // Polls until a confirmation is on screen. Only visible ones count, because a dialog that was
    // just cancelled may still exist as a child of the stack. Null means that none appeared in
    // time.
    QDialog* confirmDialog() {
        QDialog* found = nullptr;
        test::waitUntil([&] {
            for (QDialog* d : m_stack->findChildren<QDialog*>())
                if (d->isVisible() && d->objectName() == QLatin1String("confirmDialog"))
                    found = d;
            return found != nullptr;
        });
        return found;
    }

private slots:
    // The order matters: the proxy needs the port of a started server, and the client is then
    // pointed at the proxy so that its requests are recorded. The currency is fixed so that
    // amounts are formatted the same way in the screens and in the expected texts.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Same order as in signIn(), while the server and the proxy are still there.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    // Takes one dialog through three saves: refused locally, refused by the server, accepted. The
    // first two must leave it open.
    void addAccount() {
        signIn();
        auto* chart = open<ChartOfAccountsScreen>(QStringLiteral("/chart-of-accounts"));
        QVERIFY(chart);
        QVERIFY(!chart->accounts().isEmpty());
        QCOMPARE(
            chart->groupList()->findChildren<QLabel*>(QStringLiteral("groupKey")).first()->text(),
            QStringLiteral("ASSET"));

        chart->openAddAccount();
        AddAccountDialog* dialog = chart->accountDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->type(), QStringLiteral("EXPENSE"));
        // Blanks only: refused here, nothing sent.
        QTest::keyClicks(dialog->nameField(), "   ");
        // Cleared just before the click, so an empty list afterwards proves that this save sent
        // nothing.
        m_proxy->clear();
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !barText().isEmpty(); }));
        QCOMPARE(barText(), QStringLiteral("Account name is required"));
        QVERIFY(dialog->isVisible());
        QVERIFY(requests("create_account").isEmpty());

        // A name already in the chart: the server's reason, the input kept.
        dialog->nameField()->setText(QStringLiteral("cash in hand"));
        // Index 0 is ASSET, as the check after the refusal shows; it differs from the default, so
        // a form that was reset would be noticed.
        dialog->typeBox()->setCurrentIndex(0);
        dialog->saveButton()->click();
        // Waits for the new text and not for any text, since the bar may still show the message of
        // the blank name.
        QVERIFY(
            test::waitUntil([&] { return barText().contains(QLatin1String("already exists")); }));
        // The message can appear before the save has finished, and the dialog must be ready for
        // the next click.
        QVERIFY(test::waitUntil({dialog}, [&] { return !dialog->isSaving(); }));
        QVERIFY(dialog->isVisible());
        QCOMPARE(dialog->nameField()->text(), QStringLiteral("cash in hand"));
        QCOMPARE(dialog->type(), QStringLiteral("ASSET"));

        dialog->nameField()->setText(QStringLiteral("Office Rent"));
        dialog->typeBox()->setCurrentIndex(dialog->typeBox()->findData("EXPENSE"));
        // The dialog may be deleted once it closes, so it is watched through a QPointer; deleted
        // and merely hidden both count as closed.
        QPointer<AddAccountDialog> gone(dialog);
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return barText() == QLatin1String("Account created"); }));
        QVERIFY(!gone || !gone->isVisible());
        const auto it =
            std::find_if(chart->accounts().begin(), chart->accounts().end(),
                         [](const LedgerAccount& a) { return a.name == "Office Rent"; });
        QVERIFY(it != chart->accounts().end());
        QCOMPARE(it->groupKey(), QStringLiteral("EXPENSE"));
        // A new dialog starts afresh.
        chart->openAddAccount();
        QVERIFY(chart->accountDialog()->nameField()->text().isEmpty());
        QCOMPARE(chart->accountDialog()->type(), QStringLiteral("EXPENSE"));
        chart->accountDialog()->reject();
    }

    // An entry keeps at least two lines: remove buttons exist only from the third line on, and
    // then on every line. Added lines alternate, the third a debit and the fourth a credit.
    void journalDialogLines() {
        signIn();
        auto* journal = open<JournalEntriesScreen>(QStringLiteral("/journal-entries"));
        QVERIFY(journal);
        QVERIFY(journal->entries().isEmpty());
        test::run(journal->openNewEntry());
        JournalEntryDialog* dialog = journal->entryDialog();
        QVERIFY(dialog);
        QCOMPARE(dialog->width(), 560);
        // Reads the data behind the type box, so the check does not depend on the text shown to
        // the user.
        const auto types = [&] {
            QStringList out;
            for (const auto& w : dialog->lineWidgets()) out << w.type->currentData().toString();
            return out;
        };
        // Counts the lines that have a remove button at all; the pointer is null on the others.
        const auto removable = [&] {
            int n = 0;
            for (const auto& w : dialog->lineWidgets()) n += w.remove ? 1 : 0;
            return n;
        };
        QCOMPARE(types(), QStringList({"DEBIT", "CREDIT"}));
        QCOMPARE(removable(), 0);
        dialog->addLineButton()->click();
        QCOMPARE(types(), QStringList({"DEBIT", "CREDIT", "DEBIT"}));
        QCOMPARE(removable(), 3);
        dialog->addLineButton()->click();
        QCOMPARE(types().last(), QStringLiteral("CREDIT"));
        // The last line goes first, so that index 2 still names the line meant by the next click.
        dialog->lineWidgets()[3].remove->click();
        dialog->lineWidgets()[2].remove->click();
        QCOMPARE(types(), QStringList({"DEBIT", "CREDIT"}));
        QCOMPARE(removable(), 0);
        dialog->reject();
    }

    // Amounts are compared and sent to the paisa: 100.01 against 100 is
    // refused here; 100.004 against 100 goes as 100 and is saved.
    void journalSavesInPaise() {
        signIn();
        // Both accounts are created before the dialog opens, so that its boxes offer them; the ids
        // returned are used to select them by data.
        const qint64 rent = post("create_account", {{"name", "Office Rent"}, {"type", "EXPENSE"}})
                                .value("id")
                                .toInteger();
        const qint64 capital =
            post("create_account", {{"name", "Owner Capital"}, {"type", "EQUITY"}})
                .value("id")
                .toInteger();
        auto* journal = open<JournalEntriesScreen>(QStringLiteral("/journal-entries"));
        QVERIFY(journal);
        test::run(journal->openNewEntry());
        JournalEntryDialog* dialog = journal->entryDialog();
        QVERIFY(dialog);
        const auto& lines = dialog->lineWidgets();
        lines[0].account->setCurrentIndex(lines[0].account->findData(rent));
        lines[1].account->setCurrentIndex(lines[1].account->findData(capital));
        dialog->setDate(QDate(2026, 3, 5));
        // The label shows day, month and year without leading zeros, while the saved entry further
        // down holds "2026-03-05".
        QCOMPARE(dialog->dateLabel()->text(), QStringLiteral("5/3/2026"));

        m_proxy->clear();
        // In paise this is 10001 against 10000, a difference of one, which is enough to be
        // refused.
        QTest::keyClicks(lines[0].amount, "100.01");
        QTest::keyClicks(lines[1].amount, "100");
        QCOMPARE(dialog->debitLabel()->text(),
                 QStringLiteral("Debit: ") + CurrencyUtils::format(100.01));
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !barText().isEmpty(); }));
        QCOMPARE(barText(), QStringLiteral("Debit and Credit must be equal"));
        QVERIFY(requests("create_journal_entry").isEmpty());

        // 100.004 is 10000.4 paise and rounds to 10000, equal to the other line, so the same
        // dialog can now be saved.
        lines[0].amount->setText(QStringLiteral("100.004"));
        dialog->saveButton()->click();
        QVERIFY(test::waitUntil(
            [&] { return barText() == QLatin1String("Journal entry saved: JV-0001"); }));
        // The list reloads after the save, so the entry is awaited before its date and amount are
        // read.
        QVERIFY(test::waitUntil(
            {journal}, [&] { return journal->entries().size() == 1 && !journal->isLoading(); }));
        QCOMPARE(journal->entries().first().date, QStringLiteral("2026-03-05"));
        QCOMPARE(journal->model()->text(0, 3), CurrencyUtils::format(100.0));
        // The query names no business. It works because the tests that run before this one save no
        // journal entry, so the two rows are the debit and the credit of this one.
        withDb([&](SqliteDb& db) {
            QCOMPARE(db.scalar("SELECT group_concat(amount_paise) FROM journal_lines").toString(),
                     QStringLiteral("10000,10000"));
        });
    }

    void bankCardsFormAndDelete() {
        signIn();
        // Both banks are stored before the screen opens, so its first load already holds them. One
        // has a positive balance and one a negative, to tell the two looks of a card apart.
        post("add_bank",
             {{"name", "SBI Current"}, {"bank_name", "SBI"}, {"opening_balance", "500"}});
        const qint64 od = post("add_bank", {{"name", "HDFC OD"}, {"opening_balance", "-100"}})
                              .value("id")
                              .toInteger();
        auto* banks = open<BanksScreen>(QStringLiteral("/banks"));
        QVERIFY(banks);
        QCOMPARE(banks->banks().size(), 2);
        // The cards come in the order the banks were added: 500 is not overdrawn, -100 is.
        const QList<QLabel*> balances =
            banks->cardList()->findChildren<QLabel*>(QStringLiteral("bankBalance"));
        QCOMPARE(balances.size(), 2);
        QCOMPARE(balances[0]->property("overdrawn").toBool(), false);
        QCOMPARE(balances[1]->property("overdrawn").toBool(), true);
        QCOMPARE(balances[1]->text(), CurrencyUtils::format(-100.0));

        // Edit the overdraft: its id in the path; a refused opening keeps the form.
        banks->editBank(banks->banks()[1]);
        // Filled in by the condition below, which keeps asking until the form has become the
        // current page.
        AddBankScreen* form = nullptr;
        QVERIFY(test::waitUntil(
            [&] { return (form = qobject_cast<AddBankScreen*>(m_nav->currentPage())); }));
        QVERIFY(form->isEdit());
        QCOMPARE(form->nameField()->text(), QStringLiteral("HDFC OD"));
        form->openingField()->setText(QStringLiteral("abc"));
        // Typed in small letters and turned into capitals by the field. It is entered before the
        // refused save, so finding it stored at the end shows that the form kept its input.
        QTest::keyClicks(form->ifscField(), "hdfc0000123");
        QCOMPARE(form->ifscField()->text(), QStringLiteral("HDFC0000123"));
        m_proxy->clear();
        form->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !barText().isEmpty(); }));
        QCOMPARE(barText(), QStringLiteral("Opening balance must be a number"));
        QCOMPARE(m_nav->currentPage(), form);
        // The request was sent, so it was the server that refused the opening balance and not the
        // form.
        QCOMPARE(requests("update_bank").first(),
                 QStringLiteral("POST /erp/api/accounting.php?action=update_bank&id=%1").arg(od));
        // The form must have finished the refused save before the button is clicked again.
        QVERIFY(test::waitUntil({form}, [&] { return !form->isSaving(); }));
        form->openingField()->setText(QStringLiteral("-250"));
        form->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return m_nav->currentPage() == banks; }));
        // The number of banks is 2 before and after the edit, so the new balance is what shows
        // that the list has been reloaded.
        QVERIFY(test::waitUntil({banks}, [&] {
            return !banks->isLoading() && banks->banks().size() == 2 &&
                   banks->banks()[1].balance == Money(-250);
        }));
        QCOMPARE(banks->banks()[1].ifsc, QStringLiteral("HDFC0000123"));

        // Delete: the question quotes the nickname; Cancel sends nothing.
        m_proxy->clear();
        banks->deleteBank(banks->banks()[1]);
        QDialog* ask = confirmDialog();
        QVERIFY(ask);
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
                 QStringLiteral("Delete Bank Account?"));
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Remove \"HDFC OD\"? This cannot be undone."));
        ask->findChild<QPushButton*>(QStringLiteral("cancelButton"))->click();
        // Leaves time for a request that should not come; checking at once would pass even if one
        // were about to be sent.
        QTest::qWait(50);
        QVERIFY(requests("delete_bank").isEmpty());
        // Asks again after the cancel, which also shows that the bank is still there to be
        // deleted.
        banks->deleteBank(banks->banks()[1]);
        ask = confirmDialog();
        QVERIFY(ask);
        ask->findChild<QPushButton*>(QStringLiteral("confirmButton"))->click();
        QVERIFY(test::waitUntil({banks},
                                [&] { return banks->banks().size() == 1 && !banks->isLoading(); }));
    }

    // Without a connection the account is kept and the form closes with
    // true; it reaches the server once the queue is replayed.
    void offlineBankIsQueued() {
        signIn();
        auto* banks = open<BanksScreen>(QStringLiteral("/banks"));
        QVERIFY(banks);
        QVERIFY(banks->emptyState()->isVisible());
        // Created here and pushed directly, not by route, so that the test can await the value the
        // form closes with.
        auto* form = new AddBankScreen;
        QVariant result;
        bool closed = false;
        // The coroutine uses the lambda's captures after it resumes, so the lambda, result and
        // closed must all live until the form has closed. Calling it runs up to the wait, by which
        // time the form has been pushed.
        auto wait = [&]() -> QCoro::Task<> {
            result = co_await m_nav->pushPage(form);
            closed = true;
        };
        auto task = wait();
        QTest::keyClicks(form->nameField(), "Cash Box Bank");
        // Stopped only after the screen has loaded, so that the save alone meets the missing
        // connection.
        m_proxy->stop();
        form->saveButton()->click();
        // Given a longer limit, since the form closes only after the attempt to reach the server
        // has failed.
        QVERIFY(test::waitUntil([&] { return closed; }, 15000));
        QCOMPARE(result, QVariant(true));
        m_proxy->start();
        // Exactly one request was waiting, and it is sent now that the proxy is running again.
        QCOMPARE(test::replayQueue(), 1);
        // Filtered by business, because the server's file also holds the bank left over from the
        // test before.
        withDb([&](SqliteDb& db) {
            QCOMPARE(db.scalar("SELECT name FROM bank_accounts WHERE business_id = ?",
                               {m_shop.businessId})
                         .toString(),
                     QStringLiteral("Cash Box Bank"));
        });
    }
};

// Creates the QApplication that the widgets need and runs the private slots in the order they are
// declared, all on one object, which is why m_shops keeps counting.
QTEST_MAIN(BooksScreensTest)
}  // namespace test_books_screens

#include "test_books_screens.moc"
