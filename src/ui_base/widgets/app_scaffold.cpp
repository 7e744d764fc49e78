/*
 * Lays a page out as an app bar, a row of side menu and content, and an optional bottom bar, and
 * keeps that frame in step with its width, the connectivity service and the keyboard. Width alone
 * picks the layout: setWide() makes or deletes the side bar, while openMenu() puts a fresh menu on
 * a dimming overlay that closeMenu() takes down. The banner reduces the service's figures to one
 * state in refresh(), and its text, colour, cursor and focus follow from that state. Tab does not
 * follow Qt's own chain: focusNextPrevChild() walks the list that tabStops() gathers anew at each
 * step.
 */
#include "ui_base/widgets/app_scaffold.h"

#include "core/transport/connectivity_service.h"
#include "l10n/app_localizations.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/failed_ops_dialog.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"

#include <QApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

namespace {

// The dimmed page behind an open slide-in menu; a click on it closes the menu.
class MenuOverlay : public QWidget {
public:
    // The overlay never closes itself: it only calls `onDismiss`, and its owner hides and deletes
    // it.
    MenuOverlay(QWidget* parent, std::function<void()> onDismiss)
        : QWidget(parent), m_onDismiss(std::move(onDismiss)) {
        setObjectName(QStringLiteral("menuOverlay"));
        setProperty("closesOnEscape", true);
        // The overlay can hold the focus itself, so Escape reaches keyPressEvent() even when no
        // control of the menu has it.
        setFocusPolicy(Qt::StrongFocus);
        m_row = new QHBoxLayout(this);
        m_row->setContentsMargins(0, 0, 0, 0);
        m_row->setSpacing(0);
    }
    // The menu sits at the left and the stretch takes the remaining width, which is the part a
    // click closes. Call it once per overlay, as each call adds another item and stretch.
    void setMenu(QWidget* menu) {
        m_menu = menu;
        m_row->addWidget(menu);
        m_row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // Black at 138 of 255, about 54%, so the page stays visible underneath.
        p.fillRect(rect(), QColor(0, 0, 0, 138));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Clicks on the menu's own blank parts come up here too: only the dim part closes.
        if (event->button() == Qt::LeftButton &&
            !(m_menu && m_menu->geometry().contains(event->position().toPoint())))
            dismiss();
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (event->key() == Qt::Key_Escape)
            dismiss();
        else
            QWidget::keyPressEvent(event);
    }

private:
    // The callback runs inside this object's own event handler, so it must not delete the overlay
    // at once; closeMenu() uses deleteLater() for that reason.
    void dismiss() {
        if (m_onDismiss)
            m_onDismiss();
    }
    QHBoxLayout* m_row;
    // Turns null if the menu is deleted first; a left click anywhere then dismisses.
    QPointer<QWidget> m_menu;
    std::function<void()> m_onDismiss;
};

QToolButton* iconButton(Glyph glyph, const QString& tip, QWidget* parent) {
    auto* b = new QToolButton(parent);
    b->setIconSize(QSize(24, 24));
    b->setToolTip(tip);
    b->setCursor(Qt::PointingHandCursor);
    b->setAutoRaise(true);
    // The icon is set only in this callback, which reads the app bar's colour from the current
    // theme each time it runs.
    AppTheme::bindColors(b, [b, glyph] {
        b->setIcon(glyphs::icon(glyph, AppTheme::current().appBarForeground, 24));
    });
    return b;
}

}  // namespace

// ---- SyncBanner ------------------------------------------------------------

SyncBanner::SyncBanner(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("SyncBanner"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 6, 16, 6);
    row->setSpacing(0);
    m_icon = new QLabel(this);
    m_icon->setFixedSize(15, 15);
    row->addWidget(m_icon);
    row->addSpacing(8);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("bannerText"));
    // Keeps translated text from being read as markup.
    m_text->setTextFormat(Qt::PlainText);
    // White in both themes, because the fills from colourFor() do not follow the theme either.
    m_text->setStyleSheet(QStringLiteral("color: white; background: transparent;"));
    AppTheme::setFontSize(m_text, 12);
    row->addWidget(m_text, 1);
    m_review = new QPushButton(this);
    m_review->setObjectName(QStringLiteral("reviewButton"));
    m_review->setCursor(Qt::PointingHandCursor);
    m_review->setStyleSheet(
        QStringLiteral("QPushButton { background: transparent; color: white;"
                       " border: none; padding: 0px 8px; font-weight: bold; }"));
    AppTheme::setFontSize(m_review, 12, QFont::Bold);
    row->addWidget(m_review);
    connect(m_review, &QPushButton::clicked, this, &SyncBanner::reviewRequested);

    m_fade = new QVariantAnimation(this);
    m_fade->setDuration(200);
    // m_colour holds what is on screen at this moment, also halfway through a fade, so the next
    // fade can start from there without a jump.
    connect(m_fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
        m_colour = v.value<QColor>();
        update();
    });

    connect(&ConnectivityService::instance(), &ConnectivityService::changed, this,
            &SyncBanner::refresh);
    bindUiTexts(this, [this] { refresh(); });
}

