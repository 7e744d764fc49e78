/*
 * Builds the side menu as one column of clickable rows and replaces that column whole whenever the
 * session, feature flags, language, theme, a section or the view changes. The constructor finds
 * the stores and loads the saved state first, because rebuild reads both. A click or key on a row
 * runs its callback, which opens a route, folds a section, leaves the simplified view or starts
 * the logout. Rows carry their route, section and selection as properties, and the focus handling
 * and the shown-lists read them back from there. Callbacks may replace or close the menu they came
 * from, so what is needed afterwards is copied first.
 */
#include "app/shell/erp_drawer.h"
#include "core/config/preference_keys.h"

#include "app/routes/app_routes.h"
#include "core/platform/clock.h"
#include "core/platform/preferences.h"
#include "core/providers/feature_flags_provider.h"
#include "core/services/auth_service.h"
#include "core/utils/error_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/permission_guard.h"
#include "ui_base/widgets/tinted_tile.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimeZone>
#include <QVBoxLayout>

namespace {

const QString kInstallDate = QString(PreferenceKeys::installDate);
const QString kStarterForced = QString(PreferenceKeys::starterViewForced);
// Followed by a section key, so each section has its own stored setting.
const QString kCollapsedPrefix = QString(PreferenceKeys::drawerCollapsedPrefix);
const QString kAccounting = QStringLiteral("ACCOUNTING");
const QColor kBlue = AppTheme::tone(AppTheme::Tone::Brand);
const QColor kRed = AppTheme::tone(AppTheme::Tone::Danger);
const QColor kMuted = AppTheme::tone(AppTheme::Tone::Muted);

// The header also derives its text width from these two widths, as its labels are filled before
// any layout has run.
constexpr int kSideBarWidth = 240;
constexpr int kSlideInWidth = 304;
// Days 0 to 6 after the install date show the simplified view, day 7 the full one, unless the user
// has chosen.
constexpr int kStarterDays = 7;

// Where every menu list starts and where each scroll leaves it, so a new
// page's menu opens where the last one was left.
double& sharedScrollOffset() {
    // One value for all drawers, kept while the program runs and not saved. The scroll bar handler
    // in the constructor writes it.
    static double offset = 0;
    return offset;
}

QDateTime now() {
    return Clock::now();
}

// A row that reacts to a click anywhere on it, and to Enter and Space when
// Tab has stopped at it; Up and Down move to the row above or below.
class ClickRow : public QWidget {
public:
    // A plain QWidget subclass paints a style sheet background only with WA_StyledBackground, and
    // WA_Hover repaints it as the pointer enters or leaves. StrongFocus lets both Tab and a click
    // give it the keyboard.
    ClickRow(std::function<void()> onClick, QWidget* parent)
        : QWidget(parent), m_onClick(std::move(onClick)) {
        setCursor(Qt::PointingHandCursor);
        setAttribute(Qt::WA_StyledBackground);
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // The click counts on release and only inside the row, so dragging off before letting go
        // cancels it.
        if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
            run();
    }
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Repeats of a held key are left out: a section header keeps the focus across a rebuild,
        // so holding Enter would fold and unfold it over and over.
        if (!event->isAutoRepeat() &&
            (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
            run();
            return;
        }
        // With Shift, Ctrl or another modifier held, these keys go on to the base class and stay
        // free for shortcuts.
        const bool plain = event->modifiers() == Qt::NoModifier;
        if ((key == Qt::Key_Down || key == Qt::Key_Up) && plain) {
            if (ClickRow* next = neighbour(key == Qt::Key_Down))
                moveTo(next);
            return;  // at either end the focus stays in the menu
        }
        // Home and End: the menu's first row (Dashboard) and its last (Logout).
        if ((key == Qt::Key_Home || key == Qt::Key_End) && plain) {
            if (ClickRow* end = edge(key == Qt::Key_End))
                moveTo(end);
            return;
        }
        QWidget::keyPressEvent(event);
    }

private:
    // Focus alone does not bring a row into view here, so the nearest scroll area above it is
    // asked to, with 24 px to spare above or below.
    static void moveTo(ClickRow* row) {
        row->setFocus(Qt::TabFocusReason);
        for (QWidget* w = row->parentWidget(); w; w = w->parentWidget())
            if (auto* area = qobject_cast<QScrollArea*>(w)) {
                area->ensureWidgetVisible(row, 0, 24);
                break;
            }
    }

    // The rows of the menu that take the keyboard, as they stand.
    QList<ClickRow*> rows() const {
        // Collected afresh on each key press, since a rebuild replaces the rows. Rows of a hidden
        // parent are left out, as isVisible looks at the ancestors too.
        QList<ClickRow*> out;
        for (QWidget* w : menu()->findChildren<QWidget*>()) {
            auto* row = dynamic_cast<ClickRow*>(w);  // no meta-object of its own
            if (row && row->isVisible() && row->isEnabled())
                out << row;
        }
        return out;
    }

