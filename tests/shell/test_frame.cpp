// The page frame: layout by width, the sync banner over the real offline
// queue, the failed-operations dialog, and the side menu's roles, starter
// period and collapse memory.

#include "app/routes/app_routes.h"
#include "app/shell/erp_drawer.h"
#include "core/database/local_database.h"
#include "core/platform/clock.h"
#include "core/platform/connectivity.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/feature_flags_provider.h"
#include "core/services/auth_service.h"
#include "core/services/session_scope.h"
#include "core/transport/api_service.h"
#include "core/transport/connectivity_service.h"
#include "core/transport/offline_queue_service.h"
#include "core/utils/app_error.h"
#include "l10n/app_localizations.h"
#include "support/coro.h"
#include "support/fake_http_server.h"
#include "support/test_env.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/failed_ops_dialog.h"

#include <QApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QtTest>

namespace test_frame {

namespace {

// Compact JSON text, the form in which signIn stores the user and business records in the
// preferences for AuthService to read back.
QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// A sender for replay() that refuses every write it is given. The co_return is never reached, but
// without it the function would not be a coroutine and would throw at the call instead of when
// awaited. The message is what the failed-operations dialog later shows after "Server said:".
QCoro::Task<QJsonObject> rejectAll(QString, QString, QJsonObject, QString) {
    throw ReplayException(400, QStringLiteral("GSTIN is not valid"), false);
    co_return QJsonObject();
}

// The click goes straight to the given widget at its centre, and its handlers have run by the time
// this returns.
void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
}

// Finds an open window by object name, or gives nullptr, so it can serve as the condition of a
// wait. Hidden windows are passed over because a closed dialog can exist until its deferred
// deletion runs. A window with the right name but another type does not end the search.
template <typename T = QWidget>
T* topLevel(const QString& objectName) {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName && w->isVisible())
            if (auto* t = qobject_cast<T*>(w))
                return t;
    return nullptr;
}

}  // namespace

// Runs the page frame, its banner, dialog and menu against the real queue, database and stores,
// with only the network state and the server faked. The environment, server and fake connectivity
// are built once and shared; the database, preferences and stores are renewed before every test
// and every data row. A test usually sets preferences or queue contents first, signs in if the
// role matters, and then builds the widgets, which read that state. Changes made afterwards check
// that open widgets follow.
class FrameTest : public QObject {
    Q_OBJECT

    std::unique_ptr<test::TestEnv> m_env;
    // Answers with the one success reply set in initTestCase and records the requests, so tests
    // can count what was really sent.
    std::unique_ptr<test::FakeHttpServer> m_server;
    // Not owned: Connectivity holds the object after install().
    FakeConnectivity* m_connectivity = nullptr;
    // Declared after the environment and the server, so it is destroyed before them.
    std::unique_ptr<AppStores> m_stores;
    // Belongs to the current m_stores and is set again with it in init(), so it must not be used
    // after cleanup() has reset the stores.
    AuthService* m_auth = nullptr;
    // Numbers the database files, so each test opens one that no earlier test has written:
    // frame1.db, frame2.db and so on.
    int m_dbCount = 0;

    // Signs in without a login request: it stores a token, a user and a business, then has
    // AuthService read them. Calling it again switches the role or business under widgets that are
    // already open. It has to follow init(), which clears these preferences.
    void signIn(const QString& role,
                const QJsonObject& business = {
                    {QStringLiteral("name"), QStringLiteral("Patil Traders")},
                    {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}}) {
        m_env->secure().values.insert(QStringLiteral("auth_token_secure"), QStringLiteral("t-1"));
        m_env->prefs().setString(QStringLiteral("user_data"),
                                 json({{QStringLiteral("name"), QStringLiteral("Asha")},
                                       {QStringLiteral("role"), role}}));
        m_env->prefs().setString(QStringLiteral("business_data"), json(business));
        test::run(m_auth->checkAuthState());
    }

    // Queues writes with an empty body, each stored before the next. Being online does not send
    // them here; they stay pending until something starts a sync.
    void enqueue(int n, const QString& path = QStringLiteral("/parties.php?action=add")) {
        for (int i = 0; i < n; ++i)
            test::run(OfflineQueueService::instance().enqueue(QStringLiteral("POST"), path, {}));
    }

    // `n` writes the server rejected for good.
    void makeFailed(int n) {
        // The replay goes through the whole queue, so writes that were already pending are
        // rejected along with these. Callers who want both kinds must call this first and
        // enqueue() after it. It uses its own sender, so it works offline too and adds no request
        // to the server's list.
        enqueue(n, QStringLiteral("/sales.php?action=create_invoice"));
        test::run(OfflineQueueService::instance().replay(rejectAll));
    }

    // Changes only the reported network kinds; the fake server keeps answering either way.
    void setOnline(bool online) {
        m_connectivity->setKinds({online ? QStringLiteral("ethernet") : QStringLiteral("none")});
    }

private slots:
    void initTestCase() {
        m_env = std::make_unique<test::TestEnv>();
        m_server = std::make_unique<test::FakeHttpServer>();
        m_server->reply(200, R"({"success":true})");
        // The address has to be in the preferences before ApiService starts, and init() spares
        // this key for the same reason: it is written only once.
        m_env->prefs().setString(QStringLiteral("api_base_url"), m_server->baseUrl());
        test::run(ApiService::instance().init());
        auto connectivity = std::make_unique<FakeConnectivity>();
        // The pointer is taken before the move, which leaves the unique_ptr empty.
        m_connectivity = connectivity.get();
        Connectivity::install(std::move(connectivity));
    }

