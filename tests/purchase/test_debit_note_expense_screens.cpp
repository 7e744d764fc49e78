// Debit notes and expenses on screen: a debit note raised against a running
// veltrona-server (the checks, the message, Save & New, the Tally voucher on
// the note's own date), the cached list offline with the vendors' failure in
// the dialog, the note's card and PDF; the expense form's checks, Save & New
// carrying category, mode and date, a save kept offline and replayed once,
// and the register's server search and paging.

#include "core/config/preference_keys.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/repositories/purchase_repository.h"
#include "core/services/tally_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "features/challans/note_create_dialog.h"
#include "features/challans/note_detail_screen.h"
#include "features/challans/note_list_screen.h"
#include "features/purchase/add_expense_screen.h"
#include "features/purchase/expenses_screen.h"
#include "pdf/pdf_probe.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "support/tally_stand_in.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"

#include <QComboBox>
#include <QJsonArray>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QtTest>

namespace test_debit_note_expense_screens {

namespace {

// An upper limit in milliseconds for waiting on a condition, not a fixed pause. It only has to be
// generous enough for a slow machine with a real server process behind the screens.
constexpr int kWaitMs = 30000;

// Keeps a screen on display for as long as the test holds it. The stack owns the pages, so it must
// outlive the navigator that points at it; members are destroyed in reverse order, which gives
// exactly that. `screen` owns nothing and turns null once the widget is deleted.
struct Shown {
    std::unique_ptr<QStackedWidget> stack;
    std::unique_ptr<Navigator> nav;
    QPointer<QWidget> screen;
};

// `routes` beyond the screen's own; each shows a label.
Shown show(QWidget* screen, const QString& route, const QVariant& argument,
           RouteTable routes = {}) {
    Shown s;
    s.stack = std::make_unique<QStackedWidget>();
    routes.insert(QStringLiteral("/debit-notes/detail"),
                  [](const RouteSettings&) -> QWidget* { return new QLabel("detail"); });
    s.nav = std::make_unique<Navigator>(s.stack.get(), routes);
    // A page lies beneath the screen under test, so a screen that closes itself has something to
    // go back to.
    s.nav->setRootPage(new QLabel("home"), {QStringLiteral("/dashboard"), {}});
    s.screen = screen;
    // The push is not awaited. QCoro starts a task at once and lets it run on after the Task
    // object is gone, so dropping it at the return does not undo the push.
    const QCoro::Task<QVariant> pushed = s.nav->pushPage(screen, {route, argument});
    // Shown for real, since isVisible() on a child widget stays false until its window is shown.
    s.stack->resize(1366, 768);
    s.stack->show();
    return s;
}

// Gives an empty string while the label is hidden, even if it still holds text, so a test sees
// what the user sees. The dialog must contain a label named "dialogError".
QString dialogError(NoteCreateDialog* d) {
    auto* l = d->findChild<QLabel*>(QStringLiteral("dialogError"));
    return l->isVisible() ? l->text() : QString();
}

// A field left to fill is said in the plain message bar over the dialog,
// not as a failure inside it.
QString stillToFill(NoteCreateDialog* d) {
    // Two conditions stand in front of the text: no failure inside the dialog and a bar in the
    // plain colour. If either does not hold, the empty result fails the caller's comparison, so
    // one QCOMPARE covers all three.
    if (!dialogError(d).isEmpty() ||
        MessageBar::currentColour(d) != QColor::fromRgba(MessageBar::kPlain))
        return {};
    return MessageBar::currentText(d);
}

}  // namespace

// The slots share one environment, server, proxy and shop, and run in the order they are declared.
// Records stay on the server between them, so a test either relies on being the first to create
// its kind of record or compares with a count taken beforehand.
class DebitNoteExpenseScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // The client's requests go through this proxy, so stopping it takes the app offline while the
    // server itself keeps running. Declared after the server, it is destroyed first.
    std::unique_ptr<test::RecordingProxy> m_proxy;
    test::Shop m_shop;

