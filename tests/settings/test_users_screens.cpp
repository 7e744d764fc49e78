// The users screen and the audit log against a scripted server: what the
// list asks (page, limit, the query in the path), the search, paging by
// scrolling and when it stops, a stale reply dropped, roles and their menus,
// a refused role change, the add-user dialog that keeps its input, and the
// audit log's titles, subtitles, empty text and its one page.

#include "core/models/audit_event.h"
#include "core/models/business_user.h"
#include "features/settings/add_user_dialog.h"
#include "features/settings/audit_log_screen.h"
#include "features/settings/manage_users_screen.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/message_bar.h"

#include <QAction>
#include <QComboBox>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrlQuery>
#include <QtTest>
#include <atomic>
#include <future>

namespace test_users_screens {

namespace {

// Drives ManageUsersScreen and AuditLogScreen through their widgets while a fake HTTP server
// answers from three functions: m_list, m_write and m_audit. Each test sets the function it needs
// under m_mutex, opens a screen with open or openUsers, acts on it, and checks both what is shown
// and which requests were recorded. init puts the default answers back and moves m_seen past older
// requests, so a test counts only its own. Replies arrive asynchronously, which is why checks
// first wait with test::waitUntil, for up to kWaitMs.
constexpr int kWaitMs = 30000;

std::string text(const QJsonObject& o) {
    return QJsonDocument(o).toJson(QJsonDocument::Compact).toStdString();
}

// Ids run from first to first + count - 1, so users(51, 50) gives 51 to 100. All rows are
// accountants, and the role-change test relies on that for its menu.
QJsonArray users(int first, int count) {
    QJsonArray rows;
    for (int i = first; i < first + count; ++i)
        rows.append(QJsonObject{{"id", i},
                                {"name", QStringLiteral("User %1").arg(i)},
                                {"email", QStringLiteral("u%1@example.in").arg(i)},
                                {"role", "accountant"}});
    return rows;
}

// A missing key and an empty value both come back as an empty string, so a test that must tell
// them apart compares the whole target instead.
QString param(const QString& target, const char* key) {
    return QUrlQuery(QUrl(target).query()).queryItemValue(QLatin1String(key));
}

}  // namespace

// The environment and the fake server last for the whole run; the stack, the navigator and the
// screen in them are built anew by each call of open.
class UsersScreensTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    std::unique_ptr<test::FakeHttpServer> m_fake;
    std::unique_ptr<QStackedWidget> m_stack;
    // Works on the raw pointer of m_stack, so it has to go first: every reset here drops it before
    // the stack, and being declared later it is also destroyed earlier.
    std::unique_ptr<Navigator> m_nav;
    // How many requests had been recorded when the current test began; requests() skips that many.
    size_t m_seen = 0;
    // What the scripted server answers, set by each test (read on its thread).
    std::function<QJsonObject(const QString& target)> m_list;
    std::function<QJsonObject(const QString& target, const QJsonObject& body)> m_write;
    std::function<QJsonObject(const QString& target)> m_audit;
    // Guards the three functions above, which tests replace on their own thread while the server's
    // handler reads them on another.
    std::mutex m_mutex;

    // Returns a copy without the first m_seen entries: with 7 recorded and m_seen at 5, the last 2
    // remain. The min keeps the erase within the vector.
    std::vector<test::RecordedRequest> requests() const {
        std::vector<test::RecordedRequest> all = m_fake->requests();
        all.erase(all.begin(), all.begin() + std::min(m_seen, all.size()));
        return all;
    }
    // Full targets in the order they were recorded, so first() and last() are the oldest and
    // newest request of that action in this test.
    QStringList targets(const char* action) const {
        QStringList out;
        for (const auto& r : requests())
            if (r.targetText().contains(QLatin1String("action=") + QLatin1String(action)))
                out << r.targetText();
        return out;
    }
    QList<test::RecordedRequest> writes() const {
        QList<test::RecordedRequest> out;
        for (const auto& r : requests())
            if (r.method == "POST")
                out << r;
        return out;
    }