    // The topmost (or bottommost) row of the menu.
    ClickRow* edge(bool last) const {
        // Rows sit in different holders and sections, so their own y values cannot be compared;
        // each position is first mapped to the menu. Null only when no row can take the keyboard.
        const QWidget* own = menu();
        ClickRow* best = nullptr;
        int bestY = 0;
        for (ClickRow* row : rows()) {
            const int y = row->mapTo(own, QPoint(0, 0)).y();
            if (!best || (last ? y > bestY : y < bestY)) {
                best = row;
                bestY = y;
            }
        }
        return best;
    }

    // The menu this row belongs to.
    const QWidget* menu() const {
        // Climbs until it meets the drawer. A row placed outside a drawer gets its topmost parent
        // instead, so the result is never null and mapTo always has an ancestor to map to.
        const QWidget* w = this;
        while (w->parentWidget() && !w->inherits("ErpDrawer")) w = w->parentWidget();
        return w;
    }

    // The nearest shown row below (or above) this one in the menu; null at
    // the end, so the focus does not wrap around.
    ClickRow* neighbour(bool forward) const {
        // Keeps the closest of the rows lying strictly on the wanted side. With rows at 100, 140
        // and 180 and this one at 100, Down takes 140, and 180 does not replace it because it is
        // farther; Up finds nothing and returns null.
        const QWidget* own = menu();
        const int here = mapTo(own, QPoint(0, 0)).y();
        ClickRow* best = nullptr;
        int bestY = 0;
        for (ClickRow* row : rows()) {
            if (row == this)
                continue;
            const int y = row->mapTo(own, QPoint(0, 0)).y();
            if ((forward ? y > here : y < here) && (!best || (forward ? y < bestY : y > bestY))) {
                best = row;
                bestY = y;
            }
        }
        return best;
    }

    void run() {
        if (!m_onClick)
            return;
        const auto action = m_onClick;  // the row may be rebuilt away by the action
        action();
    }

    std::function<void()> m_onClick;
};

// What tells a row of the menu from the others across rebuilds.
QString rowKey(const QWidget* row) {
    // For example "drawerItem|/invoices|" for an entry and "sectionHeader||SALES" for a header.
    // The simplified and the full view give the same route the same key, so the focus can follow
    // an entry from one to the other.
    return row->objectName() + QLatin1Char('|') + row->property("route").toString() +
           QLatin1Char('|') + row->property("section").toString();
}

QLabel* textLabel(const QString& text, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    // QLabel guesses the format by default, so a business name that looks like markup would be
    // rendered as rich text instead of shown as typed.
    label->setTextFormat(Qt::PlainText);
    return label;
}

QColor withAlpha(QColor c, double a) {
    c.setAlphaF(a);
    return c;
}

// The page of the navigator that holds `w`, else `w`'s window.
QWidget* holdingPage(QWidget* w) {
    // A page is a direct child of a navigator's stacked widget, so each step tests the parent and
    // returns the child. Outside a navigator the climb ends at the window.
    for (QWidget* p = w; p; p = p->parentWidget()) {
        if (auto* stack = qobject_cast<QStackedWidget*>(p->parentWidget());
            stack && Navigator::of(stack))
            return p;
        if (p->isWindow())
            return p;
    }
    return w;
}

// Makes `route` the navigator's only page.
void openAsOnlyPage(Navigator* nav, const QString& route) {
    // The old pages are listed before the push, so the new page is not among them, and removed
    // after it, so the stack does not run empty in between. With two pages open, the new one
    // becomes the third and then the first two go.
    QList<QWidget*> below;
    if (QStackedWidget* stack = nav->stack())
        for (int i = 0; i < stack->count(); ++i) below << stack->widget(i);
    nav->push(route);
    for (QWidget* page : below) nav->remove(page);
}

// Runs against the page rather than the menu, which may be gone already (a
// slide-in menu closes before asking).
QCoro::Task<> logoutFlow(QPointer<QWidget> page, QPointer<AuthService> auth,
                         QPointer<Navigator> nav) {
    // startLogout does not wait for this task, so nobody above could catch an exception; a failure
    // has to be shown from here.
    try {
        const auto title = translateUiText(QStringLiteral("Logout"));
        const auto question = translateUiText(QStringLiteral("Are you sure you want to logout?"));
        const auto cancel = translateUiText(QStringLiteral("Cancel"));
        const auto confirm = translateUiText(QStringLiteral("Logout"));
        const bool yes = co_await askToConfirm(page, title, question, cancel, confirm, true);
        // The session may have ended while the question stood open, so the pointer is tested after
        // the wait, not before it.
        if (!yes || !auth)
            co_return;
        // Must finish before the pages are replaced: if it throws, control goes to the handler
        // below and the user stays on the page they were on.
        co_await auth->logout();
        if (nav)
            openAsOnlyPage(nav, QStringLiteral("/login"));
    } catch (...) {
        if (page)
            showErrorSnackBar(page, std::current_exception());
    }
}

}  // namespace