    // The order matters: the database and session come first, the network is reported as up before
    // the connectivity service starts, and the preferences are cleaned before the stores that read
    // them are created.
    void init() {
        LocalDatabase::instance().resetForTesting(m_env->dir() +
                                                  QStringLiteral("/frame%1.db").arg(++m_dbCount));
        SessionScope::setCurrent({QStringLiteral("b1"), QStringLiteral("u1")});
        setOnline(true);
        test::run(ConnectivityService::instance().init());
        // Comes after the service has started, so request counts in a test cover only what the
        // test itself causes.
        m_server->clearRequests();
        for (const QString& key : m_env->prefs().keys()) {
            if (key != QLatin1String("api_base_url"))
                m_env->prefs().remove(key);
        }
        // Past the beginner period unless a test says otherwise.
        m_env->prefs().setString(QStringLiteral("install_date"), QStringLiteral("2020-01-01"));
        m_stores = std::make_unique<AppStores>();
        m_auth = m_stores->add(new AuthService);
        m_stores->add(new FeatureFlagsProvider);
        // Rows of the banner test switch to Hindi and Marathi, and the other tests compare English
        // text.
        AppLocalizations::setActive(QStringLiteral("en"));
    }

    void cleanup() {
        // Dialogs and sheets delete themselves on close.
        for (QWidget* w : QApplication::topLevelWidgets()) w->close();
        // Deferred deletions wait for an event loop, and none runs between tests. They are forced
        // here, before the stores go, so that no dying widget outlives the stores it was using.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_stores.reset();
        // Drops the fixed time set by starterPeriod, which would otherwise decide the menu form in
        // later tests.
        Clock::setForTesting({});
    }

    // The two widths on either side of the switch: 900 still has the slide-in menu, 901 has the
    // side bar.
    void layoutFollowsWidth_data() {
        QTest::addColumn<int>("width");
        QTest::addColumn<bool>("wide");
        QTest::newRow("900 is narrow") << 900 << false;
        QTest::newRow("901 is wide") << 901 << true;
    }

    void layoutFollowsWidth() {
        QFETCH(int, width);
        QFETCH(bool, wide);
        signIn(QStringLiteral("owner"));
        auto* body = new QLabel(QStringLiteral("body"));
        AppScaffold frame(QStringLiteral("Customers"), body);
        frame.resize(width, 700);
        frame.show();
        // isVisible() is true only once the window itself is shown, so the checks on the menu
        // button need this wait.
        QVERIFY(QTest::qWaitForWindowExposed(&frame));

        QCOMPARE(frame.isWide(), wide);
        // In the narrow form the side bar does not exist at all; it is not merely hidden.
        QCOMPARE(frame.sideBar() != nullptr, wide);
        QCOMPARE(frame.menuButton()->isVisible(), !wide);
        QCOMPARE(frame.titleLabel()->text(), QStringLiteral("Customers"));
        QCOMPARE(frame.quickCreateButton()->toolTip(), QStringLiteral("Create new (Ctrl+Shift+N)"));
        if (wide) {
            // The side bar starts with every section open and needs no menu button.
            QCOMPARE(qobject_cast<ErpDrawer*>(frame.sideBar())->width(), 240);
            QVERIFY(
                !qobject_cast<ErpDrawer*>(frame.sideBar())->isCollapsed(QStringLiteral("SALES")));
            QVERIFY(qobject_cast<ErpDrawer*>(frame.sideBar())
                        ->shownRoutes()
                        .contains(QStringLiteral("/invoices")));
        } else {
            click(frame.menuButton());
            QVERIFY(frame.slideInMenu());
            // The slide-in menu starts with every section closed.
            for (const QString& key : ErpDrawer::sectionKeys())
                QVERIFY(qobject_cast<ErpDrawer*>(frame.slideInMenu())->isCollapsed(key));
            // The entries of closed sections are not counted as shown, so only the two that stand
            // outside any section remain.
            QCOMPARE(qobject_cast<ErpDrawer*>(frame.slideInMenu())->shownRoutes(),
                     QStringList({QStringLiteral("/dashboard"), QStringLiteral("/settings")}));
        }
        // Crossing the line swaps the forms.
        frame.resize(wide ? 900 : 901, 700);
        QCOMPARE(frame.isWide(), !wide);
        QCOMPARE(frame.sideBar() != nullptr, !wide);
        QVERIFY(!frame.slideInMenu());
    }

