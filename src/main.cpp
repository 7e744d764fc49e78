// Start-up: the process-wide services in a fixed order, each awaited before
// the next, then the root view. The local database opens on its own thread
// meanwhile (creating a new file waits on the disk several times) and is
// awaited once the window is up: everything that reads or writes it queues
// behind the opening on that thread anyway. The connection watch (the
// system's network information backend, which takes longer to load than the
// rest together) starts once the first page has painted what it is for (a
// returning user's dashboard: its figures). A step that fails
// ends the start with a window that says which step failed and why.

#include "app/app.h"
#include "core/config/preference_keys.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/loaded_libraries.h"
#include "core/platform/preferences.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/transport/connectivity_service.h"
#include "core/transport/http_transport.h"
#include "core/utils/app_fonts.h"
#include "core/utils/error_utils.h"
#include "features/dashboard/dashboard_screen.h"
#include "ui_base/app_stores.h"
#include "ui_base/platform/qt_file_dialogs.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/theme/first_sheet.h"

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QStackedWidget>
#include <QTimer>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>

namespace {

struct StartUp {
    bool ok = false;
    bool hasServerUrl = false;
    QString failure;  // which step failed, and why
};

const QString kOpeningDatabase = QStringLiteral("Opening the local database");

QString failureOf(const QString& step) {
    return step + QStringLiteral(" failed:\n") + friendlyError(std::current_exception());
}

// `database` receives the opening of the local database, started here and
// awaited by the caller.
QCoro::Task<StartUp> startUp(std::optional<QCoro::Task<>>* database) {
    StartUp result;
    QString step;
    try {
        // Starts the SQLite engine before anything opens a database file.
        step = QStringLiteral("Starting the database engine");
        SqliteDb::startEngine();
        step = kOpeningDatabase;
        database->emplace(LocalDatabase::instance().db());
        step = QStringLiteral("Preparing the server connection");
        co_await ApiService::instance().init();
        step = QStringLiteral("Loading the business settings");
        co_await BusinessSettingsService::instance().init();
        step = QStringLiteral("Reading the preferences");
        // Any saved value counts, an empty text included.
        result.hasServerUrl = Preferences::instance().contains(QString(PreferenceKeys::apiBaseUrl));
        result.ok = true;
    } catch (...) {
        result.failure = failureOf(step);
    }
    co_return result;
}

void endStart(const QString& failure) {
    AppTheme::completeSheet();
    QMessageBox::critical(nullptr, QStringLiteral("Veltrona ERP"),
                          QStringLiteral("Veltrona ERP could not start.\n\n") + failure);
    QCoreApplication::exit(1);
}

// Nobody awaits this task: nothing escapes it.
QCoro::Task<> startConnectionWatch() {
    QString failure;
    try {
        co_await ConnectivityService::instance().init();
        ConnectivityService::instance().startAutoRetry();
    } catch (...) {
        failure = QStringLiteral("Starting the connection watch failed:\n") +
                  friendlyError(std::current_exception());
    }
    if (!failure.isEmpty())
        endStart(failure);
}

// The page a person sees: the navigator's current page or, while that is the
// home router, the page the router shows. Null while either is a splash.
QWidget* shownPage() {
    const Navigator* navigator = Navigator::main();
    QWidget* page = navigator ? navigator->currentPage() : nullptr;
    if (const auto* router = qobject_cast<HomeRouter*>(page))
        page = router->currentPage();
    if (!page || qobject_cast<SplashScreen*>(page))
        return nullptr;
    return page;
}

// Calls each of `then` once, in order, after a paint that `match` names has
// been flushed, then removes itself. `match` is asked about each widget that
// paints and returns what that paint shows, or an empty text when it is not
// the one awaited. With `latestMs`, a window that paints nothing (shown
// minimised) gets `then` after that time all the same, with an empty name.
class AfterPaint : public QObject {
public:
    using Match = std::function<QString(QWidget* painted)>;
    using Then = std::function<void(const QString& shown)>;

