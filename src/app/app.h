#pragma once

#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QMainWindow>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

class AppStores;
class Navigator;
class QStackedWidget;
class UpdatePrompt;

// The page shown while the stored session is restored, and while the home
// router checks the business: the logo, "ERP" and a spinning ring.
class SplashScreen : public QWidget {
    Q_OBJECT
public:
    explicit SplashScreen(QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    // Makes the logo, the word and the ring; once, when first shown.
    void build();

    bool m_built = false;
};

// The signed-in home page. Once, after it first shows, it re-checks the
// business with the server and reads whether the first-run wizard is done;
// until then it shows the splash. Then it shows business setup (no business),
// the first-run wizard (not done yet) or the dashboard, each built through
// the route table, and re-chooses whenever the session changes.
class HomeRouter : public QWidget {
    Q_OBJECT
public:
    enum class Page { Splash, BusinessSetup, Onboarding, Dashboard };

    explicit HomeRouter(QWidget* parent = nullptr);

    bool isReady() const { return m_ready; }
    bool showOnboarding() const { return m_showOnboarding; }
    Page page() const { return m_page; }
    QWidget* currentPage() const { return m_current; }

private:
    QCoro::Task<> prepare();
    // Reads whether the first-run wizard is due, then shows the page chosen.
    QCoro::Task<> decide();
    void rebuild();

    bool m_ready = false;
    bool m_showOnboarding = false;
    bool m_built = false;
    Page m_page = Page::Splash;
    QPointer<QWidget> m_current;
};

// The root view: the main window with the application's stores, the theme and
// language, the one navigation stack with the named routes, the home page
// chosen from the session, and the PIN lock after a long absence.
//
// Home page, re-chosen whenever the session store notifies: the splash while
// the session is restored; server setup when no server address was saved at
// start; the home router when signed in; otherwise the sign-in page. A change
// of choice replaces the whole stack.
class VeltronaErpApp : public QMainWindow {
    Q_OBJECT
public:
    enum class Home { Splash, ServerSetup, HomeRouter, Login };
    // The application life-cycle reports the lock listens to.
    enum class LifecycleState { Resumed, Inactive, Hidden, Paused, Detached };

    // A resume at least this long after the last pause shows the PIN page.
    static constexpr qint64 kLockAfterSeconds = 300;

    // `hasServerUrl`: whether "api_base_url" was saved when the process started.
    explicit VeltronaErpApp(bool hasServerUrl, QWidget* parent = nullptr);
    ~VeltronaErpApp() override;

protected:
    void closeEvent(QCloseEvent* event) override;

public:
    bool hasServerUrl() const { return m_hasServerUrl; }
    AppStores& appStores() const { return *m_stores; }
    Navigator* navigator() const { return m_navigator; }
    UpdatePrompt* updatePrompt() const { return m_prompt; }
    Home home() const { return m_home; }

    std::optional<QDateTime> pausedAt() const { return m_pausedAt; }

    // How the platform's application state reads as a life-cycle report: a
    // desktop window that loses focus is inactive.
    static std::optional<LifecycleState> lifecycleStateOf(Qt::ApplicationState state);
    // Notes a pause; on a resume with a PIN set, locks when the pause lasted
    // long enough. Never throws.
    QCoro::Task<> didChangeAppLifecycleState(LifecycleState state);

signals:
    // After each life-cycle report has been handled (tests wait for it).
    void lifecycleHandled();

private:
    void decideHome();
    void showPasscodeScreen();
    QCoro::Task<> lockAtStartIfPinSet();
    // Asks about unsaved work on the pages; closes the window on Discard.
    QCoro::Task<> closeIfDiscarded();

    const bool m_hasServerUrl;
    AppStores* m_stores = nullptr;
    QStackedWidget* m_stack = nullptr;
    Navigator* m_navigator = nullptr;
    UpdatePrompt* m_prompt = nullptr;
    Home m_home = Home::Splash;
    bool m_homeShown = false;
    bool m_startLockChecked = false;
    // The user chose to discard unsaved work: the next close goes through.
    bool m_closeConfirmed = false;
    bool m_askingToClose = false;
    std::optional<QDateTime> m_pausedAt;
};
