// The round-off and close-year rows of the settings hub and the deleted
// transactions screen as a person sees them: against a real veltrona-server
// for the owner's year close, a staff member's disabled row and restoring
// an invoice; against a scripted server for the replies a real one does not
// give (an odd lock text, refusals with and without a message).

#include "base/server_config.h"
#include "core/database/sqlite_db.h"
#include "core/platform/clock.h"
#include "core/providers/feature_flags_provider.h"
#include "core/providers/theme_provider.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/transport/offline_queue_service.h"
#include "features/settings/close_year_tile.h"
#include "features/settings/deleted_transactions_screen.h"
#include "features/settings/round_off_setting_tile.h"
#include "features/settings/settings_screen.h"
#include "l10n/app_localizations.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "support/test_server.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/document_pickers.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/toggle_switch.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QtTest>
#include <memory>
#include <mutex>

namespace test_books_close_ui {

namespace {

// An upper bound shared by the waits, in milliseconds. QSignalSpy::wait returns as soon as its
// signal arrives, so a large value costs time only when something fails to happen.
constexpr int kWaitMs = 30000;
const QString kPassword = QStringLiteral("secret1");
// The day both the client and the real server believe it is. It lies in the financial year that
// began in April 2026, so 2025-26 is the latest year that has ended, and the dialog texts and
// typed dates below depend on it.
const QDate kToday(2026, 12, 15);

// Waits until a visible top-level widget of type T appears, with the given object name unless that
// is empty. On timeout it returns null, so callers check the result before driving the dialog.
template <typename T>
T* shownDialog(const QString& name = {}) {
    T* found = nullptr;
    test::waitUntil(
        [&] {
            // The scan doesn't stop at the first hit: with two matching dialogs on screen the
            // later one in the list wins. Hidden dialogs are skipped because a closed one can
            // linger until its deferred delete runs.
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<T*>(w);
                    d && d->isVisible() && (name.isEmpty() || d->objectName() == name))
                    found = d;
            return found != nullptr;
        },
        kWaitMs);
    return found;
}

// Each entry must hold a QLabel named "title", since the result of findChild is used directly. The
// order is that of dialog->entries(), which the tests compare as a whole list.
QStringList entryTexts(CloseYearDialog* dialog) {
    QStringList out;
    for (QWidget* e : dialog->entries())
        out << e->findChild<QLabel*>(QStringLiteral("title"))->text();
    return out;
}

// Waits for the exact text, because the bar only appears once a reply has been handled. Any other
// text keeps it waiting, and the result is false when the time is up.
bool barIs(QWidget* w, const QString& text) {
    return test::waitUntil(
        {w}, [&] { return MessageBar::currentText(w) == text; }, kWaitMs);
}

}  // namespace

