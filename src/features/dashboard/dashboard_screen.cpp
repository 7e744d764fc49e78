/*
 * Shows the business's figures as one scrolling page that is thrown away and rebuilt as a whole.
 * loadDashboard sets the state flags, fetchFigures reads the summary and the overdue count side by
 * side, showFigures stores them in members, and showState picks the spinner, the error view or
 * buildContent. On the first load, figures kept from the last visit may stand in: the top sections
 * are built at once, and the first paint, caught by eventFilter, leads to finishContent, which
 * builds the rest and starts the request. Figures must be stored before showState runs, because
 * the sections read them from members.
 */
#include "features/dashboard/dashboard_screen.h"

#include "core/platform/clock.h"
#include "ui_base/widgets/spinner_ring.h"

// Before app_scaffold.h, whose inline accessors need the whole type.

#include "core/models/dashboard_tables.h"
#include "core/repositories/dashboard_repository.h"
#include "core/repositories/sales_repository.h"
#include "core/services/auth_service.h"
#include "core/utils/app_error.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "core/utils/rbac.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/shell_hooks.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/detail_body.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/info_card.h"
#include "ui_base/widgets/line_chart.h"
#include "ui_base/widgets/period_selector.h"
#include "ui_base/widgets/pill.h"
#include "ui_base/widgets/ratio_grid.h"
#include "ui_base/widgets/share_bar.h"
#include "ui_base/widgets/tinted_tile.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QDateTime>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <utility>
#include <variant>

namespace {

using Tone = AppTheme::Tone;
using Named = AppTheme::Named;
using ui::card;
using ui::linkButton;
using ui::plainLabel;

QColor tone(Tone t) {
    return AppTheme::tone(t);
}
QColor named(Named n) {
    return AppTheme::named(n);
}

// A quick action's colour: a tone or a named colour.
using Hue = std::variant<Tone, Named>;
// Resolves either kind of colour to a QColor and then passes it through readableOnPage, so the
// result depends on the theme in force at the call. Whatever is drawn with it has to be drawn
// again after a theme change.
QColor colourOf(Hue hue) {
    const QColor c =
        std::holds_alternative<Tone>(hue) ? tone(std::get<Tone>(hue)) : named(std::get<Named>(hue));
    return AppTheme::current().readableOnPage(c);
}

// Row limits for the two lists, applied when showFigures fills the models. m_summary itself still
// holds whatever the reply contained, so the checks on its lists in buildContent are not affected
// by these caps.
constexpr int kRecentInvoiceRows = 5;
constexpr int kLowStockRows = 3;

// For texts that go through translateUiText; msg below looks its texts up in the message set
// instead. The two are separate lookups, so a text must go through the one that knows it.
QString t(const QString& english) {
    return translateUiText(english);
}

// The screen's own texts, from the fixed message set of the active language.
QString msg(const char16_t* english) {
    return AppLocalizations::of().message(english);
}

// The double overload exists for the chart, whose axis values are plain doubles; the Money
// overload converts and ends up here too, so both give the same form without decimals.
QString moneyText(double amount) {
    return CurrencyUtils::formatNoDecimal(amount);
}
QString moneyText(Money amount) {
    return moneyText(amount.toDouble());
}

// A card's icon: the card shows only its normal look, so the glyph is drawn
// once, without the disabled look glyphs::icon also draws.
QIcon cardIcon(Glyph glyph, const QColor& colour) {
    return QIcon(glyphs::pixmap(glyph, colour, 20));
}

QLabel* heading(const QString& text, QWidget* parent) {
    return ui::sectionHeading(text, parent);
}

// The height a section of the content takes in a column `width` wide, before
// the column is laid out.
int heightOf(QLayoutItem* item, int width) {
    // Spacings and stretches in the column are layout items without a widget, so their size hint
    // is all there is to go by.
    QWidget* widget = item->widget();
    if (!widget)
        return item->sizeHint().height();
    // A RatioGrid is asked first, for the height it would have at this width. Other widgets answer
    // through heightForWidth when they wrap, or through their size hint when their height does not
    // depend on the width.
    if (const auto* grid = qobject_cast<const RatioGrid*>(widget))
        return grid->heightAt(width);
    return widget->hasHeightForWidth() ? widget->heightForWidth(width)
                                       : widget->sizeHint().height();
}

QList<PeriodSelector::Option> periodOptions() {
    QList<PeriodSelector::Option> options;
    for (const auto& def : dashboard::periods()) options.append({def.key, def.label});
    return options;
}

}  // namespace

