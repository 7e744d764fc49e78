/*
 * Shows the product list with search, category filter, row menus and an add button, all fed by one
 * ProductsProvider. The search text and m_categoryId are the query: code that changes them then
 * asks the pane's core to load, and the core calls the store with their current values. When the
 * core is about to show, storeChanged() copies the store's products into the list model, and
 * showBody() then sets the add button and the empty view. Adding and editing go through the form
 * route, while deleting goes to the store directly. Handlers that wait check a QPointer before
 * touching the screen again.
 */
#include "features/inventory/products_screen.h"

#include "core/models/inventory_display.h"
#include "core/providers/products_provider.h"
#include "core/services/auth_service.h"
#include "features/inventory/inventory_access.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/app_stores.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to manage inventory.");

// Whether `now` is `before` with rows added at the end (a further page).
bool grewFrom(const QList<Product>& before, const QList<Product>& now) {
    // An empty list before counts as a first page, not as growth.
    if (before.isEmpty() || now.size() <= before.size())
        return false;
    // Ids are compared by position. From 1, 2, 3 to 1, 2, 3, 4 is growth; from 1, 2, 3 to 1, 2, 4,
    // 5 is not, because the third id differs.
    for (int i = 0; i < before.size(); ++i)
        if (before[i].id != now[i].id)
            return false;
    return true;
}

}  // namespace

ProductsScreen::ProductsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ProductsScreen"));
    AppStores* all = AppStores::current();
    // The app's shared store is used when there is one; otherwise the screen makes its own and
    // owns it as parent.
    m_store = all ? all->find<ProductsProvider>() : nullptr;
    if (!m_store)
        m_store = new ProductsProvider(this);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 4);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    QAction* scan =
        m_search->addAction(glyphs::icon(Glyph::Barcode, AppTheme::tone(AppTheme::Tone::Brand), 18),
                            QLineEdit::TrailingPosition);
    scan->setObjectName(QStringLiteral("scanAction"));
    scan->setToolTip(QStringLiteral("Scan barcode"));
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);

    m_categoryRow = new QWidget(content);
    auto* categoryLayout = new QHBoxLayout(m_categoryRow);
    categoryLayout->setContentsMargins(16, 4, 16, 8);
    m_category = new QComboBox(m_categoryRow);
    m_category->setObjectName(QStringLiteral("categoryFilter"));
    m_category->setToolTip(QStringLiteral("Filter by Category"));
    categoryLayout->addWidget(m_category, 1);
    // Stays hidden until refreshCategories() finds at least one category.
    m_categoryRow->hide();
    column->addWidget(m_categoryRow);

    m_model = new PagedListModel<Product>(&inventory_rows::productRole, this);
    m_pane = new InventoryListPane(m_model, content);
    auto* delegate = new InventoryRowDelegate(Glyph::Box, true, m_pane->listView());
    m_pane->listView()->setItemDelegate(delegate);
    column->addWidget(m_pane, 1);

    auto* categories = new QPushButton;
    categories->setObjectName(QStringLiteral("categoriesButton"));
    categories->setToolTip(QStringLiteral("Categories"));
    AppTheme::setButtonVariant(categories, AppTheme::ButtonVariant::Text);
    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    AppTheme::bindColors(this, [categories, refresh] {
        const QColor fg = AppTheme::current().appBarForeground;
        categories->setIcon(glyphs::icon(Glyph::Tag, fg, 20));
        refresh->setIcon(glyphs::icon(Glyph::Refresh, fg, 20));
    });

    m_fab = new QPushButton;
    m_fab->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(m_fab);
    m_fab->setToolTip(QStringLiteral("Add Product"));
    m_fab->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 22));
    m_fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(
        new AppScaffold(QStringLiteral("Products / Items"), content, {categories, refresh}, m_fab));

    ListCore* core = m_pane->core();
    core->setSearchField(m_search);
    // Rows shown stay while page 1 loads again.
    core->setKeepsRowsWhileLoading(true);
    // The store may belong to the app and not to this screen, so both functions hold it by
    // QPointer and do nothing once it is gone.
    core->followStore(
        m_store,
        [this, store = QPointer<ProductsProvider>(m_store)]() -> QCoro::Task<> {
            // Read at the time of the load, so search, category and refresh can share this one
            // function. The copies keep the request unchanged if the user types on while it runs.
            const QString query = m_search->text();
            const std::optional<int> category = m_categoryId;
            if (store)
                co_await store->load(query, category);
        },
        [store = QPointer<ProductsProvider>(m_store)]() -> QCoro::Task<> {
            if (store)
                co_await store->loadMore();
        });
    connect(core, &ListCore::aboutToShow, this, &ProductsScreen::storeChanged);
    connect(core, &ListCore::stateChanged, this, &ProductsScreen::showBody);
    connect(scan, &QAction::triggered, this, [this] { searchByCode(); });
    connect(m_category, &QComboBox::activated, this, &ProductsScreen::chooseCategory);
    connect(refresh, &QPushButton::clicked, core, &ListCore::refresh);
    connect(categories, &QPushButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::of(this))
            nav->push(QStringLiteral("/categories"));
    });
    // The task returned by openForm() is dropped here, as in the other handlers. QCoro starts a
    // task at once and lets it run on without an owner, so the method itself must check that the
    // screen still exists after a wait.
    connect(m_fab, &QPushButton::clicked, this, [this] { openForm({}); });
    connect(m_pane, &InventoryListPane::rowActivated, this, [this](int row) { openRow(row); });
    ListKeys::findGoesTo(this, m_search);
    ListKeys::downIntoRows(m_search, [this] { return m_pane->listView(); });
    connect(m_pane, &InventoryListPane::menuRequested, this, &ProductsScreen::showRowMenu);
    connect(delegate, &InventoryRowDelegate::menuRequested, this,
            [this](const QModelIndex& index, const QPoint& pos) { showRowMenu(index.row(), pos); });
    // Another user or role may have other rights, so the state is shown again when the sign-in
    // changes.
    if (AuthService* auth = all ? all->find<AuthService>() : nullptr)
        connect(auth, &AuthService::changed, core, &ListCore::showState);

    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search products...")));
        m_pane->core()->showState();
    });
    // Shows the starting state now; the load itself waits for the event loop.
    core->showState();
    // Right after the first frame: page 1 without a search or category.
    QTimer::singleShot(0, core, &ListCore::refresh);
}

