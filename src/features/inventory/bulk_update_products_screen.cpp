/*
 * Shows products in an editable grid and sends the changed figures back in one request. Edits go
 * from the cell editor through the proxy into BulkEditModel, whose changed count brings up the two
 * save buttons; scrolling near the end fetches the next page. The loading, error, saving and
 * offline flags are shared by load(), loadMore() and saveAll(), and refresh() turns them into what
 * is visible, so it has to run after a flag changes. The three tasks may resume after the screen
 * is gone, so each checks a QPointer before touching members again.
 */
#include "features/inventory/bulk_update_products_screen.h"

#include "core/models/bulk_edit_model.h"
#include "core/models/row_filter_proxy.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/error_utils.h"
#include "features/inventory/inventory_access.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to manage inventory.");
// Serves twice: as the standing note above the grid and as the message when saveAll() refuses to
// run on cached figures.
const QString kOfflineCopy = QStringLiteral(
    "These figures are the offline copy. Refresh when connected before saving, so older "
    "figures never overwrite newer ones.");

// Tints changed rows (and rows refused for a bad cell) and hands every
// keystroke of a cell to the model at once.
class CellDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        // A refused cell counts before a changed one, so a row that is both gets the stronger
        // danger tint. The tint is filled before the base class paints, which keeps the figures on
        // top of it.
        const bool refused = !index.data(BulkEditModel::ErrorRole).toString().isEmpty();
        if (refused || index.data(BulkEditModel::ChangedRole).toBool()) {
            QColor tint = AppTheme::tone(refused ? AppTheme::Tone::Danger : AppTheme::Tone::Brand);
            tint.setAlphaF(refused ? 0.14 : 0.08);
            painter->fillRect(option.rect, tint);
        }
        QStyledItemDelegate::paint(painter, option, index);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        auto* editor = new QLineEdit(parent);
        editor->setObjectName(QStringLiteral("cellEditor"));
        editor->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        acceptDecimalOnly(editor);
        auto* self = const_cast<CellDelegate*>(this);
        // Committing on each keystroke keeps the changed count, and with it the save buttons,
        // current while the editor is still open. textEdited fires only for the user's typing, not
        // for setText(), so text written back into the editor by the view doesn't start another
        // commit. The const_cast is needed because createEditor() is const while the commitData
        // signal is not.
        QObject::connect(editor, &QLineEdit::textEdited, self,
                         [self, editor] { emit self->commitData(editor); });
        Q_UNUSED(option);
        Q_UNUSED(index);
        return editor;
    }
};

}  // namespace