const QStringList& ErpDrawer::sectionKeys() {
    // The order here is the order on screen. Each key does three jobs: it matches Entry::section,
    // completes the name of the stored setting and is the header text given to translation.
    // Renaming one therefore also loses the user's saved fold state.
    static const QStringList keys{QStringLiteral("SALES"), QStringLiteral("PURCHASE"),
                                  QStringLiteral("INVENTORY"), QStringLiteral("PARTIES"),
                                  kAccounting};
    return keys;
}

QList<ErpDrawer::Entry> ErpDrawer::menuEntries() {
    using F = const FeatureFlagsProvider*;
    // Turns a flag getter into a test for Entry::shown. Without a flags provider the test passes,
    // so a menu built without one lists every entry.
    const auto on = [](bool (FeatureFlagsProvider::*flag)() const) {
        return [flag](F f) {
            return !f || (f->*flag)();
        };
    };
    const auto e = [](const char* section, const char* label, const char* route, Glyph icon,
                      std::function<bool(F)> shown = {}) {
        return Entry{QString::fromLatin1(section), QString::fromUtf8(label),
                     QString::fromLatin1(route), icon, std::move(shown)};
    };
    // Combining makes sense with either kind of source document, so one of the two flags is enough
    // and the entry goes only when both are off.
    const auto combine = [](F f) {
        return !f || f->showSalesOrders() || f->showDeliveryChallans();
    };
    using P = FeatureFlagsProvider;
    // Entries appear within their section in this order. rebuild picks them by section key, so an
    // entry whose section is not in sectionKeys would never be shown. An entry without a test does
    // not depend on any flag.
    return {
        e("SALES", "Sales Invoices", "/invoices", Glyph::Receipt),
        e("SALES", "Quotations", "/quotations", Glyph::Document, on(&P::showQuotations)),
        e("SALES", "Proforma Invoice", "/proforma-invoices", Glyph::Document, on(&P::showProforma)),
        e("SALES", "Sales Orders", "/sales-orders", Glyph::ListBullets, on(&P::showSalesOrders)),
        e("SALES", "Delivery Challans", "/delivery-challans", Glyph::Truck,
          on(&P::showDeliveryChallans)),
        e("SALES", "Combine into Invoice", "/invoices/combine", Glyph::Merge, combine),
        e("SALES", "Credit Notes", "/credit-notes", Glyph::Receipt, on(&P::showCreditNotes)),
        e("SALES", "Salesmen", "/salesmen", Glyph::Person),
        e("SALES", "Recurring Invoices", "/recurring-invoices", Glyph::Repeat,
          on(&P::showRecurring)),
        e("PURCHASE", "Bills", "/purchase-invoices", Glyph::Cart),
        e("PURCHASE", "Purchase Orders", "/purchase-orders", Glyph::Inbox,
          on(&P::showPurchaseOrders)),
        e("PURCHASE", "Expenses", "/expenses", Glyph::Wallet),
        e("PURCHASE", "Debit Notes", "/debit-notes", Glyph::Receipt, on(&P::showDebitNotes)),
        e("INVENTORY", "Products / Items", "/products", Glyph::Box),
        e("INVENTORY", "Categories", "/categories", Glyph::Tag),
        e("INVENTORY", "Stock", "/stock", Glyph::Layers),
        e("INVENTORY", "Units", "/units", Glyph::Hash),
        e("INVENTORY", "Godowns", "/godowns", Glyph::Warehouse),
        e("INVENTORY", "Barcode Labels", "/barcode-labels", Glyph::Barcode),
        e("INVENTORY", "Batch Expiry", "/expiry-report", Glyph::Clock),
        e("INVENTORY", "Serial Numbers", "/serial-numbers", Glyph::Hash),
        e("INVENTORY", "Item Custom Fields", "/item-fields", Glyph::ListBullets),
        e("INVENTORY", "Bulk Update Items", "/products/bulk-update", Glyph::Layers),
        e("INVENTORY", "Import from Excel", "/tools/import-excel", Glyph::Upload),
        e("PARTIES", "Customers", "/customers", Glyph::People),
        e("PARTIES", "Vendors", "/vendors", Glyph::Person),
        e("PARTIES", "Party-wise Rates", "/party-rates", Glyph::Tag),
        e("ACCOUNTING", "Payment In", "/payment-in", Glyph::Wallet),
        e("ACCOUNTING", "Payment Out", "/payment-out", Glyph::Money),
        e("ACCOUNTING", "Bank Accounts", "/banks", Glyph::Bank),
        e("ACCOUNTING", "Cheques", "/cheques", Glyph::Document),
        e("ACCOUNTING", "Ledger", "/ledger", Glyph::Book),
        e("ACCOUNTING", "Chart of Accounts", "/chart-of-accounts", Glyph::ListBullets,
          on(&P::showAccounting)),
        e("ACCOUNTING", "Journal Entries", "/journal-entries", Glyph::Book, on(&P::showAccounting)),
        e("ACCOUNTING", "Reports", "/reports", Glyph::Chart),
        e("ACCOUNTING", "Fixed Assets", "/fixed-assets", Glyph::Warehouse),
        e("ACCOUNTING", "GST Reports", "/gst-reports", Glyph::Chart),
        e("ACCOUNTING", "GST Tools", "/gst-tools", Glyph::Settings),
        e("ACCOUNTING", "Payment Reminders", "/payment-reminders", Glyph::Clock),
    };
}

