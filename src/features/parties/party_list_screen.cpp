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
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/reload_on_return.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// Gone at once, so the holder never shows an old view beside the new one.
void clearHolder(QWidget* holder) {
    qDeleteAll(holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

}  // namespace

PartyListScreen::PartyListScreen(PartyKind kind, PartyListAccess access, QWidget* parent)
    : QWidget(parent), m_kind(kind), m_access(std::move(access)) {
    // Balances change with every invoice, bill and payment written elsewhere.
    ReloadOnReturn::install(this, [this] { runShowingErrors(this, [this] { return reload(); }); });
}

void PartyListScreen::build(const QString& title) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 8);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_offlineNote = new OfflineCopyNote([this] { return m_access.store->fromCache(); },
                                        [this] { reload(); }, content);
    column->addWidget(m_offlineNote);

    m_body = new QStackedWidget(content);
    column->addWidget(m_body, 1);

    ui::addLoadingPage(m_body, AppTheme::tone(AppTheme::Tone::Brand));

    m_errorHolder = new QWidget(m_body);
    new QVBoxLayout(m_errorHolder);
    m_body->addWidget(m_errorHolder);
    m_emptyHolder = new QWidget(m_body);
    new QVBoxLayout(m_emptyHolder);
    m_body->addWidget(m_emptyHolder);

    auto* listPage = new QWidget(m_body);
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_model = new PartyListModel(m_kind, this);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("partyList"));
    m_list->setModel(m_model);
    m_list->setFrameShape(QFrame::NoFrame);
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
    m_moreSpinner = new SpinnerRing(24, 2.5, AppTheme::tone(AppTheme::Tone::Brand), listPage);
    m_moreSpinner->setObjectName(QStringLiteral("loadingMore"));
    listColumn->addWidget(m_moreSpinner, 0, Qt::AlignHCenter);
    m_body->addWidget(listPage);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    refresh->setIconSize(QSize(20, 20));
    connect(refresh, &QPushButton::clicked, this, [this] { reload(); });

    auto* fab = new QPushButton;
    fab->setObjectName(QStringLiteral("addButton"));
    fab->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 22));
    fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(fab, AppTheme::ButtonVariant::Fab);
    connect(fab, &QPushButton::clicked, this, [this] { openForm({}); });

    m_scaffold = new AppScaffold(title, content, {refresh}, fab);
    outer->addWidget(m_scaffold);

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { m_access.load(m_pendingQuery); });
    connect(m_search, &QLineEdit::textChanged, this, &PartyListScreen::searchEdited);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &PartyListScreen::scrolled);
    connect(m_list, &QListView::clicked, this, [this](const QModelIndex& index) {
        openParty(QStringLiteral("/ledger"), index.row());
    });
    ListKeys::install(this, m_search, m_list,
                      [this](int row) { openParty(QStringLiteral("/ledger"), row); });
    connect(delegate, &PartyRowDelegate::menuRequested, this,
            [this](const QModelIndex& index, const QPoint& pos) { showRowMenu(index.row(), pos); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            index = m_list->currentIndex();
        if (index.isValid())
            showRowMenu(index.row(), m_list->viewport()->mapToGlobal(pos));
    });
    connect(m_access.store, &ListStore::changed, this, &PartyListScreen::storeChanged);

    AppTheme::bindColors(this, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    bindUiTexts(this, [this, refresh] {
        refresh->setToolTip(translateUiText(QStringLiteral("Refresh")));
        m_search->setPlaceholderText(text(m_kind == PartyKind::Customer
                                              ? QStringLiteral("Search customers...")
                                              : QStringLiteral("Search vendors...")));
        m_list->viewport()->update();
        showBody();
    });

    storeChanged();
    // Right after the first frame: page 1 without a search.
    QTimer::singleShot(0, this, [this] { m_access.load(QString()); });
}

QLabel* PartyListScreen::offlineNote() const {
    return m_offlineNote;
}

QWidget* PartyListScreen::bodyWidget() const {
    return m_body ? m_body->currentWidget() : nullptr;
}