BulkUpdateProductsScreen::BulkUpdateProductsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("BulkUpdateProductsScreen"));
    m_model = new BulkEditModel(this);
    m_proxy = new RowFilterProxy(this);
    m_proxy->setSourceModel(m_model);

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(content);
    column->addWidget(m_stack);

    // The pages are added in the order of Body (Loading, Error, Grid), because refresh() uses the
    // enum value as the stack index. A page added in between would shift the later ones.
    ui::addLoadingPage(m_stack, AppTheme::tone(AppTheme::Tone::Brand));
    m_errorHolder = new QWidget(m_stack);
    // Left empty here; load() puts a fresh ErrorView into this layout after a failure.
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);

    auto* grid = new QWidget(m_stack);
    auto* gridColumn = new QVBoxLayout(grid);
    gridColumn->setContentsMargins(16, 12, 16, 12);
    gridColumn->setSpacing(8);
    m_search = new QLineEdit(grid);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    gridColumn->addWidget(m_search);
    m_offline = new QLabel(kOfflineCopy, grid);
    m_offline->setObjectName(QStringLiteral("offlineNote"));
    m_offline->setWordWrap(true);
    m_offline->setTextFormat(Qt::PlainText);
    AppTheme::setTextTone(m_offline, AppTheme::Tone::Warning);
    m_offline->hide();
    gridColumn->addWidget(m_offline);
    m_table = new QTableView(grid);
    m_table->setObjectName(QStringLiteral("bulkGrid"));
    m_table->setModel(m_proxy);
    // The view does not take ownership of a delegate, so the table is made its parent.
    m_table->setItemDelegate(new CellDelegate(m_table));
    m_table->verticalHeader()->hide();
    m_table->verticalHeader()->setDefaultSectionSize(36);
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setSelectionMode(QAbstractItemView::SingleSelection);
    m_table->setWordWrap(true);
    // Column widths are shares of the viewport, so eventFilter() has to hear of the table's
    // resizes.
    m_table->installEventFilter(this);
    gridColumn->addWidget(m_table, 1);
    m_noItems = new QLabel(QStringLiteral("No items found"), grid);
    m_noItems->setObjectName(QStringLiteral("noItemsLabel"));
    m_noItems->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(m_noItems, AppTheme::Tone::Muted);
    gridColumn->addWidget(m_noItems);
    m_bottomSave = new QPushButton(grid);
    m_bottomSave->setObjectName(QStringLiteral("bottomSaveButton"));
    AppTheme::setButtonTone(m_bottomSave, AppTheme::Tone::Success);
    gridColumn->addWidget(m_bottomSave);
    m_stack->addWidget(grid);

    m_barSave = new QPushButton;
    m_barSave->setObjectName(QStringLiteral("appBarSaveButton"));
    AppTheme::setButtonTone(m_barSave, AppTheme::Tone::Success);
    auto* reload = new QPushButton;
    reload->setObjectName(QStringLiteral("refreshButton"));
    reload->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(reload, AppTheme::ButtonVariant::Text);
    AppTheme::bindColors(this, [reload] {
        reload->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(
        new AppScaffold(QStringLiteral("Bulk Update Items"), content, {m_barSave, reload}));

    // The predicate is given a row number and asks the source model about it; an empty search
    // installs an empty predicate. refresh() follows because the filter can change whether any row
    // is left to show.
    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_proxy->setPredicate(text.isEmpty() ? RowFilterProxy::Predicate()
                                             : RowFilterProxy::Predicate([this, text](int row) {
                                                   return m_model->matches(row, text);
                                               }));
        refresh();
    });
    connect(m_model, &BulkEditModel::changedCountChanged, this, [this] { refresh(); });
    connect(m_barSave, &QPushButton::clicked, this, [this] { saveAll(); });
    connect(m_bottomSave, &QPushButton::clicked, this, [this] { saveAll(); });
    connect(reload, &QPushButton::clicked, this, [this] { load(); });
    connect(m_table->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int value) {
        const QScrollBar* bar = m_table->verticalScrollBar();
        // Asks for more within 200 scroll bar steps of the end: with a maximum of 480, a value of
        // 280 does and 279 does not. A maximum of 0 is left out, since a search that shrinks the
        // list until it fits moves the bar to 0, and 0 - 0 would pass the distance test.
        if (bar->maximum() > 0 && bar->maximum() - value <= 200)
            loadMore();
    });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search items...")));
        refresh();
    });
    refresh();
    load();
}

int BulkUpdateProductsScreen::shownRowCount() const {
    return m_proxy->rowCount();
}

bool BulkUpdateProductsScreen::eventFilter(QObject* watched, QEvent* event) {
    // Only watches: the event still goes on to the table, as the base class result is returned.
    if (watched == m_table && event->type() == QEvent::Resize)
        layoutColumns();
    return QWidget::eventFilter(watched, event);
}

// Item : Sale : Purchase : Stock : GST = 3 : 2 : 2 : 1 : 1.
void BulkUpdateProductsScreen::layoutColumns() {
    static constexpr int kShares[] = {3, 2, 2, 1, 1};
    const int width = m_table->viewport()->width();
    // The shares add up to 9. The fifth column gets no width here because the header stretches its
    // last section, which also takes up the rounding: a viewport of 905 gives 301, 201, 201 and
    // 100, leaving 102.
    for (int c = 0; c < 4; ++c) m_table->setColumnWidth(c, width * kShares[c] / 9);
}