QList<ErpDrawer::Entry> ErpDrawer::starterEntries() {
    const auto e = [](const char* label, const char* route, Glyph icon) {
        // No section and no test: the simplified view lists these directly under its banner,
        // without headers and whatever the flags say.
        return Entry{QString(), QString::fromUtf8(label), QString::fromLatin1(route), icon, {}};
    };
    return {
        e("Sale Invoice", "/invoices", Glyph::Receipt),
        e("Bills", "/purchase-invoices", Glyph::Cart),
        e("Items", "/products", Glyph::Box),
        e("Customers", "/customers", Glyph::People),
        e("Vendors", "/vendors", Glyph::Person),
    };
}

qint64 ErpDrawer::daysSince(const QString& isoDate, const QDateTime& at) {
    // Only the first ten characters count, so a full timestamp works as well as a bare date. Text
    // that is no date gives 0, which loadCollapseState treats like the day of installation.
    const QDate day = QDate::fromString(isoDate.left(10), Qt::ISODate);
    if (!day.isValid())
        return 0;
    // Counts from the start of that day in the time zone of `at`. Installed on the 1st and asked
    // on the 3rd at 15:00, 63 hours have passed, which makes 2 days.
    const QDateTime midnight(day, QTime(0, 0), at.timeZone());
    const qint64 ms = midnight.msecsTo(at);
    // Whole periods of 24 hours, rounded down (also below zero).
    constexpr qint64 kDay = 24LL * 60 * 60 * 1000;
    // Integer division cuts toward zero, so negative spans are rounded on their magnitude: 1 ms
    // before midnight gives -1 rather than 0, and exactly 24 hours before gives -1 as well.
    return ms >= 0 ? ms / kDay : -((-ms + kDay - 1) / kDay);
}

