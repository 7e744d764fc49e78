// Start-up: the process-wide services in a fixed order, each awaited before
// the next, then the root view. The local database opens on its own thread
// meanwhile (creating a new file waits on the disk several times) and is
// awaited once the window is up: everything that reads or writes it queues
// behind the opening on that thread anyway. The connection watch (the
// system's network information backend, which takes longer to load than the
// rest together) starts once the first page has painted. A step that fails
// ends the start with a window that says which step failed and why.

#include "app/app.h"
#include "core/config/preference_keys.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/loaded_libraries.h"
#include "core/platform/preferences.h"
#include "core/platform/start_up_warm_up.h"
#include "core/services/auth_service.h"
#include "core/services/business_settings_service.h"
#include "core/transport/api_service.h"
#include "core/transport/connectivity_service.h"
#include "core/utils/app_fonts.h"
#include "core/utils/error_utils.h"
#include "ui_base/app_stores.h"
#include "ui_base/platform/qt_file_dialogs.h"
#include "ui_base/routes/navigator.h"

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

// The font configuration is the longest read before the first text can be laid
// out, and nothing it needs waits on the program's own initialisers: starting
// it ahead of them (the earliest priority a program may use) lets the first
// page lay out text sooner. The heap reserve is made before they allocate.
[[gnu::constructor(101)]] void startWarmUpFirst() {
    start_up_warm_up::start();
}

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
        // Loads the SQLite engine before anything opens a database file.
        step = QStringLiteral("Starting the database engine");
        {
            SqliteDb probe;
            probe.open(QStringLiteral(":memory:"));
        }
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

// Calls each of `then` once, in order, after the first page a person can act
// on (the root page after the splash) has painted and been flushed, then
// removes itself. A window that paints nothing (shown minimised) gets them
// after kLatestMs all the same, with an empty page name.
class AfterFirstPage : public QObject {
public:
    using Then = std::function<void(const QString& page)>;
    static constexpr int kLatestMs = 3000;

    AfterFirstPage(QList<Then> then, QObject* parent) : QObject(parent), m_then(std::move(then)) {
        qApp->installEventFilter(this);
        QTimer::singleShot(kLatestMs, this, [this] { fire(QString()); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() != QEvent::Paint || m_done || !watched->isWidgetType())
            return false;
        const Navigator* navigator = Navigator::main();
        QWidget* page = navigator ? navigator->currentPage() : nullptr;
        auto* widget = static_cast<QWidget*>(watched);
        if (!page || (widget != page && !page->isAncestorOf(widget)) ||
            page->objectName() == QStringLiteral("SplashScreen"))
            return false;
        m_done = true;
        qApp->removeEventFilter(this);
        m_page = page->objectName();
        // Posted: the paint under way ends, and the frame is flushed, before
        // it is delivered. Ahead of the events already queued (the polishing
        // of what the page keeps hidden), which change nothing on screen.
        QCoreApplication::postEvent(this, new QEvent(painted()), Qt::HighEventPriority);
        return false;
    }

    void customEvent(QEvent* event) override {
        if (event->type() == painted())
            fire(m_page);
    }

private:
    void fire(const QString& page) {
        if (m_fired)
            return;
        m_fired = m_done = true;
        qApp->removeEventFilter(this);
        for (const Then& then : m_then) then(page);
        deleteLater();
    }

    static QEvent::Type painted() {
        static const auto type = QEvent::Type(QEvent::registerEventType());
        return type;
    }

    QList<Then> m_then;
    QString m_page;        // the object name of the page that painted
    bool m_done = false;   // the first page has painted
    bool m_fired = false;  // `then` ran
};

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
    QList<AfterFirstPage::Then> then;
    // VELTRONA_EXIT_AFTER_FIRST_PAINT=1 (bench/bench_launch): once the first
    // page has painted, prints "first-page <page> libs=<shared objects
    // loaded>" on stdout and quits.
    if (qEnvironmentVariableIntValue("VELTRONA_EXIT_AFTER_FIRST_PAINT") == 1) {
        then << [](const QString& page) {
            std::printf("first-page %s libs=%d\n", qPrintable(page), loadedSharedLibraries());
            std::fflush(stdout);
            QCoreApplication::quit();
        };
    }
    then << [](const QString&) {
        startConnectionWatch();
    };
    new AfterFirstPage(then, qApp);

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
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QApplication::setApplicationName(QStringLiteral("VeltronaERP"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrona ERP"));
    // The theme waits for the fonts, and the start-up until then lays out no text.
    AppFonts::loadInBackground();
    FileDialogs::install(std::make_unique<QtFileDialogs>());

    std::unique_ptr<VeltronaErpApp> window;
    // The start-up runs inside the event loop, which its awaits need.
    QTimer::singleShot(0, &app, [&window] { launch(&window); });
    const int code = QApplication::exec();
    window.reset();
    AppFonts::finishBackgroundLoad();
    start_up_warm_up::finish();
    return code;
}
