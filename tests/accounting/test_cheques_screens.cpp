// The cheque register and the cheque form: their display rules and checks
// without widgets, then the screens against a running veltrona-server
// reached through a recording proxy (paging, the filter, clearing with the
// date picker, the form's party search and the body it sends).

#include "app/routes/app_routes.h"
#include "core/database/sqlite_db.h"
#include "core/models/cheque.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/utils/currency_utils.h"
#include "features/accounting/cheques/add_cheque_screen.h"
#include "features/accounting/cheques/cheque_list_page.h"
#include "features/accounting/cheques/cheques_screen.h"
#include "repositories/recording_proxy.h"
#include "repositories/server_session.h"
#include "support/coro.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/message_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QtTest>

namespace test_cheques_screens {

namespace {

// The upper limit of a single wait. A wait ends as soon as its condition holds, so a generous
// value costs time only when a test fails.
constexpr int kWaitMs = 20000;

// Polls the top-level windows until a visible one of type T appears, and gives nullptr when the
// time runs out, so callers check the result. QDialog as T matches every kind of dialog; no other
// may be open at that moment, or the wrong one could be returned.
template <typename T>
T* openDialog() {
    T* found = nullptr;
    test::waitUntil(
        [&] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w); d && d->isVisible())
                    found = d;
            return found != nullptr;
        },
        kWaitMs);
    return found;
}

}  // namespace