ErpDrawer::ErpDrawer(bool permanent, QWidget* parent) : SideMenu(parent), m_permanent(permanent) {
    setObjectName(QStringLiteral("ErpDrawer"));
    setAttribute(Qt::WA_StyledBackground);
    if (m_permanent)
        setFixedWidth(kSideBarWidth);
    else
        setFixedWidth(kSlideInWidth);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("drawerScroll"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    outer->addWidget(m_scroll);
    // Fires for scrolling by the user and for values set in code alike, so both end up in the
    // shared offset.
    connect(m_scroll->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [](int value) { sharedScrollOffset() = value; });

    // Both stores are optional. Without a session the header keeps its default texts; without
    // flags no entry is held back by one.
    if (AppStores* all = AppStores::current()) {
        m_auth = all->find<AuthService>();
        m_flags = all->find<FeatureFlagsProvider>();
    }
    if (m_auth)
        connect(m_auth, &AuthService::changed, this, &ErpDrawer::rebuild);
    if (m_flags)
        connect(m_flags, &FeatureFlagsProvider::changed, this, &ErpDrawer::rebuild);
    // Has to come before anything can trigger a rebuild, which reads m_starter and m_collapsed.
    loadCollapseState();
    // Texts follow the language and colours the theme: both rebuild the list.
    bindUiTexts(this, [this] { rebuild(); });
    connect(&AppThemeNotifier::instance(), &AppThemeNotifier::changed, this, &ErpDrawer::rebuild);
}

bool ErpDrawer::isCollapsed(const QString& key) const {
    // A key that was never loaded counts as open; toggle uses the same default, so the two agree.
    return m_collapsed.value(key, false);
}

void ErpDrawer::loadCollapseState() {
    Preferences& prefs = Preferences::instance();
    // This applies to sections without a stored choice: the permanent bar starts unfolded, the
    // slide-in menu folded. A stored choice serves both kinds, as the setting's name does not tell
    // them apart.
    const bool collapsedByDefault = !m_permanent;
    const QDateTime at = now();
    qint64 days = 0;
    const std::optional<QString> installed = prefs.getString(kInstallDate);
    // The first run records today's date and leaves days at 0. Later runs only read it, so the
    // count keeps its starting point.
    if (!installed) {
        prefs.setString(kInstallDate, at.toString(Qt::ISODate).left(10));
    } else {
        days = daysSince(*installed, at);
    }
    const std::optional<bool> forced = prefs.getBool(kStarterForced);
    // A stored choice wins in either direction, true or false. Otherwise the age decides; an
    // install date in the future gives a negative count and so also the simplified view.
    m_starter = forced ? *forced : days < kStarterDays;
    for (const QString& key : sectionKeys()) {
        // A stored boolean (the INI file keeps it as "true"/"false").
        const std::optional<bool> value = prefs.getBool(kCollapsedPrefix + key);
        m_collapsed[key] = value.value_or(collapsedByDefault);
    }
}

// Puts the keyboard on the entry of the current page, or on the first shown entry if none is
// selected. Does nothing before the first rebuild.
void ErpDrawer::takeFocus() {
    if (!m_content)
        return;
    QWidget* first = nullptr;
    for (QWidget* row : m_content->findChildren<QWidget*>(QStringLiteral("drawerItem"))) {
        // isVisibleTo asks whether the row would show if the list did, so this also works while
        // the menu itself is still hidden.
        if (!row->isVisibleTo(m_content))
            continue;
        if (row->property("selected").toBool()) {
            first = row;
            break;
        }
        if (!first)
            first = row;
    }
    if (first) {
        first->setFocus(Qt::ShortcutFocusReason);
        m_scroll->ensureWidgetVisible(first, 0, 24);
    }
}

// The state changes first because rebuild reads it. The header that was clicked survives the
// rebuild, which only schedules the old list for deletion, so its callback can return normally.
void ErpDrawer::toggle(const QString& key) {
    const bool collapsed = !m_collapsed.value(key, false);
    m_collapsed[key] = collapsed;
    rebuild();
    Preferences::instance().setBool(kCollapsedPrefix + key, collapsed);
}

// Saving the choice ends the rule by age: from then on loadCollapseState follows this value and
// ignores the install date.
void ErpDrawer::toggleStarterView() {
    m_starter = !m_starter;
    rebuild();
    Preferences::instance().setBool(kStarterForced, m_starter);
}

// Read from the widgets rather than from the entry tables, so flags, folded sections and hidden
// parents are all accounted for.
QStringList ErpDrawer::shownRoutes() const {
    QStringList routes;
    if (!m_content)
        return routes;
    for (const QWidget* item : m_content->findChildren<QWidget*>(QStringLiteral("drawerItem")))
        if (item->isVisibleTo(m_content))
            routes << item->property("route").toString();
    return routes;
}

// A folded section is still listed, since its header is built either way; only its entries are
// missing from shownRoutes.
QStringList ErpDrawer::shownSections() const {
    QStringList keys;
    if (!m_content)
        return keys;
    for (const QWidget* header : m_content->findChildren<QWidget*>(QStringLiteral("sectionHeader")))
        if (header->isVisibleTo(m_content))
            keys << header->property("section").toString();
    return keys;
}

// Builds a complete new list, notes which row had the keyboard, swaps the lists, then restores
// focus and scroll position. It may run from a callback of a row in the list being replaced.
void ErpDrawer::rebuild() {
    AppTheme::setSurfaceRole(
        this, m_permanent ? AppTheme::SurfaceRole::SideBar : AppTheme::SurfaceRole::SideMenu);

    // Made inside the scroll area's viewport, hidden until it takes the old
    // list's place: a tree moved there once built has every widget styled
    // over again.
    auto* content = new QWidget(m_scroll->viewport());
    content->setObjectName(QStringLiteral("drawerContent"));
    AppTheme::setSurfaceRole(content, AppTheme::SurfaceRole::SideMenu);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader(content));
    column->addSpacing(8);

    // Stands outside the sections, so it is there in both views and cannot be folded away.
    const Entry dashboard{
        QString(), QStringLiteral("Dashboard"), QStringLiteral("/dashboard"), Glyph::Dashboard, {}};
    column->addWidget(buildEntry(dashboard, content));

    if (m_starter) {
        column->addWidget(buildStarterBanner(content));
        for (const Entry& entry : starterEntries()) column->addWidget(buildEntry(entry, content));
    } else {
        const QList<Entry> entries = menuEntries();
        for (const QString& key : sectionKeys()) {
            auto* section = new QWidget(content);
            auto* sectionColumn = new QVBoxLayout(section);
            sectionColumn->setContentsMargins(0, 0, 0, 0);
            sectionColumn->setSpacing(0);
            sectionColumn->addWidget(buildSectionHeader(key, section));
            // Entries of a folded section are not created at all, so the arrow keys and
            // shownRoutes do not meet them.
            if (!isCollapsed(key)) {
                for (const Entry& entry : entries) {
                    // The flags are asked anew on each rebuild, which is why the constructor ties
                    // their change signal to it.
                    if (entry.section != key || (entry.shown && !entry.shown(m_flags)))
                        continue;
                    sectionColumn->addWidget(buildEntry(entry, section));
                }
            }
            // The guard wraps the whole section, header included, so the permission covers the
            // title as well as the entries.
            if (key == kAccounting)
                column->addWidget(
                    new PermissionGuard(m_auth, Permission::viewReports, section, content));
            else
                column->addWidget(section);
        }
    }

    auto* divider = new QFrame(content);
    divider->setFixedHeight(1);
    AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
    column->addSpacing(8);
    column->addWidget(divider);
    column->addSpacing(8);
    const Entry settings{
        QString(), QStringLiteral("Settings"), QStringLiteral("/settings"), Glyph::Settings, {}};
    column->addWidget(new PermissionGuard(m_auth, Permission::manageSettings,
                                          buildEntry(settings, content), content));
    column->addWidget(buildLogout(content));
    column->addSpacing(16);
    // Takes up spare height, so a short list stays at the top instead of spreading over the menu.
    column->addStretch(1);

    // Swapped whole, so no half-built list is ever shown. A row that had the
    // keyboard (a section opened with Enter) keeps it in the new list.
    QString focusedRow;
    // Has to be noted before the swap, because the old list loses the focus once it is taken out.
    // Focus outside the old list is left alone: the key stays empty and the new list does not
    // claim the keyboard.
    if (QWidget* focus = QApplication::focusWidget();
        focus && m_content && m_content->isAncestorOf(focus))
        focusedRow = rowKey(focus);
    // QScrollArea::setWidget deletes the widget it holds at once. Taking the old list out first
    // and using deleteLater keeps it alive until control is back in the event loop, as one of its
    // rows may be the caller.
    QWidget* old = m_scroll->takeWidget();
    m_scroll->setWidget(content);
    // Set before the focus is restored, because takeFocus searches m_content and would otherwise
    // pick a row of the old list.
    m_content = content;
    if (old)
        old->deleteLater();
    if (!focusedRow.isEmpty()) {
        QWidget* again = nullptr;
        // Matched by key, as the row itself is a new object. Unfolding SALES with Enter thus
        // leaves the focus on the new SALES header.
        for (QWidget* row : content->findChildren<QWidget*>()) {
            if (row->focusPolicy() != Qt::NoFocus && rowKey(row) == focusedRow) {
                again = row;
                break;
            }
        }
        // A row the new list has not ("Show all" once the full view is
        // shown): the keyboard stays in the menu, on the first section.
        if (!again)
            again = content->findChild<QWidget*>(QStringLiteral("sectionHeader"));
        if (again)
            again->setFocus(Qt::TabFocusReason);
        else
            takeFocus();
    }
    const int offset = qRound(sharedScrollOffset());
    m_scroll->verticalScrollBar()->setValue(offset);
    // The range is known only once laid out; keep the shared offset until then.
    QMetaObject::invokeMethod(
        this,
        [this, offset] {
            if (m_scroll)
                m_scroll->verticalScrollBar()->setValue(offset);
        },
        Qt::QueuedConnection);
}