void ProductsScreen::storeChanged() {
    const QList<Product>& now = m_store->products();
    // Growth is appended, so the rows already in the model are not replaced. With 20 rows in the
    // model and 40 in the store, mid(20) passes on just the last 20. A new search, a removal or a
    // changed order takes the other branch and replaces the list.
    if (grewFrom(m_model->rows(), now)) {
        PaginatedResult<Product> more;
        more.data = now.mid(m_model->rows().size());
        m_model->appendPage(std::move(more));
    } else {
        PaginatedResult<Product> page;
        page.data = now;
        m_model->setFirstPage(std::move(page));
    }
    refreshCategories();
}

void ProductsScreen::refreshCategories() {
    const QList<Category>& categories = m_store->categories();
    m_categoryRow->setVisible(!categories.isEmpty());
    // Holds to the end of the function, as emptying and refilling the box would otherwise report
    // index changes the user did not make.
    QSignalBlocker block(m_category);
    m_category->clear();
    // Added without an id, and chooseCategory() reads that missing id as no filter. It must stay
    // first, because index 0 is the fallback below.
    m_category->addItem(glyphs::icon(Glyph::Tag, AppTheme::tone(AppTheme::Tone::Muted), 16),
                        QStringLiteral("All Categories"));
    for (const Category& c : categories) m_category->addItem(c.name, c.id);
    // findData() gives -1 for an id that is not in the new list, and the box then shows the first
    // entry.
    const int at = m_categoryId ? m_category->findData(*m_categoryId) : 0;
    m_category->setCurrentIndex(at < 0 ? 0 : at);
}

void ProductsScreen::showBody() {
    m_fab->setVisible(mayManageInventory());
    const QIcon icon = glyphs::icon(Glyph::Box, AppTheme::tone(AppTheme::Tone::Brand), 40);
    // Search text is looked at first: an empty result then says nothing about whether products
    // exist, so the invitation to add one is left out.
    if (!m_search->text().trimmed().isEmpty())
        m_pane->setEmpty(icon, QStringLiteral("No results found"),
                         QStringLiteral("Try a different search term."));
    else if (mayManageInventory())
        m_pane->setEmpty(
            icon, QStringLiteral("No products yet"),
            QStringLiteral("Add your first product or service to start creating invoices."),
            QStringLiteral("Add Product"), [this] { openForm({}); });
    else  // adding is a write: not offered to a role that may not make it
        m_pane->setEmpty(
            icon, QStringLiteral("No products yet"),
            QStringLiteral("Add your first product or service to start creating invoices."));
}

