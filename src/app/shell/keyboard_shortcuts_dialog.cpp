#include "app/shell/keyboard_shortcuts_dialog.h"

#include "app/routes/app_routes.h"
#include "app/shell/erp_drawer.h"
#include "app/shell/quick_create_sheet.h"
#include "core/services/auth_service.h"
#include "core/services/keyboard_shortcut_service.h"
#include "core/utils/app_fonts.h"
#include "features/settings/settings_screen.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/document_detail_screen.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/scroll_keys.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTabBar>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>
#include <utility>

namespace {

using ui::plainLabel;

// Sees every key press on its way to a window, before any widget.
class ShortcutFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Escape on an open popup (a drop-down's choices) is the popup's: it
        // closes the popup while the key is offered as a shortcut, before the
        // press itself arrives, and must not also leave the page beneath.
        if (event->type() == QEvent::ShortcutOverride && watched->isWindowType() &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
            m_escapeClosesPopup = QApplication::activePopupWidget() != nullptr;
        // Each key press reaches the window first and then goes down to the
        // focused widget and up its parents; looking only at the window's copy
        // decides once per press.
        if (event->type() == QEvent::KeyPress && watched->isWindowType()) {
            auto* key = static_cast<QKeyEvent*>(event);
            if (key->key() == Qt::Key_Escape &&
                (std::exchange(m_escapeClosesPopup, false) ||
                 static_cast<QWindow*>(watched)->type() == Qt::Popup))
                return false;
            m_escapeClosesPopup = false;
            return KeyboardShortcutService::instance().handle(key);
        }
        return QObject::eventFilter(watched, event);
    }

private:
    bool m_escapeClosesPopup = false;
};

// The PIN page anywhere on the navigator: nothing may open over it, leave
// from beneath it or save below it.
bool lockShown(Navigator* nav) {
    if (!nav)
        return false;
    if (QWidget* top = nav->currentPage(); top && top->inherits("PasscodeScreen"))
        return true;
    if (QStackedWidget* stack = nav->stack()) {
        for (int i = 0; i < stack->count(); ++i)
            if (stack->widget(i) && stack->widget(i)->inherits("PasscodeScreen"))
                return true;
    }
    return false;
}

// The focused widget lies inside an editable text field.
bool editableContext() {
    for (const QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget()) {
        if (PageFocus::isTextInput(w))
            return true;
        if (w->isWindow())
            break;
    }
    return false;
}

// Whether the focused text field wants the key for itself (copy, paste, undo,
// select all, word moves, plain typing). Fields say so by accepting the
// shortcut override Qt asks of them before any shortcut acts.
bool fieldTakesKey(const QKeyEvent* event) {
    QWidget* focus = QApplication::focusWidget();
    if (!focus)
        return false;
    QKeyEvent probe(QEvent::ShortcutOverride, event->key(), event->modifiers(), event->text());
    probe.ignore();
    QCoreApplication::sendEvent(focus, &probe);
    return probe.isAccepted();
}

AuthService* session() {
    AppStores* all = AppStores::current();
    return all ? all->find<AuthService>() : nullptr;
}

bool signedIn() {
    AuthService* auth = session();
    return auth && auth->isAuthenticated();
}

// Screens open by key only for a signed-in user whose role sees them in the
// menu; for another role the key says so in words.
bool mayOpen(const QString& route, QWidget* context) {
    if (!signedIn())
        return false;
    if (route.isEmpty() || AppRoutes::canOpen(route, session()->role()))
        return true;
    MessageBar::show(context, AppRoutes::refusalText(route, session()->role()));
    return false;
}

}  // namespace

void KeyboardShortcutService::init() {
    KeyboardShortcutService& s = instance();
    if (s.m_installed || !QCoreApplication::instance())
        return;
    s.m_installed = true;
    s.m_filter = new ShortcutFilter(QCoreApplication::instance());
    QCoreApplication::instance()->installEventFilter(s.m_filter);
    // A window beneath a modal dialog takes no key: when the window system
    // hands it the keyboard all the same (a click on it, a dialog closed
    // over another), the keyboard goes back to the dialog in front.
    QObject::connect(qApp, &QGuiApplication::focusWindowChanged, s.m_filter, [](QWindow* now) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!now || !modal || now == modal->windowHandle() || now->type() == Qt::Popup ||
            now->type() == Qt::ToolTip)
            return;
        for (QWindow* w = now; w; w = w->transientParent())
            if (w == modal->windowHandle())
                return;
        QTimer::singleShot(0, modal, [dialog = QPointer<QWidget>(modal)] {
            if (dialog && dialog == QApplication::activeModalWidget() && dialog->isVisible())
                dialog->activateWindow();
        });
    });
}