QWidget* ErpDrawer::buildHeader(QWidget* parent) {
    auto* header = new QWidget(parent);
    header->setObjectName(QStringLiteral("drawerHeader"));
    AppTheme::setSurfaceRole(header, AppTheme::SurfaceRole::Brand);
    auto* column = new QVBoxLayout(header);
    column->setContentsMargins(16, 20, 16, 16);
    column->setSpacing(4);

    QLabel* logo = nullptr;
    const QPixmap image(QStringLiteral(":/images/logo_transparent.png"));
    if (!image.isNull()) {
        logo = new QLabel(header);
        logo->setPixmap(image.scaled(56, 56, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    } else {
        // Without the logo file: a badge with the initials.
        logo = new TintedTile(AppTheme::named(AppTheme::Named::OnBrand), 0.2, 12, header);
        logo->setText(QStringLiteral("VT"));
        AppTheme::setTextTone(logo, AppTheme::Named::OnBrand);
        AppTheme::setFontSize(logo, 20, QFont::Bold);
    }
    logo->setObjectName(QStringLiteral("drawerLogo"));
    logo->setFixedSize(56, 56);
    column->addWidget(logo);
    column->addSpacing(8);

    // These stand until a business profile is there. An empty name or a missing GSTIN keeps its
    // own default, independently of the other.
    QString name = QStringLiteral("Veltrona ERP");
    QString gstin = QStringLiteral("Business Management");
    if (const std::optional<BusinessProfile> business =
            m_auth ? m_auth->businessProfile() : std::nullopt) {
        if (!business->name.isEmpty())
            name = business->name;
        if (business->hasGstin)
            gstin = business->gstin;
    }
    auto* nameLabel = textLabel(QString(), header);
    nameLabel->setObjectName(QStringLiteral("businessName"));
    AppTheme::setTextTone(nameLabel, AppTheme::Named::OnBrand);
    AppTheme::setFontSize(nameLabel, 16, QFont::Bold);
    // The label has no laid-out width yet, so it is worked out from the fixed menu width less the
    // 16 px margins on both sides: 208 px in the bar, 272 px in the slide-in menu. The font must
    // be set by now, since the text is measured with it. The tooltip keeps the full name.
    const int width = (m_permanent ? kSideBarWidth : kSlideInWidth) - 32;
    nameLabel->setText(QFontMetrics(nameLabel->font()).elidedText(name, Qt::ElideRight, width));
    nameLabel->setToolTip(name);
    column->addWidget(nameLabel);
    auto* gstinLabel = textLabel(gstin, header);
    gstinLabel->setObjectName(QStringLiteral("businessGstin"));
    AppTheme::setTextTone(gstinLabel, AppTheme::Named::OnBrandSoft);
    AppTheme::setFontSize(gstinLabel, 12);
    column->addWidget(gstinLabel);
    return header;
}

QWidget* ErpDrawer::buildEntry(const Entry& entry, QWidget* parent) {
    const QString current = Navigator::routeOf(this).name;
    // Only an exact match selects an entry: on "/invoices/combine" the "/invoices" row stays
    // plain. An unknown current route selects nothing.
    const bool selected = !current.isEmpty() && current == entry.route;
    const QString route = entry.route;
    // The selected background sits inside an 8 px margin of the menu's width.
    auto* holder = new QWidget(parent);
    holder->setObjectName(QStringLiteral("drawerItemHolder"));
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(8, 1, 8, 1);
    // The callback keeps its own copy of the route, since the entry passed in may be a temporary
    // of rebuild.
    auto* row = new ClickRow([this, route] { openEntry(route); }, holder);
    holderRow->addWidget(row);
    row->setObjectName(QStringLiteral("drawerItem"));
    // Read back by shownRoutes, takeFocus and rowKey, which find the row by its object name; names
    // and properties have to change together.
    row->setProperty("route", entry.route);
    row->setProperty("selected", selected);
    // The row is a bare widget whose text sits in a child label, so a screen reader needs the name
    // set on the row.
    row->setAccessibleName(translateUiText(entry.label));
    const QColor text = AppTheme::current().onSurface;
    AppTheme::setSurfaceRole(
        row, selected ? AppTheme::SurfaceRole::MenuItemSelected : AppTheme::SurfaceRole::MenuItem);
    auto* inner = new QHBoxLayout(row);
    inner->setContentsMargins(12, 9, 12, 9);
    inner->setSpacing(14);
    auto* icon = new QLabel(row);
    // The colour is painted into the pixmap, so it cannot follow a theme change by itself; the
    // rebuild on that signal redraws it.
    icon->setPixmap(glyphs::pixmap(entry.icon, selected ? kBlue : withAlpha(text, 0.55), 20));
    icon->setFixedSize(20, 20);
    inner->addWidget(icon);
    auto* label = textLabel(translateUiText(entry.label), row);
    label->setObjectName(QStringLiteral("itemLabel"));
    if (selected)
        AppTheme::setTextTone(label, AppTheme::Tone::Brand);
    AppTheme::setFontSize(label, 14, selected ? QFont::DemiBold : QFont::Normal);
    inner->addWidget(label, 1);
    return holder;
}

QWidget* ErpDrawer::buildSectionHeader(const QString& key, QWidget* parent) {
    auto* row = new ClickRow([this, key] { toggle(key); }, parent);
    row->setObjectName(QStringLiteral("sectionHeader"));
    row->setProperty("section", key);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(20, 14, 16, 6);
    auto* label = textLabel(translateUiText(key), row);
    AppTheme::setTextTone(label, AppTheme::Tone::Muted);
    QFont f = label->font();
    f.setLetterSpacing(QFont::AbsoluteSpacing, 1.0);
    label->setFont(f);
    AppTheme::setFontSize(label, 11, QFont::Bold);
    layout->addWidget(label, 1);
    auto* arrow = new QLabel(row);
    arrow->setObjectName(QStringLiteral("sectionArrow"));
    // Drawn once for the state at build time. toggle does not touch the arrow but rebuilds the
    // list, which creates the header again.
    arrow->setPixmap(
        glyphs::pixmap(isCollapsed(key) ? Glyph::ChevronRight : Glyph::ChevronDown, kMuted, 16));
    layout->addWidget(arrow);
    return row;
}

QWidget* ErpDrawer::buildStarterBanner(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(12, 8, 12, 8);
    auto* box = new QFrame(holder);
    box->setObjectName(QStringLiteral("starterBanner"));
    AppTheme::setTint(box, AppTheme::Tone::Brand, AppTheme::TintShape::Chip);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(9, 7, 9, 7);  // inside the tint's 1 px outline
    row->setSpacing(6);
    auto* icon = new QLabel(box);
    icon->setPixmap(glyphs::pixmap(Glyph::Sparkle, kBlue, 14));
    row->addWidget(icon);
    auto* text = textLabel(translateUiText(QStringLiteral("Simplified view")), box);
    AppTheme::setFontSize(text, 12);
    row->addWidget(text, 1);
    // Only these words react to a click, not the whole banner. Being a ClickRow, they are also
    // reached by Tab and the arrow keys.
    auto* showAll = new ClickRow([this] { toggleStarterView(); }, box);
    showAll->setObjectName(QStringLiteral("showAll"));
    auto* showAllRow = new QHBoxLayout(showAll);
    showAllRow->setContentsMargins(0, 0, 0, 0);
    auto* showAllText = textLabel(translateUiText(QStringLiteral("Show all")), showAll);
    QFont f = showAllText->font();
    f.setUnderline(true);
    showAllText->setFont(f);
    AppTheme::setFontSize(showAllText, 12, QFont::DemiBold);
    AppTheme::setTextTone(showAllText, AppTheme::Tone::Brand);
    showAllRow->addWidget(showAllText);
    row->addWidget(showAll);
    holderRow->addWidget(box);
    return holder;
}

QWidget* ErpDrawer::buildLogout(QWidget* parent) {
    auto* holder = new QWidget(parent);
    auto* holderRow = new QHBoxLayout(holder);
    holderRow->setContentsMargins(8, 1, 8, 1);
    // Its object name differs from the entries' on purpose of the lookups: takeFocus and
    // shownRoutes pass it by, while the arrow and End keys still find it as a ClickRow.
    auto* row = new ClickRow([this] { startLogout(); }, holder);
    row->setObjectName(QStringLiteral("logoutItem"));
    AppTheme::setSurfaceRole(row, AppTheme::SurfaceRole::MenuItemDanger);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 9, 12, 9);
    layout->setSpacing(14);
    auto* icon = new QLabel(row);
    icon->setPixmap(glyphs::pixmap(Glyph::Logout, kRed, 20));
    icon->setFixedSize(20, 20);
    layout->addWidget(icon);
    auto* label = textLabel(translateUiText(QStringLiteral("Logout")), row);
    AppTheme::setTextTone(label, AppTheme::Tone::Danger);
    AppTheme::setFontSize(label, 14);
    layout->addWidget(label, 1);
    holderRow->addWidget(row);
    return holder;
}

// The navigator around the menu is preferred, with the main one as fallback. `route` belongs to
// the copy of the callback that ClickRow::run holds, so it outlives a menu that is deleted on
// closing.
void ErpDrawer::openEntry(const QString& route) {
    QPointer<Navigator> nav = Navigator::of(this);
    if (!nav)
        nav = AppRoutes::navigator();
    // Asked before the close request, while the menu still sits in its page and can tell which
    // route that is.
    const QString current = Navigator::routeOf(this).name;
    if (!m_permanent)
        emit closeRequested();  // may end this menu: nothing of it is used below
    // Choosing the page already shown only closes a slide-in menu and does not open it a second
    // time.
    if (nav && route != current)
        nav->open(route);  // a page holding unsaved work asks first
}

void ErpDrawer::startLogout() {
    // Everything the logout needs is gathered before the close request, which may end this object.
    // The question is then asked over the page, which stays when the menu goes.
    QPointer<QWidget> page = holdingPage(this);
    QPointer<Navigator> nav = Navigator::of(this);
    if (!nav)
        nav = AppRoutes::navigator();
    QPointer<AuthService> auth = m_auth;
    if (!m_permanent)
        emit closeRequested();
    logoutFlow(page, auth, nav);
}