// QtTest runs the slots in the order they are declared, with init() and cleanup() around each. The
// two servers live for the whole run, while the stores and the AuthService in them are built anew
// for each test, so data on the real server is kept apart by giving each signed-in user a business
// of their own.
class BooksCloseUiTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::TestServer> m_server;
    // Answers with m_script. Tests reach it through useFake(), and cleanup() points the client
    // back at the real server.
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<AppStores> m_stores;
    // Set in init() to the AuthService handed to m_stores, so the pointer changes with each test
    // and must not be kept past cleanup().
    AuthService* m_auth = nullptr;
    // The token from the test's own login on the server. It lets a test ask the real server
    // directly, past the client under test, and belongs to the user of the latest signIn().
    QString m_token;
    int m_users = 0;
    // The scripted server's answer: status and body, by the request's target.
    std::function<std::pair<int, QByteArray>(const QString& target)> m_script;
    // Guards m_script, which the test's thread writes while the fake server's handler reads it on
    // a thread of its own.
    std::mutex m_mutex;

    // A user with a business of their own in `role`, signed in by the client.
    void signIn(const QString& role = QStringLiteral("owner")) {
        const QString email = QStringLiteral("close%1@example.in").arg(++m_users);
        // Registers the user on the server first; the client then signs in with the same e-mail
        // and password, so its session comes from the ordinary login path rather than from
        // m_token.
        m_token = m_server->registerAndLogin(QStringLiteral("Asha"), email, kPassword,
                                             QStringLiteral("Asha Stores %1").arg(m_users), role);
        // login() gives back an optional error, so an empty optional means success, and on failure
        // the comparison shows the message.
        QCOMPARE(test::run(m_auth->login(email, kPassword)), std::optional<QString>());
    }

    // Reads the lock from the server itself, so a test can tell a saved change from one that only
    // shows on the tile. Open books come back as an empty text; a missing or null value gives "?"
    // instead, so an unusable reply can't pass for open books.
    QString serverLock() {
        return m_server->get(QStringLiteral("/business_tools.php?action=books_lock"), m_token)
            .json.value(QStringLiteral("locked_until"))
            .toString(QStringLiteral("?"));
    }

    void useFake(std::function<std::pair<int, QByteArray>(const QString&)> script) {
        {
            // Held only for the swap and released before the address changes. The script is in
            // place first, so the client's first request to the fake server already meets it.
            std::lock_guard lock(m_mutex);
            m_script = std::move(script);
        }
        ApiService::instance().updateBaseUrl(m_fake->baseUrl());
    }

    // The question asked before a change goes out: its title and text, and
    // it is answered with `confirm` (else Cancel).
    QStringList answerQuestion(bool confirm) {
        // Works for any caller whose action leads to the confirm dialog. If none appears in time
        // the list is empty, and callers read it with value(0), which then gives an empty text and
        // fails their comparison.
        auto* ask = shownDialog<QDialog>(QStringLiteral("confirmDialog"));
        if (!ask)
            return {};
        // Both texts are copied before the click, since answering may close the dialog and take
        // its labels with it.
        const QStringList said{ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
                               ask->findChild<QLabel*>(QStringLiteral("confirmText"))->text()};
        ask->findChild<QPushButton*>(confirm ? QStringLiteral("confirmButton")
                                             : QStringLiteral("cancelButton"))
            ->click();
        return said;
    }

    // Runs the tile's change, picks the dialog entry named `entry` and
    // confirms the question (an empty name presses Escape); what the
    // question said.
    QStringList choose(CloseYearTile* tile, const char* entry) {
        // The spy is set up before change() starts, so a signal sent early is still recorded.
        QSignalSpy finished(tile, &CloseYearTile::changeFinished);
        // change() is a coroutine: the call returns at its first suspension, with the dialog
        // opening, and the task is held while the lines below act as the user.
        const QCoro::Task<> changing = tile->change();
        CloseYearDialog* dialog = shownDialog<CloseYearDialog>();
        if (!dialog)
            return {};
        QStringList said;
        if (*entry == '\0') {
            // Escape leaves the dialog without a choice, so no question follows and the returned
            // list stays empty.
            QTest::keyClick(dialog, Qt::Key_Escape);
        } else {
            // The entry is found by object name and cast without a check, so `entry` must name a
            // ClickableCard in this dialog.
            static_cast<ClickableCard*>(dialog->findChild<QWidget*>(QLatin1String(entry)))->tap();
            said = answerQuestion(true);
        }
        // wait() only reports a signal that arrives after it starts. One that came while the
        // question was being answered is accepted by the size check, so both orders count as
        // finished.
        if (!finished.wait(kWaitMs) && finished.size() != 1)
            return {QStringLiteral("unfinished")};
        return said;
    }

    // An invoice of the signed-in business, deleted on the server: its number.
    QString deletedInvoice() {
        // Needs signIn() first, as each request carries m_token. The steps build on one another:
        // the invoice needs the ids of the customer and the product, and the deletion needs the id
        // of the invoice.
        const test::HttpResult customer =
            m_server->post(QStringLiteral("/parties.php?action=add"),
                           {{"type", "customer"}, {"name", "Ravi Traders"}}, m_token);
        const qint64 customerId =
            customer.json.value("customer").toObject().value("id").toInteger();
        m_server->post(QStringLiteral("/inventory.php?action=add"),
                       {{"name", "Lamp"}, {"sale_price", "100"}, {"opening_stock", "10"}}, m_token);
        // The product's id is looked up in the product list. The business is new and has just this
        // one product, so the first row is the lamp.
        const qint64 productId =
            m_server->get(QStringLiteral("/inventory.php?action=products&page=1&limit=5"), m_token)
                .json.value("data")
                .toArray()
                .first()
                .toObject()
                .value("id")
                .toInteger();
        // Two lamps at 100 each, out of an opening stock of 10. Ids and figures are sent as text,
        // as in the other fields of the request.
        const QJsonObject line{{"product_id", QString::number(productId)},
                               {"quantity", "2"},
                               {"qty_display", "2"},
                               {"unit_used", "Pcs"},
                               {"price", "100"},
                               {"discount", "0"},
                               {"gst_rate", "18"}};
        const test::HttpResult invoice =
            m_server->post(QStringLiteral("/sales.php?action=create_invoice"),
                           {{"customer_id", QString::number(customerId)},
                            {"date", "2026-12-01"},
                            {"due_date", ""},
                            {"invoice_type", "TAX_INVOICE"},
                            {"payment_mode", "Credit"},
                            {"is_inter_state", "0"},
                            {"is_inter_state_manual", "0"},
                            {"round_off", "0"},
                            {"notes", ""},
                            {"flat_discount", "0"},
                            {"tcs_section", ""},
                            {"tcs_rate", "0"},
                            {"items", QJsonArray{line}}},
                           m_token);
        // The number is taken from the reply to the creation, before the deletion, so the caller
        // can compare it with what the screen lists later.
        const QJsonObject saved = invoice.json.value("invoice").toObject();
        m_server->request(QStringLiteral("DELETE"),
                          QStringLiteral("/sales.php?action=delete_invoice&id=") +
                              QString::number(saved.value("id").toInteger()),
                          {}, m_token);
        return saved.value("invoice_number").toString();
    }