// The client talks to the proxy, while the tests' own set-up calls go straight to the server, so
// the recorded requests are those of the application alone. Outcomes are read from the server's
// database and not only from the screen. Each test with screens calls signIn first and works in a
// newly registered shop, so cheques left by one test do not appear in the next.
class ChequesScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    std::unique_ptr<test::RecordingProxy> m_proxy;
    std::unique_ptr<AppStores> m_stores;
    std::unique_ptr<QStackedWidget> m_stack;
    // Works on the stack through a plain pointer, so it must go first. Being declared after the
    // stack, it is also destroyed before it.
    std::unique_ptr<Navigator> m_nav;
    test::Shop m_shop;
    // Counts the sign-ins. The number goes into the name, email and business of each shop and
    // keeps them distinct on the shared server.
    int m_shops = 0;

    void signIn() {
        // Taken down from the top: the navigator before the stack it drives, and the stack with
        // its pages before the stores they may use.
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
        const QString tag = QStringLiteral("cheques%1").arg(++m_shops);
        m_shop.email = tag + QStringLiteral("@example.in");
        const QString business = tag + QStringLiteral(" Traders");
        m_shop.token = m_server->registerAndLogin(tag, m_shop.email,
                                                  QStringLiteral("secret pass 1"), business);
        SqliteDb db;
        db.open(m_server->dbPath());
        // The id is looked up by the business name, which the running number has made unique, so
        // the query finds this shop only.
        m_shop.businessId =
            db.scalar("SELECT id FROM businesses WHERE name = ?", {business}).toLongLong();
        test::signInTo(*m_env, m_shop);
        Preferences& prefs = Preferences::instance();
        const auto json = [](const QJsonObject& o) {
            return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
        };
        // The saved user and business are written before the check of the sign-in below, so they
        // are in place when it runs.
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
        // Forgets the requests made while signing in and opening the page beneath, so the tests
        // start from an empty record.
        m_proxy->clear();
    }

    // Posts to the server directly, past the proxy, so a cheque added here does not count among
    // the recorded requests. An open list does not learn of it until it is read again. Gives the
    // new cheque's id, or 0 when the reply has none.
    qint64 addCheque(const QString& type, int amount, const QString& date,
                     const QString& party = QStringLiteral("Sharma Traders")) {
        const QJsonObject body{{"type", type},
                               {"party_name", party},
                               {"amount", amount},
                               {"cheque_no", "000123"},
                               {"bank_name", "SBI"},
                               {"cheque_date", date},
                               {"party_type", "customer"}};
        return m_server->post(QStringLiteral("/cheques.php?action=add"), body, m_shop.token)
            .json.value("id")
            .toInteger();
    }

    // Filters by a piece of the request's text and keeps the order of arrival, so first() is the
    // oldest match and last() the newest.
    QStringList requests(const QString& part) const {
        QStringList out;
        for (const QString& r : m_proxy->requests())
            if (r.contains(part))
                out << r;
        return out;
    }

    // Gives nullptr if the route led to another kind of page. Only the received list is waited
    // for, since the issued one does not load until its tab is shown.
    ChequesScreen* openScreen() {
        m_nav->push(QStringLiteral("/cheques"));
        auto* screen = qobject_cast<ChequesScreen*>(m_nav->currentPage());
        if (screen)
            waitLoaded(screen->receivedPage());
        return screen;
    }

    // Right after a click the page may not have started loading yet and would look idle. The count
    // of finished loads closes that gap: a caller notes it before the action and waits for one
    // more.
    static bool waitLoaded(ChequeListPage* page, int loads = 1) {
        return test::waitUntil(
            {page},
            [&] {
                return page->settledLoads() >= loads && !page->isLoading() &&
                       !page->isLoadingMore();
            },
            kWaitMs);
    }

    // Opens the database anew at each call, so it can be polled for a change made by the server.
    // An empty map means that there is no such cheque, which is how a deletion is recognised.
    QVariantMap chequeInDb(qint64 id) {
        SqliteDb db;
        db.open(m_server->dbPath());
        const auto rows = db.query("SELECT * FROM cheques WHERE id = ?", {id});
        return rows.isEmpty() ? QVariantMap() : rows.first();
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::TestServer>();
        m_proxy = std::make_unique<test::RecordingProxy>(m_server->port());
        // Needs the port of the running server, so the server comes first; the client is then
        // pointed at the proxy. Connected to the server directly, it would leave no requests to
        // inspect.
        m_env->connectClient(m_proxy->baseUrl());
        CurrencyUtils::configure(QStringLiteral("INR"), QStringLiteral("en_IN"),
                                 QStringLiteral("₹"));
    }

    // Closes the pages and stores while the server and the proxy are still running; those two go
    // with the test object itself.
    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
        m_stores.reset();
    }

    void displayRules() {
        // With nothing due the text is empty, and the count decides between "cheque" and
        // "cheques".
        QCOMPARE(cheques::dueTodayText(0), QString());
        QCOMPARE(cheques::dueTodayText(1), QStringLiteral("1 cheque due for clearance today"));
        QCOMPARE(cheques::dueTodayText(2), QStringLiteral("2 cheques due for clearance today"));

        // Only a full ISO date is turned round, with any time after it cut off. A date without
        // leading zeros or one already in day order is shown as it was sent, and an empty one
        // stays empty.
        const QList<QPair<QString, QString>> dates = {
            {"2025-3-5", "2025-3-5"},
            {"2025-03-05", "05/03/2025"},
            {"2025-03-05T00:00:00Z", "05/03/2025"},
            {"2025-03-05 10:00:00", "05/03/2025"},
            {"05/03/2025", "05/03/2025"},
            {"", ""},
        };
        for (const auto& [sent, shown] : dates) QCOMPARE(cheques::shownDate(sent), shown);

        struct Status {
            QString sent, badge;
            cheques::BadgeIcon icon;
            StatusTone tone;
            bool canChange;
        };
        // Pending and an empty status are the only ones that can still be changed. An unknown
        // status such as "on hold" is shown in capitals with the look of a pending one, but it
        // offers no change.
        const QList<Status> statuses = {
            {"", "PENDING", cheques::BadgeIcon::Clock, StatusTone::Warning, true},
            {"pending", "PENDING", cheques::BadgeIcon::Clock, StatusTone::Warning, true},
            {"cleared", "CLEARED", cheques::BadgeIcon::CheckCircle, StatusTone::Success, false},
            {"bounced", "BOUNCED", cheques::BadgeIcon::Cancel, StatusTone::Danger, false},
            {"cancelled", "CANCELLED", cheques::BadgeIcon::Block, StatusTone::Muted, false},
            {"on hold", "ON HOLD", cheques::BadgeIcon::Clock, StatusTone::Warning, false},
        };
        for (const Status& s : statuses) {
            const cheques::StatusDisplay d = cheques::statusDisplay(s.sent);
            QCOMPARE(d.badge, s.badge);
            QCOMPARE(d.icon, s.icon);
            QCOMPARE(d.tone, s.tone);
            QCOMPARE(d.canChange, s.canChange);
        }

        // Rows read leniently: a missing status and party, an amount as text.
        const ChequeRow row = ChequeRow::fromJson({{"id", "7"},
                                                   {"amount", "1500.50"},
                                                   {"cheque_no", 123},
                                                   {"clearance_date", QJsonValue()}});
        // The id arrives as text and is read as a number. Text that is no number gives no id at
        // all, and not 0, as the last check of this function shows.
        QCOMPARE(row.id, std::optional<qint64>(7));
        QCOMPARE(row.partyName, QStringLiteral("—"));
        QCOMPARE(row.amount, Money::fromString("1500.5"));
        QCOMPARE(row.display().badge, QStringLiteral("PENDING"));
        // The cheque number was sent as a JSON number and still appears as text. With no bank
        // name, the separator stays at the end of the line.
        QCOMPARE(row.subtitle(), QStringLiteral("Cheque #123  •  "));
        QVERIFY(row.clearanceDate.isEmpty());
        QVERIFY(!ChequeRow::fromJson({{"id", "x"}}).id);
    }

    void formChecksAndBody() {
        ChequeForm form;
        form.kind = ChequeRegister::Issued;
        form.party = QStringLiteral("  Gupta Stores ");
        form.chequeNo = QStringLiteral(" 000777 ");
        form.chequeDate = QDate(2025, 3, 5);
        // Zero counts as invalid, in either spelling, just as negative amounts and plain text do.
        for (const char* bad : {"0", "-5", "abc", "0.00"}) {
            form.amount = QLatin1String(bad);
            QCOMPARE(form.amountError(), QStringLiteral("Enter a valid amount"));
        }
        form.amount = QStringLiteral("  ");
        // Blanks alone count as nothing typed, so the message asks for an amount and does not call
        // it invalid.
        QCOMPARE(form.amountError(), QStringLiteral("Amount is required"));
        form.amount = QStringLiteral("1500");
        QVERIFY(form.isValid());
        QJsonObject body = form.body();
        // The amount must leave as a JSON number, although the form holds it as text.
        QVERIFY(body.value("amount").isDouble());
        QCOMPARE(body.value("amount").toDouble(), 1500.0);
        QCOMPARE(body.value("type").toString(), QStringLiteral("issued"));
        // The party type follows from the register: an issued cheque goes to a vendor, while the
        // received form searches among customers.
        QCOMPARE(body.value("party_type").toString(), QStringLiteral("vendor"));
        QCOMPARE(body.value("party_name").toString(), QStringLiteral("Gupta Stores"));
        QCOMPARE(body.value("cheque_no").toString(), QStringLiteral("000777"));
        QCOMPARE(body.value("cheque_date").toString(), QStringLiteral("2025-03-05"));
        // Without a chosen party the key is left out altogether, and not sent as null or 0.
        QVERIFY(!body.contains("party_id"));
        form.partyId = 42;
        QCOMPARE(form.body().value("party_id").toInteger(), 42);
        // The form's date tile has no leading zeros, unlike the dates in the list, which read
        // 05/03/2025.
        QCOMPARE(cheques::tileDate(QDate(2025, 3, 5)), QStringLiteral("5/3/2025"));
        form.party = QStringLiteral(" ");
        form.chequeNo.clear();
        QCOMPARE(form.partyError(), QStringLiteral("Party is required"));
        QCOMPARE(form.chequeNoError(), QStringLiteral("Cheque number is required"));
    }

    // A first page of 50 asks for one more, the next short page ends it; the
    // issued tab reads nothing until it is shown, and keeps its state.
    void pagingAndTabs() {
        signIn();
        // 52 cheques make one full page of 50 and a second of 2. Each has its own day and a
        // numbered name, "Party 0" to "Party 51", which the search at the end relies on.
        for (int i = 0; i < 52; ++i)
            addCheque("received", 100, QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate),
                      QStringLiteral("Party %1").arg(i));
        // One less than a full page, so the issued list has to know after a single request that
        // nothing follows.
        for (int i = 0; i < 49; ++i)
            addCheque("issued", 10, QDate(2025, 1, 1).addDays(i).toString(Qt::ISODate));
        ChequesScreen* screen = openScreen();
        QVERIFY(screen);
        ChequeListPage* received = screen->receivedPage();
        ChequeListPage* issued = screen->issuedPage();
        QVERIFY(!issued->started());
        QVERIFY(requests("type=issued").isEmpty());
        QCOMPARE(received->rows().size(), 50);
        QVERIFY(received->hasMore());
        QCOMPARE(requests("type=received").size(), 1);
        // Scrolling near the end asks for the second page.
        QScrollBar* bar = received->cardScroll()->verticalScrollBar();
        // Until the cards are laid out the bar has no range, and moving it to its maximum would be
        // no movement at all, so no further page would be asked for.
        QVERIFY(test::waitUntil(
            {bar}, [&] { return bar->maximum() > 0; }, kWaitMs));
        bar->setValue(bar->maximum());
        QVERIFY(test::waitUntil(
            {received}, [&] { return received->rows().size() == 52; }, kWaitMs));
        QVERIFY(waitLoaded(received));
        QCOMPARE(requests("type=received").size(), 2);
        QVERIFY(requests("type=received").last().contains("page=2"));
        QVERIFY(!received->hasMore());
        // 52 cheques of 100 rupees each.
        QCOMPARE(received->totalLabel()->text(), QStringLiteral("Total: ₹5,200"));
        QCOMPARE(received->cards().size(), 52);

        screen->tabs()->setCurrentWidget(issued);
        QVERIFY(waitLoaded(issued));
        QCOMPARE(issued->rows().size(), 49);
        QVERIFY(!issued->hasMore());
        // Scrolls to the end here as well. With no more rows to come this must not send a request,
        // and the short wait gives a wrong one the time to show up.
        issued->cardScroll()->verticalScrollBar()->setValue(
            issued->cardScroll()->verticalScrollBar()->maximum());
        QTest::qWait(50);
        QCOMPARE(requests("type=issued").size(), 1);

        // A filter matching nothing keeps the summary and the drop-down.
        issued->setStatusFilter(QStringLiteral("bounced"));
        // Showing the tab was the first load, so the filter's answer is the second. A plain wait
        // for an idle page could end before the filtered request had begun.
        QVERIFY(waitLoaded(issued, 2));
        QVERIFY(requests("type=issued").last().contains("status=bounced"));
        QVERIFY(issued->rows().isEmpty());
        // The status box has to stay in view when nothing matches, since the user needs it to
        // choose another filter.
        QVERIFY(issued->summaryRow()->isVisible());
        QVERIFY(issued->statusBox()->isVisible());
        QCOMPARE(issued->statusBox()->currentText(), QStringLiteral("Bounced"));
        QCOMPARE(issued->totalLabel()->text(), QStringLiteral("Total: ₹0"));
        QVERIFY(issued->emptyLabel()->isVisible());
        QCOMPARE(issued->emptyLabel()->text(), QStringLiteral("No issued cheques"));

        // Back to "Received": nothing read again, the rows kept.
        const int before = requests("type=received").size();
        // Going back to a tab that has already loaded must not read it again, so the number of
        // requests is noted before the switch and compared after it.
        screen->tabs()->setCurrentWidget(received);
        QTest::qWait(50);
        QCOMPARE(requests("type=received").size(), before);
        QCOMPARE(received->rows().size(), 52);

        // Typing quickly sends one search, trimmed, after the pause.
        m_proxy->clear();
        QTest::keyClicks(received->chequeSearch(), "Party 5");
        QVERIFY(test::waitUntil([&] { return !requests("query=").isEmpty(); }, kWaitMs));
        // Passing the present count asks for no new load; this only waits until the page is idle.
        QVERIFY(waitLoaded(received, received->settledLoads()));
        // Waits longer than the pause that starts a search, so that a second search caused by the
        // earlier keystrokes would have been sent by now and counted below.
        QTest::qWait(ListCore::kSearchDelayMs + 100);
        QCOMPARE(requests("query=").size(), 1);
        // The text matches "Party 5", "Party 50" and "Party 51", which makes three rows.
        QVERIFY(test::waitUntil(
            {received}, [&] { return received->rows().size() == 3; }, kWaitMs));
    }

    // Clearing: a picked day is sent and page 1 read again; a dismissed
    // picker clears the cheque today. Bouncing and deleting reach the server
    // too.
    void clearBounceDelete() {
        signIn();
        const QString today = Clock::today().toString(Qt::ISODate);
        // Dated today, so this one alone counts as due; the other cheque's day is long past. It is
        // also the first card, as the id in the update request confirms.
        const qint64 first = addCheque("received", 1500, today);
        const qint64 second = addCheque("received", 700, QStringLiteral("2025-01-10"));
        ChequesScreen* screen = openScreen();
        QVERIFY(screen);
        ChequeListPage* page = screen->receivedPage();
        QCOMPARE(page->dueToday(), 1);
        QVERIFY(page->dueBanner()->isVisible());
        QCOMPARE(page->dueText()->text(), QStringLiteral("1 cheque due for clearance today"));
        QCOMPARE(page->cards().size(), 2);
        QFrame* card = page->cards().first();
        QCOMPARE(card->findChild<QLabel*>("statusBadge")->text(), QStringLiteral("PENDING"));
        QCOMPARE(card->findChild<QLabel*>("chequeLine")->text(),
                 QStringLiteral("Cheque #000123  •  SBI"));

        m_proxy->clear();
        // Noted before the click, so that the wait below is for the reload that follows the update
        // and not for a load already finished.
        const int loads = page->settledLoads();
        // The click returns while the picker is still open, which is why the test can go on to
        // find it and type into it.
        card->findChild<QPushButton*>("markClearedButton")->click();
        auto* picker = openDialog<DatePickerDialog>();
        QVERIFY(picker);
        // Day first: this is 5 March, stored as 2025-03-05.
        QTest::keyClicks(picker->field(), "5/3/2025");
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return !requests("update_status").isEmpty(); }, kWaitMs));
        QVERIFY(requests("update_status").first().contains(QStringLiteral("id=%1").arg(first)));
        QVERIFY(waitLoaded(page, loads + 1));
        QVERIFY(requests("action=list").last().contains("page=1"));
        QCOMPARE(chequeInDb(first).value("clearance_date").toString(),
                 QStringLiteral("2025-03-05"));
        QCOMPARE(page->dueToday(), 0);
        QVERIFY(!page->dueBanner()->isVisible());
        // Fetched again, because the cards are built from the rows and the earlier pointer belongs
        // to the list before the reload.
        card = page->cards().first();
        QCOMPARE(card->findChild<QLabel*>("statusBadge")->text(), QStringLiteral("CLEARED"));
        QCOMPARE(card->findChild<QLabel*>("clearedDate")->text(),
                 QStringLiteral("Cleared: 05/03/2025"));
        // A cleared cheque offers no change of status any more, but it can still be deleted.
        QVERIFY(!card->findChild<QPushButton*>("markClearedButton"));
        QVERIFY(!card->findChild<QPushButton*>("markBouncedButton"));
        QVERIFY(card->findChild<QToolButton*>("deleteChequeButton"));

        // A refusal shows the server's reason and is not taken as done.
        ChequeRow stale = page->rows().first();
        // Makes the copy claim a status that the database no longer has, as a list read before
        // somebody else's change would. The request then reaches the server, which has to refuse
        // it.
        stale.status = QStringLiteral("pending");
        test::run(page->markBounced(stale));
        QVERIFY(test::waitUntil(
            [&] {
                return MessageBar::currentText(m_stack.get()).contains(QLatin1String("already"));
            },
            kWaitMs));
        // The message alone would not prove the refusal; the stored status shows that nothing was
        // changed.
        QCOMPARE(chequeInDb(first).value("status").toString(), QStringLiteral("cleared"));

        test::run(page->markBounced(page->rows().last()));
        // Polls the database, because this is where the change has to arrive whatever the page
        // shows.
        QVERIFY(test::waitUntil(
            [&] { return chequeInDb(second).value("status").toString() == "bounced"; }, kWaitMs));

        // Delete asks first; "Cancel" keeps the cheque.
        QFrame* last = page->cards().last();
        last->findChild<QToolButton*>("deleteChequeButton")->click();
        QDialog* ask = openDialog<QDialog>();
        QVERIFY(ask);
        ask->reject();
        QTest::qWait(50);
        QVERIFY(!chequeInDb(second).isEmpty());
        // The list may still be reloading after the bounce. The card is looked up only once it is
        // idle, so the button clicked belongs to the present list.
        test::waitUntil(
            {page}, [&] { return !page->isLoading(); }, kWaitMs);
        page->cards().last()->findChild<QToolButton*>("deleteChequeButton")->click();
        ask = openDialog<QDialog>();
        QVERIFY(ask);
        // The button is found by its caption, so the test does not depend on the order of the
        // buttons in the dialog.
        QPushButton* yes = nullptr;
        for (QPushButton* b : ask->findChildren<QPushButton*>())
            if (b->text() == QLatin1String("Delete"))
                yes = b;
        QVERIFY(yes);
        yes->click();
        QVERIFY(test::waitUntil([&] { return chequeInDb(second).isEmpty(); }, kWaitMs));
        QVERIFY(test::waitUntil(
            {page}, [&] { return page->rows().size() == 1; }, kWaitMs));

        // A dismissed picker does not cancel: the cheque is cleared today.
        const qint64 third = addCheque("received", 300, QStringLiteral("2025-02-01"));
        const int before = page->settledLoads();
        // The third cheque was added behind the page's back, so the page must read the list again
        // before it has a card for it.
        page->reload();
        QVERIFY(waitLoaded(page, before + 1));
        // The first cheque is cleared and the second deleted, so the only card still offering this
        // button is the third one's.
        QFrame* pending = nullptr;
        for (QFrame* c : page->cards())
            if (c->findChild<QPushButton*>("markClearedButton"))
                pending = c;
        QVERIFY(pending);
        m_proxy->clear();
        pending->findChild<QPushButton*>("markClearedButton")->click();
        picker = openDialog<DatePickerDialog>();
        QVERIFY(picker);
        QTest::keyClick(picker->field(), Qt::Key_Escape);
        QVERIFY(test::waitUntil([&] { return !requests("update_status").isEmpty(); }, kWaitMs));
        QVERIFY(requests("update_status").first().contains(QStringLiteral("id=%1").arg(third)));
        QVERIFY(test::waitUntil(
            [&] { return chequeInDb(third).value("status").toString() == "cleared"; }, kWaitMs));
        // No day was picked, so the cheque carries the current one.
        QCOMPARE(chequeInDb(third).value("clearance_date").toString(), today);
    }

    // The form: its checks, the party search from the second letter, a
    // suggestion edited afterwards, the date picked, and the close with true.
    void chequeForm() {
        signIn();
        m_server->post(QStringLiteral("/parties.php?action=add"),
                       {{"type", "customer"}, {"name", "Gupta Stores"}, {"phone", "9876543210"}},
                       m_shop.token);
        ChequesScreen* screen = openScreen();
        QVERIFY(screen);
        ChequeListPage* page = screen->receivedPage();
        // Noted before the form is opened, to recognise the reload that its closing brings about.
        const int loads = page->settledLoads();
        page->addChequeButton()->click();
        AddChequeScreen* form = nullptr;
        // The assignment is part of the condition: `form` stays null until the current page is an
        // AddChequeScreen, and is set once the wait succeeds.
        QVERIFY(test::waitUntil(
            [&] { return (form = qobject_cast<AddChequeScreen*>(m_nav->currentPage())); },
            kWaitMs));
        QCOMPARE(form->titleLabel()->text(), QStringLiteral("Add Received Cheque"));
        QCOMPARE(form->dateTile()->text(),
                 QStringLiteral("Cheque Date: ") + cheques::tileDate(Clock::today()));

        // Nothing typed: each required field says so; nothing sent.
        m_proxy->clear();
        form->saveButton()->click();
        QCOMPARE(form->amountError()->text(), QStringLiteral("Amount is required"));
        QCOMPARE(form->partyError()->text(), QStringLiteral("Party is required"));
        QCOMPARE(form->chequeNoError()->text(), QStringLiteral("Cheque number is required"));
        form->amountField()->setText(QStringLiteral("0"));
        form->saveButton()->click();
        QCOMPARE(form->amountError()->text(), QStringLiteral("Enter a valid amount"));
        // Covers both attempts to save, the empty form and the amount of zero: the checks stop
        // them before anything is sent.
        QVERIFY(requests("cheques.php").isEmpty());

        // One letter asks nothing; the second asks once, for customers.
        QTest::keyClicks(form->partyField(), "G");
        // A single letter must not start a search, so there is nothing to wait for but a short
        // while in which a wrong request would appear.
        QTest::qWait(50);
        QVERIFY(requests("parties.php").isEmpty());
        QTest::keyClicks(form->partyField(), "u");
        QVERIFY(test::waitUntil(
            {form}, [&] { return form->suggestions().size() == 1; }, kWaitMs));
        // One request for the two letters, so the first left no delayed search behind.
        QCOMPARE(requests("parties.php").size(), 1);
        const QString ask = requests("parties.php").first();
        QVERIFY(ask.contains("type=customer"));
        QVERIFY(ask.contains("query=Gu"));
        QVERIFY(ask.contains("limit=10"));
        QCOMPARE(form->suggestionList()->item(0)->text(),
                 QStringLiteral("Gupta Stores\n9876543210"));

        // Chosen, then edited: the typed name goes without the id.
        form->pickParty(0);
        QCOMPARE(form->partyField()->text(), QStringLiteral("Gupta Stores"));
        QVERIFY(form->form().partyId.has_value());
        // Choosing a party puts its name into the field. The list must stay hidden and not open
        // again as if the name had been typed.
        QVERIFY(form->suggestionList()->isHidden());
        QTest::keyClicks(form->partyField(), "!");
        // The id belongs to the name as it was chosen. Once the text differs, keeping it would tie
        // the cheque to a party whose name is no longer in the field.
        QVERIFY(!form->form().partyId.has_value());
        // Lets a search started by the edit finish before the form is filled in further.
        QVERIFY(test::waitUntil(
            {form}, [&] { return form->searchesRunning() == 0; }, kWaitMs));

        form->amountField()->setText(QStringLiteral("1500"));
        form->chequeNoField()->setText(QStringLiteral("445566"));
        form->dateTile()->click();
        auto* picker = openDialog<DatePickerDialog>();
        QVERIFY(picker);
        QTest::keyClicks(picker->field(), "5/3/2025");
        QTest::keyClick(picker->field(), Qt::Key_Return);
        QVERIFY(test::waitUntil(
            {form},
            [&] { return form->dateTile()->text() == QLatin1String("Cheque Date: 5/3/2025"); },
            kWaitMs));

        // Becomes null when the form is destroyed, which shows that it has closed. The plain
        // pointer `form` must not be used after that.
        QPointer<AddChequeScreen> open(form);
        form->saveButton()->click();
        QVERIFY(test::waitUntil([&] { return !open; }, kWaitMs));
        // The list loads again without being asked, because the form closed with a result that
        // reports a saved cheque.
        QVERIFY(waitLoaded(page, loads + 1));
        QCOMPARE(page->rows().size(), 1);
        SqliteDb db;
        db.open(m_server->dbPath());
        // The shop is new and this is its only cheque, so the first row is the right one.
        const QVariantMap saved =
            db.query("SELECT * FROM cheques WHERE business_id = ?", {m_shop.businessId}).first();
        QCOMPARE(saved.value("party_name").toString(), QStringLiteral("Gupta Stores!"));
        // The edited name was saved without a link, although a party of nearly the same name
        // exists.
        QVERIFY(saved.value("party_id").isNull());
        // Amounts are stored in paise: 1500 rupees are 150000.
        QCOMPARE(saved.value("amount_paise").toLongLong(), 150000);
        QCOMPARE(saved.value("cheque_date").toString(), QStringLiteral("2025-03-05"));
        QCOMPARE(saved.value("type").toString(), QStringLiteral("received"));
    }
};

QTEST_MAIN(ChequesScreensTest)
}  // namespace test_cheques_screens

#include "test_cheques_screens.moc"
