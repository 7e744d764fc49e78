/*
 * Keeps a stack of pages in step with a QStackedWidget and hands a page's result back to whoever
 * pushed it. Pushing builds a page from the route table, places it on top and returns a task that
 * waits on the entry's NavigatorCompletion; taking the entry off again completes it. Page changes
 * run through place and finish, which hold the bookkeeping for focus, widgets and results. The
 * methods back, leave and open ask LeaveGuard first, whereas pop, remove and the root setters act
 * at once.
 */
#include "ui_base/routes/navigator.h"

#include "l10n/ui_text.h"
#include "ui_base/routes/leave_guard.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/page_focus.h"

#include <qcoro/qcorosignal.h>
#include <QApplication>
#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {
const char* const kNavigatorProperty = "veltrona_navigator";
const char* const kRouteNameProperty = "veltrona_route_name";
const char* const kRouteArgumentsProperty = "veltrona_route_arguments";

// What a push of a name that no route knows shows.
QWidget* unknownRoutePage(const QString& name) {
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    auto* title = new QLabel(page);
    auto* detail = new QLabel(name, page);
    // Plain text shows a route name containing markup literally.
    title->setTextFormat(Qt::PlainText);
    detail->setTextFormat(Qt::PlainText);
    title->setAlignment(Qt::AlignCenter);
    detail->setAlignment(Qt::AlignCenter);
    AppTheme::setTextStyle(title, AppTheme::TextStyle::TitleLarge);
    AppTheme::setTextStyle(detail, AppTheme::TextStyle::BodyMedium);
    column->addStretch();
    column->addWidget(title);
    column->addWidget(detail);
    column->addStretch();
    bindUiTexts(page,
                [title] { title->setText(translateUiText(QStringLiteral("Page not found"))); });
    return page;
}
}  // namespace

// Resolves the pusher's await once, with the page's result.
class NavigatorCompletion : public QObject {
    Q_OBJECT
public:
    // The flag is set before the signal goes out, so a second call made from a connected slot is
    // ignored too.
    void complete(const QVariant& result) {
        if (m_done)
            return;
        m_done = true;
        emit completed(result);
    }

signals:
    void completed(QVariant result);

private:
    bool m_done = false;
};

Navigator::Navigator(QStackedWidget* stack, RouteTable routes, QObject* parent)
    : QObject(parent), m_stack(stack), m_routes(std::move(routes)) {
    // This property is how of() gets from a widget inside the stack to its navigator.
    stack->setProperty(kNavigatorProperty, QVariant::fromValue(static_cast<QObject*>(this)));
}

Navigator::~Navigator() {
    // Whoever still waits for a page hears that it went without a result.
    const QList<Entry> entries = std::exchange(m_entries, {});
    // The entries were moved out first, so code resumed by a completion finds an empty navigator
    // instead of one half torn down.
    for (const Entry& entry : entries) entry.completion->complete(QVariant());
    if (m_stack)
        m_stack->setProperty(kNavigatorProperty, QVariant());
}

void Navigator::setRoutes(RouteTable routes) {
    m_routes = std::move(routes);
}

// Climbs the parents and passes over stacks without a navigator, so with nested navigators the
// innermost one answers.
Navigator* Navigator::of(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        if (auto* stack = qobject_cast<const QStackedWidget*>(w)) {
            if (auto* nav =
                    qobject_cast<Navigator*>(stack->property(kNavigatorProperty).value<QObject*>()))
                return nav;
        }
    }
    return nullptr;
}

RouteSettings Navigator::routeOf(const QWidget* widget) {
    for (const QWidget* w = widget; w; w = w->parentWidget()) {
        // An empty name that was set is still a valid QVariant, so a page placed without a route
        // name ends the climb as well.
        const QVariant name = w->property(kRouteNameProperty);
        if (name.isValid())
            return {name.toString(), w->property(kRouteArgumentsProperty)};
    }
    return {};
}

// Returns a page in every case: an unknown name, an empty factory and a factory that returns null
// all lead to the "not found" page.
QWidget* Navigator::build(const RouteSettings& settings) const {
    const auto it = m_routes.constFind(settings.name);
    if (it == m_routes.constEnd() || !*it)
        return unknownRoutePage(settings.name);
    QWidget* page = (*it)(settings);
    return page ? page : unknownRoutePage(settings.name);
}