// The order matters here: the models, the body and its scroll area, and the scaffold must exist
// before loadDashboard is called at the end, because it runs up to its first wait at once and may
// already build the whole page.
DashboardScreen::DashboardScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DashboardScreen"));
    m_lowStock = new TableModel({}, this);
    m_topCustomers = new TableModel({}, this);
    m_recentInvoices = new TableModel({}, this);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    // App-bar actions: the two entry buttons and refresh.
    // Both wear the same icon, drawn once.
    const QIcon plus = glyphs::icon(Glyph::Plus, named(Named::OnBrand), 16);
    // `hue` is generic because the two buttons pass different types, a Tone and a Named colour,
    // and setButtonTone is picked by type.
    const auto entryButton = [&](const char* name, auto hue, const char* route) {
        auto* button = new QPushButton;
        button->setObjectName(QLatin1String(name));
        button->setIcon(plus);
        button->setCursor(Qt::PointingHandCursor);
        AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Compact);
        AppTheme::setButtonTone(button, hue);
        // Copied into a QString that the click handler holds by value, since the handler is called
        // long after this lambda's arguments are gone.
        const QString target = QLatin1String(route);
        connect(button, &QPushButton::clicked, this, [this, target] { open(target); });
        return button;
    };
    QPushButton* sale = entryButton("saleButton", Tone::Brand, "/invoices/add");
    QPushButton* purchase =
        entryButton("purchaseButton", Named::DeepBrand, "/purchase-invoices/add");
    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setCursor(Qt::PointingHandCursor);
    refresh->setIconSize(QSize(20, 20));
    // loadDashboard catches everything; nobody needs to await it.
    connect(refresh, &QPushButton::clicked, this, [this] { loadDashboard(); });

    // The body's spinner and error view (with Retry) are the shared ones; the
    // figures scroll in a page of the dashboard's own, rebuilt on each load.
    m_body = new DetailBody;
    // Created inside m_body straight away, for the same reason the scaffold is created inside the
    // screen: moving a built tree styles it again.
    m_scroll = new QScrollArea(m_body);
    m_scroll->setObjectName(QStringLiteral("dashboardScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_body->setContent(m_scroll);

    // The wide "New" button opens the quick-create sheet.
    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("newButton"));
    fab->setText(QStringLiteral("New"));
    fab->setIcon(glyphs::icon(Glyph::Plus, named(Named::OnBrand), 18));
    fab->setCursor(Qt::PointingHandCursor);
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::ExtendedFab);
    AppTheme::setButtonTone(fab, Tone::Brand);
    connect(fab, &QPushButton::clicked, this, [this] { shell_hooks::openQuickCreate(this); });

    // Made inside the screen: a scaffold moved in once built has every
    // widget of it styled over again.
    m_scaffold =
        new AppScaffold(businessTitle(), m_body, {sale, purchase, refresh}, fab, nullptr, this);
    outer->addWidget(m_scaffold);

    // Without stores or an auth service the screen still works with its fallback texts. A change
    // of session updates the title and the user name in place; which sections the role may see is
    // decided in buildContent.
    if (AppStores* all = AppStores::current()) {
        if (AuthService* auth = all->find<AuthService>())
            connect(auth, &AuthService::changed, this, [this] { refreshSessionTexts(); });
    }
    // Icons on the page are pixmaps painted in the theme's colours, so recolouring means building
    // the page again. While the spinner or the error is up there is no page to redo; the next
    // showState builds one in the new colours. The refresh icon is set only here, as it follows
    // the app bar's foreground.
    AppTheme::bindColors(this, [this, refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
        if (m_body->state() == DetailBody::State::Shown)
            buildContent();
    });
    // The page's labels hold text already translated, so a change of language rebuilds it just as
    // a change of theme does. The three app-bar buttons outlive the page and are retexted in
    // place.
    bindUiTexts(this, [this, sale, purchase, refresh] {
        sale->setText(t(QStringLiteral("Sale")));
        purchase->setText(t(QStringLiteral("Purchase")));
        refresh->setToolTip(t(QStringLiteral("Refresh")));
        refreshSessionTexts();
        if (m_body->state() == DetailBody::State::Shown)
            buildContent();
    });

    // A returning user's first frame is the figures kept from the last visit,
    // read here rather than after a first paint of the spinner; the server's
    // reply replaces them.
    if (std::optional<DashboardRepository::KeptFigures> kept =
            DashboardRepository::instance().keptFigures(m_period)) {
        // The figures go into the members before loadDashboard runs, and the flag tells that one
        // call that they may be shown. Without the flag it would put the spinner over them.
        showFigures(std::move(kept->summary), kept->overdueCount);
        m_keptForFirstLoad = true;
    }
    loadDashboard();
}

namespace {

// Looked up afresh on each call rather than stored, so callers see the present session. Null when
// there are no stores or no auth service among them; each caller handles that.
AuthService* authService() {
    AppStores* all = AppStores::current();
    return all ? all->find<AuthService>() : nullptr;
}

}  // namespace

// Decides whether profit, cash, bank and the receivable and payable totals are put on the page.
// Without an auth service the role is passed as nullopt and the permission check settles the
// outcome.
bool DashboardScreen::seesBooks() const {
    const AuthService* auth = authService();
    return Rbac::can(auth ? auth->role() : std::nullopt, Permission::viewReports);
}

// Falls through three cases to the fixed title: no auth service, no business profile, or a profile
// whose name is empty.
QString DashboardScreen::businessTitle() const {
    const AuthService* auth = authService();
    const std::optional<BusinessProfile> profile = auth ? auth->businessProfile() : std::nullopt;
    const QString business = profile ? profile->name : QString();
    return business.isEmpty() ? QStringLiteral("Veltrona ERP") : business;
}

// Writes into existing labels, so a session change needs no rebuild. Either label may be missing:
// the scaffold while the constructor is still running, the user name before a banner has been
// built. buildContent calls this too, because the banner leaves its name label empty.
void DashboardScreen::refreshSessionTexts() {
    const AuthService* auth = authService();
    const QString user = auth ? auth->userName() : QString();
    if (m_scaffold)
        m_scaffold->titleLabel()->setText(businessTitle());
    if (m_userName)
        m_userName->setText(user.isEmpty() ? QStringLiteral("User") : user);
}

// Every tile, link and button on the screen that leads to another route goes through here. If no
// Navigator is found for the screen, the click does nothing.
void DashboardScreen::open(const QString& route, const QVariant& argument) {
    if (Navigator* nav = Navigator::of(this))
        nav->push(route, argument);
}

// A key that matches none of the known periods is shown as it is, so the banner and the summary
// title never end up without a label for it.
QString DashboardScreen::periodLabel() const {
    for (const auto& def : periods()) {
        if (def.key == m_period)
            return def.label;
    }
    return m_period;
}

// Choosing the period already shown does not reload; Refresh is the way to do that. m_period has
// to change before the load starts, because fetchFigures reads it for the request and the rebuilt
// selector marks it as chosen.
void DashboardScreen::setPeriod(const QString& key) {
    if (key == m_period)
        return;
    m_period = key;
    loadDashboard();
}