    // The state travels as an int and the colour as a 0xAARRGGBB number, plain types that a test
    // table can hold without registering the enum.
    void bannerShowsQueueState_data() {
        QTest::addColumn<QString>("lang");
        QTest::addColumn<bool>("online");
        QTest::addColumn<int>("pending");
        QTest::addColumn<int>("failed");
        QTest::addColumn<int>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<uint>("colour");
        using S = SyncBanner::State;
        // The empty text and zero colour are only fillers: nothing is compared with them while the
        // banner is hidden.
        QTest::newRow("nothing to sync") << "en" << true << 0 << 0 << int(S::Hidden) << "" << 0u;
        QTest::newRow("offline") << "en" << false << 0 << 0 << int(S::Offline) << "Offline"
                                 << 0xFFEF6C00u;
        QTest::newRow("offline, one pending") << "en" << false << 1 << 0 << int(S::OfflinePending)
                                              << "Offline — 1 change pending" << 0xFFEF6C00u;
        QTest::newRow("one pending") << "en" << true << 1 << 0 << int(S::Pending)
                                     << "1 change pending — tap to sync" << 0xFF00796Bu;
        QTest::newRow("two pending") << "en" << true << 2 << 0 << int(S::Pending)
                                     << "2 changes pending — tap to sync" << 0xFF00796Bu;
        // The text counts the failures alone: with 5 pending and 3 failed it says 3, and being
        // offline does not change it.
        QTest::newRow("failed wins over pending, offline")
            << "en" << false << 5 << 3 << int(S::Failed) << "Sync issues: 3" << 0xFFD32F2Fu;
        QTest::newRow("hindi, offline pending") << "hi" << false << 2 << 0 << int(S::OfflinePending)
                                                << "ऑफलाइन — 2 बदलाव बाकी" << 0xFFEF6C00u;
        QTest::newRow("marathi, pending") << "mr" << true << 3 << 0 << int(S::Pending)
                                          << "3 बदल सिंकसाठी बाकी — टॅप करा" << 0xFF00796Bu;
    }

    void bannerShowsQueueState() {
        QFETCH(QString, lang);
        QFETCH(bool, online);
        QFETCH(int, pending);
        QFETCH(int, failed);
        QFETCH(int, state);
        QFETCH(QString, text);
        QFETCH(uint, colour);
        setOnline(online);
        // Failures are made before the pending writes because the replay rejects everything in the
        // queue. In the row with 5 pending and 3 failed, the other order would give 8 failed and
        // none pending.
        makeFailed(failed);
        enqueue(pending);
        // Set before the frame is built, so its texts are made in the row's language from the
        // start.
        AppLocalizations::setActive(lang);

        auto* body = new QLabel(QStringLiteral("body"));
        AppScaffold frame(QStringLiteral("Dashboard"), body);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        SyncBanner* banner = frame.syncBanner();
        QCOMPARE(int(banner->state()), state);
        QCOMPARE(banner->isVisible(), state != int(SyncBanner::State::Hidden));
        if (banner->isVisible()) {
            QCOMPARE(banner->text(), text);
            QCOMPARE(SyncBanner::colourFor(banner->state()).rgba(), QRgb(colour));
            QCOMPARE(banner->reviewButton()->isVisible(), failed > 0);
        } else {
            // Nothing to show: the body has the whole content area.
            QCOMPARE(body->geometry().top(), 0);
        }
    }

    // Two queued writes must lead to exactly two requests: none lost, none sent twice.
    void tapOnTealBannerSyncs() {
        enqueue(2);
        AppScaffold frame(QStringLiteral("Dashboard"), new QLabel);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        QVERIFY(frame.syncBanner()->state() == SyncBanner::State::Pending);

        click(frame.syncBanner());
        // The sync runs in the background after the click, and the banner hides once the queue is
        // empty and nothing has failed.
        QVERIFY(test::waitUntil([&] { return !frame.syncBanner()->isVisible(); }));
        QCOMPARE(ConnectivityService::instance().pendingCount(), 0);
        QCOMPARE(m_server->requests().size(), size_t(2));
    }

    // While the server does not answer the banner says so; it is reached by
    // Tab and Enter acts as a tap.
    void bannerByKeyboardAndWhileTheServerDoesNotAnswer() {
        using S = SyncBanner::State;
        // The last argument says whether the server answers. It matters only with a network and
        // something pending: with an empty queue there is nothing to report, and without a network
        // the offline state wins.
        QCOMPARE(SyncBanner::stateFor(true, 2, 0, false), S::Unreachable);
        QCOMPARE(SyncBanner::stateFor(true, 0, 0, false), S::Hidden);
        QCOMPARE(SyncBanner::stateFor(false, 2, 0, false), S::OfflinePending);
        AppLocalizations::setActive(QStringLiteral("en"));
        QCOMPARE(SyncBanner::textFor(S::Unreachable, 2, 0),
                 QStringLiteral("Server not reachable — 2 changes pending, retrying"));

        enqueue(2);
        AppScaffold frame(QStringLiteral("Dashboard"), new QLabel);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        SyncBanner* banner = frame.syncBanner();
        // TabFocus takes the focus by keyboard but not by a click, so a tap on the banner does not
        // pull the focus from the page.
        QCOMPARE(banner->focusPolicy(), Qt::TabFocus);
        banner->setFocus();
        QTest::keyClick(banner, Qt::Key_Return);
        // Return has to start the same sync as a tap, so the banner goes and the counts match
        // those of the tap test.
        QVERIFY(test::waitClosed(banner));
        QCOMPARE(ConnectivityService::instance().pendingCount(), 0);
        QCOMPARE(m_server->requests().size(), size_t(2));
    }