    // Asks the server directly and not through the proxy, so the answer does not depend on the
    // app's connection. A reply without a whole-number total gives -1, which cannot be mistaken
    // for an empty register.
    int count(const char* action) {
        return int(
            m_server->get(QStringLiteral("/purchase.php?action=%1").arg(action), m_shop.token)
                .json.value("total")
                .toInteger(-1));
    }

private slots:
    // The order matters: the proxy needs the server's port, the client needs the proxy's address
    // before signing in, and the vendor is added with the new shop's token.
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        m_env->connectClient(m_proxy->baseUrl());
        m_shop = test::newShop(*m_server, QStringLiteral("debits"));
        test::signInTo(*m_env, m_shop);
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
        // The shop's one vendor. The dialog test expects exactly one entry in the box and picks it
        // by index 0.
        m_server->post("/parties.php?action=add", {{"type", "vendor"}, {"name", "Kisan Supplies"}},
                       m_shop.token);
    }

    // Started again before each test, because a failed check returns early and could leave the
    // proxy stopped for the next one.
    void init() { m_proxy->start(); }
    // Runs even when a test fails halfway, so a fixed clock never leaks into the next test.
    void cleanup() { Clock::setForTesting({}); }

    // Takes one dialog through two refused saves and then a good one. The note it creates must be
    // the shop's first, as the number DN-0001 and the count of 0 before it depend on that.
    void debitNoteIsCheckedCreatedAndPushed() {
        test::TallyStandIn tally;
        MemoryPreferences& prefs = m_env->prefs();
        prefs.setString(PreferenceKeys::tallyHost, QStringLiteral("127.0.0.1"));
        prefs.setInt(PreferenceKeys::tallyPort, tally.port());
        prefs.setBool(PreferenceKeys::tallyAutoPush, true);
        TallyService::instance().resetForTesting();
        const auto cleanup = qScopeGuard([&] {
            prefs.setBool(PreferenceKeys::tallyAutoPush, false);
            TallyService::instance().resetForTesting();
        });
        // Today is 2 June and the note will be dated 28 May, so a mix-up between the two dates
        // shows up. The lambda copies `now`, because the clock keeps it until cleanup(), after
        // this function's locals are gone.
        const QDateTime now(QDate(2026, 6, 2), QTime(10, 0));
        Clock::setForTesting([now] { return now; });

        auto* screen = new NoteListScreen(NoteKind::DebitNote, QStringLiteral("open_create_form"));
        Shown s = show(screen, "/debit-notes", QStringLiteral("open_create_form"));
        // No button is pressed: the dialog has to open by itself from the "open_create_form"
        // argument.
        QVERIFY(test::waitUntil([&] { return screen->openDialog(); }, kWaitMs));
        QCOMPARE(screen->view(), NoteListScreen::View::Empty);
        // A QPointer, since the save further down deletes this dialog and the test waits for that.
        QPointer<NoteCreateDialog> dialog = screen->openDialog();
        QCOMPARE(dialog->windowTitle(), QStringLiteral("New Debit Note"));
        QCOMPARE(dialog->customerBox()->accessibleName(), QStringLiteral("Vendor *"));
        QCOMPARE(dialog->customerBox()->count(), 1);
        dialog->customerBox()->setCurrentIndex(0);
        dialog->amountField()->setText(QStringLiteral("250"));
        // Each field keeps its label in view once it holds text.
        for (const QString& label :
             {QStringLiteral("Amount (₹) *"), QStringLiteral("Invoice Reference (optional)"),
              QStringLiteral("Reason *")}) {
            bool shown = false;
            // The text alone is not enough: the label must also be visible and have a buddy, the
            // Qt link from a label to its field.
            for (QLabel* l : dialog->findChildren<QLabel*>())
                shown = shown || (l->text() == label && l->isVisible() && l->buddy());
            QVERIFY2(shown, qPrintable(label));
        }
        // Vendor and amount are filled and the reason is still empty, so the missing field is what
        // stops this save.
        dialog->saveButton()->click();
        QCOMPARE(stillToFill(dialog), QStringLiteral("Fill all required fields"));
        // Closes the last gap, so the next click gets past the empty-field check and is stopped by
        // the amount "abc".
        dialog->reasonField()->setPlainText(QStringLiteral(" Damaged goods "));
        dialog->amountField()->setText(QStringLiteral("abc"));
        dialog->saveButton()->click();
        QCOMPARE(stillToFill(dialog), QStringLiteral("Enter a valid amount"));
        // Neither refused click has left a note on the server.
        QCOMPARE(count("debit_notes"), 0);

        dialog->amountField()->setText(QStringLiteral("250"));
        dialog->setDate(QDate(2026, 5, 28));
        dialog->saveAndNewButton()->click();
        // The old dialog must be gone before the next is looked for; otherwise openDialog() might
        // still hand back the first one.
        QVERIFY(test::waitUntil([&] { return !dialog; }, kWaitMs));
        QCOMPARE(MessageBar::currentText(s.stack.get()),
                 QStringLiteral("Debit Note DN-0001 created"));
        // Save & New: a fresh dialog dated today, nothing chosen.
        QVERIFY(test::waitUntil([&] { return screen->openDialog(); }, kWaitMs));
        NoteCreateDialog* next = screen->openDialog();
        QCOMPARE(next->dateBox()->text(), QStringLiteral("2/6/2026"));
        // -1 is Qt's index for no selection: the vendor is not chosen in advance, even though
        // there is just one.
        QCOMPARE(next->customerBox()->currentIndex(), -1);
        QVERIFY(next->amountField()->text().isEmpty());
        QVERIFY(test::waitUntil([&] { return screen->model()->rowCount() == 1; }, kWaitMs));
        QCOMPARE(screen->model()->at(0).number, QStringLiteral("DN-0001"));
        QCOMPARE(screen->model()->at(0).customerName, QStringLiteral("Kisan Supplies"));
        next->reject();

        // Booked on the note's own day against "Purchase Return".
        QVERIFY(test::waitUntil(
            [&] { return tally.bodies().join(QString()).contains("Damaged goods"); }, kWaitMs));
        const QString voucher = tally.bodies().join(QString());
        QVERIFY(voucher.contains(QStringLiteral("20260528")));
        QVERIFY(voucher.contains(QStringLiteral("Purchase Return")));
    }

    // Offline the vendors cannot be fetched: page 1 still shows from this
    // computer's copy and the dialog says why it offers no vendor.
    void offlineTheCachedNotesStayAndTheDialogSaysWhy() {
        // Both sources are replaced by functions, so this test needs no stopped proxy: the notes
        // come marked as cached and the vendors fail.
        NoteListDeps deps;
        deps.page = [](int page) -> QCoro::Task<PaginatedResult<SimpleNote>> {
            PaginatedResult<SimpleNote> r;
            r.data << SimpleNote::fromJson(
                NoteKind::DebitNote,
                QJsonObject{{"id", 1}, {"debit_number", "DN-0001"}, {"vendor_name", "Kisan"}});
            r.total = 1;
            r.page = page;
            r.limit = 50;
            r.fromCache = true;
            co_return r;
        };
        deps.customers = []() -> QCoro::Task<QList<NoteCustomer>> {
            // With no co_ keyword in its body this lambda is a plain function, so the error is
            // thrown by the call itself and is not held in a returned task.
            throw AppError(QStringLiteral("Cannot connect to server."));
        };
        auto* screen = new NoteListScreen(NoteKind::DebitNote, QVariant(), deps);
        Shown s = show(screen, "/debit-notes", QVariant());
        QVERIFY(
            test::waitUntil([&] { return screen->view() == NoteListScreen::View::List; }, kWaitMs));
        QVERIFY(screen->showsOfflineCopy());
        screen->addButton()->click();
        QVERIFY(test::waitUntil([&] { return screen->openDialog(); }, kWaitMs));
        auto* why = screen->openDialog()->findChild<QLabel*>(QStringLiteral("partiesError"));
        QVERIFY(why);
        // The dialog shows the error's own message, and the check below makes sure no empty vendor
        // box stands beside it.
        QCOMPARE(why->text(), QStringLiteral("Cannot connect to server."));
        QVERIFY(!screen->openDialog()->customerBox()->isVisible());
        screen->openDialog()->reject();
    }

    // Shows the same note twice, first as staff and then as manager, to see the delete action
    // appear with the role. The empty invoice reference is there to check that the PDF leaves out
    // its heading.
    void debitNoteDetailAndItsPdf() {
        const QJsonObject note{{"id", 5},
                               {"debit_number", "DN-0005"},
                               {"party_name", "Kisan"},
                               {"date", "2026-05-28"},
                               {"amount", "250"},
                               {"reason", "Damaged goods"},
                               {"invoice_ref", ""}};
        QString role = QStringLiteral("staff");
        NoteDetailDeps deps;
        // Captures `role` by reference, so the change to "manager" further down reaches the second
        // screen through the same deps.
        deps.role = [&role]() -> std::optional<QString> {
            return role;
        };
        deps.business = [] {
            return std::optional<QJsonObject>(QJsonObject{{"name", "Shop"}});
        };
        auto* screen = new NoteDetailScreen(NoteKind::DebitNote, note, deps);
        Shown s = show(screen, "/debit-notes/detail", note);
        QCOMPARE(screen->titleLabel()->text(), QStringLiteral("Debit Note Detail"));
        QVERIFY(screen->infoTexts().contains(QStringLiteral("Vendor|Kisan")));
        QVERIFY(screen->infoTexts().contains(QStringLiteral("Reason|Damaged goods")));
        QVERIFY(!screen->action(QStringLiteral("deleteNote")));  // below manager
        const QByteArray pdf = test::run(screen->buildBytes());
        const std::optional<QStringList> pages = test::pdfprobe::pages(pdf);
        QVERIFY(pages);
        const QString text = pages->join(QString());
        // The simple layout writes its title in title case.
        for (const char* expected : {"DEBIT NOTE", "DN-0005", "AMOUNT", "REASON", "KISAN"})
            QVERIFY2(text.contains(QLatin1String(expected), Qt::CaseInsensitive), expected);
        // Case counts here, unlike in the loop above: a heading written only as "AMOUNT" would
        // pass there and fail here.
        QVERIFY(text.contains(QStringLiteral("Amount")));
        QVERIFY(text.contains(QStringLiteral("Reason")));
        QVERIFY(!text.contains(QStringLiteral("Invoice Reference")));
        role = QStringLiteral("manager");
        auto* managed = new NoteDetailScreen(NoteKind::DebitNote, note, deps);
        Shown m = show(managed, "/debit-notes/detail", note);
        QVERIFY(managed->action(QStringLiteral("deleteNote")));
    }

    void expenseFormChecksAndCarriesOn() {
        QList<ExpenseDraft> sent;
        // Stands in for the server: it notes the draft and finishes without suspending, so `sent`
        // is up to date as soon as a save has run.
        const AddExpenseScreen::Send send = [&](ExpenseDraft d) -> QCoro::Task<> {
            sent << d;
            co_return;
        };
        RouteTable routes;
        // Save & New opens its next form through this route, with the carried values in the
        // arguments. The new form gets the same `send`, so it too stays away from the server.
        routes.insert(QStringLiteral("/expenses/add"), [send](const RouteSettings& r) -> QWidget* {
            return new AddExpenseScreen(r.arguments, send);
        });
        QPointer<AddExpenseScreen> form = new AddExpenseScreen(QVariant(), send);
        Shown s = show(form, "/expenses/add", QVariant(), routes);
        QCOMPARE(form->categoryBox()->count(), 9);
        QCOMPARE(form->categoryBox()->currentText(), QStringLiteral("Office"));
        // An untouched field is "Required", while three blanks below are "Enter a valid amount":
        // blanks count as something typed.
        test::run(form->save());
        QCOMPARE(form->amountError()->text(), QStringLiteral("Required"));
        for (const char* typed : {"abc", "   ", "0"}) {
            // setText() is not held back by a line edit's validator, so text that could not be
            // typed still reaches the check made on saving.
            form->amountField()->setText(QString::fromLatin1(typed));
            test::run(form->save());
            QCOMPARE(form->amountError()->text(), QStringLiteral("Enter a valid amount"));
        }
        // None of the four refused saves, one empty and three invalid, got as far as the sender.
        QVERIFY(sent.isEmpty());
        // Typed, letters never reach the field.
        form->amountField()->clear();
        // Real key events this time, so the field's own filter applies: of "1a2b0" the digits 1, 2
        // and 0 remain.
        QTest::keyClicks(form->amountField(), QStringLiteral("1a2b0"));
        QCOMPARE(form->amountField()->text(), QStringLiteral("120"));

        form->categoryBox()->setCurrentText(QStringLiteral("Rent"));
        form->modeBox()->setCurrentText(QStringLiteral("UPI"));
        form->descriptionField()->setPlainText(QStringLiteral("April rent"));
        form->setDate(QDate(2025, 4, 5));
        QCOMPARE(form->dateBox()->text(), QStringLiteral("Date: 5/4/2025"));
        test::run(form->save(true));
        QCOMPARE(sent.size(), 1);
        QCOMPARE(sent[0], (ExpenseDraft{"120", "Rent", "April rent", "UPI", QDate(2025, 4, 5)}));
        // The old form is deleted through the event loop, so it may outlive save() for a moment.
        QTRY_VERIFY_WITH_TIMEOUT(!form, kWaitMs);
        auto* next = qobject_cast<AddExpenseScreen*>(s.nav->currentPage());
        QVERIFY(next);
        // Category, mode and date carry over, as they tend to repeat; amount and description
        // belong to one expense and start empty.
        QCOMPARE(next->categoryBox()->currentText(), QStringLiteral("Rent"));
        QCOMPARE(next->modeBox()->currentText(), QStringLiteral("UPI"));
        QCOMPARE(next->date(), QDate(2025, 4, 5));
        QVERIFY(next->amountField()->text().isEmpty());
        QVERIFY(next->descriptionField()->toPlainText().isEmpty());
    }

    // Without the server the save is kept: the form closes, and the expense
    // reaches the server once when the queue is replayed.
    void anExpenseSavedOfflineIsSentOnce() {
        // Taken before the save, since the shop is shared and the test may only rely on the
        // difference.
        const int before = count("expenses");
        QPointer<AddExpenseScreen> form = new AddExpenseScreen;
        Shown s = show(form, "/expenses/add", QVariant());
        form->amountField()->setText(QStringLiteral("450"));
        // Cuts off the app alone; the form is already open, so what fails is the save.
        m_proxy->stop();
        test::run(form->save());
        QVERIFY(test::waitUntil([&] { return !form; }, kWaitMs));
        m_proxy->start();
        QCOMPARE(test::replayQueue(), 1);
        // The second replay finds nothing left, which shows that a sent entry leaves the queue;
        // the count below confirms one new expense on the server.
        QCOMPARE(test::replayQueue(), 0);
        QCOMPARE(count("expenses"), before + 1);
    }

    // A fake source of 60 expenses in pages of 50 records each request, so the test can check both
    // the rows and how often the screen asked.
    void expenseRegisterSearchesOnTheServerAndPages() {
        QList<QPair<int, QString>> asked;
        ExpensesDeps deps;
        deps.page = [&](int page, QString search) -> QCoro::Task<PaginatedResult<Expense>> {
            asked << qMakePair(page, search);
            PaginatedResult<Expense> r;
            const int total = search.isEmpty() ? 60 : 0;
            // Page 1 runs from 0 to 49 and gives 50 rows; page 2 runs from 50 to 59 and gives 10.
            // With a search the total is 0 and no row is made.
            for (int i = (page - 1) * 50; i < std::min(total, page * 50); ++i)
                r.data << Expense::fromJson(QJsonObject{{"id", i + 1}, {"amount", i + 1}});
            r.total = total;
            r.page = page;
            r.limit = 50;
            co_return r;
        };
        auto* screen = new ExpensesScreen(deps);
        Shown s = show(screen, "/expenses", QVariant());
        QVERIFY(test::waitUntil([&] { return screen->rows().size() == 50; }, kWaitMs));
        test::run(screen->loadMore());
        QCOMPARE(screen->rows().size(), 60);
        QCOMPARE(screen->model()->rowCount(), 60);
        // 60 rows of a total of 60 are loaded, so there is nothing more to ask for.
        QVERIFY(!screen->hasMoreRows());

        // Quick typing sends one search once typing pauses.
        QTest::keyClicks(screen->expenseSearch(), QStringLiteral("rent"));
        // The third request is the search, after page 1 and page 2.
        QVERIFY(test::waitUntil([&] { return asked.size() == 3; }, kWaitMs));
        // Waits longer than the search delay, so that a second search started by the same typing
        // would have been recorded by now.
        QTest::qWait(ListCore::kSearchDelayMs + 100);
        QCOMPARE(asked.size(), 3);
        // A new search starts again at page 1, although page 2 was the last one loaded.
        QCOMPARE(asked.last(), qMakePair(1, QStringLiteral("rent")));
        QVERIFY(test::waitUntil([&] { return screen->model()->rowCount() == 0; }, kWaitMs));
    }
};

QTEST_MAIN(DebitNoteExpenseScreensTest)

}  // namespace test_debit_note_expense_screens

#include "test_debit_note_expense_screens.moc"