    // Shows the stack at a fixed size before pushing, because isVisible() is true only inside a
    // shown window and the scroll range depends on the height. The screen goes on top of a plain
    // home page, and the result of the push is not waited for.
    template <typename Screen>
    Screen* open(const QString& route) {
        m_nav.reset();
        m_stack = std::make_unique<QStackedWidget>();
        m_stack->resize(1366, 768);
        m_stack->show();
        m_nav = std::make_unique<Navigator>(m_stack.get(), RouteTable{});
        m_nav->setRootPage(new QLabel("home"), {QStringLiteral("/settings"), {}});
        auto* screen = new Screen;
        const QCoro::Task<QVariant> pushed = m_nav->pushPage(screen, {route, {}});
        return screen;
    }

    ManageUsersScreen* openUsers(int lists = 1) {
        auto* screen = open<ManageUsersScreen>(QStringLiteral("/settings/users"));
        // QVERIFY leaves its function with a bare return, which one that returns a pointer cannot
        // do, hence the lambda. A timeout is recorded as a failure, but the caller still gets the
        // screen and runs on.
        [&] {
            QVERIFY(test::waitUntil(
                {screen},
                [&] { return targets("list_users").size() >= lists && !screen->isLoading(); },
                kWaitMs));
        }();
        return screen;
    }

    // The bar has no range until the cards are laid out, so a maximum above 0 is awaited first.
    // Setting a bar that already stands at its maximum signals nothing, so a repeated call acts
    // only if the range has grown since.
    void scrollToEnd(ManageUsersScreen* screen) {
        QScrollBar* bar = screen->scrollArea()->verticalScrollBar();
        QVERIFY(test::waitUntil(
            {bar}, [&] { return bar->maximum() > 0; }, kWaitMs));
        bar->setValue(bar->maximum());
    }

    // Rows of a menu as a person reads them ("" for the divider).
    static QStringList menuTexts(QToolButton* button) {
        QStringList out;
        for (QAction* a : button->findChild<QMenu*>()->actions())
            out << (a->isSeparator() ? "" : a->text());
        return out;
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_fake = std::make_unique<test::FakeHttpServer>();
        m_fake->setHandler([this](const httplib::Request& req, httplib::Response& res) {
            const QString target = QString::fromStdString(req.target);
            const QJsonObject body =
                QJsonDocument::fromJson(QByteArray::fromStdString(req.body)).object();
            std::function<QJsonObject(const QString&)> list, audit;
            std::function<QJsonObject(const QString&, const QJsonObject&)> write;
            {
                // The functions are copied under the lock and called after it is released. An
                // answer that blocks, as the "slow" one does in onlyTheLatestListReplyIsApplied,
                // would otherwise hold up other requests and any test that sets a function.
                std::lock_guard lock(m_mutex);
                list = m_list;
                audit = m_audit;
                write = m_write;
            }
            // The answer for whatever has no function set: a bare success without data. A POST
            // gets it while m_write is empty.
            QJsonObject reply{{"success", true}, {"message", "OK"}};
            if (target.contains("action=list_users") && list)
                reply = list(target);
            else if (target.contains("action=audit_log") && audit)
                reply = audit(target);
            else if (req.method == "POST" && write)
                reply = write(target, body);
            // Refusals go out with status 200 too; the success field in the body is what tells
            // them apart.
            res.status = 200;
            res.set_content(text(reply), "application/json");
        });
        m_env->connectClient(m_fake->baseUrl());
    }

    void cleanupTestCase() {
        m_nav.reset();
        m_stack.reset();
    }

    // QtTest calls this before each test function and again for each data row, so rows do not see
    // one another's requests or answers.
    void init() {
        std::lock_guard lock(m_mutex);
        m_list = [](const QString&) {
            return QJsonObject{{"success", true}, {"data", users(1, 3)}, {"total", 3}};
        };
        m_write = {};
        m_audit = {};
        m_seen = m_fake->requests().size();
    }

    void cleanup() {
        m_nav.reset();
        m_stack.reset();
    }

