#pragma once

#include <qcoro/qcorotask.h>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QStackedWidget>
#include <QString>
#include <QVariant>
#include <functional>
#include <memory>

class NavigatorCompletion;
class QWidget;

// The name and argument a page was pushed with. A screen that accepts an
// argument reads it once, from here or from its builder.
struct RouteSettings {
    QString name;
    QVariant arguments;
};

// Makes a new screen for one push of a named route.
using RouteBuilder = std::function<QWidget*(const RouteSettings&)>;
using RouteTable = QHash<QString, RouteBuilder>;

// The navigation stack: pages over one another in a QStackedWidget, the top
// one shown. Pushing a route name builds a fresh screen from the route table;
// popping deletes the page and hands its result to whoever pushed it:
//
//     const QVariant picked = co_await Navigator::of(this)->push("/customers/add");
//
// push and pushReplacement take effect at once, whether or not the caller
// awaits the result. A page that goes without a result (replaced, removed,
// or the navigator ends) yields an invalid QVariant.
//
// The page that comes on top takes the keyboard focus (PageFocus: a form at
// its first field, any other page at its first control); a page uncovered
// again by a pop gets it back where the user left it.
class Navigator : public QObject {
    Q_OBJECT
public:
    explicit Navigator(QStackedWidget* stack, RouteTable routes = {}, QObject* parent = nullptr);
    ~Navigator() override;

    void setRoutes(RouteTable routes);
    QStackedWidget* stack() const { return m_stack; }

    // Who may open a route: asked before every push by name. A route the
    // check refuses is not shown, its pusher gets an invalid result, and
    // refused() tells whoever says so to the user. Without a check every
    // route opens.
    using AccessCheck = std::function<bool(const QString& route)>;
    void setAccessCheck(AccessCheck check) { m_canOpen = std::move(check); }
    bool canOpen(const QString& route) const { return !m_canOpen || m_canOpen(route); }

    // The navigation stack of the main window: set by the root view when it
    // builds the shell; null before that and after the navigator ends. Used
    // by whoever has no widget of their own to start from (the PIN lock,
    // keyboard shortcuts).
    static Navigator* main();
    static void setMain(Navigator* navigator);

    // The navigator of the stack that holds `widget`, or null.
    static Navigator* of(const QWidget* widget);
    // The settings of the page that holds `widget`; empty when it is on no stack.
    static RouteSettings routeOf(const QWidget* widget);

    // Builds the route's screen and shows it on top. An unknown name shows a
    // page that says so.
    QCoro::Task<QVariant> push(QString name, QVariant arguments = {});
    // Shows a page made by the caller (one that no route names).
    QCoro::Task<QVariant> pushPage(QWidget* page, RouteSettings settings = {});
    // Replaces the top page by the route's screen; the replaced page's pusher
    // gets `result`.
    QCoro::Task<QVariant> pushReplacement(QString name, QVariant arguments = {},
                                          QVariant result = {});
    // Replaces the whole stack by one page (the home page of the root view).
    void setRootPage(QWidget* page, RouteSettings settings = {});
    // Replaces the whole stack by the route's screen.
    void setRootRoute(const QString& name, QVariant arguments = {});

    // Removes the top page, handing `result` to its pusher. The last page
    // stays: false when nothing could be popped.
    bool pop(QVariant result = {});
    // Removes `page` wherever it is in the stack, handing `result` to its pusher.
    bool remove(QWidget* page, QVariant result = {});
    bool canPop() const;
    int depth() const;

    // --- leaving by the user ---
    // Every way the user leaves a page goes through these: a page that holds
    // unsaved work (LeaveGuard) asks first, and nothing moves when the user
    // keeps editing. Leaving by the program (pop, remove after a save) does
    // not ask.
    // Whether every page of the stack may go (closing the window).
    QCoro::Task<bool> mayLeaveAll();
    // Escape and the back button: asks the top page, then pops it. False when
    // there is nothing to pop or the user keeps editing.
    QCoro::Task<bool> back();
    // A page's own back button: asks `page`, then removes it.
    QCoro::Task<bool> leave(QWidget* page);
    // The side menu and the shortcuts: `route` opens over the page in front
    // (or, `asOnlyPage`, as the stack's only page). A page in front that
    // holds unsaved work asks first; when it is discarded it goes.
    QCoro::Task<bool> open(QString route, bool asOnlyPage = false);
    QWidget* currentPage() const;
    RouteSettings currentRoute() const;

signals:
    // After every change of the top page.
    void changed();
    // A push or open of `route` that the access check refused.
    void refused(const QString& route);

private:
    struct Entry {
        QPointer<QWidget> page;
        RouteSettings settings;
        std::shared_ptr<NavigatorCompletion> completion;
        // Where the keyboard was on this page when another covered it.
        QPointer<QWidget> lastFocus;
    };

    // The page on top takes the keyboard: where it was left, or its first
    // field or control (PageFocus).
    void focusTop(QWidget* page);

    QWidget* build(const RouteSettings& settings) const;
    std::shared_ptr<NavigatorCompletion> place(QWidget* page, RouteSettings settings);
    void finish(Entry entry, const QVariant& result);
    static QCoro::Task<QVariant> awaitResult(std::shared_ptr<NavigatorCompletion> completion);

    QPointer<QStackedWidget> m_stack;
    RouteTable m_routes;
    AccessCheck m_canOpen;
    QList<Entry> m_entries;
};
