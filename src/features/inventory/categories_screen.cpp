/*
 * Lists categories page by page and lets permitted roles add, rename and delete them. The ListCore
 * inside the pane drives the list: it takes the search field and a page loader, fills the model,
 * and reports state changes that showBody() turns into the empty text and the add button's
 * visibility. Both row menu routes end in runMenuEntry(), which picks the dialog or the deletion.
 * Writes go through writeThenReload() of the same core, so the list is loaded again from the
 * repository instead of being patched here.
 */
#include "features/inventory/categories_screen.h"

#include "core/models/inventory_display.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/error_utils.h"
#include "features/inventory/inventory_access.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QAction>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to manage inventory.");

}  // namespace

CategoriesScreen::CategoriesScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("CategoriesScreen"));
    QVBoxLayout* column = nullptr;
    QWidget* content = ui::page(&column);
    m_search = ui::searchRow(column, content, 8);

    m_model = new PagedListModel<Category>(&inventory_rows::categoryRole, this);
    m_pane = new InventoryListPane(m_model, content);
    // The list view is the parent because setItemDelegate() does not take ownership.
    auto* delegate = new InventoryRowDelegate(Glyph::Tag, true, m_pane->listView());
    m_pane->listView()->setItemDelegate(delegate);
    column->addWidget(m_pane, 1);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    AppTheme::bindColors(this, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    m_fab = new QPushButton;
    m_fab->setObjectName(QStringLiteral("addButton"));
    ListKeys::markAdd(m_fab);
    m_fab->setToolTip(QStringLiteral("Add Category"));
    m_fab->setIcon(glyphs::icon(Glyph::Plus, AppTheme::named(AppTheme::Named::OnBrand), 22));
    m_fab->setIconSize(QSize(22, 22));
    AppTheme::setButtonVariant(m_fab, AppTheme::ButtonVariant::Fab);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppScaffold(QStringLiteral("Categories"), content, {refresh}, m_fab));

    ListCore* core = m_pane->core();
    core->setSearchField(m_search);
    // Rows shown stay while page 1 loads again.
    core->setKeepsRowsWhileLoading(true);
    // The loader has to be set before load() at the end of the constructor, which asks the core
    // for the first page. It captures nothing, as page and query are passed in on each call.
    core->setPages<Category>(m_model, [](int page, QString query) {
        return InventoryRepository::instance().getCategoriesPage(kPageSize, page, query);
    });
    connect(core, &ListCore::stateChanged, this, &CategoriesScreen::showBody);
    connect(refresh, &QPushButton::clicked, core, &ListCore::refresh);
    connect(m_fab, &QPushButton::clicked, this, [this] { showAddDialog(); });
    ListKeys::findGoesTo(this, m_search);
    ListKeys::downIntoRows(m_search, [this] { return m_pane->listView(); });
    // The menu can be asked for through the pane, which already gives a row number, or through the
    // delegate, which gives an index. Both are brought down to a row for showRowMenu().
    connect(m_pane, &InventoryListPane::menuRequested, this, &CategoriesScreen::showRowMenu);
    connect(delegate, &InventoryRowDelegate::menuRequested, this,
            [this](const QModelIndex& index, const QPoint& pos) { showRowMenu(index.row(), pos); });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search categories...")));
        showBody();
    });
    // Sets the empty text and the add button before the first load has reported any state.
    showBody();
    load();
}

bool CategoriesScreen::isLoading() const {
    return m_pane->core()->isLoading();
}

bool CategoriesScreen::isLoadingMore() const {
    return m_pane->core()->isLoadingMore();
}

int CategoriesScreen::loadCount() const {
    return m_pane->core()->loads();
}

// Tells the user about the refusal itself, so callers only have to stop when it returns false.
bool CategoriesScreen::mayChange() {
    if (mayManageInventory())
        return true;
    MessageBar::show(this, kNoPermission);
    return false;
}

