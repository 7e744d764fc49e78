// Start-up: the process-wide services in a fixed order, each awaited before
// the next, then the root view. A step that fails ends the start with a
// window that says which step failed and why.

#include "app/app.h"
#include "core/config/preference_keys.h"
#include "core/database/local_database.h"
#include "core/database/sqlite_db.h"
#include "core/platform/preferences.h"
#include "core/services/api_service.h"
#include "core/services/business_settings_service.h"
#include "core/services/connectivity_service.h"
#include "core/utils/app_fonts.h"
#include "core/utils/error_utils.h"
#include "ui_base/platform/qt_file_dialogs.h"

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <memory>

namespace {

struct StartUp {
    bool ok = false;
    bool hasServerUrl = false;
    QString failure;  // which step failed, and why
};

QCoro::Task<StartUp> startUp() {
    StartUp result;
    QString step;
    try {
        // Loads the SQLite engine before anything opens a database file.
        step = QStringLiteral("Starting the database engine");
        {
            SqliteDb probe;
            probe.open(QStringLiteral(":memory:"));
        }
        step = QStringLiteral("Preparing the server connection");
        co_await ApiService::instance().init();
        step = QStringLiteral("Loading the business settings");
        co_await BusinessSettingsService::instance().init();
        step = QStringLiteral("Opening the local database");
        co_await LocalDatabase::instance().db();
        step = QStringLiteral("Starting the connection watch");
        co_await ConnectivityService::instance().init();
        step = QStringLiteral("Reading the preferences");
        // Any saved value counts, an empty text included.
        result.hasServerUrl = Preferences::instance().contains(QString(PreferenceKeys::apiBaseUrl));
        result.ok = true;
    } catch (...) {
        result.failure =
            step + QStringLiteral(" failed:\n") + friendlyError(std::current_exception());
    }
    co_return result;
}

QCoro::Task<> launch(std::unique_ptr<VeltronaErpApp>* window) {
    const StartUp started = co_await startUp();
    if (!started.ok) {
        QMessageBox::critical(
            nullptr, QStringLiteral("Veltrona ERP"),
            QStringLiteral("Veltrona ERP could not start.\n\n") + started.failure);
        QCoreApplication::exit(1);
        co_return;
    }
    *window = std::make_unique<VeltronaErpApp>(started.hasServerUrl);
    (*window)->show();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setOrganizationName(QStringLiteral("Veltrona"));
    QApplication::setApplicationName(QStringLiteral("VeltronaERP"));
    QApplication::setApplicationDisplayName(QStringLiteral("Veltrona ERP"));
    AppFonts::load();
    FileDialogs::install(std::make_unique<QtFileDialogs>());

    std::unique_ptr<VeltronaErpApp> window;
    // The start-up runs inside the event loop, which its awaits need.
    QTimer::singleShot(0, &app, [&window] { launch(&window); });
    const int code = QApplication::exec();
    window.reset();
    return code;
}
