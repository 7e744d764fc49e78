#pragma once

#include <qcoro/qcorotask.h>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include "ui_base/shell_hooks.h"

class FailedOpsDialog;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVariantAnimation;
class QVBoxLayout;

// The strip above a page's body that says whether the application is
// offline, how many writes wait in the offline queue and how many failed for
// good. It follows ConnectivityService and re-reads the counts whenever its
// page comes back into view (a write queued meanwhile does not notify).
class SyncBanner : public QWidget {
    Q_OBJECT
public:
    // Failed, then Offline or OfflinePending, then Pending or (while the
    // server does not answer) Unreachable; Hidden when nothing waits.
    enum class State { Hidden, Failed, Offline, OfflinePending, Pending, Unreachable };

    // Reached by Tab; Enter or Space acts as a tap (sync, or review the
    // failed writes).
    explicit SyncBanner(QWidget* parent = nullptr);

    static State stateFor(bool online, int pending, int failed, bool serverReachable = true);
    // The banner's text in the active language.
    static QString textFor(State state, int pending, int failed);
    static QColor colourFor(State state);

    State state() const { return m_state; }
    QString text() const;
    QPushButton* reviewButton() const { return m_review; }
    // Re-reads ConnectivityService.
    void refresh();
    // What a tap, Enter or the sync shortcut does in the current state:
    // sync the waiting writes, or open the review of the failed ones.
    void activate();

signals:
    void reviewRequested();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QCoro::Task<> sync();

    State m_state = State::Hidden;
    int m_pending = 0;
    int m_failed = 0;
    bool m_syncing = false;
    QColor m_colour;
    QVariantAnimation* m_fade = nullptr;
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QPushButton* m_review = nullptr;
};

// The frame of the dashboard and of the list, detail, report and settings
// screens: an app bar (title, the page's actions, quick-create), the side
// menu, the sync banner over the body, and the page's floating button and
// bottom bar.
//
// Wider than 900 px the menu is a permanent side bar and the app bar has no
// leading control; at 900 px or less the menu slides in from a menu button.
class AppScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideAbove = 900;

    // Takes ownership of body, actions, floating button and bottom bar.
    AppScaffold(const QString& title, QWidget* body, const QList<QWidget*>& actions = {},
                QWidget* floatingActionButton = nullptr, QWidget* bottomNavigationBar = nullptr,
                QWidget* parent = nullptr);

    bool isWide() const { return m_wide; }
    QWidget* body() const { return m_body; }
    SyncBanner* syncBanner() const { return m_banner; }
    // The side bar (wide) or the open slide-in menu (narrow); null otherwise.
    SideMenu* sideBar() const { return m_sideBar; }
    SideMenu* slideInMenu() const { return m_slideIn; }
    QToolButton* menuButton() const { return m_menuButton; }
    QToolButton* quickCreateButton() const { return m_quickCreate; }
    QLabel* titleLabel() const { return m_title; }

    // Narrow layout only: opens or closes the slide-in menu.
    void openMenu();
    void closeMenu();
    // The keyboard goes to the side menu: the side bar, or the slide-in
    // menu, opened for it.
    void focusMenu();

    // Opens the failed-operations dialog over `context`'s window and returns at once.
    static FailedOpsDialog* showFailedOpsDialog(QWidget* context);

    // Where Tab stops, in order: the app bar's controls, the side menu, the
    // page's content, then its floating button and bottom bar; only the
    // slide-in menu's while it is open.
    QList<QWidget*> tabStops() const;

protected:
    bool focusNextPrevChild(bool next) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setWide(bool wide);
    void placeOverlays();

    QString m_titleText;
    bool m_wide = false;
    bool m_layoutSet = false;
    QWidget* m_body = nullptr;
    QWidget* m_fab = nullptr;
    QLabel* m_title = nullptr;
    QWidget* m_appBar = nullptr;
    QWidget* m_bottomBar = nullptr;
    QToolButton* m_menuButton = nullptr;
    QToolButton* m_quickCreate = nullptr;
    QHBoxLayout* m_bodyRow = nullptr;
    QWidget* m_content = nullptr;
    SyncBanner* m_banner = nullptr;
    QPointer<SideMenu> m_sideBar;
    QPointer<SideMenu> m_slideIn;
    QPointer<QWidget> m_overlay;
};