namespace {

// A null `error` means success. On failure `value` stays default-constructed (0 for the overdue
// count, an empty summary), so `error` has to be checked before the value is used.
template <typename T>
struct Outcome {
    T value{};
    std::exception_ptr error;
};

// Each read keeps its failure rather than throwing, so that both requests
// run at once and each is awaited to its end.
QCoro::Task<Outcome<DashboardSummary>> readSummary(QString period) {
    // The period is taken by value, so the coroutine's frame holds its own copy while it waits,
    // even if the screen picks another period or is destroyed meanwhile.
    Outcome<DashboardSummary> out;
    try {
        out.value = co_await DashboardRepository::instance().getSummary(period);
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

QCoro::Task<Outcome<int>> readOverdueCount() {
    Outcome<int> out;
    try {
        out.value = co_await SalesRepository::instance().getOverdueCount();
    } catch (...) {
        out.error = std::current_exception();
    }
    co_return out;
}

}  // namespace

// With kept figures the sequence is: both flags on, page built, timer started, return; the request
// follows from the paint or the timer. Without them it is: spinner, then the request at once.
// Since the kept flag is used up by the first call, pressing Refresh a moment later takes the
// second path and also cancels the waiting request.
QCoro::Task<> DashboardScreen::loadDashboard() {
    m_loading = true;
    m_error.clear();
    // Only the first load stands the kept figures in; a later one (another
    // period, Refresh, Retry) shows the spinner.
    m_showingKept = std::exchange(m_keptForFirstLoad, false);
    // The kept figures are what the start shows: the request (which opens the
    // network module on a first start) waits until they have painted, or for
    // a screen that does not paint (behind the PIN page, minimised) a while.
    m_fetchAfterPaint = m_showingKept;
    // Must come after both flags are set: buildContent reads m_showingKept to decide whether it
    // may put off sections, and m_fetchAfterPaint to decide whether to watch for the first paint.
    showState();
    if (m_fetchAfterPaint) {
        constexpr int kFetchLatestMs = 1000;
        // The upper limit on the wait. If the page paints after 50 ms the request starts then and
        // the timer later finds the flag cleared; if it never paints, the request starts at 1000
        // ms. With `this` as context the timer cannot fire into a destroyed screen.
        QTimer::singleShot(kFetchLatestMs, this, [this] { fetchAfterPaint(); });
        co_return;
    }
    co_await fetchFigures();
}

// Reached from finishContent and from the timer, in either order. Whoever comes first takes the
// flag and starts the request; the other finds it false and does nothing.
void DashboardScreen::fetchAfterPaint() {
    // Once: a load started meanwhile (Refresh, another period) cleared it.
    if (std::exchange(m_fetchAfterPaint, false))
        fetchFigures();
}

// The screen can be closed while a reply is awaited, and the coroutine lives on regardless. That
// is why the pointer is checked after the waits before a member is touched, also on the way
// through the catch block.
QCoro::Task<> DashboardScreen::fetchFigures() {
    QPointer<DashboardScreen> self(this);
    try {
        // A QCoro task starts running when it is created, so both requests are under way before
        // the first co_await. Waiting for them one after the other therefore takes about as long
        // as the slower one, not the sum of the two.
        auto summaryTask = readSummary(m_period);
        auto overdueTask = readOverdueCount();
        Outcome<DashboardSummary> summary = co_await std::move(summaryTask);
        const Outcome<int> overdue = co_await std::move(overdueTask);
        if (!self)
            co_return;
        // Errors are looked at only after both tasks have ended. The summary's comes first, so if
        // both reads fail its message is the one shown. A failure of the overdue count alone also
        // counts as a failed load, and the new summary is not shown.
        if (summary.error)
            std::rethrow_exception(summary.error);
        if (overdue.error)
            std::rethrow_exception(overdue.error);
        showFigures(std::move(summary.value), overdue.value);
        m_loading = false;
        m_showingKept = false;
        m_error.clear();
    } catch (...) {
        if (!self)
            co_return;
        m_loading = false;
        m_showingKept = false;
        m_error = friendlyError(std::current_exception());
    }
    showState();
    if (m_error.isEmpty()) {
        // The count is handed over for the next start, where keptFigures returns it with the
        // summary. This is done after showState, so the page does not wait for it, and only on
        // success, since m_overdueCount is otherwise still the earlier value.
        co_await DashboardRepository::instance().keepOverdueCount(m_overdueCount);
        if (!self)
            co_return;
    }
    // Emitted after a failed load as well as a good one, so a listener learns that loading has
    // ended, not that it succeeded. It is skipped when the screen is destroyed on the way.
    emit loadFinished();
}

// The one entry for figures, kept or fetched. The models are filled from m_summary after the move,
// not from the parameter, which is empty by then. Nothing is drawn here; the caller follows up
// with showState, directly or through loadDashboard.
void DashboardScreen::showFigures(DashboardSummary summary, int overdueCount) {
    m_summary = std::move(summary);
    dashboard::fillLowStock(*m_lowStock, m_summary.lowStock, kLowStockRows);
    dashboard::fillTopCustomers(*m_topCustomers, m_summary.topCustomers);
    dashboard::fillRecentInvoices(*m_recentInvoices, m_summary.recentInvoices, kRecentInvoiceRows);
    m_overdueCount = overdueCount;
}

// The order of the tests decides. Loading wins unless kept figures stand in: on a first start
// m_loading and m_showingKept are both true and m_error has just been cleared, so control falls
// through to the page. An error is looked at next, and the page is built only when neither
// applies.
void DashboardScreen::showState() {
    if (m_loading && !m_showingKept) {
        m_body->showLoading();
        return;
    }
    if (!m_error.isEmpty()) {
        m_body->showError(m_error, [this] { loadDashboard(); });
        m_body->errorView()->setObjectName(QStringLiteral("dashboardError"));
        return;
    }
    buildContent();
    m_body->showContent();
}

void DashboardScreen::buildContent() {
    // Remembered so that a rebuild for a new theme, language or reply leaves the reader at the
    // same place instead of jumping to the top.
    const int scrollY = m_scroll->verticalScrollBar() ? m_scroll->verticalScrollBar()->value() : 0;
    // Sections still waiting hold a pointer to the previous content widget, which setWidget
    // deletes further down. Running one after that would write to freed memory, so they are
    // dropped first.
    m_restOfContent.clear();
    // Made inside the scroll area's viewport: a tree moved there once built
    // has every widget styled over again.
    auto* content = new QWidget(m_scroll->viewport());
    content->setObjectName(QStringLiteral("dashboardContent"));
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 16, 16, 88);  // room for the floating button at the end
    column->setSpacing(12);
    // The stretch stays the last item and takes up the spare height, which keeps a short page at
    // the top of the view.
    column->addStretch(1);

    // Each section goes above the closing stretch.
    const auto put = [content, column](QWidget* section) {
        // With only the stretch present count() is 1 and the section goes to index 0; with two
        // sections before it count() is 3 and the next goes to index 2.
        column->insertWidget(column->count() - 1, section);
        // Qt does not show a child added to a parent that is already visible. That happens to
        // sections built by finishContent; those made before setWidget appear together with the
        // content.
        if (content->isVisible())
            section->show();
    };
    const auto gap = [column] {
        // Adds 4 px to the column's own 12 px, so groups of sections stand a little further apart
        // than the parts within one.
        column->insertSpacing(column->count() - 1, 4);
    };
    // Each section is a closure so that it can be run now or later. The captures are by value
    // because a postponed one runs after this method has returned and its locals are gone.
    QList<std::function<void()>> sections;
    sections << [this, content, put] {
        // The label belongs to the content about to be deleted. It is let go of before the new
        // banner sets its own, so refreshSessionTexts never writes to the old one.
        m_userName = nullptr;
        put(greetingBanner(content));
    };
    sections << [this, content, put] {
        put(new PeriodSelector(
            periodOptions(), m_period, [this](const QString& key) { setPeriod(key); }, content));
        put(periodLabelRow(content));
    };
    sections << [this, content, put, gap] {
        put(periodKpis(content));
        gap();
    };
    // Asked at each build, so a changed role takes effect with the next one. The banner, the KPI
    // tiles and the outstanding row make the same check for their own parts.
    if (seesBooks()) {
        sections << [this, content, put, gap] {
            put(heading(t(QStringLiteral("Balances")), content));
            put(balanceRow(content));
            gap();
        };
    }
    sections << [this, content, put, gap] {
        put(heading(msg(u"Outstanding"), content));
        put(outstandingRow(content));
        gap();
    };
    sections << [this, content, put] {
        put(heading(msg(u"Quick Actions"), content));
        put(quickActions(content));
    };
    // The next three sections are left out, heading included, when there is nothing to show in
    // them; recent invoices differs and shows a card of its own when empty.
    if (!m_summary.lowStock.isEmpty())
        sections << [this, content, put] {
            put(lowStockAlert(content));
        };
    if (m_summary.revenueTrend)
        sections << [this, content, put] {
            // The optional is read when the section runs, which may be after the first paint. That
            // holds because fetchFigures replaces m_summary and rebuilds the page without a wait
            // in between, and the rebuild discards waiting sections.
            put(revenueTrendChart(content, *m_summary.revenueTrend));
        };
    if (!m_summary.topCustomers.isEmpty())
        sections << [this, content, put] {
            put(topCustomersChart(content));
        };
    sections << [this, content, put] {
        put(recentInvoices(content));
    };

    // The figures kept from the last visit, at the top: the sections down to
    // the bottom of the view are made now and the rest once they have
    // painted, so the start shows them sooner. The server's figures, or a
    // screen scrolled down, are made whole.
    const bool onScreen = m_showingKept && scrollY == 0;
    const QSize view = viewSize();
    const QMargins margins = column->contentsMargins();
    // The width left for the sections. In a view 1000 wide and 700 high it is 1000 - 16 - 16 =
    // 968, and `filled` starts at the top margin of 16. A banner 180 high then brings `filled` to
    // 16 + 180 + 12 = 208, and building goes on until it reaches 700.
    const int width = view.width() - margins.left() - margins.right();
    int filled = margins.top();
    int measured = 0;  // the items of `column` counted in `filled`
    qsizetype made = 0;
    while (made < sections.size()) {
        sections[made++]();
        if (!onScreen)
            continue;
        // One section can add several items, such as a heading, a grid and a gap, so this catches
        // up on all those added since the last pass. It stops before the closing stretch, which is
        // not content.
        for (; measured < column->count() - 1; ++measured)
            filled += heightOf(column->itemAt(measured), width) + column->spacing();
        if (filled >= view.height())
            break;
    }
    // Empty when the loop ran to the end, which is what happens whenever kept figures are not
    // being shown from the top.
    m_restOfContent = sections.mid(made);

    m_scroll->setWidget(content);  // deletes the previous content
    // Needed after each build, because greetingBanner creates the user name label without text.
    // The banner is the first section and at least one is made above, so the label exists by now.
    refreshSessionTexts();
    m_scroll->verticalScrollBar()->setValue(scrollY);
    // The first paint matters in two cases: sections are waiting, or the request is. Even when the
    // whole page fits into the view, the filter is needed as long as the request waits for that
    // paint.
    if (!m_restOfContent.isEmpty() || m_fetchAfterPaint)
        content->installEventFilter(this);
}

// Gives buildContent the height to fill before the page has ever been laid out. An estimate that
// is too large only means that more sections are made up front.
QSize DashboardScreen::viewSize() const {
    if (m_body->isVisible())
        return m_body->size();
    // Not shown yet, so not laid out: the room of the window it will show in,
    // or of the screen when that window opens maximised or is not there yet.
    // Never smaller than the body, so nothing in view is left out.
    const QWidget* frame = window();
    // A window may have no screen to report; the fixed size then stands in so that there is still
    // a height to fill.
    const QScreen* screen = frame->screen();
    const QSize available = screen ? screen->availableSize() : QSize(1920, 1080);
    // `frame == this` means the screen has not been put into a window yet, since window() returns
    // the widget itself when it has no parent window.
    if (frame == this || (frame->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)))
        return available;
    return frame->size();
}