void ProductsScreen::chooseCategory(int index) {
    if (index < 0 || index >= m_category->count())
        return;
    // Needed when the method is called from code; after a user's choice the index is already set.
    // It does not emit activated(), so the method is not called again through the signal.
    m_category->setCurrentIndex(index);
    const QVariant id = m_category->itemData(index);
    // The entry without an id gives an invalid QVariant. It must be told apart before toInt(),
    // which would turn it into category 0.
    m_categoryId = id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt;
    reload();
}

QCoro::Task<> ProductsScreen::reload() {
    return m_pane->core()->reload();
}

QCoro::Task<> ProductsScreen::openRow(int row) {
    // A row opened without permission is ignored silently, whereas the menu's entries answer with
    // a message.
    if (row < 0 || row >= m_model->rowCount() || !mayManageInventory())
        co_return;
    // Copied out of the model before the wait, as the rows may be replaced while the form is open.
    const auto value = QVariant::fromValue(m_model->at(row));
    co_await openForm(value);
}

void ProductsScreen::showRowMenu(int row, const QPoint& globalPos) {
    // Only the row number is kept while the menu is open, so runMenuEntry() checks it against the
    // model again.
    InventoryListPane::popEditDeleteMenu(this, globalPos,
                                         [this, row](QString entry) { runMenuEntry(row, entry); });
}

QCoro::Task<> ProductsScreen::runMenuEntry(int row, QString entry) {
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    if (!mayManageInventory()) {
        MessageBar::show(this, kNoPermission);
        co_return;
    }
    // A copy, since the row can move or vanish while the form or the question is open.
    const Product product = m_model->at(row);
    const auto value = QVariant::fromValue(product);
    if (entry == QLatin1String("edit"))
        co_await openForm(value);
    else if (entry == QLatin1String("delete"))
        co_await confirmDelete(product);
}

QCoro::Task<> ProductsScreen::openForm(QVariant argument) {
    QPointer<ProductsScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // An empty argument opens the form for a new product, a product in it for editing that one.
    // The wait lasts until the form's route is done.
    co_await nav->push(QStringLiteral("/products/add"), argument);
    // Loads again whatever the form's outcome, so a cancelled form costs a reload too.
    if (self)
        co_await reload();
}

// The product is taken by value: a coroutine keeps its own copy across waits, while a reference
// could dangle once the caller has returned.
QCoro::Task<> ProductsScreen::confirmDelete(Product product) {
    QPointer<ProductsScreen> self(this);
    try {
        const auto question = inventory_text::deleteProductText(product);
        const bool yes =
            co_await askToConfirm(this, QStringLiteral("Delete Product"), question,
                                  QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
        // Checked before m_store is used, because that member goes with the screen.
        if (!yes || !self)
            co_return;
        co_await m_store->remove(product.id);
    } catch (...) {
        // Errors from the question and from the removal both end here. If the screen has closed,
        // there is nowhere to show them and they are dropped.
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
}

QCoro::Task<> ProductsScreen::searchByCode() {
    QPointer<ProductsScreen> self(this);
    // keepOpenWhenBlank stays false, so a blank answer closes the dialog and is then ignored
    // below, leaving the current search alone.
    TextPromptDialog::Texts texts;
    texts.objectName = QStringLiteral("codeDialog");
    texts.title = QStringLiteral("Enter Barcode / HSN Code");
    texts.hint = QStringLiteral("Type or paste barcode / HSN");
    texts.cancel = QStringLiteral("Cancel");
    texts.accept = QStringLiteral("Search");
    const std::optional<QString> code = co_await askText(this, texts);
    if (!self || !code || code->isEmpty())
        co_return;
    // Must come before the reload, which takes its query from the search field. The chosen
    // category stays in force, so the code is looked for within it.
    m_search->setText(*code);
    co_await reload();
}