// Failed writes win over everything, even offline: offline with 3 pending and 1 failed is Failed,
// and with none failed OfflinePending. An unreachable server counts only while online with writes
// waiting; with nothing pending the banner stays Hidden.
SyncBanner::State SyncBanner::stateFor(bool online, int pending, int failed, bool serverReachable) {
    if (failed >= 1)
        return State::Failed;
    if (!online)
        return pending >= 1 ? State::OfflinePending : State::Offline;
    if (pending >= 1)
        return serverReachable ? State::Pending : State::Unreachable;
    return State::Hidden;
}

// `failed` is used for Failed alone and `pending` for the three states with waiting writes. Hidden
// yields an empty string.
QString SyncBanner::textFor(State state, int pending, int failed) {
    const AppLocalizations& l10n = AppLocalizations::of();
    switch (state) {
        case State::Failed:
            return translateUiText(QStringLiteral("Sync issues:")) + QLatin1Char(' ') +
                   QString::number(failed);
        case State::Offline:
            return l10n.message(u"Offline");
        case State::OfflinePending:
            return l10n.offlinePendingChanges(pending);
        case State::Pending:
            return l10n.pendingChanges(pending);
        case State::Unreachable:
            return l10n.unreachablePendingChanges(pending);
        case State::Hidden:
            break;
    }
    return {};
}

// Hidden yields an invalid colour, which callers test with isValid(). The leading FF is the
// opacity that fromRgba() reads; without it the fill would be transparent.
QColor SyncBanner::colourFor(State state) {
    switch (state) {
        case State::Failed:
            return QColor::fromRgba(0xFFD32F2F);
        case State::Offline:
        case State::OfflinePending:
        case State::Unreachable:
            return QColor::fromRgba(0xFFEF6C00);
        case State::Pending:
            return QColor::fromRgba(0xFF00796B);
        case State::Hidden:
            break;
    }
    return {};
}

QString SyncBanner::text() const {
    return m_text->text();
}

// Safe to repeat: the text is set again even when the state is the same, since the counts may have
// moved, say from 2 pending to 3.
void SyncBanner::refresh() {
    const ConnectivityService& service = ConnectivityService::instance();
    m_pending = service.pendingCount();
    m_failed = service.failedCount();
    const State state =
        stateFor(service.isOnline(), m_pending, m_failed, service.isServerReachable());
    // Must be worked out before m_state is overwritten on the next line.
    const bool changedColour = state != m_state;
    m_state = state;
    if (state == State::Hidden) {
        setVisible(false);
        return;
    }
    const QColor target = colourFor(state);
    if (changedColour) {
        // Fades only from a colour the user can see; a banner that is just appearing takes its
        // colour at once.
        if (m_colour.isValid() && isVisible()) {
            // A running fade is stopped first, so the new one begins at the colour reached so far.
            m_fade->stop();
            m_fade->setStartValue(m_colour);
            m_fade->setEndValue(target);
            m_fade->start();
        } else {
            m_colour = target;
        }
    }
    const Glyph glyph = state == State::Failed    ? Glyph::ErrorFilled
                        : state == State::Pending ? Glyph::Sync
                                                  : Glyph::WifiOff;
    m_icon->setPixmap(glyphs::pixmap(glyph, Qt::white, 15));
    m_text->setText(textFor(state, m_pending, m_failed));
    m_review->setText(translateUiText(QStringLiteral("Review")));
    m_review->setVisible(state == State::Failed);
    // The same two states in which mouseReleaseEvent() starts a sync, so the hand cursor and the
    // tap agree.
    const bool tappable = state == State::Pending || state == State::Unreachable;
    setCursor(tappable ? Qt::PointingHandCursor : Qt::ArrowCursor);
    // In the Tab order while a tap does something; the red banner's own
    // button takes the focus there.
    setFocusPolicy(tappable ? Qt::TabFocus : Qt::NoFocus);
    // Without a parent, setVisible(true) would open the banner as a window of its own.
    if (parentWidget())
        setVisible(true);
    update();
}