bool DashboardScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only the content now in the scroll area counts; a paint of any other watched object passes
    // through untouched.
    if (event->type() == QEvent::Paint && watched == m_scroll->widget()) {
        // The filter works once per build. Left in place, each repaint from scrolling or hovering
        // would queue finishContent again.
        watched->removeEventFilter(this);
        // Queued: the paint under way ends, and its frame is shown, first.
        QMetaObject::invokeMethod(
            this, [this] { finishContent(); }, Qt::QueuedConnection);
    }
    // The paint itself is not swallowed: the event goes on to the content, which draws as usual.
    return QWidget::eventFilter(watched, event);
}

void DashboardScreen::finishContent() {
    // Taken first: a section never runs twice, whatever it sets off.
    const QList<std::function<void()>> rest = std::exchange(m_restOfContent, {});
    // The sections add themselves above the stretch of the content already on view, so nothing
    // that is visible moves. They come before the request, so the page is complete with the kept
    // figures by the time a reply can replace them.
    for (const std::function<void()>& section : rest) section();
    fetchAfterPaint();
}

QWidget* DashboardScreen::greetingBanner(QWidget* parent) {
    // The banner's colours come from the theme, which keeps each of its texts
    // readable (at least 4.5:1) against the fill beneath it.
    const AppTheme::BrandBanner& colours = AppTheme::current().banner;
    auto* banner = new QFrame(parent);
    banner->setObjectName(QStringLiteral("greetingBanner"));
    AppTheme::setSurfaceRole(banner, AppTheme::SurfaceRole::Banner);
    // Sets the ink meant for the brand fill on each label; the ordinary text colour belongs to the
    // page, not to the banner.
    const auto bannerLabel = [](const QString& text, QWidget* parent) {
        QLabel* label = plainLabel(text, parent);
        AppTheme::setTextTone(label, Named::OnBrand);
        return label;
    };
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(20, 18, 20, 18);
    column->setSpacing(14);

    auto* top = new QHBoxLayout;
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* greeting = bannerLabel(t(dashboard::greetingFor(Clock::timeNow())), banner);
    greeting->setObjectName(QStringLiteral("greeting"));
    AppTheme::setFontSize(greeting, 13);
    // Left empty on purpose of order: refreshSessionTexts fills it at the end of buildContent, so
    // the fallback for a missing name is kept in one place.
    m_userName = bannerLabel(QString(), banner);
    m_userName->setObjectName(QStringLiteral("userName"));
    AppTheme::setFontSize(m_userName, 22, QFont::Bold);
    // Written with English day and month names whatever the active language is: the weekday in
    // full, the day without a leading zero, a short month and the year. Clock supplies the day, so
    // it agrees with the greeting's time source.
    auto* date = bannerLabel(
        QLocale(QLocale::English).toString(Clock::today(), QStringLiteral("dddd, d MMM yyyy")),
        banner);
    date->setObjectName(QStringLiteral("todayDate"));
    AppTheme::setFontSize(date, 12);
    texts->addWidget(greeting);
    texts->addWidget(m_userName);
    texts->addWidget(date);
    top->addLayout(texts, 1);
    auto* shop = new TintedTile(colours.text, 0.16, 26, banner);
    shop->setFixedSize(52, 52);
    shop->setPixmap(glyphs::pixmap(Glyph::Storefront, colours.text, 30));
    top->addWidget(shop, 0, Qt::AlignVCenter);
    column->addLayout(top);

    auto* stats = new QHBoxLayout;
    stats->setSpacing(10);
    // Makes one figure box and adds it with stretch 1, so the boxes share the width equally: one
    // box across the banner for a role without access to the books, three with it.
    const auto stat = [&](const QString& name, const QString& label, Money amount, Named valueInk) {
        auto* box = new QFrame(banner);
        box->setObjectName(name);
        AppTheme::setSurfaceRole(box, AppTheme::SurfaceRole::BannerPanel);
        auto* boxColumn = new QVBoxLayout(box);
        boxColumn->setContentsMargins(12, 8, 12, 8);
        boxColumn->setSpacing(2);
        auto* caption = plainLabel(label, box);
        AppTheme::setFontSize(caption, 11);
        caption->setObjectName(QStringLiteral("bannerCaption"));
        AppTheme::setTextRole(caption, AppTheme::TextRole::BannerCaption);
        auto* value = plainLabel(moneyText(amount), box);
        value->setObjectName(QStringLiteral("bannerValue"));
        AppTheme::setFontSize(value, 16, QFont::Bold);
        AppTheme::setTextTone(value, valueInk);
        boxColumn->addWidget(caption);
        boxColumn->addWidget(value);
        stats->addWidget(box, 1);
    };
    const QString label = t(periodLabel());
    const Money profit = m_summary.periodProfit;
    stat(QStringLiteral("bannerSales"), label + QLatin1Char(' ') + t(QStringLiteral("Sales")),
         m_summary.periodSales, Named::OnBrand);
    if (seesBooks()) {
        // The ink shows the direction of the result; isGain also decides what a result of zero
        // looks like. The variants for the brand fill are used here, while the KPI tile below uses
        // the page's success and danger tones.
        stat(QStringLiteral("bannerProfit"), label + QLatin1Char(' ') + t(QStringLiteral("Profit")),
             profit, dashboard::isGain(profit) ? Named::GainOnBrand : Named::LossOnBrand);
        stat(QStringLiteral("bannerCash"), t(QStringLiteral("Cash in Hand")), m_summary.cashBalance,
             Named::OnBrand);
    }
    column->addLayout(stats);
    return banner;
}