std::shared_ptr<NavigatorCompletion> Navigator::place(QWidget* page, RouteSettings settings) {
    page->setProperty(kRouteNameProperty, settings.name);
    page->setProperty(kRouteArgumentsProperty, settings.arguments);
    // The covered page's focus widget has to be recorded before the new page becomes current,
    // because that switch moves the focus. focusTop uses it when the page is back in front.
    if (!m_entries.isEmpty()) {
        Entry& covered = m_entries.last();
        QWidget* focus = QApplication::focusWidget();
        if (covered.page && focus && covered.page->isAncestorOf(focus))
            covered.lastFocus = focus;
    }
    auto completion = std::make_shared<NavigatorCompletion>();
    m_entries.append(Entry{page, std::move(settings), completion, {}});
    if (m_stack) {
        m_stack->addWidget(page);
        m_stack->setCurrentWidget(page);
    }
    focusTop(page);
    emit changed();
    return completion;
}

// Callers take the entry out of m_entries first, so code woken by the result sees the stack
// without it. Deletion is deferred because the request may come from a slot of the page itself;
// hiding covers the time until then.
void Navigator::finish(Entry entry, const QVariant& result) {
    if (entry.page) {
        if (m_stack)
            m_stack->removeWidget(entry.page);
        entry.page->hide();
        entry.page->deleteLater();
    }
    // Held here while the result goes out, so the completion outlives its signal.
    const std::shared_ptr<NavigatorCompletion> completion = entry.completion;
    completion->complete(result);
}

// The shared pointer is a by-value parameter, so the coroutine frame keeps the signal's sender
// alive while waiting. QCoro tasks start eagerly, so the wait begins when this is called, not when
// the caller awaits.
QCoro::Task<QVariant> Navigator::awaitResult(std::shared_ptr<NavigatorCompletion> completion) {
    auto waiting = qCoro(completion.get(), &NavigatorCompletion::completed);
    co_return co_await std::move(waiting);
}

namespace {
QCoro::Task<QVariant> noResult() {
    co_return QVariant();
}
}  // namespace

// A refused name gives a task that finishes with an invalid QVariant, the same as a page closed
// without a result; the refused signal tells the two apart.
QCoro::Task<QVariant> Navigator::push(QString name, QVariant arguments) {
    if (!canOpen(name)) {
        emit refused(name);
        return noResult();
    }
    RouteSettings settings{std::move(name), std::move(arguments)};
    QWidget* page = build(settings);
    return awaitResult(place(page, std::move(settings)));
}

QCoro::Task<QVariant> Navigator::pushPage(QWidget* page, RouteSettings settings) {
    return awaitResult(place(page, std::move(settings)));
}

// With [A, B], replacing B by C takes B out, places C to give [A, C], and then finishes B with
// result. Because B is gone before place runs, A's remembered focus is not overwritten, and
// because C is shown before B is removed, A does not come to the front in between.
QCoro::Task<QVariant> Navigator::pushReplacement(QString name, QVariant arguments,
                                                 QVariant result) {
    if (!canOpen(name)) {
        emit refused(name);
        return noResult();
    }
    RouteSettings settings{std::move(name), std::move(arguments)};
    QWidget* page = build(settings);
    std::optional<Entry> replaced;
    if (!m_entries.isEmpty())
        replaced = m_entries.takeLast();
    auto completion = place(page, std::move(settings));
    if (replaced)
        finish(*replaced, result);
    return awaitResult(std::move(completion));
}

// The new root is placed on an emptied list before the old pages finish, so whoever awaited them
// resumes with the new root already in position.
void Navigator::setRootPage(QWidget* page, RouteSettings settings) {
    const QList<Entry> old = std::exchange(m_entries, {});
    place(page, std::move(settings));
    for (const Entry& entry : old) finish(entry, QVariant());
}

void Navigator::setRootRoute(const QString& name, QVariant arguments) {
    RouteSettings settings{name, std::move(arguments)};
    QWidget* page = build(settings);
    setRootPage(page, std::move(settings));
}

namespace {
// The QPointer turns null when the navigator is destroyed, so main() cannot return a dangling
// pointer.
QPointer<Navigator>& mainSlot() {
    static QPointer<Navigator> navigator;
    return navigator;
}
}  // namespace

Navigator* Navigator::main() {
    return mainSlot().data();
}

void Navigator::setMain(Navigator* navigator) {
    mainSlot() = navigator;
}