void SyncBanner::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!m_colour.isValid())
        m_colour = colourFor(m_state);
}

void SyncBanner::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Falls back to the state's colour as long as none has been set by refresh() or the fade.
    p.fillRect(rect(), m_colour.isValid() ? m_colour : colourFor(m_state));
    // The banner paints itself, so it has to draw its own focus mark. The inset of 2 keeps the 2
    // px pen inside the edges.
    if (hasFocus()) {
        p.setPen(QPen(Qt::white, 2, Qt::DotLine));
        p.drawRect(rect().adjusted(2, 2, -2, -2));
    }
}

// Failed only emits the signal, which AppScaffold answers with the dialog. In Hidden, Offline and
// OfflinePending nothing happens.
void SyncBanner::activate() {
    if (m_state == State::Failed)
        emit reviewRequested();
    else if (m_state == State::Pending || m_state == State::Unreachable)
        sync();
}

void SyncBanner::mouseReleaseEvent(QMouseEvent* event) {
    // The teal banner (and the orange one while the server does not answer:
    // try again now) acts on a tap; the red one acts through "Review".
    if (event->button() == Qt::LeftButton &&
        (m_state == State::Pending || m_state == State::Unreachable) &&
        rect().contains(event->position().toPoint()))
        sync();
    QWidget::mouseReleaseEvent(event);
}