QWidget* DashboardScreen::periodLabelRow(QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(2, 0, 2, 0);
    layout->setSpacing(8);
    auto* title =
        plainLabel(t(periodLabel()) + QLatin1Char(' ') + t(QStringLiteral("Summary")), row);
    title->setObjectName(QStringLiteral("periodTitle"));
    AppTheme::setFontSize(title, 15, QFont::Bold);
    layout->addWidget(title);
    const QString dates = dashboard::periodDateText(m_period, m_summary.dateFrom, m_summary.dateTo);
    // The date range is left out when periodDateText has nothing to say for the period, and the
    // title then stands alone.
    if (!dates.isEmpty()) {
        auto* range = plainLabel(dates, row);
        range->setObjectName(QStringLiteral("periodDates"));
        AppTheme::setTextTone(range, Tone::Muted);
        AppTheme::setFontSize(range, 12);
        layout->addWidget(range);
    }
    layout->addStretch(1);
    return row;
}

// Yields three tiles, or four when the role may see the books. The profit tile changes both glyph
// and tone with the result, so a loss can be told apart without relying on colour.
QWidget* DashboardScreen::periodKpis(QWidget* parent) {
    struct KpiDef {
        QString label;
        Money amount;
        Glyph icon;
        Tone tone;
        QString route;
    };
    const Money profit = m_summary.periodProfit;
    const bool gain = dashboard::isGain(profit);
    QList<KpiDef> defs = {
        {QStringLiteral("Sales"), m_summary.periodSales, Glyph::TrendUp, Tone::Success,
         QStringLiteral("/invoices")},
        {QStringLiteral("Purchases"), m_summary.periodPurchase, Glyph::TrendDown, Tone::Danger,
         QStringLiteral("/purchase-invoices")},
        {QStringLiteral("Expenses"), m_summary.periodExpenses, Glyph::MoneyOff, Tone::Warning,
         QStringLiteral("/expenses")},
    };
    if (seesBooks())
        defs.append({QStringLiteral("Net Profit"), profit,
                     gain ? Glyph::LineChart : Glyph::TrendDown,
                     gain ? Tone::Success : Tone::Danger, QStringLiteral("/profit-loss")});
    auto* grid = new RatioGrid({700, 4, 2, 2.0, 1.45, 10}, parent);
    grid->setObjectName(QStringLiteral("periodKpis"));
    for (const KpiDef& def : defs) {
        // Copied for the click handler, which outlives `defs`; a reference to the loop's entry
        // would dangle as soon as this method returns.
        const QString route = def.route;
        auto* tile =
            new InfoCard(def.label, moneyText(def.amount), cardIcon(def.icon, tone(def.tone)),
                         tone(def.tone), QString(), [this, route] { open(route); });
        grid->add(tile);
    }
    return grid;
}

