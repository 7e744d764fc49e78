#include "features/inventory/stock_screen.h"

#include "core/models/inventory_display.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/spinner_ring.h"
#include "features/inventory/inventory_access.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to manage inventory.");

}  // namespace

StockScreen::StockScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StockScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    auto* searchRow = new QVBoxLayout;
    searchRow->setContentsMargins(16, 12, 16, 4);
    searchRow->addWidget(m_search);
    column->addLayout(searchRow);
    m_tabs = new QTabBar(content);
    m_tabs->setObjectName(QStringLiteral("stockTabs"));
    m_tabs->setExpanding(true);
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    column->addWidget(m_tabs);

    m_stack = new QStackedWidget(content);
    auto* loading = new QWidget(m_stack);
    auto* loadingColumn = new QVBoxLayout(loading);
    auto* spinner = new SpinnerRing(36, 3.5, AppTheme::tone(AppTheme::Tone::Brand), loading);
    spinner->setSpinning(true);
    loadingColumn->addStretch(1);
    loadingColumn->addWidget(spinner, 0, Qt::AlignHCenter);
    loadingColumn->addStretch(1);
    m_stack->addWidget(loading);
    m_errorHolder = new QWidget(m_stack);
    new QVBoxLayout(m_errorHolder);
    m_stack->addWidget(m_errorHolder);
    m_tabPages = new QStackedWidget(m_stack);
    m_stack->addWidget(m_tabPages);
    column->addWidget(m_stack, 1);

    for (Tab tab : {All, Low}) {
        List& list = m_lists[tab];
        list.model = new PagedListModel<Product>(&inventory_rows::stockRole, this);
        list.pane = new InventoryListPane(list.model, m_tabPages);
        list.pane->setObjectName(tab == All ? QStringLiteral("allStock")
                                            : QStringLiteral("lowStock"));
        auto* delegate = new InventoryRowDelegate(Glyph::Box, false, list.pane->listView());
        list.pane->listView()->setItemDelegate(delegate);
        m_tabPages->addWidget(list.pane);
        connect(list.pane, &InventoryListPane::nearEnd, this, [this, tab] {
            if (!m_loading && !m_lists[tab].loadingMore && m_lists[tab].model->hasMore())
                loadMore(tab);
        });
        connect(list.pane, &InventoryListPane::rowActivated, this,
                [this, tab](int row) { adjustRow(tab, row); });
    }
    connect(m_tabs, &QTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    AppTheme::bindColors(this, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppScaffold(QStringLiteral("Stock Management"), content, {refresh}));

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { load(); });
    connect(m_search, &QLineEdit::textEdited, m_searchTimer, qOverload<>(&QTimer::start));
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search stock...")));
        showBody();
    });
    showBody();
    load();
}

QString StockScreen::filterOf(Tab tab) {
    return tab == All ? QStringLiteral("all") : QStringLiteral("low");
}

void StockScreen::showBody() {
    m_tabs->setTabText(All, QStringLiteral("All Stock (%1)").arg(m_lists[All].total));
    m_tabs->setTabText(Low, QStringLiteral("Low Stock (%1)").arg(m_lists[Low].total));
    if (m_loading) {
        m_body = Body::Loading;
    } else if (!m_error.isEmpty()) {
        m_body = Body::Error;
    } else {
        m_body = Body::Tabs;
    }
    m_stack->setCurrentIndex(int(m_body));
    const bool searching = !m_search->text().trimmed().isEmpty();
    for (Tab tab : {All, Low}) {
        List& list = m_lists[tab];
        if (list.model->rowCount() > 0) {
            list.pane->showList();
        } else if (tab == All) {
            list.pane->showEmpty(
                glyphs::icon(Glyph::Warehouse, AppTheme::tone(AppTheme::Tone::Muted), 40),
                searching ? QStringLiteral("No results") : QStringLiteral("No items"));
        } else {
            list.pane->showEmpty(
                glyphs::icon(Glyph::Box, AppTheme::tone(AppTheme::Tone::Success), 40),
                searching ? QStringLiteral("No results") : QStringLiteral("No low stock items!"));
        }
        list.pane->setLoadingMore(list.loadingMore);
    }
}

QCoro::Task<StockScreen::Fetched> StockScreen::fetch(QString filter, int page, QString query) {
    Fetched out;
    try {
        out.page = co_await InventoryRepository::instance().getStockPage(filter, page, query);
    } catch (...) {
        out.error = friendlyError(std::current_exception());
    }
    co_return out;
}

QCoro::Task<> StockScreen::load() {
    QPointer<StockScreen> self(this);
    m_searchTimer->stop();
    const int generation = ++m_loadCount;
    m_loading = true;
    m_error.clear();
    // Further pages under way belong to the rows about to be replaced.
    for (List& list : m_lists) list.loadingMore = false;
    showBody();
    const QString query = m_search->text();
    // Both requests go out before either answer is awaited.
    QCoro::Task<Fetched> all = fetch(filterOf(All), 1, query);
    QCoro::Task<Fetched> low = fetch(filterOf(Low), 1, query);
    Fetched allPage = co_await std::move(all);
    Fetched lowPage = co_await std::move(low);
    // A newer search or refresh has begun: its rows are the ones to show.
    if (!self || generation != m_loadCount)
        co_return;
    m_loading = false;
    if (!allPage.error.isEmpty() || !lowPage.error.isEmpty()) {
        m_error = allPage.error.isEmpty() ? lowPage.error : allPage.error;
        QLayout* layout = m_errorHolder->layout();
        while (QLayoutItem* item = layout->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        layout->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHolder));
        showBody();
        co_return;
    }
    m_lists[All].total = allPage.page.total;
    m_lists[Low].total = lowPage.page.total;
    m_lists[All].model->setFirstPage(std::move(allPage.page));
    m_lists[Low].model->setFirstPage(std::move(lowPage.page));
    showBody();
}

QCoro::Task<> StockScreen::loadMore(Tab tab) {
    List& list = m_lists[tab];
    if (m_loading || list.loadingMore || !list.model->hasMore())
        co_return;
    QPointer<StockScreen> self(this);
    const int generation = m_loadCount;
    list.loadingMore = true;
    showBody();
    const QString query = m_search->text();
    Fetched next = co_await fetch(filterOf(tab), list.model->nextPage(), query);
    if (!self || generation != m_loadCount)
        co_return;
    List& after = m_lists[tab];
    after.loadingMore = false;
    if (!next.error.isEmpty()) {
        MessageBar::show(this, next.error);
    } else {
        after.total = next.page.total;
        after.model->appendPage(std::move(next.page));
    }
    showBody();
}

QCoro::Task<> StockScreen::adjustRow(Tab tab, int row) {
    const List& list = m_lists[tab];
    if (row < 0 || row >= list.model->rowCount())
        co_return;
    if (!mayManageInventory()) {
        MessageBar::show(this, kNoPermission);
        co_return;
    }
    QPointer<StockScreen> self(this);
    const Product product = list.model->at(row);
    const auto adjustment = co_await askAdjustment(this, product);
    if (!self || !adjustment)
        co_return;
    try {
        co_await InventoryRepository::instance().adjustStock(product.id, adjustment->reason,
                                                             adjustment->quantity);
    } catch (...) {
        if (self)
            showErrorSnackBar(this, std::current_exception());
        co_return;
    }
    if (self)
        co_await load();
}