    void firstPageThenATrimmedSearch() {
        {
            std::lock_guard lock(m_mutex);
            m_list = [](const QString& target) {
                // Rows come back only for an empty query, so the view must go from List to Empty
                // and, once the search is cleared, to List again.
                const bool searching = !param(target, "query").isEmpty();
                return QJsonObject{{"success", true},
                                   {"data", searching ? QJsonArray() : users(1, 3)}};
            };
        }
        ManageUsersScreen* screen = openUsers();
        const QString first = targets("list_users").first();
        QVERIFY2(first.endsWith("/settings.php?action=list_users&page=1&limit=50&query="),
                 qPrintable(first));
        QCOMPARE(screen->view(), ManageUsersScreen::View::List);
        QVERIFY(screen->infoBand()->isVisible());
        QVERIFY(!screen->clearAction()->isVisible());

        QTest::keyClicks(screen->searchField(), QStringLiteral("Ravi Kumar "));
        // Each keystroke restarts the wait; nothing is asked while typing.
        QCOMPARE(targets("list_users").size(), 1);
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                // The count alone could be met while the reply is still on its way, so the view is
                // awaited as well. Exactly 2 also means that the eleven keystrokes led to a single
                // request.
                return targets("list_users").size() == 2 &&
                       screen->view() == ManageUsersScreen::View::Empty;
            },
            kWaitMs));
        // The space typed at the end is gone, while the one inside the name travels as %20.
        QVERIFY2(targets("list_users").last().endsWith("&page=1&limit=50&query=Ravi%20Kumar"),
                 qPrintable(targets("list_users").last()));
        QCOMPARE(screen->emptyText()->text(), QStringLiteral("No matching users"));
        QVERIFY(screen->emptyButton()->isHidden());
        QVERIFY(screen->clearAction()->isVisible());

        // Clearing asks the server again with an empty query, which makes the third request, and
        // empties the field.
        screen->clearAction()->trigger();
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                return targets("list_users").size() == 3 &&
                       screen->view() == ManageUsersScreen::View::List;
            },
            kWaitMs));
        QVERIFY(targets("list_users").last().endsWith("&query="));
        QVERIFY(screen->searchField()->text().isEmpty());
    }

    // 120 rows at 50 a page take three requests, of 50, 50 and 20 rows. With no total in the
    // reply, the list stops after page 1 even though that page was full.
    void pagesWhileRowsAreShortOfTheTotal_data() {
        QTest::addColumn<bool>("withTotal");
        QTest::addColumn<QStringList>("pages");
        QTest::newRow("total 120") << true << QStringList{"1", "2", "3"};
        QTest::newRow("no total") << false << QStringList{"1"};
    }
    void pagesWhileRowsAreShortOfTheTotal() {
        QFETCH(bool, withTotal);
        QFETCH(QStringList, pages);
        {
            std::lock_guard lock(m_mutex);
            m_list = [withTotal](const QString& target) {
                const int page = param(target, "page").toInt();
                const int count = page < 3 ? 50 : 20;
                // Ids continue across pages: page 2 starts at (2 - 1) * 50 + 1 = 51. Page and
                // total are sent as text here, whereas the default answer in init sends total as a
                // number.
                QJsonObject o{{"success", true},
                              {"data", users((page - 1) * 50 + 1, count)},
                              {"page", QString::number(page)}};
                if (withTotal)
                    o.insert("total", "120");
                return o;
            };
        }
        ManageUsersScreen* screen = openUsers();
        QCOMPARE(screen->cards().size(), 50);
        // Four scrolls are more than the two further pages need; the spare ones show that nothing
        // is asked once 120 rows are there.
        for (int i = 0; i < 4; ++i) {
            scrollToEnd(screen);
            QVERIFY(test::waitUntil(
                {screen}, [&] { return !screen->isLoadingMore(); }, kWaitMs));
            // Leaves the event loop time to start a further request, which would then show up in
            // the list of pages asked.
            QTest::qWait(50);
        }
        QStringList asked;
        for (const QString& t : targets("list_users")) asked << param(t, "page");
        QCOMPARE(asked, pages);
        QCOMPARE(screen->users().size(), withTotal ? 120 : 50);
    }

    void onlyTheLatestListReplyIsApplied() {
        std::promise<void> release;
        // std::function needs a callable that can be copied, and a plain std::future cannot be, so
        // the answer holds a shared_future.
        std::shared_future<void> released = release.get_future().share();
        std::atomic<bool> slowAnswered{false};
        {
            std::lock_guard lock(m_mutex);
            m_list = [released, &slowAnswered](const QString& target) {
                const QString query = param(target, "query");
                if (query == QLatin1String("slow")) {
                    // Holds this reply on the server's side until the test has seen the later one
                    // applied.
                    released.wait();
                    slowAnswered = true;
                    return QJsonObject{
                        {"success", true},
                        {"data", QJsonArray{QJsonObject{{"id", 8}, {"name", "Slow"}}}}};
                }
                return QJsonObject{
                    {"success", true},
                    {"data", QJsonArray{QJsonObject{{"id", 9},
                                                    {"name", query.isEmpty() ? "All" : "Fast"}}}}};
            };
        }
        ManageUsersScreen* screen = openUsers();
        screen->searchField()->setText(QStringLiteral("slow"));
        // The "slow" request must have reached the server before the text changes; a change during
        // the typing delay would only restart the wait, and there would be no older reply to drop.
        QVERIFY(test::waitUntil([&] { return targets("list_users").size() == 2; }, kWaitMs));
        screen->searchField()->setText(QStringLiteral("fast"));
        QVERIFY(test::waitUntil(
            {screen},
            [&] { return !screen->users().isEmpty() && screen->users()[0].name == "Fast"; },
            kWaitMs));
        // Let go only now, with "Fast" on screen, so the older request is sure to be answered
        // last.
        release.set_value();
        QVERIFY(test::waitUntil([&] { return slowAnswered.load(); }, kWaitMs));
        // slowAnswered is set before the reply leaves the handler, so the screen gets 300 ms in
        // which the late reply could arrive and do harm.
        QTest::qWait(300);
        QCOMPARE(screen->users().size(), 1);
        QCOMPARE(screen->users()[0].name, QStringLiteral("Fast"));
        // Dropping the late reply must not leave the screen marked as loading either.
        QVERIFY(!screen->isLoading());
    }

    void rolesMenusAndTheOwnersRow() {
        {
            std::lock_guard lock(m_mutex);
            m_list = [](const QString&) {
                // Each row lacks or bends something: a name in lower case, no role, no name, and a
                // role outside the known ones. They are expected as badge A, role STAFF, badge U
                // and role ADMIN.
                return QJsonObject{
                    {"success", true},
                    {"data",
                     QJsonArray{QJsonObject{{"id", 1}, {"name", "asha"}, {"role", "owner"}},
                                QJsonObject{{"id", 2}, {"name", "Bina"}},
                                QJsonObject{{"id", 3}, {"role", "manager"}},
                                QJsonObject{{"id", 4}, {"name", "Om"}, {"role", "Admin"}}}}};
            };
        }
        ManageUsersScreen* screen = openUsers();
        QCOMPARE(screen->cards().size(), 4);
        const auto roleBox = [&](int row) {
            return screen->cards()[row]->findChild<QLabel*>("roleBox");
        };
        const auto badge = [&](int row) {
            return screen->cards()[row]->findChild<QLabel*>("userBadge")->text();
        };
        QCOMPARE(badge(0), QStringLiteral("A"));
        QCOMPARE(badge(2), QStringLiteral("U"));
        QCOMPARE(roleBox(0)->text(), QStringLiteral("OWNER"));
        QCOMPARE(roleBox(1)->text(), QStringLiteral("STAFF"));
        QCOMPARE(roleBox(3)->text(), QStringLiteral("ADMIN"));
        // Staff and unknown roles take the grey of muted text; the owner does not.
        const QColor grey =
            AppTheme::textColour(screen->cards()[1]->findChild<QLabel*>("userEmail"));
        QCOMPARE(AppTheme::textColour(roleBox(1)), grey);
        QCOMPARE(AppTheme::textColour(roleBox(3)), grey);
        QVERIFY(AppTheme::textColour(roleBox(0)) != grey);

        // The owner's row has no menu button at all, so menuButton gives null for it.
        QVERIFY(!screen->menuButton(0));
        // A menu leaves out the role the user already has. Row 1 was sent without a role and
        // counts as staff, so "Set as Staff" is missing.
        QCOMPARE(menuTexts(screen->menuButton(1)),
                 QStringList({"Set as Accountant", "Set as Manager", "", "Remove User"}));
        QCOMPARE(menuTexts(screen->menuButton(2)),
                 QStringList({"Set as Accountant", "Set as Staff", "", "Remove User"}));
        // "Admin" matches none of the three roles on offer, so all of them stay in the menu.
        QCOMPARE(menuTexts(screen->menuButton(3)),
                 QStringList(
                     {"Set as Accountant", "Set as Manager", "Set as Staff", "", "Remove User"}));
    }

    void aRefusedRoleChangeShowsTheReasonAndKeepsTheList() {
        {
            std::lock_guard lock(m_mutex);
            m_write = [](const QString&, const QJsonObject&) {
                return QJsonObject{{"success", false},
                                   {"message", "You cannot change your own role."}};
            };
        }
        ManageUsersScreen* screen = openUsers();
        const int lists = targets("list_users").size();
        // Row 1 is user 2, an accountant, so the first entry is "Set as Manager"; that gives the
        // user_id "2" and the role "manager" expected below.
        screen->menuButton(1)->findChild<QMenu*>()->actions().first()->trigger();
        QVERIFY(test::waitUntil(
            {screen}, [&] { return !MessageBar::currentText(screen).isEmpty(); }, kWaitMs));
        QCOMPARE(MessageBar::currentText(screen),
                 QStringLiteral("You cannot change your own role."));
        QCOMPARE(MessageBar::currentColour(screen), QColor::fromRgba(MessageBar::kRed));
        const QList<test::RecordedRequest> sent = writes();
        QCOMPARE(sent.size(), 1);
        QVERIFY(sent[0].targetText().endsWith("/settings.php?action=update_user_role"));
        QCOMPARE(sent[0].json(), (QJsonObject{{"user_id", "2"}, {"role", "manager"}}));
        // Time for a reload to show up, if the refusal had caused one; the number of list requests
        // must stay as it was.
        QTest::qWait(100);
        QCOMPARE(targets("list_users").size(), lists);
    }

    void addUserKeepsTheDialogUntilEveryFieldIsFilled() {
        {
            std::lock_guard lock(m_mutex);
            m_write = [](const QString&, const QJsonObject&) {
                return QJsonObject{{"success", true}, {"message", "User added"}};
            };
        }
        ManageUsersScreen* screen = openUsers();
        screen->openAddUser();
        AddUserDialog* dialog = nullptr;
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                dialog = screen->findChild<AddUserDialog*>();
                return dialog && dialog->isVisible();
            },
            kWaitMs));
        QCOMPARE(dialog->roleBox()->currentData().toString(), QStringLiteral("accountant"));
        QTest::keyClicks(dialog->nameField(), QStringLiteral(" Ravi Kumar "));
        QTest::keyClicks(dialog->passwordField(), QStringLiteral("secret 1"));
        // The email is still empty, so accepting is refused inside the dialog: it stays open, both
        // typed texts remain exactly as entered, spaces included, and nothing is posted.
        dialog->findChild<QPushButton*>("acceptButton")->click();
        QVERIFY(dialog->isVisible());
        QCOMPARE(MessageBar::currentText(dialog), QStringLiteral("All fields are required"));
        QCOMPARE(dialog->nameField()->text(), QStringLiteral(" Ravi Kumar "));
        QCOMPARE(dialog->passwordField()->text(), QStringLiteral("secret 1"));
        QVERIFY(writes().isEmpty());

        // Taken before the accepted add, so that exactly one more list request can be awaited
        // afterwards.
        const int lists = targets("list_users").size();
        QTest::keyClicks(dialog->emailField(), QStringLiteral(" ravi@example.in"));
        dialog->roleBox()->setCurrentIndex(2);
        // Enter in the last field adds, as the button does.
        QTest::keyClick(dialog->passwordField(), Qt::Key_Return);
        QVERIFY(test::waitUntil([&] { return writes().size() == 1; }, kWaitMs));
        // Name and email are sent without their outer spaces, while the space inside the password
        // stays. Index 2 of the role box is what yields "staff".
        QCOMPARE(writes()[0].json(), (QJsonObject{{"name", "Ravi Kumar"},
                                                  {"email", "ravi@example.in"},
                                                  {"password", "secret 1"},
                                                  {"role", "staff"}}));
        QVERIFY(
            test::waitUntil([&] { return targets("list_users").size() == lists + 1; }, kWaitMs));
        // The wording is the screen's own; the server's message was only "User added".
        QCOMPARE(MessageBar::currentText(screen), QStringLiteral("User added successfully"));
    }

    // The server's moments are UTC; a person reads them in the local time.
    void auditRowsReadAsAPersonWould() {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing. The guard needs that difference to put back the exact state, and it also runs
        // when a failed check returns early.
        const QByteArray zone = qgetenv("TZ");
        qputenv("TZ", "Asia/Kolkata");
        const auto restore = qScopeGuard([zone] {
            if (zone.isNull())
                qunsetenv("TZ");
            else
                qputenv("TZ", zone);
        });
        {
            std::lock_guard lock(m_mutex);
            m_audit = [](const QString&) {
                return QJsonObject{
                    {"success", true},
                    {"data",
                     QJsonArray{QJsonObject{{"description", "Invoice INV-7 deleted"},
                                            {"action_type", "delete"},
                                            {"user_name", "Asha"},
                                            {"created_at", "2026-04-01T10:00:00Z"}},
                                QJsonObject{{"description", ""},
                                            {"action_type", "delete"},
                                            {"entity_type", "invoice"},
                                            {"created_at", "2026-04-01T09:00:00Z"}},
                                QJsonObject{{"description", "Odd"}, {"created_at", "yesterday"}}}}};
            };
        }
        auto* screen = open<AuditLogScreen>(QStringLiteral("/settings/audit-log"));
        QVERIFY(test::waitUntil(
            {screen}, [&] { return screen->view() == AuditLogScreen::View::List; }, kWaitMs));
        QVERIFY2(targets("audit_log")
                     .first()
                     .endsWith("/settings.php?action=audit_log&page=1&limit=200"),
                 qPrintable(targets("audit_log").first()));
        const auto shown = [&](int row, const char* name) {
            return screen->cards()[row]->findChild<QLabel*>(QLatin1String(name))->text();
        };
        // Kolkata is 5:30 ahead of UTC, so 10:00Z reads 15:30 here and 09:00Z reads 14:30 in the
        // next row.
        QCOMPARE(shown(0, "eventTitle"), QStringLiteral("Invoice INV-7 deleted"));
        QCOMPARE(shown(0, "eventSubtitle"), QStringLiteral("Asha • 01-04-2026 15:30"));
        QCOMPARE(shown(0, "eventAction"), QStringLiteral("delete"));
        // With an empty description the title is built from action_type and entity_type. The row
        // has no user_name either, so its subtitle starts with "System".
        QCOMPARE(shown(1, "eventTitle"), QStringLiteral("delete invoice"));
        QCOMPARE(shown(1, "eventSubtitle"), QStringLiteral("System • 01-04-2026 14:30"));
        // A moment the screen cannot read is shown as sent.
        QCOMPARE(shown(2, "eventSubtitle"), QStringLiteral("System • yesterday"));
    }

    void auditEmptyAndTheOnePage_data() {
        QTest::addColumn<QJsonValue>("data");
        QTest::addColumn<int>("cards");
        QJsonArray many;
        for (int i = 0; i < 200; ++i) many.append(QJsonObject{{"description", QString::number(i)}});
        QTest::newRow("empty list") << QJsonValue(QJsonArray()) << 0;
        // An undefined value marks the reply that has no data key at all; the test's answer leaves
        // the key out for it, and the screen must treat that like an empty list.
        QTest::newRow("no data") << QJsonValue(QJsonValue::Undefined) << 0;
        QTest::newRow("200 of 350") << QJsonValue(many) << 200;
    }
    void auditEmptyAndTheOnePage() {
        QFETCH(QJsonValue, data);
        QFETCH(int, cards);
        {
            std::lock_guard lock(m_mutex);
            m_audit = [data](const QString&) {
                // The total says 350 in every row, even beside no data, so neither the empty text
                // nor the number of cards may follow from it.
                QJsonObject o{{"success", true}, {"total", 350}};
                if (!data.isUndefined())
                    o.insert("data", data);
                return o;
            };
        }
        auto* screen = open<AuditLogScreen>(QStringLiteral("/settings/audit-log"));
        QVERIFY(test::waitUntil(
            {screen},
            [&] {
                // Waits for either outcome, since the data rows end in different views; the number
                // of cards then decides which one was right.
                return screen->view() == AuditLogScreen::View::List ||
                       screen->view() == AuditLogScreen::View::Empty;
            },
            kWaitMs));
        QCOMPARE(screen->cards().size(), cards);
        if (cards == 0)
            QCOMPARE(screen->emptyText()->text(), QStringLiteral("No audit events yet"));
        // 200 cards against a total of 350 would call for another page in a paged list; this
        // screen asks once.
        QCOMPARE(targets("audit_log").size(), 1);
    }
};

QTEST_MAIN(UsersScreensTest)

}  // namespace test_users_screens

#include "test_users_screens.moc"