private slots:
    void initTestCase() {
        // Fixes the client's clock before anything is built, so no object sees the real date.
        Clock::setForTesting([] { return QDateTime(kToday, QTime(10, 0)); });
        m_env = std::make_unique<test::TestEnv>();
        // The server's day is the client's: closing up to today is allowed
        // on both sides.
        m_server = std::make_unique<test::TestServer>([](srv::ServerConfig& config) {
            // The server takes its time as seconds since the epoch. It is worked out from the same
            // date and hour as the client's clock, so the two can't disagree about which day it
            // is.
            config.clock = [] {
                return QDateTime(kToday, QTime(10, 0)).toSecsSinceEpoch();
            };
        });
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            std::function<std::pair<int, QByteArray>(const QString&)> script;
            {
                // The script is copied out under the lock and run after it is released, so a test
                // can install another one without waiting for a reply in progress.
                std::lock_guard lock(m_mutex);
                script = m_script;
            }
            // Until a test has called useFake() there is no script, and each request is answered
            // with a plain success.
            const auto [status, body] = script ? script(QString::fromStdString(req.target))
                                               : std::pair{200, QByteArray("{\"success\":true}")};
            res.status = status;
            res.set_content(body.toStdString(), "application/json");
        });
        m_env->connectClient(m_server->baseUrl());
    }

    void cleanupTestCase() { Clock::setForTesting({}); }

    void init() {
        // The tests compare texts word for word, so the language is set to English before each
        // one.
        AppLocalizations::setActive(QStringLiteral("en"));
        m_stores = std::make_unique<AppStores>();
        m_stores->add(new ThemeProvider);
        m_stores->add(new FeatureFlagsProvider);
        m_auth = m_stores->add(new AuthService);
    }

    void cleanup() {
        // A test that failed half-way can leave a dialog open. Closing it here keeps shownDialog()
        // in the next test from finding the wrong one.
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        // Deferred deletes normally wait for the event loop. They are carried out now, before the
        // stores go, so that widgets waiting to be deleted don't outlive the stores they may use.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stores.reset();
        // Some tests leave the client pointed at the fake server or at a dead port; the next one
        // expects the real server.
        ApiService::instance().updateBaseUrl(m_server->baseUrl());
    }

    // The owner closes a financial year, reopens, and leaves the other-date
    // picker and the choice without a change.
    void theOwnerClosesAndReopensTheBooks() {
        signIn();
        QStackedWidget window;
        window.resize(1366, 768);
        Navigator nav(&window, RouteTable{});
        auto* hub = new SettingsScreen;
        nav.setRootPage(hub, {QStringLiteral("/settings"), {}});
        window.show();
        // The rows are addressed by position, 12 for round-off and 13 for the year close. A row
        // added above them in the hub moves both numbers.
        QVERIFY(qobject_cast<RoundOffSettingTile*>(hub->entry(12)));
        auto* tile = qobject_cast<CloseYearTile*>(hub->entry(13));
        QVERIFY(tile);
        QCOMPARE(hub->entryTitle(13), QStringLiteral("Close Financial Year"));
        // lockedUntil() is empty until the first answer has been handled, and afterwards holds a
        // value even when no lock is set. Without this wait the subtitle could still be the
        // loading text.
        QVERIFY(test::waitUntil(
            {tile}, [&] { return tile->lockedUntil().has_value(); }, kWaitMs));
        QCOMPARE(hub->entrySubtitle(13), QStringLiteral("All periods open"));
        QVERIFY(tile->isEnabled());

        {
            const QCoro::Task<> changing = tile->change();
            CloseYearDialog* dialog = shownDialog<CloseYearDialog>();
            QVERIFY(dialog);
            // With today at 15-12-2026 the last ended year closes on 31-03-2026, and two earlier
            // ones follow. The whole list is compared, which also shows that reopening isn't
            // offered while the books are open.
            QCOMPARE(entryTexts(dialog), (QStringList{"Close FY 2025-26 (up to 31-03-2026)",
                                                      "Close FY 2024-25 (up to 31-03-2025)",
                                                      "Close FY 2023-24 (up to 31-03-2024)",
                                                      "Close up to another date…"}));
            QTest::keyClick(dialog, Qt::Key_Escape);
        }
        // The dialog is a child of the tile, so its disappearance shows that the cancelled change
        // has been wound up before the server is asked.
        QVERIFY(test::waitUntil(
            {tile}, [&] { return !tile->findChild<CloseYearDialog*>(); }, kWaitMs));
        QCOMPARE(serverLock(), QString());

        // The offers count from zero: offer0 would be 31-03-2026, so offer1 is the year 2024-25,
        // ending 31-03-2025.
        const QStringList said = choose(tile, "offer1");
        QCOMPARE(said.value(0), QStringLiteral("Close the books up to 31-03-2025?"));
        QVERIFY2(said.value(1).startsWith(QStringLiteral("Nothing dated on or before 31-03-2025")),
                 qPrintable(said.value(1)));
        QVERIFY(barIs(tile, QStringLiteral("Books closed up to 31-03-2025")));
        QCOMPARE(tile->subtitle(), QStringLiteral("Books closed up to 31-03-2025"));
        // The screen writes the date as day-month-year, while the server keeps it as
        // year-month-day.
        QCOMPARE(serverLock(), QStringLiteral("2025-03-31"));

        // Another date: the picker runs from 1 January 2017 to today;
        // cancelling it changes nothing.
        {
            QSignalSpy finished(tile, &CloseYearTile::changeFinished);
            const QCoro::Task<> changing = tile->change();
            CloseYearDialog* dialog = shownDialog<CloseYearDialog>();
            QVERIFY(dialog);
            // The books are closed by now, so the dialog has gained an entry for reopening, at the
            // end of the list.
            QCOMPARE(entryTexts(dialog).last(), QStringLiteral("Reopen the books"));
            static_cast<ClickableCard*>(dialog->findChild<QWidget*>("customDate"))->tap();
            auto* picker = shownDialog<DatePickerDialog>(QStringLiteral("closeDatePicker"));
            QVERIFY(picker);
            QCOMPARE(picker->calendar()->minimumDate(), QDate(2017, 1, 1));
            QCOMPARE(picker->calendar()->maximumDate(), kToday);
            QCOMPARE(picker->calendar()->selectedDate(), kToday);
            picker->reject();
            // As in choose(), a signal that came before the wait began counts as well.
            QVERIFY(finished.wait(kWaitMs) || finished.size() == 1);
        }
        QCOMPARE(serverLock(), QStringLiteral("2025-03-31"));

        // Today, typed: a day past it is refused where it is typed, saying
        // the range; today is asked about, and a No leaves the lock alone.
        for (const bool yes : {false, true}) {
            // The No comes first and the Yes second, so both passes start from the lock of
            // 31-03-2025: the first must leave it alone and the second moves it to today.
            QSignalSpy finished(tile, &CloseYearTile::changeFinished);
            const QCoro::Task<> changing = tile->change();
            CloseYearDialog* dialog = shownDialog<CloseYearDialog>();
            QVERIFY(dialog);
            static_cast<ClickableCard*>(dialog->findChild<QWidget*>("customDate"))->tap();
            auto* picker = shownDialog<DatePickerDialog>(QStringLiteral("closeDatePicker"));
            QVERIFY(picker);
            // Selecting the old text makes the typed date replace it instead of being added to it.
            picker->field()->selectAll();
            // One day past the latest allowed date, the nearest value that must be refused.
            QTest::keyClicks(picker->field(), QStringLiteral("16/12/2026"));
            QTest::keyClick(picker->field(), Qt::Key_Return);
            QCOMPARE(picker->errorLabel()->text(),
                     QStringLiteral("Out of range (01-01-2017 – 15-12-2026)"));
            // The refused date must not reach the calendar, which stays on the day it had before.
            QCOMPARE(picker->calendar()->selectedDate(), kToday);
            picker->field()->selectAll();
            QTest::keyClicks(picker->field(), QStringLiteral("15/12/2026"));
            // This time the date is in range, so Return accepts the picker and leads on to the
            // question that answerQuestion() waits for.
            QTest::keyClick(picker->field(), Qt::Key_Return);
            const QStringList said = answerQuestion(yes);
            QCOMPARE(said.value(0), QStringLiteral("Close the books up to 15-12-2026?"));
            QVERIFY(finished.wait(kWaitMs) || finished.size() == 1);
            QCOMPARE(serverLock(),
                     yes ? QStringLiteral("2026-12-15") : QStringLiteral("2025-03-31"));
        }
        QVERIFY(barIs(tile, QStringLiteral("Books closed up to 15-12-2026")));

        // The question's wording isn't checked for reopening; the bar, the subtitle and the
        // server's empty lock show that it went through.
        choose(tile, "reopen");
        QVERIFY(barIs(tile, QStringLiteral("Books reopened")));
        QCOMPARE(tile->subtitle(), QStringLiteral("All periods open"));
        QCOMPARE(serverLock(), QString());
    }

    // The lock binds every role on the server; a staff member sees the state
    // on a row they cannot use.
    void aStaffMemberSeesTheLockOnADisabledRow() {
        signIn(QStringLiteral("staff"));
        SqliteDb db;
        // Opens the server's own database file and sets the lock there, since this test has no
        // owner signed in to close the books. The business is found by the name signIn() gave it.
        db.open(m_server->dbPath());
        db.execute(QStringLiteral("UPDATE businesses SET locked_until = '2025-03-31' "
                                  "WHERE name = ?"),
                   {QStringLiteral("Asha Stores %1").arg(m_users)});
        // Created after the update, because the tile asks for the lock when it is built and would
        // otherwise show the books as open.
        CloseYearTile tile(m_auth);
        tile.show();
        // A disabled row still loads the state, which is what lets a staff member read it.
        QVERIFY(test::waitUntil([&] { return tile.lockedUntil().has_value(); }, kWaitMs));
        QCOMPARE(tile.subtitle(), QStringLiteral("Books closed up to 31-03-2025"));
        QVERIFY(!tile.isEnabled());
    }

    void theLockIsShownAsTheServerSendsIt() {
        struct Case {
            int status;
            QByteArray body;
            QString shown;
        };
        // A text that is no date is shown as it stands. A null, a missing key and a failed request
        // all end up as open periods.
        for (const Case& c : {Case{200, R"({"locked_until":"soon"})", "Books closed up to soon"},
                              Case{200, R"({"locked_until":null})", "All periods open"},
                              Case{200, R"({})", "All periods open"},
                              Case{500, R"({"message":"down"})", "All periods open"}}) {
            useFake([c](const QString&) { return std::pair{c.status, c.body}; });
            CloseYearTile tile(m_auth);
            // Checked before control returns to the event loop, so the reply can't have been
            // handled yet. The tile is never shown here, which means loading starts on
            // construction.
            QCOMPARE(tile.subtitle(), QStringLiteral("Loading…"));
            // The value is filled in even after the 500 reply, so the wait ends for the failing
            // case too.
            QVERIFY(test::waitUntil([&] { return tile.lockedUntil().has_value(); }, kWaitMs));
            QCOMPARE(tile.subtitle(), c.shown);
        }
    }

    // A refused save puts the switch back, whichever way the refusal came.
    void aRefusedRoundOffSaveTurnsTheSwitchBack() {
        // Stores "0" in the local settings so that the switch starts off and the click asks for
        // "1".
        test::run(BusinessSettingsService::instance().saveLocal(
            {{QStringLiteral("round_off_enabled"), QStringLiteral("0")}}));
        struct Case {
            const char* name;
            int status;
            QByteArray body;
            QString shown;  // empty: saved
        };
        // Each pass needs the switch to start off, so the refusals come first and the case that
        // really saves comes last. The second case has no message in its body, and the bar then
        // names the status.
        for (const Case& c :
             {Case{"refused by status", 403, R"({"success":false,"message":"Not allowed"})",
                   "Not allowed"},
              Case{"status without a message", 500, "{}", "Server error: 500"},
              Case{"success false", 200, R"({"success":false,"message":"Try later"})", "Try later"},
              Case{"saved", 200, R"({"success":true})", ""}}) {
            useFake([c](const QString&) { return std::pair{c.status, c.body}; });
            QWidget window;
            window.resize(600, 200);
            auto* tile = new RoundOffSettingTile(&window);
            window.show();
            QVERIFY2(!tile->toggle()->isChecked(), c.name);
            QSignalSpy saved(tile, &RoundOffSettingTile::saveFinished);
            QTest::mouseClick(tile->toggle(), Qt::LeftButton);
            // The switch moves at the click, before the server has answered, which is why a
            // refusal has something to turn back.
            QVERIFY(tile->toggle()->isChecked());
            QVERIFY2(saved.wait(kWaitMs) || saved.size() == 1, c.name);
            // Once the save has finished the switch must be usable again, after a refusal as well
            // as after a success.
            QVERIFY(tile->toggle()->isEnabled());
            // An empty `shown` stands for a saved change, so the switch stays on exactly in that
            // case and is off again in the others.
            QCOMPARE(tile->toggle()->isChecked(), c.shown.isEmpty());
            if (!c.shown.isEmpty()) {
                QCOMPARE(MessageBar::currentText(tile), c.shown);
                QCOMPARE(MessageBar::currentColour(tile), QColor::fromRgba(MessageBar::kRed));
            }
            // Clears the bar so that a later pass can't read this one's message.
            MessageBar::dismiss(tile);
            // The latest recorded request must be the save, and it must carry "1" in the refused
            // cases too, as that is what the user asked for.
            const test::RecordedRequest sent = m_fake->requests().back();
            QVERIFY(sent.targetText().endsWith("/settings.php?action=save_general_settings"));
            QCOMPARE(sent.json().value("round_off_enabled").toString(), QStringLiteral("1"));
        }
    }

    void aDeletedInvoiceIsRestoredAfterAsking() {
        signIn();
        // The invoice has to be deleted before the screen is made the root page, so that the first
        // load of the list already contains it.
        const QString number = deletedInvoice();
        QStackedWidget window;
        window.resize(1366, 768);
        Navigator nav(&window, RouteTable{});
        auto* screen = new DeletedTransactionsScreen;
        nav.setRootPage(screen, {QStringLiteral("/settings/deleted-transactions"), {}});
        window.show();
        // Waits for the loaded state and not for rows, so that a wrong count fails in the
        // comparison below with its number.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->state() == ReportScreen::State::Loaded; }, kWaitMs));
        QCOMPARE(screen->rows().size(), 1);
        QVERIFY(!screen->showsEmptyState());
        QVERIFY(screen->warningNote()->isVisible());
        QCOMPARE(screen->model()->text(0, 0), QStringLiteral("Ravi Traders"));
        QCOMPARE(screen->model()->text(0, 1), number);
        QCOMPARE(screen->restoreButtons().size(), 1);

        // Cancelling sends nothing.
        QSignalSpy finished(screen, &DeletedTransactionsScreen::restoreFinished);
        screen->restoreButtons().first()->click();
        QDialog* confirm = shownDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        QCOMPARE(confirm->findChild<QLabel*>("confirmText")->text(),
                 QStringLiteral("Restore invoice %1?\nThis will reverse the deletion and update "
                                "stock.")
                     .arg(number));
        confirm->findChild<QPushButton*>("cancelButton")->click();
        // Only after the cancelled restore has finished does asking the server prove anything; the
        // invoice must still be among the deleted ones there.
        QVERIFY(finished.wait(kWaitMs) || finished.size() == 1);
        QCOMPARE(m_server->get("/sales.php?action=deleted_invoices", m_token)
                     .json.value("data")
                     .toArray()
                     .size(),
                 1);

        screen->restoreButtons().first()->click();
        confirm = shownDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>("confirmButton")->click();
        QVERIFY(barIs(screen, QStringLiteral("Invoice restored successfully")));
        // The list is refreshed after the restore, later than the message, so the empty state is
        // waited for separately.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->showsEmptyState(); }, kWaitMs));
        QCOMPARE(screen->emptyState()->titleLabel()->text(),
                 QStringLiteral("No deleted transactions"));
    }

    // A write queued offline and dated in a period closed meanwhile is
    // refused when it is sent, and waits in the failed list.
    void aQueuedWriteIntoAClosedPeriodFails() {
        signIn();
        // The queue service is shared by the whole process, so the test compares with the count
        // found here instead of expecting exactly one failure.
        const int failed = OfflineQueueService::instance().failedCount();
        // Queued writes are kept per server address: this one goes down and
        // comes back at the same one.
        m_server->stop();
        // Dated 10 March 2025, which falls inside the period up to 31-03-2025 that is closed
        // further down.
        const QJsonObject expense{{"amount", "500"},
                                  {"category", "Rent"},
                                  {"payment_mode", "Cash"},
                                  {"date", "2025-03-10"}};
        auto posting = ApiService::instance().post(
            QStringLiteral("/purchase.php?action=add_expense"), expense);
        const QJsonObject queued = test::run(std::move(posting));
        // The post made while the server is down doesn't fail; its reply is marked as queued.
        QVERIFY(queued.value("queued").toBool());
        m_server->start();
        // The lock is set directly with m_token, after the expense was queued and before the queue
        // is replayed. Locking after the replay would let the expense through.
        QCOMPARE(m_server
                     ->post(QStringLiteral("/business_tools.php?action=set_books_lock"),
                            {{"locked_until", "2025-03-31"}}, m_token)
                     .status,
                 200);
        test::replayQueue();
        QVERIFY(test::waitUntil(
            [&] { return OfflineQueueService::instance().failedCount() == failed + 1; }, kWaitMs));
    }

    // Without a connection a restore fails at once and nothing is queued.
    void aRestoreNeedsALiveConnection() {
        // The rule is checked on its own first; the rest of the test shows what the user sees
        // because of it.
        QVERIFY(!ApiService::canQueueOffline(QStringLiteral("POST"),
                                             QStringLiteral("/sales.php?action=restore_invoice")));
        signIn();
        deletedInvoice();
        QStackedWidget window;
        window.resize(1366, 768);
        Navigator nav(&window, RouteTable{});
        auto* screen = new DeletedTransactionsScreen;
        nav.setRootPage(screen, {QStringLiteral("/settings/deleted-transactions"), {}});
        window.show();
        // The list must have loaded before the address changes, or there would be no row and no
        // restore button to press.
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->rows().size() == 1; }, kWaitMs));
        const int queued = OfflineQueueService::instance().pendingCount();
        // Nothing listens on port 1.
        ApiService::instance().updateBaseUrl(QStringLiteral("http://127.0.0.1:1/erp/api"));
        screen->restoreButtons().first()->click();
        QDialog* confirm = shownDialog<QDialog>(QStringLiteral("confirmDialog"));
        QVERIFY(confirm);
        confirm->findChild<QPushButton*>("confirmButton")->click();
        QVERIFY(barIs(screen, QStringLiteral("This action requires a live server connection.")));
        // Compared with the count taken before the click, so entries left by other tests don't
        // matter.
        QCOMPARE(OfflineQueueService::instance().pendingCount(), queued);
    }
};

QTEST_MAIN(BooksCloseUiTest)

}  // namespace test_books_close_ui

#include "test_books_close_ui.moc"