void PartyListScreen::storeChanged() {
    m_model->setRows(m_access.rows());
    showBody();
}

void PartyListScreen::showBody() {
    const ListStore* store = m_access.store;
    const bool empty = m_model->rowCount() == 0;
    View view = View::List;
    if (store->isLoading() && empty)
        view = View::Loading;
    else if (!store->error().isEmpty() && empty)
        view = View::Error;
    else if (empty)
        view = View::Empty;

    if (view == View::Error) {
        clearHolder(m_errorHolder);
        auto* error = new ErrorView(
            store->error(), [this] { reload(); }, m_errorHolder);
        m_errorHolder->layout()->addWidget(error);
    } else if (view == View::Empty) {
        clearHolder(m_emptyHolder);
        const bool searching = !m_search->text().trimmed().isEmpty();
        const EmptyTexts texts = emptyTexts();
        const QIcon icon =
            glyphs::icon(m_kind == PartyKind::Customer ? Glyph::People : Glyph::Storefront,
                         AppTheme::tone(AppTheme::Tone::Brand), 40);
        auto* state = searching ? new EmptyState(icon, QStringLiteral("No results found"),
                                                 QStringLiteral("Try a different search term."), {},
                                                 {}, m_emptyHolder)
                                : new EmptyState(
                                      icon, texts.title, texts.message, texts.action,
                                      [this] { openForm({}); }, m_emptyHolder);
        m_emptyHolder->layout()->addWidget(state);
    }
    m_view = view;
    m_body->setCurrentIndex(int(view));
    m_offlineNote->follow(view == View::List);
    m_moreSpinner->setVisible(store->isLoadingMore());
    m_moreSpinner->setSpinning(store->isLoadingMore());
}

void PartyListScreen::searchEdited(const QString& text) {
    m_pendingQuery = text;
    m_searchTimer->start();
}

void PartyListScreen::scrolled() {
    const QScrollBar* bar = m_list->verticalScrollBar();
    const ListStore* store = m_access.store;
    if (bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    if (store->isLoading() || store->isLoadingMore() || !store->hasMore())
        return;
    m_access.loadMore();
}

QCoro::Task<> PartyListScreen::reload() {
    const QString query = m_search->text();
    co_await m_access.load(query);
}

bool PartyListScreen::canDelete() const {
    AppStores* all = AppStores::current();
    AuthService* auth = all ? all->find<AuthService>() : nullptr;
    return Rbac::can(auth ? auth->role() : std::nullopt, Permission::manageParties);
}

QList<PartyListScreen::MenuEntry> PartyListScreen::menuEntries() const {
    QList<MenuEntry> entries{{QStringLiteral("View Ledger"), QStringLiteral("ledger")},
                             {QStringLiteral("Statement of Account"), QStringLiteral("soa")}};
    entries += extraEntries();
    entries.append(MenuEntry{QStringLiteral("Edit"), QStringLiteral("edit")});
    if (canDelete())
        entries.append(MenuEntry{QStringLiteral("Delete"), QStringLiteral("delete"), true});
    return entries;
}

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

QCoro::Task<> PartyListScreen::runRowAction(int row, QString value) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    if (value == QLatin1String("ledger"))
        openParty(QStringLiteral("/ledger"), row);
    else if (value == QLatin1String("soa"))
        openParty(QStringLiteral("/party-soa"), row);
    else if (value == QLatin1String("edit"))
        co_await openForm(m_access.record(row));
    else if (value == QLatin1String("delete"))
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

QCoro::Task<> PartyListScreen::confirmDelete(int row) {
    QPointer<PartyListScreen> self(this);
    const Party party = m_model->rows().at(row);
    try {
        const QString title = deleteTitle();
        const QString body = deleteText(party.name);
        const QString cancel = text(QStringLiteral("Cancel"));
        const QString confirm = text(QStringLiteral("Delete"));
        const bool yes = co_await askToConfirm(this, title, body, cancel, confirm, true);
        if (!yes || !self)
            co_return;
        co_await m_access.remove(party.id);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}
