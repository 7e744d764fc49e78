#include "app/app.h"
#include "core/config/preference_keys.h"

#include "app/routes/app_routes.h"
#include "app/shell/app_shell.h"
#include "app/shell/window_placement.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/platform/secure_store.h"
#include "core/providers/customers_provider.h"
#include "core/providers/feature_flags_provider.h"
#include "core/providers/invoices_provider.h"
#include "core/providers/products_provider.h"
#include "core/providers/theme_provider.h"
#include "core/providers/vendors_provider.h"
#include "core/services/auth_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/transport/server_address.h"
#include "features/auth/auth_widgets.h"
#include "features/auth/login_screen.h"
#include "features/auth/passcode_screen.h"
#include "features/dashboard/dashboard_screen.h"
#include "features/onboarding/onboarding_screen.h"
#include "features/settings/update_check_flow.h"
#include "features/setup/business_setup_screen.h"
#include "features/setup/server_setup_screen.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/combo_popup_fit.h"
#include "ui_base/widgets/focus_in_view.h"
#include "ui_base/widgets/focus_keeper.h"
#include "ui_base/widgets/focus_ring.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/update_prompt.h"
#include "ui_base/widgets/wheel_guard.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kPasscodeKey = QString(PreferenceKeys::appPasscode);
const QString kOnboardingDone = QString(PreferenceKeys::onboardingDone);

// Whether a PIN is set. A secure store that cannot be read counts as none:
// the PIN page itself could not check a PIN either.
QCoro::Task<bool> pinIsSet() {
    try {
        const std::optional<QString> pin = co_await SecureStore::instance().read(kPasscodeKey);
        co_return pin && !pin->isEmpty();
    } catch (...) {
        co_return false;
    }
}

}  // namespace

// ---- SplashScreen --------------------------------------------------------

SplashScreen::SplashScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SplashScreen"));
}

// A returning user's session is mostly read before the window shows: the
// splash then goes unseen, and its logo (an image read and scaled twice) is
// never made.
void SplashScreen::showEvent(QShowEvent* event) {
    if (!m_built) {
        m_built = true;
        build();
    }
    QWidget::showEvent(event);
}

void SplashScreen::build() {
    auto* column = new QVBoxLayout(this);
    column->setSpacing(0);
    column->addStretch(1);

    QLabel* logo = logoImage(140, this);
    if (!logo) {
        logo = new QLabel(QStringLiteral("Veltrona"), this);
        logo->setObjectName(QStringLiteral("splashWord"));
        AppTheme::setTextTone(logo, AppTheme::Tone::Brand);
        AppTheme::setFontSize(logo, 36, QFont::Bold);
        QFont f = logo->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 2);
        logo->setFont(f);
    }
    column->addWidget(logo, 0, Qt::AlignHCenter);
    column->addSpacing(8);

    auto* erp = new QLabel(QStringLiteral("ERP"), this);
    AppTheme::setTextTone(erp, AppTheme::Tone::Muted);
    AppTheme::setFontSize(erp, 16);
    QFont f = erp->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    erp->setFont(f);
    column->addWidget(erp, 0, Qt::AlignHCenter);
    column->addSpacing(40);

    auto* ring = new SpinnerRing(36, 4, AppTheme::tone(AppTheme::Tone::Brand), this);
    ring->setSpinning(true);
    column->addWidget(ring, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // Made while this page shows: its children show with it.
    logo->show();
    erp->show();
    ring->show();
    column->activate();
}

// ---- HomeRouter ----------------------------------------------------------