void SyncBanner::keyPressEvent(QKeyEvent* event) {
    const int key = event->key();
    // With a modifier held the key is left to the base class, so shortcuts built on these keys are
    // not swallowed here.
    if (event->modifiers() == Qt::NoModifier &&
        (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space)) {
        activate();
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Callers drop the returned task, and the coroutine runs on by itself. Exceptions therefore have
// to end here, as nobody awaits them.
QCoro::Task<> SyncBanner::sync() {
    // A second tap during a sync does nothing.
    if (m_syncing)
        co_return;
    // The page may be closed while the sync is awaited, so after the co_await members are touched
    // only once `self` has been checked.
    QPointer<SyncBanner> self(this);
    m_syncing = true;
    try {
        co_await ConnectivityService::instance().syncNow();
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
    }
    if (self)
        m_syncing = false;
}

// ---- AppScaffold -----------------------------------------------------------

AppScaffold::AppScaffold(const QString& title, QWidget* body, const QList<QWidget*>& actions,
                         QWidget* floatingActionButton, QWidget* bottomNavigationBar,
                         QWidget* parent)
    : QWidget(parent), m_titleText(title), m_body(body), m_fab(floatingActionButton) {
    setObjectName(QStringLiteral("AppScaffold"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* bar = new QFrame(this);
    m_appBar = bar;
    bar->setObjectName(QStringLiteral("appBar"));
    AppTheme::setSurfaceRole(bar, AppTheme::SurfaceRole::AppBar);
    bar->setFixedHeight(56);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(8, 4, 8, 4);
    barRow->setSpacing(4);
    m_menuButton = iconButton(Glyph::Menu, QString(), bar);
    m_menuButton->setObjectName(QStringLiteral("menuButton"));
    connect(m_menuButton, &QToolButton::clicked, this, &AppScaffold::openMenu);
    barRow->addWidget(m_menuButton);
    barRow->addSpacing(8);
    m_title = new QLabel(bar);
    m_title->setObjectName(QStringLiteral("appBarTitle"));
    m_title->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(m_title, AppTheme::TextStyle::AppBarTitle);
    barRow->addWidget(m_title, 1);
    // Null entries are skipped, and the bar becomes the parent and so the owner of the others.
    // They keep their order between the title and the quick-create button.
    for (QWidget* action : actions) {
        if (action) {
            action->setParent(bar);
            barRow->addWidget(action);
        }
    }
    m_quickCreate =
        iconButton(Glyph::AddCircleOutline, QStringLiteral("Create new (Ctrl+Shift+N)"), bar);
    m_quickCreate->setObjectName(QStringLiteral("quickCreateButton"));
    connect(m_quickCreate, &QToolButton::clicked, this,
            [this] { shell_hooks::openQuickCreate(this); });
    barRow->addWidget(m_quickCreate);
    column->addWidget(bar);

    m_bodyRow = new QHBoxLayout;
    m_bodyRow->setContentsMargins(0, 0, 0, 0);
    m_bodyRow->setSpacing(0);
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("contentArea"));
    auto* contentColumn = new QVBoxLayout(m_content);
    contentColumn->setContentsMargins(0, 0, 0, 0);
    contentColumn->setSpacing(0);
    // Inside the content area, so in the wide layout the banner lies beside the side bar and not
    // above it.
    m_banner = new SyncBanner(m_content);
    contentColumn->addWidget(m_banner);
    connect(m_banner, &SyncBanner::reviewRequested, this, [this] { showFailedOpsDialog(this); });
    if (m_body) {
        m_body->setParent(m_content);
        contentColumn->addWidget(m_body, 1);
    } else {
        // Without a body the stretch keeps the banner at the top.
        contentColumn->addStretch(1);
    }
    m_bodyRow->addWidget(m_content, 1);
    column->addLayout(m_bodyRow, 1);

    if (bottomNavigationBar) {
        m_bottomBar = bottomNavigationBar;
        bottomNavigationBar->setParent(this);
        column->addWidget(bottomNavigationBar);
    }
    // The floating button is in no layout, so placeOverlays() positions it by hand. The filter is
    // needed because the content area can change size while the scaffold does not, for example
    // when the side bar comes or goes.
    if (m_fab) {
        m_fab->setParent(m_content);
        m_content->installEventFilter(this);
        m_fab->raise();
    }

    // Translates from the title as it was passed in, not from the label, which may already hold a
    // translation.
    bindUiTexts(this, [this] { m_title->setText(translateUiText(m_titleText)); });
    // Settles the menu button's visibility before the first show; resizeEvent() decides again once
    // the real width is known.
    setWide(width() > kWideAbove);
}

void AppScaffold::setWide(bool wide) {
    // m_wide starts as false, so without m_layoutSet a first call with false would return here and
    // leave the layout unset. Later calls with the same value cost nothing, which matters during a
    // resize.
    if (m_layoutSet && wide == m_wide)
        return;
    m_layoutSet = true;
    m_wide = wide;
    if (wide) {
        // The slide-in menu belongs to the narrow layout only, so it goes before the side bar
        // comes.
        closeMenu();
        if (!m_sideBar) {
            m_sideBar = shell_hooks::makeMenu(true, this);
            // makeMenu() may return null, and the page then has no side bar. Index 0 puts the bar
            // to the left of the content.
            if (m_sideBar)
                m_bodyRow->insertWidget(0, m_sideBar);
        }
    } else if (m_sideBar) {
        // The QPointer turns null by itself, so the next change to wide builds a new side bar.
        delete m_sideBar.data();
    }
    // Wide pages show no leading control at all; narrow ones the menu button.
    m_menuButton->setVisible(!wide);
}

void AppScaffold::openMenu() {
    if (m_wide || m_overlay)
        return;
    // A new menu each time: it reads its preferences afresh when it opens.
    auto* overlay = new MenuOverlay(this, [this] { closeMenu(); });
    m_slideIn = shell_hooks::makeMenu(false, overlay);
    if (!m_slideIn) {
        // Nothing else refers to the overlay yet, so it can be deleted directly. m_overlay is set
        // only once there is a menu, and a failed attempt leaves the page as if closed.
        delete overlay;
        return;
    }
    overlay->setMenu(m_slideIn);
    connect(m_slideIn, &SideMenu::closeRequested, this, &AppScaffold::closeMenu);
    m_overlay = overlay;
    // No layout manages the overlay: it is fitted here once and by placeOverlays() on later
    // resizes.
    overlay->setGeometry(rect());
    overlay->show();
    overlay->raise();
    // With the focus on the overlay, Escape closes the menu right away.
    overlay->setFocus();
}

// openMenu() does nothing if the menu is already open, so this also brings the focus back to it.
// No menu at all is allowed for by the null check.
void AppScaffold::focusMenu() {
    if (!m_wide)
        openMenu();
    if (SideMenu* menu = m_wide ? m_sideBar.data() : m_slideIn.data())
        menu->takeFocus();
}

// May be called with nothing open; setWide() relies on that.
void AppScaffold::closeMenu() {
    if (!m_overlay)
        return;
    // Later, as the menu that asks may still be in its own click handler.
    QWidget* overlay = m_overlay;
    // Both pointers are cleared now and not when the overlay dies, so openMenu() can build a new
    // one straight away. The slide-in menu is a child of the overlay and is deleted with it.
    m_overlay = nullptr;
    m_slideIn = nullptr;
    overlay->hide();
    overlay->deleteLater();
}

// The dialog deletes itself on closing, so the returned pointer must not be kept beyond that. A
// null `context` gives a dialog without a parent.
FailedOpsDialog* AppScaffold::showFailedOpsDialog(QWidget* context) {
    auto* dialog = new FailedOpsDialog(context ? context->window() : nullptr);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    return dialog;
}

void AppScaffold::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Writes queued while another page was in front tell nobody: read the counts again.
    m_banner->refresh();
}

void AppScaffold::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // 900 is still narrow and 901 is wide.
    setWide(width() > kWideAbove);
    placeOverlays();
}

// Only watches: the event goes on to the content area unless the base class stops it.
bool AppScaffold::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content && event->type() == QEvent::Resize)
        placeOverlays();
    return QWidget::eventFilter(watched, event);
}

