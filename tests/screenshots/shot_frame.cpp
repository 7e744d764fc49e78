// Draws the page frame around the dashboard page with the side menu open, in
// the light and dark themes: wide (the permanent side bar, in a 1366 × 768
// window), with the keyboard focus ring on a card, and narrow (the slide-in
// menu), and the quick-create sheet over the wide page; saves each as a PNG
// into the folder given on the command line.
//
//   QT_QPA_PLATFORM=offscreen ./shot_frame /tmp/shots

#include "ui_base/app_stores.h"
#include "app/routes/app_routes.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/feature_flags_provider.h"
#include "core/providers/theme_provider.h"
#include "core/transport/api_service.h"
#include "core/services/auth_service.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/focus_ring.h"
#include "ui_base/widgets/info_card.h"
#include "app/shell/erp_drawer.h"
#include "app/shell/quick_create_sheet.h"
#include "shot_support.h"
#include "support/test_server.h"
#include "support/program_pages.h"

#include <qcoro/qcorotask.h>
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStackedWidget>

namespace {

void settle(int ms = 150) {
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 10);
}

QString json(const QJsonObject& o) {
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

// The dashboard route's page inside the frame: the page when it frames
// itself, else the frame around it.
QWidget* dashboardPage() {
    const RouteBuilder build = AppRoutes::routes().value(QStringLiteral("/dashboard"));
    QWidget* page = build(RouteSettings{QStringLiteral("/dashboard"), {}});
    if (qobject_cast<AppScaffold*>(page) || page->findChild<AppScaffold*>())
        return page;
    return new AppScaffold(QStringLiteral("Dashboard"), page);
}

AppScaffold* frameOf(QWidget* page) {
    if (auto* frame = qobject_cast<AppScaffold*>(page))
        return frame;
    return page->findChild<AppScaffold*>();
}

}  // namespace

static int shotPage(int argc, char** argv) {
    QApplication app(argc, argv);
    QDir out;
    if (const int failed = shots::prepare(argc, argv, "shot_frame", &out))
        return failed;
    SecureStore::install(std::make_unique<MemorySecureStore>());
    Preferences& prefs = Preferences::instance();
    // A real server with a new business behind the frame, so the page under
    // the menu is the dashboard a new user sees.
    test::TestServer server;
    const QString token =
        server.registerAndLogin(QStringLiteral("Asha Patil"), QStringLiteral("asha@example.com"),
                                QStringLiteral("secret123"), QStringLiteral("Patil Traders"));
    prefs.setString(QStringLiteral("api_base_url"), server.baseUrl());
    prefs.setString(QStringLiteral("install_date"), QStringLiteral("2020-01-01"));
    prefs.setString(QStringLiteral("user_data"),
                    json({{QStringLiteral("name"), QStringLiteral("Asha Patil")},
                          {QStringLiteral("role"), QStringLiteral("owner")}}));
    prefs.setString(QStringLiteral("business_data"),
                    json({{QStringLiteral("name"), QStringLiteral("Patil Traders")},
                          {QStringLiteral("gstin"), QStringLiteral("27AAPFU0939F1ZV")}}));
    prefs.setBool(QStringLiteral("drawer_collapsed_INVENTORY"), true);
    prefs.setBool(QStringLiteral("drawer_collapsed_PARTIES"), true);

    bool ready = false;
    const auto start = [&ready, token]() -> QCoro::Task<> {
        try {
            co_await SecureStore::instance().write(QStringLiteral("auth_token_secure"), token);
            co_await ApiService::instance().init();
        } catch (...) {
        }
        ready = true;
    };
    start();
    while (!ready) QApplication::processEvents(QEventLoop::AllEvents, 10);

    FocusRing::install();
    ThemeProvider provider;
    AppTheme::follow(provider);
    settle();  // the stored choices are read on the next turn
    AppStores stores;
    auto* auth = stores.add(new AuthService);
    stores.add(new FeatureFlagsProvider);
    auth->checkAuthState();
    QElapsedTimer wait;
    wait.start();
    while (auth->isLoading() && wait.elapsed() < 10000)
        QApplication::processEvents(QEventLoop::AllEvents, 10);

    int failures = 0;
    for (const bool dark : {false, true}) {
        if (provider.isDark() != dark)
            provider.toggle();
        settle();
        for (const bool wide : {true, false}) {
            QStackedWidget window;
            Navigator nav(&window, AppRoutes::routes());
            AppRoutes::setNavigator(&nav);
            nav.setRootPage(dashboardPage(), RouteSettings{QStringLiteral("/dashboard"), {}});
            window.resize(wide ? shots::kLaptop : QSize(820, 800));
            window.show();
            window.activateWindow();
            settle();
            // The dashboard's figures come in from the server.
            for (int i = 0; i < 50 && !nav.currentPage()->findChild<InfoCard*>(); ++i) settle(100);
            if (AppScaffold* frame = frameOf(nav.currentPage()); frame && !wide) {
                frame->openMenu();
                // One section open, to show its entries.
                if (auto* menu = qobject_cast<ErpDrawer*>(frame->slideInMenu());
                    menu && menu->isCollapsed(QStringLiteral("SALES")))
                    menu->toggle(QStringLiteral("SALES"));
            }
            settle(300);
            const QString name = QStringLiteral("frame_%1_%2.png")
                                     .arg(QLatin1String(wide ? "wide" : "narrow"),
                                          QLatin1String(dark ? "dark" : "light"));
            if (!shots::save(&window, out, name))
                ++failures;
            if (wide) {
                // As Tab leaves it on the first figure card: the focus ring.
                if (auto* card = nav.currentPage()->findChild<InfoCard*>()) {
                    card->setFocus(Qt::TabFocusReason);
                    settle(200);
                    if (!shots::save(&window, out,
                                     QStringLiteral("frame_keyboard_%1.png")
                                         .arg(QLatin1String(dark ? "dark" : "light"))))
                        ++failures;
                }
                // The quick-create sheet over the same page.
                QuickCreateSheet* sheet = showQuickCreateSheet(nav.currentPage());
                settle(200);
                if (!shots::save(sheet, out,
                                 QStringLiteral("quick_create_%1.png")
                                     .arg(QLatin1String(dark ? "dark" : "light"))))
                    ++failures;
                sheet->close();
                settle();
            }
            AppRoutes::setNavigator(nullptr);
        }
    }
    return failures == 0 ? 0 : 1;
}

VELTRONA_PROGRAM_PAGE(shotPage)
