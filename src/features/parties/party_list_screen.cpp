/*
 * Runs the paged, searchable list shared by the party screens. Rows go from the store behind
 * m_access through storeChanged() into m_model, while ListCore handles loading, paging and the
 * empty page. Clicks, keys and the row menu all deliver row numbers, which are looked up in the
 * model. The constructor creates no widgets: a subclass has to call build() first, since methods
 * such as reload() and view() use m_core without a check.
 */
#include "features/parties/party_list_screen.h"

#include "core/models/party_list_model.h"
#include "core/providers/list_store.h"
#include "core/services/auth_service.h"
#include "core/utils/rbac.h"
#include "features/parties/party_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

PartyListScreen::PartyListScreen(PartyKind kind, PartyListAccess access, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_access(std::move(access)) {}

void PartyListScreen::build(const QString& title) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    QVBoxLayout* column = nullptr;
    QWidget* content = ui::page(&column);
    m_search = ui::searchRow(column, content, 8);

    m_core = new ListCore(content);
    column->addWidget(m_core->offlineNote());
    column->addWidget(m_core, 1);
    m_empty = new EmptyStateSlot;
    m_core->setEmptyPage(m_empty);

    auto* listPage = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_model = new PartyListModel(m_kind, this);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("partyList"));
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
    // The view measures one row and uses its height for all, so the delegate must give every row
    // the same height.
    m_list->setUniformItemSizes(true);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    const QColor badge = AppTheme::tone(m_kind == PartyKind::Customer ? AppTheme::Tone::Brand
                                                                      : AppTheme::Tone::Warning);
    auto* delegate = new PartyRowDelegate(
        badge, [this](const QString& english) { return text(english); }, m_list);
    m_list->setItemDelegate(delegate);
    listColumn->addWidget(m_list, 1);
    listColumn->addWidget(m_core->moreRow());
    m_core->setContent(listPage);
    m_core->setRowCount([this] { return m_model->rowCount(); });
    m_core->setKeepsRowsWhileLoading(true);
    m_core->pageOnScroll(m_list);
    m_core->setSearchField(m_search);
    m_core->followStore(
        m_access.store, [this] { return m_access.load(m_search->text()); },
        [this] { return m_access.loadMore(); });
    connect(m_core, &ListCore::aboutToShow, this, &PartyListScreen::storeChanged);
    connect(m_core, &ListCore::stateChanged, this, &PartyListScreen::showEmpty);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setIconSize(QSize(20, 20));
    connect(refresh, &QPushButton::clicked, m_core, &ListCore::refresh);

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(fab);
    fab->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 22));
    fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    connect(fab, &QPushButton::clicked, this, [this] { openForm({}); });

    m_scaffold = new AppScaffold(title, content, {refresh}, fab);
    outer->addWidget(m_scaffold);

    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        openParty(QStringLiteral("/ledger"), index.row());
    });
    ListKeys::install(this, m_search, m_list,
                      [this](int row) { openParty(QStringLiteral("/ledger"), row); });
    connect(delegate, &PartyRowDelegate::menuRequested, this,
            [this](const QModelIndex& index, const QPoint& pos) { showRowMenu(index.row(), pos); });
    // A request on blank space or from the keyboard may hit no row; the current row is used then.
    // The position is relative to the viewport, while showRowMenu() takes a global one.
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            index = m_list->currentIndex();
        if (index.isValid())
            showRowMenu(index.row(), m_list->viewport()->mapToGlobal(pos));
    });

    AppTheme::bindColors(this, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    bindUiTexts(this, [this, refresh] {
        refresh->setToolTip(translateUiText(QStringLiteral("Refresh")));
        m_search->setPlaceholderText(text(m_kind == PartyKind::Customer
                                              ? QStringLiteral("Search customers...")
                                              : QStringLiteral("Search vendors...")));
        // The rows are painted by the delegate and are not widgets, so they need a repaint to show
        // words in a new language.
        m_list->viewport()->update();
        m_core->showState();
    });

    m_core->showState();
    // Right after the first frame: page 1 without a search.
    QTimer::singleShot(0, m_core, &ListCore::refresh);
}

QLabel* PartyListScreen::offlineNote() const {
    return m_core->offlineNote();
}

QWidget* PartyListScreen::bodyWidget() const {
    return m_core ? m_core->currentWidget() : nullptr;
}

PartyListScreen::View PartyListScreen::view() const {
    return m_core->view();
}

QTimer* PartyListScreen::searchTimer() const {
    return m_core->searchTimer();
}

void PartyListScreen::storeChanged() {
    m_model->setRows(m_access.rows());
}