// Makes no check of the role itself: buildContent adds this section only when seesBooks allows it,
// and another caller would have to do the same.
QWidget* DashboardScreen::balanceRow(QWidget* parent) {
    auto* grid = new RatioGrid({500, 2, 2, 3.2, 2.0, 10}, parent);
    grid->setObjectName(QStringLiteral("balances"));
    grid->add(new InfoCard(msg(u"Cash in Hand"), moneyText(m_summary.cashBalance),
                           cardIcon(Glyph::Wallet, tone(Tone::Brand)), tone(Tone::Brand), QString(),
                           [this] { open(QStringLiteral("/cash-book")); }));
    grid->add(new InfoCard(msg(u"Bank Balance"), moneyText(m_summary.bankBalance),
                           cardIcon(Glyph::Bank, named(Named::Sky)), named(Named::Sky), QString(),
                           [this] { open(QStringLiteral("/banks")); }));
    return grid;
}

QWidget* DashboardScreen::outstandingRow(QWidget* parent) {
    auto* grid = new RatioGrid({700, 3, 2, 2.5, 1.6, 10}, parent);
    grid->setObjectName(QStringLiteral("outstanding"));
    // One flag drives both the caption and the target of the receivable tile. With a count of 3 it
    // reads "3 overdue!" and opens the payment reminders; with 0 it reads "from customers" and
    // opens the outstanding list.
    const bool overdue = m_overdueCount >= 1;
    const QString receiveRoute =
        overdue ? QStringLiteral("/payment-reminders") : QStringLiteral("/outstanding");
    if (seesBooks()) {
        grid->add(new InfoCard(msg(u"To Receive"), moneyText(m_summary.receivable),
                               cardIcon(Glyph::ArrowDown, tone(Tone::Success)), tone(Tone::Success),
                               overdue
                                   ? QString::number(m_overdueCount) + QStringLiteral(" overdue!")
                                   : QStringLiteral("from customers"),
                               [this, receiveRoute] { open(receiveRoute); }));
        grid->add(new InfoCard(msg(u"To Pay"), moneyText(m_summary.payable),
                               cardIcon(Glyph::ArrowUp, tone(Tone::Warning)), tone(Tone::Warning),
                               QStringLiteral("to vendors"),
                               [this] { open(QStringLiteral("/outstanding")); }));
    }
    // Stands outside the role check, so this section has at least one tile for every role and its
    // heading is never left alone.
    grid->add(new InfoCard(
        QStringLiteral("Pending Orders"), QString::number(m_summary.pendingOrders),
        cardIcon(Glyph::Pending, named(Named::Sky)), named(Named::Sky),
        QStringLiteral("awaiting processing"), [this] { open(QStringLiteral("/sales-orders")); }));
    return grid;
}

QWidget* DashboardScreen::quickActions(QWidget* parent) {
    // The hue stays a variant here rather than a finished colour, because the theme calls below
    // take the tone or name itself while the glyph needs the resolved QColor.
    struct ActionDef {
        QString label;
        QString route;
        Glyph icon;
        Hue hue;
    };
    const QList<ActionDef> defs = {
        {QStringLiteral("Sale Invoice"), QStringLiteral("/invoices/add"), Glyph::Receipt,
         Tone::Brand},
        {QStringLiteral("Purchase"), QStringLiteral("/purchase-invoices/add"), Glyph::ShoppingBag,
         Tone::Warning},
        {QStringLiteral("Payment In"), QStringLiteral("/payment-in"), Glyph::CircleArrowDown,
         Tone::Success},
        {QStringLiteral("Payment Out"), QStringLiteral("/payment-out"), Glyph::CircleArrowUp,
         Named::Purple},
        {QStringLiteral("Add Item"), QStringLiteral("/products/add"), Glyph::Box, Named::Sky},
        {QStringLiteral("Expense"), QStringLiteral("/expenses/add"), Glyph::MoneyOff, Tone::Danger},
        {QStringLiteral("Customer"), QStringLiteral("/customers/add"), Glyph::AddPerson,
         Named::Teal},
        {QStringLiteral("Vendor"), QStringLiteral("/vendors/add"), Glyph::Storefront, Named::Brown},
    };
    auto* grid = new RatioGrid({600, 8, 4, 0.9, 0.9, 8}, parent);
    grid->setObjectName(QStringLiteral("quickActions"));
    for (const ActionDef& def : defs) {
        // The darkest colours (brown, teal) come lightened on the dark page.
        const QColor colour = colourOf(def.hue);
        auto* tile = new QPushButton(grid);
        tile->setObjectName(QStringLiteral("action ") + def.route);
        tile->setCursor(Qt::PointingHandCursor);
        // The visitor passes the held Tone or Named on with its own type, which selects the
        // matching setTint; the label's setTextTone is chosen in the same way.
        std::visit([tile](auto hue) { AppTheme::setTint(tile, hue); }, def.hue);
        auto* inner = new QVBoxLayout(tile);
        inner->setContentsMargins(4, 8, 4, 8);
        inner->setSpacing(6);
        auto* icon = new QLabel(tile);
        icon->setPixmap(glyphs::pixmap(def.icon, colour, 26));
        icon->setAlignment(Qt::AlignCenter);
        // Icon and label cover much of the tile. Letting the mouse pass through them makes the
        // whole surface behave as one button.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        auto* label = plainLabel(t(def.label), tile);
        label->setObjectName(QStringLiteral("actionLabel"));
        label->setAlignment(Qt::AlignCenter);
        label->setWordWrap(true);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        std::visit([label](auto hue) { AppTheme::setTextTone(label, hue); }, def.hue);
        AppTheme::setFontSize(label, 12, QFont::DemiBold);
        // Limits the wrapped label to two lines: with a line spacing of 15 px the cap is 15 * 2 +
        // 2 = 32 px. It has to follow setFontSize, since the measure is taken from the label's
        // font.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        inner->addStretch(1);
        inner->addWidget(icon);
        inner->addWidget(label);
        inner->addStretch(1);
        const QString route = def.route;
        connect(tile, &QPushButton::clicked, this, [this, route] { open(route); });
        grid->add(tile);
    }
    return grid;
}

