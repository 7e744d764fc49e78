/*
 * Puts a QListView inside a ListCore, which switches between progress, error, empty view and rows.
 * The constructor hands the core its pages and a way to count the rows of the caller's model; the
 * pane itself never fills that model. Clicks, Enter and menu requests leave as signals with a row
 * number, and the screen looks the row up. followCore() ties the pane's core to a second core that
 * does the loading.
 */
#include "features/inventory/inventory_list_pane.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/offline_copy_note.h"

#include <QAction>
#include <QListView>
#include <QMenu>
#include <QVBoxLayout>

InventoryListPane::InventoryListPane(QAbstractItemModel* model, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_core = new ListCore(this);
    outer->addWidget(m_core->offlineNote());
    outer->addWidget(m_core);

    m_empty = new EmptyStateSlot;
    m_core->setEmptyPage(m_empty);

    auto* listPage = new QWidget;
    auto* listColumn = new QVBoxLayout(listPage);
    listColumn->setContentsMargins(0, 0, 0, 0);
    listColumn->setSpacing(0);
    m_list = new QListView(listPage);
    m_list->setObjectName(QStringLiteral("rowList"));
    m_list->setModel(model);
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setMouseTracking(true);
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_list->setContextMenuPolicy(Qt::CustomContextMenu);
    listColumn->addWidget(m_list, 1);
    listColumn->addWidget(m_core->moreRow());
    m_core->setContent(listPage);
    // The model is held as a plain pointer, so it must live as long as the core may ask for the
    // count.
    m_core->setRowCount([model] { return model->rowCount(); });
    // Paging follows scrolling alone: a list that does not fill the view has
    // nothing to scroll and asks for nothing.
    m_core->pageOnScroll(m_list);

    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit rowActivated(index.row()); });
    ListKeys::enterOpens(m_list, [this](int row) { emit rowActivated(row); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        // A menu asked for by key may come with a point on no row; the current row is used then.
        QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            index = m_list->currentIndex();
        if (index.isValid())
            emit menuRequested(index.row(), m_list->viewport()->mapToGlobal(pos));
    });
}

void InventoryListPane::followCore(ListCore* loads) {
    // `loads` is captured as a plain pointer here and in the loader below, so it must outlive its
    // use by the pane's core.
    m_core->followOutside([loads] { return ListCore::Outside{false, loads->isLoadingMore(), {}}; });
    m_core->setMoreLoader(
        [loads]() -> QCoro::Task<ListCore::Apply> {
            // `loads` takes in the page itself, so the pane has nothing to apply and answers
            // empty.
            co_await loads->loadMore();
            co_return {};
        },
        [loads] { return loads->hasMore(); });
    connect(loads, &ListCore::stateChanged, m_core, &ListCore::showState);
}

QLabel* InventoryListPane::offlineNote() const {
    return m_core->offlineNote();
}

void InventoryListPane::setEmpty(const QIcon& icon, const QString& title, const QString& text,
                                 const QString& action, std::function<void()> onAction) {
    m_empty->set(icon, title, text, action, std::move(onAction));
}

void InventoryListPane::popEditDeleteMenu(QWidget* owner, const QPoint& at,
                                          std::function<void(QString)> run) {
    auto* menu = new QMenu(owner);
    menu->setObjectName(QStringLiteral("rowMenu"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    menu->addAction(QStringLiteral("Edit"))->setData(QStringLiteral("edit"));
    QAction* remove =
        menu->addAction(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 16),
                        QStringLiteral("Delete"));
    remove->setData(QStringLiteral("delete"));
    // popup() returns at once and `run` is called later. With `owner` as context, the call is
    // dropped if the owner is gone by then.
    QObject::connect(menu, &QMenu::triggered, owner,
                     [run = std::move(run)](QAction* action) { run(action->data().toString()); });
    menu->popup(at);
}

bool InventoryListPane::isLoadingMoreShown() const {
    // isHidden() reads the row's own flag, so the answer holds even while the pane is not on
    // screen.
    return !m_core->moreRow()->isHidden();
}