void AppScaffold::placeOverlays() {
    if (m_overlay)
        m_overlay->setGeometry(rect());
    if (m_fab) {
        // The button keeps its preferred size, 16 px from the right and bottom edges: a 56 by 56
        // button in an 800 by 600 content area lands at 728, 528.
        const QSize size = m_fab->sizeHint();
        m_fab->setGeometry(m_content->width() - size.width() - 16,
                           m_content->height() - size.height() - 16, size.width(), size.height());
        // Keeps the button above its siblings in the content area.
        m_fab->raise();
    }
}

QList<QWidget*> AppScaffold::tabStops() const {
    // While the overlay is up the page behind it must not take the focus, so its stops are left
    // out.
    if (m_overlay)
        return PageFocus::chainStops(m_overlay);
    QList<QWidget*> stops = PageFocus::chainStops(m_appBar);
    if (m_sideBar)
        stops += PageFocus::chainStops(m_sideBar);
    // The floating button last, whenever it was made.
    QList<QWidget*> floating;
    // The button is a child of the content area and turns up somewhere in this chain, so it and
    // its inner widgets are set aside and added after the rest.
    for (QWidget* w : PageFocus::chainStops(m_content)) {
        if (m_fab && (w == m_fab || m_fab->isAncestorOf(w)))
            floating.append(w);
        else
            stops.append(w);
    }
    stops += floating;
    if (m_bottomBar)
        stops += PageFocus::chainStops(m_bottomBar);
    return stops;
}

bool AppScaffold::focusNextPrevChild(bool next) {
    const QList<QWidget*> stops = tabStops();
    // With nowhere to go, Qt's own handling decides.
    if (stops.isEmpty())
        return QWidget::focusNextPrevChild(next);
    QWidget* current = QApplication::focusWidget();
    qsizetype at = stops.indexOf(current);
    // The focus may sit on an inner widget of a stop; the first stop that contains it then counts
    // as the current one.
    for (qsizetype i = 0; at < 0 && current && i < stops.size(); ++i)
        if (stops[i]->isAncestorOf(current))
            at = i;
    const qsizetype n = stops.size();
    // Adding n - 1 steps back without a negative operand to %. With 5 stops, back from 0 gives 4
    // and forward from 4 gives 0. If the focus is on none of them, Tab starts at the first and
    // Shift+Tab at the last.
    const qsizetype to = at < 0 ? (next ? 0 : n - 1) : (at + (next ? 1 : n - 1)) % n;
    QWidget* target = stops[to];
    // The reason lets widgets tell Tab from a click; a line edit, for instance, selects its text
    // on Tab.
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    // Scrolled into view inside whichever list holds it.
    for (QWidget* p = target->parentWidget(); p && p != this; p = p->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(p)) {
            // Only the innermost scroll area moves, leaving a margin of 16 px round the target.
            area->ensureWidgetVisible(target, 16, 16);
            break;
        }
    }
    return true;
}