// Built only when the summary lists low stock. The rows come from the model, so no more than
// kLowStockRows appear, and "View All" leads to the stock page for the others.
QWidget* DashboardScreen::lowStockAlert(QWidget* parent) {
    const TableModel& rows = *m_lowStock;
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("lowStockPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* warn = new QLabel(panel);
    warn->setPixmap(glyphs::pixmap(Glyph::Warning, tone(Tone::Warning), 20));
    auto* title = heading(msg(u"Low Stock Alerts"), panel);
    AppTheme::setTextTone(title, Tone::Warning);
    auto* all = linkButton(msg(u"View All"), panel);
    all->setObjectName(QStringLiteral("lowStockViewAll"));
    connect(all, &QPushButton::clicked, this, [this] { open(QStringLiteral("/stock")); });
    head->addWidget(warn);
    head->addWidget(title);
    head->addStretch(1);
    head->addWidget(all);
    column->addLayout(head);

    for (int i = 0; i < rows.rowCount(); ++i) {
        QFrame* item = card(panel);
        item->setObjectName(QStringLiteral("lowStockRow"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(14, 10, 14, 10);
        line->setSpacing(12);
        auto* icon = new QLabel(item);
        icon->setPixmap(glyphs::pixmap(Glyph::Box, tone(Tone::Warning), 22));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(1);
        auto* name = plainLabel(rows.index(i, dashboard::LowStockName).data().toString(), item);
        name->setObjectName(QStringLiteral("lowStockName"));
        AppTheme::setFontSize(name, 14, QFont::DemiBold);
        auto* stock = plainLabel(rows.index(i, dashboard::LowStockLevel).data().toString(), item);
        stock->setObjectName(QStringLiteral("lowStockLevel"));
        AppTheme::setTextTone(stock, Tone::Muted);
        AppTheme::setFontSize(stock, 12);
        texts->addWidget(name);
        texts->addWidget(stock);
        auto* badge = new Pill(QStringLiteral("Low"), tone(Tone::Warning), item);
        AppTheme::setFontSize(badge, 11, QFont::Bold);
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addWidget(badge);
        column->addWidget(item);
    }
    return panel;
}

// Reads `rows` only while building and copies them into the chart's points, so the chart keeps no
// reference to m_summary.
QWidget* DashboardScreen::revenueTrendChart(QWidget* parent, const QList<RevenuePoint>& rows) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("revenuePanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Revenue — Last 7 Days"), panel));
    QFrame* box = card(panel);
    auto* inner = new QVBoxLayout(box);
    inner->setContentsMargins(12, 14, 12, 8);
    auto* chart = new LineChart(box);
    chart->setObjectName(QStringLiteral("revenueChart"));
    chart->setFixedHeight(160);
    // A lambda rather than the function's name, because moneyText is overloaded and the name alone
    // would not say which one is meant.
    chart->setValueText([](double v) { return moneyText(v); });
    // The grid colour is made for the dark card; the light card takes its divider.
    if (!AppTheme::current().dark)
        chart->setGridColor(AppTheme::current().divider);
    QList<LineChart::Point> points;
    for (const RevenuePoint& row : rows)
        points.append({row.total.toDouble(), dashboard::chartLabel(row.date)});
    chart->setPoints(points);
    inner->addWidget(chart);
    column->addWidget(box);
    return panel;
}