// A search without hits and a list without parties get different words, and only the second offers
// the add action. A search of blanks counts as none, so "  " gives the add page.
void PartyListScreen::showEmpty() {
    const QIcon icon =
        glyphs::icon(m_kind == PartyKind::Customer ? Glyph::People : Glyph::Storefront,
                     AppTheme::tone(AppTheme::Tone::Brand), 40);
    if (!m_search->text().trimmed().isEmpty()) {
        m_empty->set(icon, QStringLiteral("No results found"),
                     QStringLiteral("Try a different search term."));
        return;
    }
    const EmptyTexts texts = emptyTexts();
    m_empty->set(icon, texts.title, texts.message, texts.action, [this] { openForm({}); });
}

QCoro::Task<> PartyListScreen::reload() {
    return m_core->reload();
}

// Without stores or an AuthService the role is nullopt, and Rbac::can() decides for that case as
// well.
bool PartyListScreen::canDelete() const {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return Rbac::can(auth ? auth->role() : std::nullopt, Permission::manageParties);
}

// The order is ledger, statement, the subclass's extras, edit, then delete if the role permits.
// runRowAction() tests the four values used here first, so an extra entry reusing one, such as
// "edit", would never reach runExtra().
QList<PartyListScreen::MenuEntry> PartyListScreen::menuEntries() const {
    QList<MenuEntry> entries{{QStringLiteral("View Ledger"), QStringLiteral("ledger")},
                             {QStringLiteral("Statement of Account"), QStringLiteral("soa")}};
    entries += extraEntries();
    entries.append(MenuEntry{QStringLiteral("Edit"), QStringLiteral("edit")});
    if (canDelete())
        entries.append(MenuEntry{QStringLiteral("Delete"), QStringLiteral("delete"), true});
    return entries;
}

// popup() returns at once, so the menu lives on after this method and WA_DeleteOnClose frees it.
// The rows may change while it is open, which is why runRowAction() checks the row against the
// current count.
void PartyListScreen::showRowMenu(int row, const QPoint& globalPos) {
    auto* menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const MenuEntry& entry : menuEntries()) {
        QAction* action = menu->addAction(text(entry.text));
        action->setData(entry.value);
        if (entry.destructive)
            action->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 16));
    }
    connect(menu, &QMenu::triggered, this,
            [this, row](QAction* action) { runRowAction(row, action->data().toString()); });
    menu->popup(globalPos);
}

// value is taken by copy because the coroutine may outlive the caller's temporary string. With 3
// rows, 0 to 2 pass the check and 3 ends here without an action.
QCoro::Task<> PartyListScreen::runRowAction(int row, QString value) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    if (value == QLatin1String("ledger"))
        openParty(QStringLiteral("/ledger"), row);
    else if (value == QLatin1String("soa"))
        openParty(QStringLiteral("/party-soa"), row);
    else if (value == QLatin1String("edit")) {
        // The form opens for editing only when it gets a Customer or Vendor, so the store's record
        // goes along and not the Party shown in the list.
        const auto record = m_access.record(row);
        co_await openForm(record);
    } else if (value == QLatin1String("delete"))
        co_await confirmDelete(row);
    else
        co_await runExtra(row, value);
}

void PartyListScreen::openParty(const QString& route, int row) {
    if (row < 0 || row >= m_model->rowCount())
        return;
    if (Navigator* nav = Navigator::of(this))
        nav->push(route, partyRouteArgument(m_kind, m_model->rows().at(row)));
}

// An empty argument opens a new form, a record opens it for editing. The list reloads once the
// push completes, whatever its result, so a cancelled form causes a reload too. The screen may
// have gone in the meantime, hence the QPointer.
QCoro::Task<> PartyListScreen::openForm(QVariant argument) {
    QPointer<PartyListScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    const QString route = addRoute();
    co_await nav->push(route, argument);
    if (self)
        co_await reload();
}

// The caller has to check the row, since at() is used directly. The party is copied before the
// dialog opens, so the name asked about and the id removed belong together even if the rows change
// meanwhile.
QCoro::Task<> PartyListScreen::confirmDelete(int row) {
    QPointer<PartyListScreen> self(this);
    const Party party = m_model->rows().at(row);
    try {
        const QString title = deleteTitle();
        const QString body = deleteText(party.name);
        const QString cancel = text(QStringLiteral("Cancel"));
        const QString confirm = text(QStringLiteral("Delete"));
        // self is tested after the wait and before m_access is read, as the screen may be
        // destroyed while the dialog is up. A failed removal lands in the catch block, which needs
        // the screen for its message and so tests self as well.
        const bool yes = co_await askToConfirm(this, title, body, cancel, confirm, true);
        if (!yes || !self)
            co_return;
        co_await m_access.remove(party.id);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
