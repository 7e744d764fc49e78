#include "features/inventory/inventory_list_pane.h"

#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/offline_copy_note.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QListView>
#include <QScrollBar>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace {

void clearHolder(QWidget* holder) {
    qDeleteAll(holder->findChildren<QWidget*>(Qt::FindDirectChildrenOnly));
}

}  // namespace

InventoryListPane::InventoryListPane(QAbstractItemModel* model, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    m_offlineNote = new OfflineCopyNote({}, {}, this);
    outer->addWidget(m_offlineNote);
    m_stack = new QStackedWidget(this);
    outer->addWidget(m_stack);

    ui::addLoadingPage(m_stack, AppTheme::tone(AppTheme::Tone::Brand));

    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);
    m_emptyHolder = new QWidget(m_stack);
    new QVBoxLayout(m_emptyHolder);
    m_stack->addWidget(m_emptyHolder);

    auto* listPage = new QWidget(m_stack);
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
    m_more = new SpinnerRing(24, 2.5, AppTheme::tone(AppTheme::Tone::Brand), listPage);
    m_more->setObjectName(QStringLiteral("loadingMore"));
    m_more->setVisible(false);
    listColumn->addWidget(m_more, 0, Qt::AlignHCenter);
    m_stack->addWidget(listPage);

    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this,
            &InventoryListPane::scrolled);
    connect(m_list, &QListView::clicked, this,
            [this](const QModelIndex& index) { emit rowActivated(index.row()); });
    ListKeys::enterOpens(m_list, [this](int row) { emit rowActivated(row); });
    connect(m_list, &QListView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QModelIndex index = m_list->indexAt(pos);
        if (!index.isValid())
            index = m_list->currentIndex();
        if (index.isValid())
            emit menuRequested(index.row(), m_list->viewport()->mapToGlobal(pos));
    });
}

void InventoryListPane::show(View view) {
    m_view = view;
    m_stack->setCurrentIndex(int(view));
    m_offlineNote->follow(view == View::List);
}

void InventoryListPane::watchOfflineCopy(std::function<bool()> fromCache,
                                         std::function<void()> reload) {
    m_offlineNote->setSource(std::move(fromCache));
    m_offlineNote->setReload(std::move(reload));
    m_offlineNote->follow(m_view == View::List);
}

QLabel* InventoryListPane::offlineNote() const {
    return m_offlineNote;
}

void InventoryListPane::showLoading() {
    show(View::Loading);
}

void InventoryListPane::showList() {
    show(View::List);
}

void InventoryListPane::showError(const QString& message, std::function<void()> retry) {
    clearHolder(m_errorHolder);
    m_errorHolder->layout()->addWidget(new ErrorView(message, std::move(retry), m_errorHolder));
    show(View::Error);
}

void InventoryListPane::showEmpty(const QIcon& icon, const QString& title, const QString& text,
                                  const QString& action, std::function<void()> onAction) {
    clearHolder(m_emptyHolder);
    auto* state = new EmptyState(icon, title, text, action, std::move(onAction), m_emptyHolder);
    state->setObjectName(QStringLiteral("emptyState"));
    m_emptyHolder->layout()->addWidget(state);
    show(View::Empty);
}

void InventoryListPane::setLoadingMore(bool loading) {
    m_more->setVisible(loading);
    m_more->setSpinning(loading);
}

bool InventoryListPane::isLoadingMoreShown() const {
    return !m_more->isHidden();
}

// Paging follows scrolling alone: a list that does not fill the view has
// nothing to scroll and asks for nothing.
void InventoryListPane::scrolled() {
    const QScrollBar* bar = m_list->verticalScrollBar();
    if (bar->maximum() <= 0 || bar->maximum() - bar->value() > kLoadMoreWithinPx)
        return;
    emit nearEnd();
}