    AfterPaint(Match match, QList<Then> then, std::optional<int> latestMs, QObject* parent)
        : QObject(parent), m_match(std::move(match)), m_then(std::move(then)) {
        qApp->installEventFilter(this);
        if (latestMs)
            QTimer::singleShot(*latestMs, this, [this] { fire(QString()); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return false;
        const QString shown = m_match(static_cast<QWidget*>(watched));
        if (shown.isEmpty())
            return false;
        m_done = true;
        qApp->removeEventFilter(this);
        m_shown = shown;
        // Posted: the paint under way ends, and the frame is flushed, before
        // it is delivered. Ahead of the events already queued (the polishing
        // of what the page keeps hidden), which change nothing on screen.
        QCoreApplication::postEvent(this, new QEvent(painted()), Qt::HighEventPriority);
        return false;
    }

    void customEvent(QEvent* event) override {
        if (event->type() == painted())
            fire(m_shown);
    }

private:
    void fire(const QString& shown) {
        if (m_fired)
            return;
        m_fired = m_done = true;
        qApp->removeEventFilter(this);
        for (const Then& then : m_then) then(shown);
        deleteLater();
    }

    static QEvent::Type painted() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    Match m_match;
    QList<Then> m_then;
    QString m_shown;       // what the awaited paint showed
    bool m_done = false;   // the awaited paint happened
    bool m_fired = false;  // `then` ran
};

// The first page a person can act on (the root page after the splash, and
// after the home router's splash): its object name once it paints.
QString firstPageOf(QWidget* painted) {
    QWidget* page = shownPage();
    return page && (painted == page || page->isAncestorOf(painted)) ? page->objectName()
                                                                    : QString();
}

// The dashboard's figures once they paint ("figures"), or its error view
// ("error") when its figures could not be read.
QString dashboardOutcomeOf(QWidget* painted) {
    auto* dashboard = qobject_cast<DashboardScreen*>(shownPage());
    if (!dashboard)
        return {};
    for (QWidget* w = painted; w; w = w->parentWidget()) {
        if (w == dashboard)
            return {};
        if (w->objectName() == QLatin1String("dashboardContent"))
            return dashboard->isAncestorOf(w) ? QStringLiteral("figures") : QString();
        if (w->objectName() == QLatin1String("dashboardError"))
            return dashboard->isAncestorOf(w) ? QStringLiteral("error") : QString();
    }
    return {};
}

// The first page once it shows what it is for: the dashboard's figures (or
// its error view) rather than its loading state; any other page as it paints.
QString settledPageOf(QWidget* painted) {
    if (qobject_cast<DashboardScreen*>(shownPage()))
        return dashboardOutcomeOf(painted);
    return firstPageOf(painted);
}

// VELTRONA_EXIT_AFTER_FIRST_PAINT=1 (bench/bench_launch, tests/app): reports
// on stdout, then quits.
//   first-page <page> libs=<n>    the first page a person can act on has
//                                 painted (<page>: its object name; <n>: the
//                                 shared objects loaded by then)
//   dashboard-figures libs=<n>    only when that page is the dashboard (a
//                                 returning user): its figures, read from the
//                                 server, have painted
//   dashboard-error               instead of the line above when the
//                                 dashboard shows its error view; exit code 1
// Nothing else waits for these paints: there is no time limit.
void reportFirstPaints(QObject* parent) {
    const auto printLine = [](const QString& line) {
        std::printf("%s libs=%d\n", qPrintable(line), loadedSharedLibraries());
        std::fflush(stdout);
    };
    const AfterPaint::Then figures = [printLine](const QString& outcome) {
        if (outcome == QLatin1String("figures")) {
            printLine(QStringLiteral("dashboard-figures"));
            QCoreApplication::quit();
        } else {
            std::printf("dashboard-error\n");
            std::fflush(stdout);
            QCoreApplication::exit(1);
        }
    };
    const AfterPaint::Then firstPage = [printLine](const QString& page) {
        printLine(QStringLiteral("first-page ") + page);
        // The dashboard's figures follow, reported above.
        if (page != QLatin1String("DashboardScreen"))
            QCoreApplication::quit();
    };
    // Installed first, so asked last: when both paint in one frame, the
    // first page is reported first.
    new AfterPaint(dashboardOutcomeOf, {figures}, std::nullopt, parent);
    new AfterPaint(firstPageOf, {firstPage}, std::nullopt, parent);
}

// Shows the window once its first page is one a person can act on. While the
// stored session is still being read the root page is the splash; a read that
// ends within kSplashAfterMs never paints it (one full-window paint fewer on
// the way to the first page, and no flash); a slower one shows the splash.
void showWhenSettled(VeltronaErpApp* window) {
    constexpr int kSplashAfterMs = 250;
    if (window->home() != VeltronaErpApp::Home::Splash) {
        window->show();
        return;
    }
    auto showOnce = [window] {
        if (!window->isVisible())
            window->show();
    };
    QTimer::singleShot(kSplashAfterMs, window, showOnce);
    // Connected after the window's own handler, which places the next page.
    QObject::connect(&window->appStores().get<AuthService>(), &AuthService::changed, window,
                     showOnce, Qt::SingleShotConnection);
}

// The style sheet leaves out tints and toned buttons until the first page has
// painted or a page asks for one. A kept session with a business opens on the
// dashboard, which asks for them at once: its sheet is whole from the start
// rather than read twice and set again over the built window. Either sheet is
// put together on a thread of its own while the start goes on.
void prepareTheme() {
    const Preferences& prefs = Preferences::instance();
    if (!prefs.contains(QString(PreferenceKeys::userData)) ||
        !prefs.contains(QString(PreferenceKeys::businessData)))
        AppTheme::startSparingly();
    AppThemeStart::prepareFirstSheet();
}

QCoro::Task<> launch(std::unique_ptr<VeltronaErpApp>* window) {
    std::optional<QCoro::Task<>> database;
    QCoro::Task<StartUp> starting = startUp(&database);
    const StartUp started = co_await std::move(starting);
    if (!started.ok) {
        // The opening, when it began, ends before the process does.
        if (database) {
            try {
                co_await std::move(*database);
            } catch (...) {
            }
        }
        endStart(started.failure);
        co_return;
    }
    // Requests the first page's making sends (the business record, the
    // settings) go once the window has painted: the network module they load
    // would contend with the page for the process's memory on the way. A
    // window that paints nothing releases them after kHoldLatestMs.
    constexpr int kHoldLatestMs = 1000;
    HttpTransport::holdOpening();
    new AfterPaint([](QWidget*) { return QStringLiteral("window"); },
                   {[](const QString&) { HttpTransport::releaseOpening(); }}, kHoldLatestMs, qApp);

    // A window that paints nothing (shown minimised) starts the connection
    // watch after kWatchLatestMs all the same.
    constexpr int kWatchLatestMs = 3000;
    const AfterPaint::Then watch = [](const QString&) {
        startConnectionWatch();
        // Later pages may ask for any rule of the theme.
        AppTheme::completeSheet();
    };
    // A returning user's dashboard paints its figures first: the watch would
    // only hold them up.
    new AfterPaint(settledPageOf, {watch}, kWatchLatestMs, qApp);
    // Installed last, so asked first: the report is printed before the watch
    // starts.
    if (qEnvironmentVariableIntValue("VELTRONA_EXIT_AFTER_FIRST_PAINT") == 1)
        reportFirstPaints(qApp);

    *window = std::make_unique<VeltronaErpApp>(started.hasServerUrl);
    showWhenSettled(window->get());

    QString failure;
    try {
        co_await std::move(*database);
    } catch (...) {
        failure = failureOf(kOpeningDatabase);
    }
    if (!failure.isEmpty())
        endStart(failure);
}

}  // namespace

int main(int argc, char** argv) {
    // The font thread reads the system's font configuration while the
    // application object is made; the theme waits for the fonts, and the
    // start-up until then lays out no text.
    AppFonts::startBeforeApplication();
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QApplication::setApplicationName(QStringLiteral("VeltronaERP"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrona ERP"));
    prepareTheme();
    AppFonts::loadInBackground();
    FileDialogs::install(std::make_unique<QtFileDialogs>());

    std::unique_ptr<VeltronaErpApp> window;
    // The start-up runs inside the event loop, which its awaits need.
    QTimer::singleShot(0, &app, [&window] { launch(&window); });
    const int code = QApplication::exec();
    window.reset();
    AppFonts::finishBackgroundLoad();
    return code;
}