bool Navigator::pop(QVariant result) {
    if (!canPop())
        return false;
    finish(m_entries.takeLast(), result);
    // The top is read afresh, since code resumed by finish may already have pushed or removed
    // pages.
    if (m_stack && !m_entries.isEmpty() && m_entries.last().page) {
        m_stack->setCurrentWidget(m_entries.last().page);
        focusTop(m_entries.last().page);
    }
    emit changed();
    return true;
}

void Navigator::focusTop(QWidget* page) {
    if (!page)
        return;
    for (const Entry& entry : std::as_const(m_entries)) {
        // Visibility is tested relative to the page, so the check also works while the page itself
        // is not on screen yet. A remembered widget that is gone, hidden or disabled falls back to
        // the page's initial focus.
        if (entry.page == page && entry.lastFocus && entry.lastFocus->isVisibleTo(page) &&
            entry.lastFocus->isEnabled()) {
            entry.lastFocus->setFocus(Qt::OtherFocusReason);
            return;
        }
    }
    PageFocus::focusInitial(page);
}

// With [A, B, C], removing C goes through pop, which brings B forward, while removing B leaves C
// in front. A sole remaining page is refused by pop, so the result is false.
bool Navigator::remove(QWidget* page, QVariant result) {
    for (int i = m_entries.size() - 1; i >= 0; --i) {
        if (m_entries[i].page == page) {
            if (i == m_entries.size() - 1)
                return pop(result);
            finish(m_entries.takeAt(i), result);
            return true;
        }
    }
    return false;
}

QCoro::Task<bool> Navigator::mayLeaveAll() {
    QList<QPointer<QWidget>> pages;
    // Listed from the top down, so the page the user is looking at is asked about first.
    for (int i = m_entries.size() - 1; i >= 0; --i) pages << m_entries[i].page;
    QCoro::Task<bool> asking = LeaveGuard::mayLeave(pages);
    co_return co_await std::move(asking);
}

QCoro::Task<bool> Navigator::back() {
    if (!canPop())
        co_return false;
    QCoro::Task<bool> leaving = leave(currentPage());
    co_return co_await std::move(leaving);
}

QCoro::Task<bool> Navigator::leave(QWidget* page) {
    // Both pointers are taken before the wait, as the navigator or the page can be destroyed while
    // the question is open.
    QPointer<Navigator> self(this);
    QPointer<QWidget> leaving(page);
    if (!page)
        co_return false;
    // Named first: g++ 12 mishandles temporaries inside co_await.
    QList<QPointer<QWidget>> pages;
    pages << leaving;
    QCoro::Task<bool> asking = LeaveGuard::mayLeave(pages);
    if (!co_await std::move(asking))
        co_return false;
    // The page may have gone while the question was open.
    if (!self || !leaving)
        co_return false;
    co_return self->remove(leaving);
}

QCoro::Task<bool> Navigator::open(QString route, bool asOnlyPage) {
    if (!canOpen(route)) {
        emit refused(route);
        co_return false;
    }
    QPointer<Navigator> self(this);
    // The pages that go: the whole stack, or the page in front when it holds
    // changes the user discards.
    QList<QPointer<QWidget>> leaving;
    // An ordinary open that finds no changes in front leaves this list empty, so mayLeave agrees
    // at once and the page is simply covered. Pages further down stay open and are not asked
    // about.
    if (asOnlyPage) {
        for (int i = m_entries.size() - 1; i >= 0; --i) leaving << m_entries[i].page;
    } else if (LeaveGuard::hasUnsavedChanges(currentPage())) {
        leaving << currentPage();
    }
    QCoro::Task<bool> asking = LeaveGuard::mayLeave(leaving);
    if (!co_await std::move(asking) || !self)
        co_return false;
    // The push has to come before the removals. With [A, B] and C opened as the only page, the
    // stack becomes [A, B, C], and removing B and then A leaves [C]. The other way round, A would
    // be the last entry and pop would refuse it.
    self->push(route);
    for (const QPointer<QWidget>& page : leaving)
        if (page && self)
            self->remove(page);
    co_return true;
}

// The root page cannot be popped; it is exchanged through setRootPage or pushReplacement.
bool Navigator::canPop() const {
    return m_entries.size() > 1;
}

int Navigator::depth() const {
    return m_entries.size();
}

QWidget* Navigator::currentPage() const {
    return m_entries.isEmpty() ? nullptr : m_entries.last().page.data();
}

RouteSettings Navigator::currentRoute() const {
    return m_entries.isEmpty() ? RouteSettings{} : m_entries.last().settings;
}

#include "navigator.moc"