HomeRouter::HomeRouter(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("HomeRouter"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    connect(&stores<AuthService>(), &AuthService::changed, this, &HomeRouter::rebuild);
    // A restored business's page is built at once, with no splash painted
    // before it; otherwise the checks start once the splash has had its first
    // paint.
    if (stores<AuthService>().business()) {
        prepare();
        return;
    }
    rebuild();
    QTimer::singleShot(0, this, [this] { prepare(); });
}

QCoro::Task<> HomeRouter::prepare() {
    QPointer<HomeRouter> self(this);
    // A restored business is shown at once, its page painting what this
    // machine kept; the server's record follows and, should it differ (the
    // business gone), the router rebuilds as the session notifies.
    const bool restored = stores<AuthService>().business().has_value();
    if (restored) {
        co_await decide();
        if (!self)
            co_return;
    }
    try {
        co_await stores<AuthService>().refreshBusinessFromServer();
    } catch (...) {
        // It never fails by contract; whatever it left is what the router uses.
    }
    if (!self || restored)
        co_return;
    co_await decide();
}

QCoro::Task<> HomeRouter::decide() {
    QPointer<HomeRouter> self(this);
    bool wizard = false;
    try {
        wizard = co_await OnboardingScreen::shouldShow();
    } catch (...) {
        wizard = !Preferences::instance().getBool(kOnboardingDone).value_or(false);
    }
    if (!self)
        co_return;
    m_ready = true;
    m_showOnboarding = wizard;
    rebuild();
}

void HomeRouter::rebuild() {
    Page next = Page::Splash;
    if (m_ready) {
        if (!stores<AuthService>().business())
            next = Page::BusinessSetup;
        else if (m_showOnboarding)
            next = Page::Onboarding;
        else
            next = Page::Dashboard;
    }
    // Only a change of page builds anew, so a page keeps its state while the
    // session notifies about other things (a role, a refreshed record).
    if (m_built && next == m_page && m_current)
        return;
    m_built = true;
    m_page = next;

    if (m_current) {
        layout()->removeWidget(m_current);
        m_current->hide();
        m_current->deleteLater();
    }
    // Built inside the router: a page moved in after being built has every
    // widget styled over again. Business setup here is the first business,
    // not an additional one.
    QWidget* page = nullptr;
    switch (next) {
        case Page::Splash:
            page = new SplashScreen(this);
            break;
        case Page::BusinessSetup:
            page = new BusinessSetupScreen(false, this);
            break;
        case Page::Onboarding:
            page = new OnboardingScreen(this);
            break;
        case Page::Dashboard:
            page = new DashboardScreen(this);
            break;
    }
    layout()->addWidget(page);
    page->show();
    m_current = page;
    // The router is one page of the navigator whose content changes: the
    // page it now shows takes the keyboard as a pushed page would.
    PageFocus::focusInitial(page);
}

// ---- VeltronaErpApp ------------------------------------------------------

VeltronaErpApp::VeltronaErpApp(bool hasServerUrl, QWidget* parent)
    : QMainWindow(parent), m_hasServerUrl(hasServerUrl) {
    setObjectName(QStringLiteral("VeltronaErpApp"));
    setWindowTitle(QStringLiteral("Veltrona ERP"));
    setWindowIcon(glyphs::appBadge());
    WheelGuard::install();
    ComboPopupFit::install();
    // Keyboard conventions of desktop accounting software: Enter clicks the
    // focused button, and the focused control shows a ring.
    FormKeys::install();
    FocusRing::install();
    FocusInView::install();
    FocusKeeper::install();
    window_placement::restore(this);

    // The stores screens look up, each created once for the life of the view.
    m_stores = new AppStores(this);
    auto* auth = m_stores->add(new AuthService);
    auto* theme = m_stores->add(new ThemeProvider);
    // The list stores empty themselves when the user or business changes.
    const QList<ListStore*> lists{
        m_stores->add(new CustomersProvider), m_stores->add(new VendorsProvider),
        m_stores->add(new ProductsProvider), m_stores->add(new InvoicesProvider)};
    for (ListStore* list : lists)
        connect(auth, &AuthService::changed, list, &ListStore::sessionChanged);
    m_stores->add(new FeatureFlagsProvider);

    // Theme, display scale and language follow the provider from now on.
    AppTheme::follow(*theme);

    m_stack = new QStackedWidget;
    m_stack->setObjectName(QStringLiteral("navigatorStack"));
    installUpdatePrompt();
    m_prompt = new UpdatePrompt(m_stack, this);
    setCentralWidget(m_prompt);
    installAppShell();
    m_navigator = new Navigator(m_stack, AppRoutes::routes(), this);
    guardRoutes(*m_navigator, auth);
    Navigator::setMain(m_navigator);

    // Saving another server address while signed in signs out first, so the
    // old server's token never goes to the new host.
    QPointer<AuthService> session(auth);
    ServerAddress::setServerChangeHook([session]() -> QCoro::Task<> {
        if (session && session->isAuthenticated())
            co_await session->logout();
    });

    KeyboardShortcutService::init();

    connect(auth, &AuthService::changed, this, &VeltronaErpApp::decideHome);
    // Restores the stored session; it ends with one notification, whatever
    // happens, and never throws. When there is no session to restore that
    // notification comes at once and places the first page; otherwise the
    // splash stands in while the secure store is read.
    auth->checkAuthState();
    if (!m_homeShown)
        decideHome();

    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            [this](Qt::ApplicationState state) {
                if (const auto report = lifecycleStateOf(state))
                    didChangeAppLifecycleState(*report);
            });
}