    void tapOnOrangeOrRedBannerDoesNothing() {
        setOnline(false);
        enqueue(1);
        AppScaffold frame(QStringLiteral("Dashboard"), new QLabel);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        click(frame.syncBanner());
        // Nothing should happen, so there is no event to wait for. The pause gives a sync or
        // dialog started by mistake time to show itself.
        QTest::qWait(100);
        QCOMPARE(ConnectivityService::instance().pendingCount(), 1);
        QVERIFY(!topLevel(QStringLiteral("FailedOpsDialog")));

        // This replay also rejects the write queued above, so the queue holds only failures from
        // here on.
        makeFailed(1);
        // Has the banner read the new counts now, so the state can be checked on the next line.
        frame.syncBanner()->refresh();
        QVERIFY(frame.syncBanner()->state() == SyncBanner::State::Failed);
        // Clicks the banner itself, not its button. Only the button, tried next, may open the
        // dialog.
        QTest::mouseClick(frame.syncBanner(), Qt::LeftButton, {}, QPoint(20, 10));
        QTest::qWait(50);
        QVERIFY(!topLevel(QStringLiteral("FailedOpsDialog")));
        click(frame.syncBanner()->reviewButton());
        QVERIFY(test::waitUntil([] { return topLevel(QStringLiteral("FailedOpsDialog")); }));
    }

    // The title comes from the action in the query or, failing that, in the JSON body:
    // create_invoice becomes "Create invoice". With no usable action it falls back to the method,
    // a space and the path. Path and body are QVariants so that an invalid one can stand for a
    // missing value.
    void describeRow_data() {
        QTest::addColumn<QString>("method");
        QTest::addColumn<QVariant>("path");
        QTest::addColumn<QVariant>("body");
        QTest::addColumn<QString>("title");
        QTest::newRow("action in the query")
            << "POST" << QVariant("/parties.php?action=add") << QVariant("{}") << "Add";
        QTest::newRow("words from underscores")
            << "POST" << QVariant("/sales.php?action=create_invoice") << QVariant()
            << "Create invoice";
        QTest::newRow("action in the body")
            << "POST" << QVariant("/sales.php") << QVariant(R"({"action":"record_payment"})")
            << "Record payment";
        QTest::newRow("body not JSON")
            << "POST" << QVariant("/sales.php") << QVariant("not json") << "POST /sales.php";
        QTest::newRow("empty action") << "DELETE" << QVariant("/parties.php?action=")
                                      << QVariant("{}") << "DELETE /parties.php?action=";
        // The separating space stays even when there is no path, so the expected title ends in a
        // blank.
        QTest::newRow("no path, no body") << "PUT" << QVariant() << QVariant() << "PUT ";
    }

    void describeRow() {
        QFETCH(QString, method);
        QFETCH(QVariant, path);
        QFETCH(QVariant, body);
        QFETCH(QString, title);
        QVariantMap op{{QStringLiteral("method"), method}};
        // A missing value leaves the key out of the map, which is a different case from a key
        // holding an empty text.
        if (path.isValid())
            op.insert(QStringLiteral("path"), path);
        if (body.isValid())
            op.insert(QStringLiteral("body"), body);
        QCOMPARE(FailedOpsDialog::describe(op), title);
    }

    // The stamp is built from local time and shown in local time, so the expected text holds in
    // any time zone. A number and its text form give the same result, while text that is not a
    // whole number, or no value, gives an empty string.
    void whenRow() {
        const qint64 ms = QDateTime(QDate(2025, 3, 5), QTime(14, 7)).toMSecsSinceEpoch();
        QCOMPARE(FailedOpsDialog::when(ms), QStringLiteral("05/03/2025 14:07"));
        QCOMPARE(FailedOpsDialog::when(QString::number(ms)), QStringLiteral("05/03/2025 14:07"));
        QCOMPARE(FailedOpsDialog::when(QStringLiteral("yesterday")), QString());
        QCOMPARE(FailedOpsDialog::when(QStringLiteral("12.5")), QString());
        QCOMPARE(FailedOpsDialog::when(QVariant()), QString());
    }