QWidget* DashboardScreen::topCustomersChart(QWidget* parent) {
    const TableModel& rows = *m_topCustomers;
    // Takes the amount from the export role, which holds the Money value. The display text of the
    // same cell is formatted for reading and is used for the label further down.
    const auto totalOf = [&rows](int row) {
        return rows.index(row, dashboard::TopCustomerTotal)
            .data(TableModel::ExportRole)
            .value<Money>()
            .toDouble();
    };
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("topCustomersPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    column->addWidget(heading(QStringLiteral("Top Customers"), panel));
    QFrame* box = card(panel);
    auto* list = new QVBoxLayout(box);
    list->setContentsMargins(16, 14, 16, 14);
    list->setSpacing(12);
    // Starting at 1 keeps the division below from being one by zero when all totals are 0. With
    // totals of 500 and 200 the peak is 500 and the bars are 1.0 and 0.4 long; with only zeros
    // each is 0 / 1 = 0.
    double peak = 1;
    for (int i = 0; i < rows.rowCount(); ++i) peak = std::max(peak, totalOf(i));
    for (int i = 0; i < rows.rowCount(); ++i) {
        const double total = totalOf(i);
        auto* line = new QHBoxLayout;
        line->setSpacing(10);
        const QString fullName = rows.index(i, dashboard::TopCustomerName).data().toString();
        auto* name = plainLabel(QString(), box);
        name->setObjectName(QStringLiteral("topCustomerName"));
        name->setFixedWidth(100);
        AppTheme::setFontSize(name, 13);
        // Shortened to the same 100 px the label is fixed at, so the bars start at one line. The
        // font must be set beforehand because the cut is measured with it; the tooltip keeps the
        // full name.
        name->setText(name->fontMetrics().elidedText(fullName, Qt::ElideRight, 100));
        name->setToolTip(fullName);
        auto* bar = new ShareBar(total / peak, tone(Tone::Brand), box);
        bar->setObjectName(QStringLiteral("topCustomerBar"));
        bar->setProperty("fraction", total / peak);
        auto* amount =
            plainLabel(rows.index(i, dashboard::TopCustomerTotal).data().toString(), box);
        amount->setObjectName(QStringLiteral("topCustomerTotal"));
        amount->setFixedWidth(72);
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AppTheme::setFontSize(amount, 12, QFont::DemiBold);
        line->addWidget(name);
        line->addWidget(bar, 1, Qt::AlignVCenter);
        line->addWidget(amount);
        list->addLayout(line);
    }
    column->addWidget(box);
    return panel;
}

// Always part of the page, unlike the low stock and customer sections: an empty model gives a card
// inviting the first invoice. Otherwise the rows are those showFigures let into the model, at most
// kRecentInvoiceRows, and "View All" opens the whole list.
QWidget* DashboardScreen::recentInvoices(QWidget* parent) {
    auto* panel = new QWidget(parent);
    panel->setObjectName(QStringLiteral("recentInvoicesPanel"));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(0, 4, 0, 0);
    column->setSpacing(8);
    auto* head = new QHBoxLayout;
    head->addWidget(heading(msg(u"Recent Invoices"), panel));
    head->addStretch(1);
    auto* all = linkButton(msg(u"View All"), panel);
    all->setObjectName(QStringLiteral("invoicesViewAll"));
    connect(all, &QPushButton::clicked, this, [this] { open(QStringLiteral("/invoices")); });
    head->addWidget(all);
    column->addLayout(head);

    const TableModel& rows = *m_recentInvoices;
    if (rows.rowCount() == 0) {
        QFrame* empty = card(panel);
        empty->setObjectName(QStringLiteral("noInvoices"));
        auto* inner = new QVBoxLayout(empty);
        inner->setContentsMargins(16, 24, 16, 24);
        inner->setSpacing(10);
        auto* icon = new QLabel(empty);
        icon->setPixmap(glyphs::pixmap(Glyph::Receipt, tone(Tone::Muted), 40));
        icon->setAlignment(Qt::AlignCenter);
        auto* text = plainLabel(QStringLiteral("No invoices yet"), empty);
        text->setAlignment(Qt::AlignCenter);
        AppTheme::setTextTone(text, Tone::Muted);
        auto* create = new QPushButton(QStringLiteral("Create First Invoice"), empty);
        create->setObjectName(QStringLiteral("createFirstInvoice"));
        create->setCursor(Qt::PointingHandCursor);
        connect(create, &QPushButton::clicked, this,
                [this] { open(QStringLiteral("/invoices/add")); });
        inner->addWidget(icon);
        inner->addWidget(text);
        inner->addWidget(create, 0, Qt::AlignHCenter);
        column->addWidget(empty);
        // The heading with its link is already in place, so the empty card completes the panel and
        // the row loop is not needed.
        return panel;
    }

    for (int i = 0; i < rows.rowCount(); ++i) {
        const auto text = [&rows, i](int column) {
            return rows.index(i, column).data().toString();
        };
        // The data stored with the row, not one of its visible cells, is the argument for the
        // detail route. The card's handler holds a copy, so it stays valid when the model is
        // filled again.
        const QVariant invoiceId = rows.rowData(i);
        auto* item = new ClickableCard(
            [this, invoiceId] { open(QStringLiteral("/invoices/detail"), invoiceId); }, panel);
        item->setObjectName(QStringLiteral("recentInvoice"));
        auto* line = new QHBoxLayout(item);
        line->setContentsMargins(12, 10, 14, 10);
        line->setSpacing(12);
        auto* icon = new TintedTile(tone(Tone::Brand), 0.12, 20, item);
        icon->setFixedSize(40, 40);
        icon->setPixmap(glyphs::pixmap(Glyph::Receipt, tone(Tone::Brand), 20));
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* title = plainLabel(text(dashboard::InvoiceParty), item);
        title->setObjectName(QStringLiteral("invoiceParty"));
        AppTheme::setFontSize(title, 14, QFont::DemiBold);
        auto* subtitle = plainLabel(text(dashboard::InvoiceSubtitle), item);
        subtitle->setObjectName(QStringLiteral("invoiceSubtitle"));
        AppTheme::setTextTone(subtitle, Tone::Muted);
        AppTheme::setFontSize(subtitle, 12);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        auto* trailing = new QVBoxLayout;
        trailing->setSpacing(4);
        auto* total = plainLabel(text(dashboard::InvoiceTotal), item);
        total->setObjectName(QStringLiteral("invoiceTotal"));
        total->setAlignment(Qt::AlignRight);
        AppTheme::setFontSize(total, 14, QFont::Bold);
        const QString status = text(dashboard::InvoiceStatus);
        // The colour is derived from the status text shown in the cell, so invoiceStatusTone must
        // recognise the texts that fillRecentInvoices writes there.
        const QColor colour = ui::toneColor(dashboard::invoiceStatusTone(status));
        auto* badge = new Pill(status, colour, item);
        badge->setObjectName(QStringLiteral("statusBadge"));
        badge->setProperty("badgeColor", colour);
        AppTheme::setFontSize(badge, 10, QFont::Bold);
        badge->setContentsMargins(11, 1, 11, 1);  // slim, under the amount
        trailing->addWidget(total, 0, Qt::AlignRight);
        trailing->addWidget(badge, 0, Qt::AlignRight);
        line->addWidget(icon);
        line->addLayout(texts, 1);
        line->addLayout(trailing);
        column->addWidget(item);
    }
    return panel;
}