void BulkUpdateProductsScreen::refresh() {
    // Loading wins over an error, so a retry shows the loading page rather than the previous
    // failure.
    if (m_loading)
        m_body = Body::Loading;
    else if (!m_error.isEmpty())
        m_body = Body::Error;
    else
        m_body = Body::Grid;
    m_stack->setCurrentIndex(int(m_body));
    const int changed = m_model->changedCount();
    // The buttons are offered only with the grid in view, so edits can't be sent while a reload or
    // an error page covers them. During a save they stay visible but disabled.
    const bool offer = changed > 0 && m_body == Body::Grid;
    m_barSave->setVisible(offer);
    m_bottomSave->setVisible(offer);
    m_barSave->setEnabled(!m_saving);
    m_bottomSave->setEnabled(!m_saving);
    m_barSave->setText(QStringLiteral("Save (%1)").arg(changed));
    m_bottomSave->setText(m_saving ? QStringLiteral("Saving...")
                                   : QStringLiteral("Save %1 Changes").arg(changed));
    m_offline->setVisible(m_fromCache);
    // Counts the rows left after the search, so the label stands in for the table both when there
    // are no products and when nothing matches.
    const bool none = m_proxy->rowCount() == 0;
    m_noItems->setVisible(none);
    m_table->setVisible(!none);
}

QCoro::Task<> BulkUpdateProductsScreen::load() {
    // The screen can be closed while the request runs, and the coroutine still resumes afterwards.
    // Both the normal path and the catch block therefore test this pointer first.
    QPointer<BulkUpdateProductsScreen> self(this);
    m_loading = true;
    m_error.clear();
    refresh();
    try {
        PaginatedResult<Product> page =
            co_await InventoryRepository::instance().getProductsPage(kPageSize, 1);
        if (!self)
            co_return;
        // The page number and the "has more" flag come from the result, so after a reload
        // loadMore() continues from this page and not from where the earlier scrolling had got to.
        m_fromCache = page.fromCache;
        m_hasMore = page.hasMore();
        m_page = page.page;
        m_model->setProducts(page.data);
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyError(std::current_exception());
        QLayout* layout = m_errorHolder->layout();
        // takeAt() hands the item over to the caller, and deleting a layout item does not delete
        // its widget, so both are deleted. Without this, error views would pile up over repeated
        // failures.
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHolder));
    }
    m_loading = false;
    refresh();
    layoutColumns();
}

QCoro::Task<> BulkUpdateProductsScreen::loadMore() {
    // The scroll bar reports many values near the end; these flags let one request through at a
    // time and none after the last page or during a full load.
    if (m_loading || m_loadingMore || !m_hasMore)
        co_return;
    QPointer<BulkUpdateProductsScreen> self(this);
    m_loadingMore = true;
    try {
        // m_page moves on only once the page has arrived. After a failure the rows stay, and the
        // next scroll near the end asks for the same page number again.
        const int next = m_page + 1;
        PaginatedResult<Product> page =
            co_await InventoryRepository::instance().getProductsPage(kPageSize, next);
        if (!self)
            co_return;
        m_hasMore = page.hasMore();
        m_page = page.page;
        m_model->appendProducts(page.data);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
    }
    if (!self)
        co_return;
    m_loadingMore = false;
    refresh();
}

QCoro::Task<> BulkUpdateProductsScreen::saveAll() {
    // Stops a second click while a request is running; the flag is set further down, before the
    // first co_await.
    if (m_saving || m_model->changedCount() == 0)
        co_return;
    if (!mayManageInventory()) {
        MessageBar::show(this, kNoPermission);
        co_return;
    }
    if (m_fromCache) {
        MessageBar::show(this, kOfflineCopy);
        co_return;
    }
    // An open editor hands over its text first.
    m_table->setCurrentIndex(QModelIndex());
    // Has to follow the closing of the editor above, or the last typed figure could be left out of
    // the collected items.
    const BulkEditModel::Save save = m_model->prepareSave();
    // One refused row holds back the whole save, including the rows that are in order.
    if (save.refused > 0) {
        MessageBar::show(this, QStringLiteral("An empty or unreadable figure is never saved: fix "
                                              "the rows marked in red, then save again."));
        co_return;
    }
    QPointer<BulkUpdateProductsScreen> self(this);
    m_saving = true;
    refresh();
    // The items are copied into the lambda, so it doesn't depend on the local save result. That
    // result stays in the coroutine frame, and its rows are used again after the wait.
    QCoro::Task<bool> saving = reportSaved(
        this, [items = save.items] { return InventoryRepository::instance().bulkUpdate(items); },
        QStringLiteral("%1 items updated successfully").arg(save.rows.size()));
    const bool saved = co_await std::move(saving);
    if (!self)
        co_return;
    // Only a successful save clears the marks; otherwise the rows keep their edits and the buttons
    // come back for another try.
    if (saved)
        m_model->markSaved(save.rows);
    m_saving = false;
    refresh();
}