void KeyboardShortcutService::dispose() {
    KeyboardShortcutService& s = instance();
    if (s.m_filter) {
        if (QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(s.m_filter);
        delete s.m_filter;
        s.m_filter = nullptr;
    }
    s.m_installed = false;
}

namespace {
// Escape leaves the page for the one beneath it. Dialogs, popups (the
// quick-create sheet, an open drop-down) and overlays that close on Escape
// (the slide-in menu) keep the key for themselves.
bool goBack(Navigator* nav) {
    if (!nav || QApplication::activePopupWidget() || QApplication::activeModalWidget())
        return false;
    for (QWidget* w = QApplication::focusWidget(); w; w = w->parentWidget())
        if (w->property("closesOnEscape").toBool())
            return false;
    if (!nav->canPop())
        return false;
    nav->back();  // a page holding unsaved work asks first
    return true;
}
}  // namespace

namespace {

// The page the keyboard works on: the dialog in front, else the navigator's page.
QWidget* pageInFront(Navigator* nav) {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return nav ? nav->currentPage() : nullptr;
}

// Ctrl+Tab and Ctrl+Shift+Tab turn the tabs of the page in front: those
// around the focus, else the page's first row of tabs. The keyboard goes to
// the tab bar when the page it was on is hidden by the turn.
bool turnTabs(QWidget* page, bool forward) {
    if (!page)
        return false;
    QTabBar* bar = nullptr;
    for (QWidget* w = QApplication::focusWidget(); w && w != page && !bar; w = w->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(w))
            bar = tabs->tabBar();
        else
            bar = qobject_cast<QTabBar*>(w);
    if (!bar || !bar->isVisible())
        bar = nullptr;
    if (!bar)
        for (QTabBar* candidate : page->findChildren<QTabBar*>())
            if (candidate->isVisible() && candidate->count() > 1) {
                bar = candidate;
                break;
            }
    if (!bar || bar->count() < 2)
        return false;
    const int count = bar->count();
    int at = bar->currentIndex();
    for (int step = 0; step < count; ++step) {
        at = (at + (forward ? 1 : count - 1)) % count;
        if (bar->isTabEnabled(at) && bar->isTabVisible(at))
            break;
    }
    bar->setCurrentIndex(at);
    QWidget* focus = QApplication::focusWidget();
    if (!focus || !focus->isVisible() || !page->isAncestorOf(focus))
        bar->setFocus(Qt::TabFocusReason);
    return true;
}

// Ctrl+F and Ctrl+N on a list, wherever the keyboard is on its page: the
// list's search, and its add button. A list whose kind has a create key of
// its own (Ctrl+Shift+C on the customers, Ctrl+N on the invoices) keeps it,
// and Ctrl+N stays "New Sales Invoice" there.
bool listKey(Navigator* nav, int key, Qt::KeyboardModifiers mods) {
    if (mods != Qt::ControlModifier || (key != Qt::Key_F && key != Qt::Key_N))
        return false;
    QWidget* page = pageInFront(nav);
    if (key == Qt::Key_F) {
        if (QLineEdit* search = ListKeys::findIn(page)) {
            search->setFocus(Qt::ShortcutFocusReason);
            search->selectAll();
            return true;
        }
        // A list without a search: the keyboard goes to its rows, or to its
        // add button while it has none.
        if (!ListKeys::hasAdd(page))
            return false;
        if (QWidget* rows = ListKeys::rowsIn(page)) {
            rows->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        if (QAbstractButton* add = ListKeys::addIn(page)) {
            add->setFocus(Qt::ShortcutFocusReason);
            return true;
        }
        return false;
    }
    if (!QApplication::activeModalWidget() && nav) {
        const QString createRoute = nav->currentRoute().name + QStringLiteral("/add");
        for (const KeyboardShortcutService::Shortcut& s : KeyboardShortcutService::shortcuts())
            if (s.route == createRoute)
                return false;
    }
    if (!ListKeys::hasAdd(page))
        return false;
    // A list whose add is not offered now (still loading, or not for this
    // role) takes the key all the same: Ctrl+N never opens an invoice there.
    if (QAbstractButton* add = ListKeys::addIn(page))
        add->click();
    return true;
}

}  // namespace

bool KeyboardShortcutService::handle(QKeyEvent* event) {
    Navigator* nav = AppRoutes::navigator();
    if (lockShown(nav))
        return false;
    if (event->type() != QEvent::KeyPress || event->isAutoRepeat())
        return false;
    const Qt::KeyboardModifiers mods = event->modifiers();
    const bool ctrl = mods.testFlag(Qt::ControlModifier);
    const bool shift = mods.testFlag(Qt::ShiftModifier);
    // Before the text-field rule, so that Ctrl+S saves while the user types.
    if (ctrl && event->key() == Qt::Key_S)
        return SaveShortcuts::trigger(shift);
    if (event->key() == Qt::Key_Escape && mods == Qt::NoModifier)
        return goBack(nav);
    // Tabs turn from anywhere on their page, a text field included.
    if (ctrl && (event->key() == Qt::Key_Tab || event->key() == Qt::Key_Backtab) && signedIn())
        return turnTabs(pageInFront(nav), event->key() == Qt::Key_Tab && !shift);
    if (editableContext() && fieldTakesKey(event))
        return false;
    if (!nav)
        return false;
    if (signedIn() && listKey(nav, event->key(), mods & ~Qt::KeypadModifier))
        return true;

    const std::optional<Shortcut> hit = match(event->key(), ctrl, shift);
    if (!hit)
        return false;
    // One modal dialog at a time: a page opened beneath a dialog (and its
    // own "Discard changes?" over the first) would leave the keyboard in a
    // window the dialog blocks, where no key reaches anything. The key is
    // the dialog's, to take or to leave.
    if (QApplication::activeModalWidget())
        return false;
    switch (hit->action) {
        case Action::Go:
            if (mayOpen(hit->route, nav->stack()))
                nav->open(hit->route, true);
            return signedIn();
        case Action::Push:
            if (mayOpen(hit->route, nav->stack()))
                nav->open(hit->route);
            return signedIn();
        case Action::QuickCreate:
            if (!signedIn())
                return false;
            showQuickCreateSheet(nav->stack());
            return true;
        case Action::SideMenu: {
            QWidget* page = nav->currentPage();
            auto* frame = page ? page->findChild<AppScaffold*>() : nullptr;
            if (!frame && page)
                frame = qobject_cast<AppScaffold*>(page);
            if (!signedIn() || !frame)
                return false;
            frame->focusMenu();
            return true;
        }
        case Action::Help:
            KeyboardShortcutsDialog::showFor(nav->stack());
            return true;
        case Action::Sync: {
            // The banner of the page in front, when it shows something to do.
            QWidget* page = nav->currentPage();
            SyncBanner* banner = page ? page->findChild<SyncBanner*>() : nullptr;
            if (!banner || !banner->isVisible())
                return false;
            banner->activate();
            return true;
        }
        default:
            return false;
    }
}

KeyBadge::KeyBadge(const QString& keys, QWidget* parent) : QWidget(parent) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    const QStringList parts = keys.split(QStringLiteral(" + "));
    const QFont mono = AppFonts::monoFont(12, QFont::DemiBold);
    for (int i = 0; i < parts.size(); ++i) {
        if (i > 0) {
            auto* plus = plainLabel(QStringLiteral("+"), this);
            AppTheme::setTextTone(plus, AppTheme::Tone::Muted);
            AppTheme::setFontSize(plus, 11);
            row->addWidget(plus);
        }
        auto* key = plainLabel(parts[i], this);
        key->setObjectName(QStringLiteral("keyCap"));
        key->setFont(mono);
        AppTheme::setSurfaceRole(key, AppTheme::SurfaceRole::KeyCap);
        row->addWidget(key);
    }
}

KeyboardShortcutsDialog::KeyboardShortcutsDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("KeyboardShortcutsDialog"));
    setWindowTitle(QStringLiteral("Keyboard Shortcuts"));
    setFixedWidth(480);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("shortcutsHeader"));
    AppTheme::setSurfaceRole(header, AppTheme::SurfaceRole::Brand);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(20, 14, 20, 14);
    headerRow->setSpacing(10);
    auto* icon = new QLabel(header);
    icon->setPixmap(glyphs::pixmap(Glyph::Keyboard, AppTheme::named(AppTheme::Named::OnBrand), 22));
    headerRow->addWidget(icon);
    auto* title = plainLabel(QStringLiteral("Keyboard Shortcuts"), header);
    AppTheme::setTextTone(title, AppTheme::Named::OnBrand);
    AppTheme::setFontSize(title, 16, QFont::Bold);
    headerRow->addWidget(title, 1);
    outer->addWidget(header);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("shortcutsBody"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The list opens with the keyboard: the arrows and pages read it, Tab
    // goes on to Close.
    ScrollKeys::install(scroll);
    auto* body = new QWidget(scroll);
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 12, 20, 12);
    column->setSpacing(6);
    // The application's shortcuts, then the keys of a document page's actions.
    QList<KeyboardShortcutService::Shortcut> shortcuts = KeyboardShortcutService::shortcuts();
    for (const DocumentDetailScreen::KeyRow& row : DocumentDetailScreen::keyRows()) {
        KeyboardShortcutService::Shortcut s;
        s.keys = row.keys.toString(QKeySequence::PortableText)
                     .replace(QLatin1Char('+'), QStringLiteral(" + "));
        s.label = QString::fromLatin1(row.label);
        s.group = QStringLiteral("Document pages");
        shortcuts << s;
    }
    for (const SettingsScreen::SectionKey& key : SettingsScreen::sectionKeys()) {
        KeyboardShortcutService::Shortcut s;
        s.keys = QString::fromLatin1(key.keys);
        s.label = QString::fromUtf8(key.section);
        s.group = QStringLiteral("Settings page");
        shortcuts << s;
    }
    QStringList groups;
    for (const auto& s : std::as_const(shortcuts))
        if (!groups.contains(s.group))
            groups << s.group;
    for (const QString& group : groups) {
        auto* name = plainLabel(group.toUpper(), body);
        QFont f = name->font();
        f.setLetterSpacing(QFont::AbsoluteSpacing, 1);
        name->setFont(f);
        AppTheme::setFontSize(name, 11, QFont::Bold);
        AppTheme::setTextTone(name, AppTheme::Tone::Brand);
        column->addSpacing(6);
        column->addWidget(name);
        for (const auto& s : std::as_const(shortcuts)) {
            if (s.group != group)
                continue;
            auto* row = new QHBoxLayout;
            auto* label = plainLabel(s.label, body);
            label->setObjectName(QStringLiteral("shortcutLabel"));
            AppTheme::setFontSize(label, 13);
            // The keys are what the help is for: they keep their width and a
            // long label takes a second line beside them.
            label->setWordWrap(true);
            row->addWidget(label, 1);
            auto* badge = new KeyBadge(s.keys, body);
            badge->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
            row->addWidget(badge, 0, Qt::AlignVCenter);
            column->addLayout(row);
        }
        auto* divider = new QFrame(body);
        AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
        column->addSpacing(4);
        column->addWidget(divider);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->setContentsMargins(20, 8, 12, 12);
    auto* hint = plainLabel(QStringLiteral("Press F1 anytime to show this"), this);
    AppTheme::setTextTone(hint, AppTheme::Tone::Muted);
    AppTheme::setFontSize(hint, 11);
    footer->addWidget(hint, 1);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("closeButton"));
    AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    footer->addWidget(close);
    outer->addLayout(footer);
    resize(480, 620);
    scroll->setFocus(Qt::OtherFocusReason);
}

KeyboardShortcutsDialog* KeyboardShortcutsDialog::showFor(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* open = qobject_cast<KeyboardShortcutsDialog*>(w); open && open->isVisible())
            return open;
    auto* dialog = new KeyboardShortcutsDialog(window);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setModal(true);
    dialog->open();
    return dialog;
}