void CategoriesScreen::showBody() {
    // The permission is looked up again on each state change, so the button follows a changed role
    // at the next one. The writing methods ask again through mayChange(), since the row menu
    // doesn't depend on this button.
    m_fab->setVisible(mayManageInventory());
    const QIcon icon = glyphs::icon(Glyph::Tag, AppTheme::tone(AppTheme::Tone::Muted), 40);
    // A search of spaces alone counts as no search, so it gives "No categories yet" and not "No
    // results".
    m_pane->setEmpty(icon, m_search->text().trimmed().isEmpty()
                               ? QStringLiteral("No categories yet")
                               : QStringLiteral("No results"));
}

QCoro::Task<> CategoriesScreen::load() {
    return m_pane->core()->reload();
}

void CategoriesScreen::showRowMenu(int row, const QPoint& globalPos) {
    // Only the row number is kept while the menu is open; runMenuEntry() reads the category once
    // an entry has been picked.
    InventoryListPane::popEditDeleteMenu(this, globalPos,
                                         [this, row](QString entry) { runMenuEntry(row, entry); });
}

QCoro::Task<> CategoriesScreen::runMenuEntry(int row, QString entry) {
    // The list may have been reloaded or shortened while the menu was open, so the row may no
    // longer exist.
    if (row < 0 || row >= m_model->rowCount())
        co_return;
    // A copy, because the model's rows can be replaced while the dialog that follows is waiting
    // for an answer.
    const Category category = m_model->at(row);
    if (entry == QLatin1String("edit"))
        co_await showAddDialog(category);
    else if (entry == QLatin1String("delete"))
        co_await remove(category);
}

// An empty `edit` means a new category; otherwise its name fills the field and its id decides
// which one is renamed.
QCoro::Task<> CategoriesScreen::showAddDialog(std::optional<Category> edit) {
    if (!mayChange())
        co_return;
    QPointer<CategoriesScreen> self(this);
    TextPromptDialog::Texts texts;
    texts.objectName = QStringLiteral("categoryDialog");
    texts.title = edit ? QStringLiteral("Edit Category") : QStringLiteral("Add Category");
    texts.label = QStringLiteral("Category Name");
    texts.initial = edit ? edit->name : QString();
    texts.cancel = QStringLiteral("Cancel");
    texts.accept = QStringLiteral("Save");
    // Keeps the dialog from accepting a blank name, so no further check is needed before the
    // write.
    texts.keepOpenWhenBlank = true;
    const std::optional<QString> typed = co_await askText(this, texts);
    // No answer means the dialog was cancelled; a null `self` means the screen went away while it
    // was open.
    if (!self || !typed)
        co_return;
    // Enter in the prompt returns the text as typed, outer spaces included, so it is trimmed here
    // for both ways of accepting.
    const QString name = typed->trimmed();
    // The id and name are captured by value, so the write doesn't lean on locals of this
    // coroutine.
    auto saving = m_pane->core()->writeThenReload(this, [edit, name] {
        return edit ? InventoryRepository::instance().updateCategory(edit->id, name)
                    : InventoryRepository::instance().saveCategory(name);
    });
    co_await std::move(saving);
}

// Takes the category by value: a coroutine keeps its parameters in its own frame, so this one
// lasts across the dialogs below.
QCoro::Task<> CategoriesScreen::remove(Category category) {
    if (!mayChange())
        co_return;
    QPointer<CategoriesScreen> self(this);
    // A category with even one product gets a notice and is never offered for deletion. The count
    // is the one delivered with the list, not a new query.
    if (category.itemCount >= 1) {
        const auto inUse = inventory_text::categoryInUseText(category);
        co_await showNotice(this, QStringLiteral("Category In Use"), inUse, QStringLiteral("OK"),
                            QStringLiteral("categoryInUseDialog"));
        co_return;
    }
    const auto question = inventory_text::deleteCategoryText(category);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Delete Category"), question,
                              QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    // Besides a "no", this covers the screen being closed while the question was open; the pane
    // must not be used then.
    if (!yes || !self)
        co_return;
    auto removing = m_pane->core()->writeThenReload(
        this, [id = category.id] { return InventoryRepository::instance().deleteCategory(id); });
    co_await std::move(removing);
}