void VeltronaErpApp::closeEvent(QCloseEvent* event) {
    // A page holding unsaved work asks first; the window closes once the user
    // discards it.
    if (!m_closeConfirmed && m_navigator && LeaveGuard::hasUnsavedChanges(m_stack)) {
        event->ignore();
        if (!m_askingToClose)
            closeIfDiscarded();
        return;
    }
    window_placement::save(this);
    QMainWindow::closeEvent(event);
}

QCoro::Task<> VeltronaErpApp::closeIfDiscarded() {
    QPointer<VeltronaErpApp> self(this);
    m_askingToClose = true;
    QCoro::Task<bool> asking = m_navigator->mayLeaveAll();
    const bool discard = co_await std::move(asking);
    if (!self)
        co_return;
    m_askingToClose = false;
    if (!discard)
        co_return;
    m_closeConfirmed = true;
    close();
}

VeltronaErpApp::~VeltronaErpApp() {
    KeyboardShortcutService::dispose();
    ServerAddress::setServerChangeHook({});
    if (Navigator::main() == m_navigator)
        Navigator::setMain(nullptr);
    // The pages go before the stores they look up.
    delete m_navigator;
    m_navigator = nullptr;
    delete takeCentralWidget();
}

void VeltronaErpApp::decideHome() {
    const AuthService& auth = m_stores->get<AuthService>();
    Home next = Home::Login;
    if (auth.isLoading())
        next = Home::Splash;
    else if (!m_hasServerUrl)
        next = Home::ServerSetup;
    else if (auth.isAuthenticated())
        next = Home::HomeRouter;
    if (m_homeShown && next == m_home)
        return;
    const Home previous = m_home;
    m_home = next;
    m_homeShown = true;

    // Built inside the stack it is shown in: a page moved into it after being
    // built has every widget polished over again with the style sheet.
    QWidget* page = nullptr;
    switch (next) {
        case Home::Splash:
            page = new SplashScreen(m_stack);
            break;
        case Home::ServerSetup:
            page = new ServerSetupScreen(false, m_stack);
            break;
        case Home::HomeRouter:
            page = new HomeRouter(m_stack);
            break;
        case Home::Login:
            page = new LoginScreen(m_stack);
            break;
    }
    m_navigator->setRootPage(page, RouteSettings{QStringLiteral("/"), QVariant()});

    // A restored session opens behind the PIN page when a PIN is set.
    if (!m_startLockChecked && previous == Home::Splash && next != Home::Splash) {
        m_startLockChecked = true;
        if (next == Home::HomeRouter)
            lockAtStartIfPinSet();
    }
}

QCoro::Task<> VeltronaErpApp::lockAtStartIfPinSet() {
    QPointer<VeltronaErpApp> self(this);
    const bool locked = co_await pinIsSet();
    if (self && locked && m_home == Home::HomeRouter)
        showPasscodeScreen();
}

void VeltronaErpApp::showPasscodeScreen() {
    Navigator* nav = Navigator::main();
    if (!nav)
        return;
    // One PIN page is enough, however often the window comes and goes.
    if (QWidget* top = nav->currentPage(); top && top->inherits("PasscodeScreen"))
        return;
    nav->pushPage(new PasscodeScreen, RouteSettings{QStringLiteral("/passcode"), QVariant()});
}

std::optional<VeltronaErpApp::LifecycleState> VeltronaErpApp::lifecycleStateOf(
    Qt::ApplicationState state) {
    switch (state) {
        case Qt::ApplicationActive:
            return LifecycleState::Resumed;
        case Qt::ApplicationInactive:
            return LifecycleState::Inactive;
        case Qt::ApplicationHidden:
            return LifecycleState::Hidden;
        case Qt::ApplicationSuspended:
            return LifecycleState::Paused;
    }
    return std::nullopt;
}

QCoro::Task<> VeltronaErpApp::didChangeAppLifecycleState(LifecycleState state) {
    QPointer<VeltronaErpApp> self(this);
    switch (state) {
        case LifecycleState::Paused:
        case LifecycleState::Inactive:
            m_pausedAt = Clock::now();
            break;
        case LifecycleState::Resumed: {
            // Never away (the window's first activation at the start): no PIN
            // to ask for, and the secure store is left alone.
            if (!m_pausedAt)
                break;
            const bool pin = co_await pinIsSet();
            if (!self)
                co_return;
            if (!pin || !m_pausedAt)
                break;
            const QDateTime since = *m_pausedAt;
            // Whole seconds, fractions cut off.
            if (since.secsTo(Clock::now()) >= kLockAfterSeconds)
                showPasscodeScreen();
            // A pause reported while the PIN was read starts a new absence.
            if (m_pausedAt == since)
                m_pausedAt.reset();
            break;
        }
        case LifecycleState::Hidden:
        case LifecycleState::Detached:
            break;
    }
    emit lifecycleHandled();
}