    void retryAndDiscardFailedWrites() {
        makeFailed(2);
        AppScaffold frame(QStringLiteral("Dashboard"), new QLabel);
        frame.resize(600, 500);
        frame.show();
        QVERIFY(QTest::qWaitForWindowExposed(&frame));
        click(frame.syncBanner()->reviewButton());
        FailedOpsDialog* dialog = nullptr;
        // The dialog first has to appear and then to finish loading. Its pointer is set inside the
        // condition, so it is valid once the wait succeeds.
        QVERIFY(test::waitUntil([&] {
            dialog = topLevel<FailedOpsDialog>(QStringLiteral("FailedOpsDialog"));
            return dialog && !dialog->isLoading();
        }));
        QList<QWidget*> rows = dialog->findChildren<QWidget*>(QStringLiteral("failedOpRow"));
        QCOMPARE(rows.size(), 2);
        const QString subtitle = rows[0]->findChild<QLabel*>(QStringLiteral("opSubtitle"))->text();
        // Only the start and end are compared, since the time between them is that of the test
        // run.
        QVERIFY(subtitle.startsWith(QStringLiteral("Made offline ")));
        QVERIFY(subtitle.endsWith(QStringLiteral("\nServer said: GSTIN is not valid")));
        QCOMPARE(rows[0]->findChild<QLabel*>(QStringLiteral("opTitle"))->text(),
                 QStringLiteral("Create invoice"));

        // Retry while online: back to the queue and sent at once.
        click(rows[0]->findChild<QPushButton*>(QStringLiteral("retryButton")));
        QVERIFY(test::waitUntil({dialog},
                                [&] { return !dialog->isLoading() && dialog->ops().size() == 1; }));
        // One request shows that only the chosen row was sent. The rejections in makeFailed never
        // reached the server, so they do not add to the count.
        QCOMPARE(m_server->requests().size(), size_t(1));
        QCOMPARE(ConnectivityService::instance().failedCount(), 1);
        QCOMPARE(frame.syncBanner()->text(), QStringLiteral("Sync issues: 1"));

        // Discard asks first; "Cancel" keeps the row.
        const auto discardLast = [&](bool confirm) {
            // The row is looked up at each call instead of reusing `rows`, since the retry above
            // has changed the list. value(0) gives nullptr for an empty list, which the next check
            // catches.
            QWidget* row = dialog->findChildren<QWidget*>(QStringLiteral("failedOpRow")).value(0);
            QVERIFY(row);
            click(row->findChild<QPushButton*>(QStringLiteral("discardButton")));
            QWidget* ask = nullptr;
            QVERIFY(
                test::waitUntil([&] { return (ask = topLevel(QStringLiteral("confirmDialog"))); }));
            QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmTitle"))->text(),
                     QStringLiteral("Discard this change?"));
            click(ask->findChild<QPushButton*>(confirm ? QStringLiteral("confirmButton")
                                                       : QStringLiteral("cancelButton")));
        };
        discardLast(false);
        // Gives a discard that wrongly went ahead time to change the count.
        QTest::qWait(50);
        QCOMPARE(ConnectivityService::instance().failedCount(), 1);
        discardLast(true);
        QVERIFY(test::waitUntil({dialog},
                                [&] { return dialog->ops().isEmpty() && !dialog->isLoading(); }));
        QVERIFY(dialog->findChild<QLabel*>(QStringLiteral("nothingToSync"))->isVisible());
        // Online with nothing left: the banner is gone.
        QVERIFY(!frame.syncBanner()->isVisible());
    }

    // Without a network a retry only moves the write from failed to pending: the dialog is empty,
    // one write waits and no request has gone out.
    void retryWhileOfflineMovesRowToQueue() {
        setOnline(false);
        makeFailed(1);
        FailedOpsDialog dialog;
        dialog.show();
        QVERIFY(test::waitUntil([&] { return !dialog.isLoading(); }));
        // Called directly instead of through the button, so the move is complete when run()
        // returns.
        test::run(dialog.retry(dialog.ops().value(0).value(QStringLiteral("id")).toString()));
        QVERIFY(dialog.ops().isEmpty());
        QCOMPARE(ConnectivityService::instance().pendingCount(), 1);
        QCOMPARE(m_server->requests().size(), size_t(0));
        QCOMPARE(SyncBanner::stateFor(false, 1, 0), SyncBanner::State::OfflinePending);
    }

    void retryThatFailsStopsSpinnerAndSaysWhy() {
        const QVariantMap op{{QStringLiteral("id"), QStringLiteral("7")},
                             {QStringLiteral("method"), QStringLiteral("POST")},
                             {QStringLiteral("path"), QStringLiteral("/parties.php?action=add")}};
        // Replaces the real queue with three coroutines: one loads the rows, one retries and one
        // discards. The load always returns the same row, so the row's presence at the end does
        // not depend on a database. The captured `op` lives in the lambda, not in the coroutine
        // frame, so the lambda has to exist for as long as a load is running.
        FailedOpsDialog::Source source{
            [op]() -> QCoro::Task<QList<QVariantMap>> { co_return QList<QVariantMap>{op}; },
            [](QString) -> QCoro::Task<> {
                // Throws when awaited, as a queue that cannot open its database would. The
                // co_return after it only makes the lambda a coroutine.
                throw AppError(QStringLiteral("The local database could not be opened."));
                co_return;
            },
            [](QString) -> QCoro::Task<> { co_return; },
        };
        FailedOpsDialog dialog(nullptr, source);
        dialog.show();
        QVERIFY(test::waitUntil([&] { return !dialog.isLoading(); }));
        QWidget* row = dialog.findChild<QWidget*>(QStringLiteral("failedOpRow"));
        click(row->findChild<QPushButton*>(QStringLiteral("retryButton")));
        // If the error escaped the dialog's handling, the loading state would never end and this
        // wait would fail.
        QVERIFY(test::waitUntil([&] { return !dialog.isLoading(); }));
        QCOMPARE(dialog.errorText(), QStringLiteral("The local database could not be opened."));
        auto* error = dialog.findChild<QLabel*>(QStringLiteral("failedOpsError"));
        QVERIFY(error->isVisible());
        QCOMPARE(error->text(), dialog.errorText());
        QCOMPARE(dialog.ops().size(), 1);  // the row is still offered
    }

    // Staff see neither accounting nor settings, accountants only accounting, managers and owners
    // both. "Owner" has to work like "owner", so the role is compared without regard to case.
    void menuFollowsRole_data() {
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("accounting");
        QTest::addColumn<bool>("settings");
        QTest::newRow("staff") << "staff" << false << false;
        QTest::newRow("accountant") << "accountant" << true << false;
        QTest::newRow("manager") << "manager" << true << true;
        QTest::newRow("owner") << "owner" << true << true;
        QTest::newRow("capitalised owner") << "Owner" << true << true;
    }

    void menuFollowsRole() {
        QFETCH(QString, role);
        QFETCH(bool, accounting);
        QFETCH(bool, settings);
        signIn(role);
        // With true the drawer takes the side bar form, whose sections start open, so
        // shownRoutes() covers them all. The slide-in form, made with false, would list only the
        // entries outside sections.
        ErpDrawer menu(true);
        QStringList sections{QStringLiteral("SALES"), QStringLiteral("PURCHASE"),
                             QStringLiteral("INVENTORY"), QStringLiteral("PARTIES")};
        if (accounting)
            sections << QStringLiteral("ACCOUNTING");
        QCOMPARE(menu.shownSections(), sections);
        const QStringList routes = menu.shownRoutes();
        QCOMPARE(routes.contains(QStringLiteral("/payment-in")), accounting);
        QCOMPARE(routes.contains(QStringLiteral("/gst-reports")), accounting);
        QCOMPARE(routes.contains(QStringLiteral("/settings")), settings);
        QVERIFY(routes.contains(QStringLiteral("/customers")));
        QCOMPARE(routes.first(), QStringLiteral("/dashboard"));
        // Every entry of every shown section, in menu order.
        QCOMPARE(routes.size(), 1 + 9 + 4 + 11 + 3 + (accounting ? 12 : 0) + (settings ? 1 : 0));

        // A business switch that lowers the role hides them at once.
        if (accounting) {
            // Only the stored role changes, and the same menu object is asked again, so it must
            // follow AuthService without being rebuilt.
            m_env->prefs().setString(QStringLiteral("user_data"),
                                     json({{QStringLiteral("role"), QStringLiteral("staff")}}));
            test::run(m_auth->checkAuthState());
            QVERIFY(!menu.shownSections().contains(QStringLiteral("ACCOUNTING")));
            QVERIFY(!menu.shownRoutes().contains(QStringLiteral("/settings")));
        }
    }

    // The menu moves row by row with the arrow keys, as a list does.
    void menuMovesWithTheArrowKeys() {
        signIn(QStringLiteral("owner"));
        ErpDrawer menu(true);
        menu.resize(240, 700);
        menu.show();
        QVERIFY(QTest::qWaitForWindowExposed(&menu));
        QWidget* dashboard = nullptr;
        // The route property alone may not single out the row, so the widget that can also take
        // the focus is chosen.
        for (QWidget* w : menu.findChildren<QWidget*>())
            if (w->property("route").toString() == QLatin1String("/dashboard") &&
                w->focusPolicy() == Qt::StrongFocus)
                dashboard = w;
        QVERIFY(dashboard);
        dashboard->setFocus();
        // Key presses below go to whatever has the focus, so the walk may not begin before the
        // dashboard row has it.
        QVERIFY(test::waitUntil({dashboard}, [&] { return dashboard->hasFocus(); }));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        QWidget* second = QApplication::focusWidget();
        QVERIFY(second && second != dashboard && menu.isAncestorOf(second));
        QTest::keyClick(second, Qt::Key_Down);
        // Down must move on from the second row; the Up that follows has to come back to the same
        // one.
        QVERIFY(QApplication::focusWidget() != second);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), second);
        QTest::keyClick(second, Qt::Key_Up);
        QCOMPARE(QApplication::focusWidget(), dashboard);
        QTest::keyClick(dashboard, Qt::Key_Up);  // the top: the focus stays
        QCOMPARE(QApplication::focusWidget(), dashboard);
        // End: Logout, however far down; Home: back to the top.
        QTest::keyClick(dashboard, Qt::Key_End);
        QCOMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("logoutItem"));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
        QCOMPARE(QApplication::focusWidget(), dashboard);
    }

    // Module switches are read from the preferences when a provider loads. Each round therefore
    // writes the switches, adds a new provider and only then builds a menu.
    void menuFollowsModuleSwitches() {
        signIn(QStringLiteral("owner"));
        m_env->prefs().setBool(QStringLiteral("feature_sales_orders"), false);
        m_env->prefs().setBool(QStringLiteral("feature_delivery_challans"), false);
        m_env->prefs().setBool(QStringLiteral("feature_accounting"), false);
        FeatureFlagsProvider* flags = m_stores->add(new FeatureFlagsProvider);
        ErpDrawer menu(true);
        // Loading finishes later than construction, and until then the menu does not yet reflect
        // the switches.
        QVERIFY(test::waitUntil({flags}, [&] { return flags->isLoaded(); }));
        QStringList routes = menu.shownRoutes();
        // Combining invoices depends on the delivery challan switch: it is missing here and
        // returns below when that switch alone is turned on.
        QVERIFY(!routes.contains(QStringLiteral("/invoices/combine")));
        QVERIFY(!routes.contains(QStringLiteral("/sales-orders")));
        QVERIFY(!routes.contains(QStringLiteral("/chart-of-accounts")));
        // Turning accounting off removes the chart of accounts but not the whole section, since
        // the ledger is still offered.
        QVERIFY(routes.contains(QStringLiteral("/ledger")));

        m_env->prefs().setBool(QStringLiteral("feature_delivery_challans"), true);
        flags = m_stores->add(new FeatureFlagsProvider);
        ErpDrawer again(true);
        QVERIFY(test::waitUntil({flags}, [&] { return flags->isLoaded(); }));
        QVERIFY(again.shownRoutes().contains(QStringLiteral("/invoices/combine")));
    }

    // A business without a GSTIN key shows "Business Management" in its place, while a key that is
    // present but empty leaves the line empty. The second sign-in is checked on the same menu, so
    // the header must also follow a change of business.
    void headerShowsBusiness() {
        signIn(QStringLiteral("owner"), {{QStringLiteral("name"), QStringLiteral("Asha Stores")}});
        ErpDrawer noGstin(true);
        QCOMPARE(noGstin.findChild<QLabel*>(QStringLiteral("businessName"))->toolTip(),
                 QStringLiteral("Asha Stores"));
        QCOMPARE(noGstin.findChild<QLabel*>(QStringLiteral("businessGstin"))->text(),
                 QStringLiteral("Business Management"));
        signIn(QStringLiteral("owner"), {{QStringLiteral("name"), QStringLiteral("Asha Stores")},
                                         {QStringLiteral("gstin"), QString()}});
        QCOMPARE(noGstin.findChild<QLabel*>(QStringLiteral("businessGstin"))->text(), QString());
    }

    // The install date counts as day 1, so 1 March makes 7 March day 7 and 8 March day 8. The
    // period ends at midnight, not 168 hours after the install. A stored boolean overrides the
    // date in both directions, and a value of another type is treated as absent.
    void starterPeriod_data() {
        QTest::addColumn<QString>("installDate");
        QTest::addColumn<QDateTime>("now");
        QTest::addColumn<QVariant>("forced");
        QTest::addColumn<bool>("starter");
        const QDateTime lastMinute(QDate(2025, 3, 7), QTime(23, 59));
        const QDateTime eighthDay(QDate(2025, 3, 8), QTime(0, 0));
        QTest::newRow("day 7, last minute") << "2025-03-01" << lastMinute << QVariant() << true;
        QTest::newRow("day 8, midnight") << "2025-03-01" << eighthDay << QVariant() << false;
        QTest::newRow("forced on after the period")
            << "2025-03-01" << eighthDay << QVariant(true) << true;
        QTest::newRow("forced off in the period")
            << "2025-03-01" << lastMinute << QVariant(false) << false;
        QTest::newRow("not a boolean is ignored")
            << "2025-03-01" << lastMinute << QVariant(QStringLiteral("yes")) << true;
    }

    void starterPeriod() {
        QFETCH(QString, installDate);
        QFETCH(QDateTime, now);
        QFETCH(QVariant, forced);
        QFETCH(bool, starter);
        m_env->prefs().setString(QStringLiteral("install_date"), installDate);
        // An unset value leaves the key out, so the date decides.
        if (forced.isValid())
            m_env->prefs().setValue(QStringLiteral("starter_view_forced"), forced);
        // The clock is fixed before the menu is built, because the form is checked straight after
        // construction. `now` is captured by value, as the function stays installed until
        // cleanup().
        Clock::setForTesting([now] { return now; });
        ErpDrawer menu(true);
        QCOMPARE(menu.isStarter(), starter);
        if (starter)
            QCOMPARE(menu.shownRoutes(),
                     QStringList({QStringLiteral("/dashboard"), QStringLiteral("/invoices"),
                                  QStringLiteral("/purchase-invoices"), QStringLiteral("/products"),
                                  QStringLiteral("/customers"), QStringLiteral("/vendors")}));
    }

    // Covers the first launch: building a menu with no install date stored writes today's, which
    // starts the period.
    void firstStartWritesInstallDateAndShowAllSticks() {
        m_env->prefs().remove(QStringLiteral("install_date"));
        ErpDrawer menu(false);
        QCOMPARE(m_env->prefs().getString(QStringLiteral("install_date")),
                 std::optional<QString>(QDate::currentDate().toString(Qt::ISODate)));
        QVERIFY(menu.isStarter());
        QVERIFY(menu.shownSections().isEmpty());

        menu.show();
        // Focus and key presses need an active window, not just a visible one.
        QVERIFY(QTest::qWaitForWindowActive(&menu));
        auto* showAll = menu.findChild<QWidget*>(QStringLiteral("showAll"));
        QVERIFY(showAll);
        // By keys: "Show all" goes, and the keyboard stays in the menu.
        showAll->setFocus();
        // The entry holding the focus disappears through this key press, so the menu has to hand
        // the focus to a section header or the keyboard user would lose their place.
        QTest::keyClick(showAll, Qt::Key_Return);
        QVERIFY(!menu.isStarter());
        QVERIFY(test::waitUntil([&] {
            QWidget* f = QApplication::focusWidget();
            return f && menu.isAncestorOf(f) && f->objectName() == QLatin1String("sectionHeader");
        }));
        QCOMPARE(menu.shownSections().size(), 4);  // staff: no accounting
        // The choice is stored as a forced false. That is why the menu built next is the full one,
        // although the install date is still today.
        QCOMPARE(m_env->prefs().getBool(QStringLiteral("starter_view_forced")),
                 std::optional<bool>(false));
        ErpDrawer later(true);
        QVERIFY(!later.isStarter());
    }

    // A click on a header stores the state under "drawer_collapsed_" plus the section key, and
    // menus built later read it.
    void sectionCollapseIsRemembered() {
        signIn(QStringLiteral("owner"));
        ErpDrawer bar(true);
        bar.show();
        QVERIFY(!bar.isCollapsed(QStringLiteral("SALES")));
        QWidget* header = nullptr;
        // All headers share one object name, so the section property tells them apart.
        for (QWidget* h : bar.findChildren<QWidget*>(QStringLiteral("sectionHeader")))
            if (h->property("section") == QStringLiteral("SALES"))
                header = h;
        QVERIFY(header);
        click(header);
        QVERIFY(bar.isCollapsed(QStringLiteral("SALES")));
        QVERIFY(!bar.shownRoutes().contains(QStringLiteral("/invoices")));
        QCOMPARE(m_env->prefs().getBool(QStringLiteral("drawer_collapsed_SALES")),
                 std::optional<bool>(true));

        // The slide-in menu reads the same key; the other sections keep its default.
        ErpDrawer slideIn(false);
        QVERIFY(slideIn.isCollapsed(QStringLiteral("SALES")));
        QVERIFY(slideIn.isCollapsed(QStringLiteral("PURCHASE")));
        // A new side bar is the clearer check: its sections start open, so SALES being closed can
        // only come from the stored value, and PURCHASE being open shows that the click stored
        // nothing for other sections.
        ErpDrawer bar2(true);
        QVERIFY(bar2.isCollapsed(QStringLiteral("SALES")));
        QVERIFY(!bar2.isCollapsed(QStringLiteral("PURCHASE")));
    }

    void entriesOpenAboveCurrentPage() {
        signIn(QStringLiteral("owner"));
        QStackedWidget stack;
        Navigator nav(&stack, AppRoutes::routes());
        // The menu entries navigate through this shared pointer. The navigator lives on the stack,
        // so the pointer is cleared at the end of the test, before `nav` is destroyed.
        AppRoutes::setNavigator(&nav);
        RouteTable routes = AppRoutes::routes();
        // Replaces the real customers page with a bare frame, so currentPage() is an AppScaffold
        // whose menu can be opened directly. The table must be set before the first push, which
        // builds its page from it.
        routes.insert(QStringLiteral("/customers"), [](const RouteSettings&) -> QWidget* {
            return new AppScaffold(QStringLiteral("Customers"), new QLabel);
        });
        nav.setRoutes(routes);
        nav.push(QStringLiteral("/customers"));
        // 800 is below the 901 at which the side bar appears, so the frame has a slide-in menu.
        stack.resize(800, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        auto* frame = qobject_cast<AppScaffold*>(nav.currentPage());
        QVERIFY(frame);

        // Opens the menu anew for each tap, since choosing an entry closes it. On the way it
        // checks that only the current page's entry is marked as selected.
        const auto tapEntry = [&](const QString& route) {
            frame->openMenu();
            for (QWidget* item :
                 frame->slideInMenu()->findChildren<QWidget*>(QStringLiteral("drawerItem")))
                if (item->property("route") == route) {
                    QVERIFY(item->property("selected").toBool() ==
                            (route == QLatin1String("/customers")));
                    click(item);
                    // Leaves at once, because the click closes the menu and the remaining items in
                    // the list may go with it.
                    return;
                }
            QFAIL("no such entry");
        };
        frame->openMenu();
        // Customers and vendors are in this section, which starts closed in the slide-in menu. The
        // toggle is remembered, so the section is open again each time tapEntry opens the menu.
        qobject_cast<ErpDrawer*>(frame->slideInMenu())->toggle(QStringLiteral("PARTIES"));
        frame->closeMenu();
        tapEntry(QStringLiteral("/customers"));  // the page itself: only closes
        QVERIFY(!frame->slideInMenu());
        // Tapping the entry of the page already shown must not put a second copy on the stack.
        // Another entry is pushed above it, which gives depth 2.
        QCOMPARE(nav.depth(), 1);
        tapEntry(QStringLiteral("/vendors"));
        QCOMPARE(nav.depth(), 2);
        QCOMPARE(nav.currentRoute().name, QStringLiteral("/vendors"));
        AppRoutes::setNavigator(nullptr);
    }

    // Two pages are on the stack before the logout, so ending at depth 1 on the login route shows
    // that the pages were removed and not merely covered.
    void logoutLeavesOnlySignIn() {
        signIn(QStringLiteral("owner"));
        QStackedWidget stack;
        Navigator nav(&stack, AppRoutes::routes());
        RouteTable routes = AppRoutes::routes();
        routes.insert(QStringLiteral("/dashboard"), [](const RouteSettings&) -> QWidget* {
            return new AppScaffold(QStringLiteral("Dashboard"), new QLabel);
        });
        nav.setRoutes(routes);
        nav.push(QStringLiteral("/customers"));
        nav.push(QStringLiteral("/dashboard"));
        // Narrow enough for the slide-in menu, from which the logout entry is clicked.
        stack.resize(700, 700);
        stack.show();
        QVERIFY(QTest::qWaitForWindowExposed(&stack));
        auto* frame = qobject_cast<AppScaffold*>(nav.currentPage());
        frame->openMenu();
        click(frame->slideInMenu()->findChild<QWidget*>(QStringLiteral("logoutItem")));
        QVERIFY(!frame->slideInMenu());  // the menu closes before asking
        QWidget* ask = nullptr;
        QVERIFY(test::waitUntil([&] { return (ask = topLevel(QStringLiteral("confirmDialog"))); }));
        QCOMPARE(ask->findChild<QLabel*>(QStringLiteral("confirmText"))->text(),
                 QStringLiteral("Are you sure you want to logout?"));
        click(ask->findChild<QPushButton*>(QStringLiteral("confirmButton")));
        // Signing out and replacing the pages both finish after the click, so the wait covers the
        // two together before the route is checked.
        QVERIFY(test::waitUntil({m_auth},
                                [&] { return !m_auth->isAuthenticated() && nav.depth() == 1; }));
        QCOMPARE(nav.currentRoute().name, QStringLiteral("/login"));
    }
};

QTEST_MAIN(FrameTest)

}  // namespace test_frame

#include "test_frame.moc"
