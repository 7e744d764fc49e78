/*
 * Loads the first page of two stock lists together, pages each list further on its own, and turns
 * a tapped row into a stock adjustment. The constructor builds the widgets and registers a loader;
 * load() runs it through the base class, and the step it returns fills both models and totals.
 * State changes lead to showLists(), which rewrites the tab captions and empty texts from those
 * totals and the search text. loadMore() adds a page to one list, and adjustRow() asks for a
 * change, sends it and has the lists reloaded.
 */
#include "features/inventory/stock_screen.h"

#include "core/models/inventory_display.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/error_utils.h"
#include "features/inventory/inventory_access.h"
#include "features/inventory/inventory_dialogs.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kNoPermission = QStringLiteral("You do not have permission to manage inventory.");

}  // namespace

StockScreen::StockScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Stock Management"), parent) {
    setObjectName(QStringLiteral("StockScreen"));
    setContentMargins(0, 0, 0, 0);
    setSpacing(0, 0);
    // A search keeps the field and the tabs in view while its pages load.
    setKeepsContentWhileLoading(true);

    QVBoxLayout* column = nullptr;
    QWidget* content = ui::page(&column);
    m_search = ui::searchRow(column, content, 4);
    setFindTarget(m_search);
    m_tabs = new QTabBar(content);
    m_tabs->setObjectName(QStringLiteral("stockTabs"));
    m_tabs->setExpanding(true);
    // The tabs start without captions because showLists() writes them, together with the totals.
    // Their order must follow the Tab enum: All is 0 and Low is 1.
    m_tabs->addTab(QString());
    m_tabs->addTab(QString());
    column->addWidget(m_tabs);
    m_tabPages = new QStackedWidget(content);
    column->addWidget(m_tabPages, 1);

    // A Tab value serves as the index into m_lists, the tab bar and the stacked pages alike, so
    // the pages have to be added in this same order.
    for (Tab tab : {All, Low}) {
        List& list = m_lists[tab];
        list.model = new PagedListModel<Product>(&inventory_rows::stockRole, this);
        list.pane = new InventoryListPane(list.model, m_tabPages);
        list.pane->setObjectName(tab == All ? QStringLiteral("allStock")
                                            : QStringLiteral("lowStock"));
        auto* delegate = new InventoryRowDelegate(Glyph::Box, false, list.pane->listView());
        list.pane->listView()->setItemDelegate(delegate);
        m_tabPages->addWidget(list.pane);
        // The first pages come with the screen's load; a tab pages on its own.
        list.pane->core()->followOutside([this, tab] {
            // The pane's own core doesn't run the first load. It reads the screen's loading state
            // and this tab's loadingMore flag instead.
            return ListCore::Outside{isLoading(), m_lists[tab].loadingMore, {}};
        });
        list.pane->core()->setMoreLoader(
            [this, tab]() -> QCoro::Task<ListCore::Apply> {
                // loadMore() puts the rows into the model itself, so the step returned to the
                // pane's core is empty.
                co_await loadMore(tab);
                co_return {};
            },
            [this, tab] { return m_lists[tab].model->hasMore(); });
        connect(list.pane, &InventoryListPane::rowActivated, this,
                [this, tab](int row) { adjustRow(tab, row); });
    }
    connect(m_tabs, &QTabBar::currentChanged, m_tabPages, &QStackedWidget::setCurrentIndex);
    ListKeys::downIntoRows(m_search, [this] {
        // Anything other than Low, including the -1 of a tab bar without a current tab, falls back
        // to the All list, which keeps the array index in range.
        return m_lists[m_tabs->currentIndex() == Low ? Low : All].pane->listView();
    });
    setBody(content);
    setServerSearch(m_search);
    connect(this, &ReportScreen::stateChanged, this, [this] { showLists(); });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search stock...")));
        showLists();
    });

    // Page 1 of both tabs: both requests go out before either answer is
    // awaited. Further pages under way belong to the rows about to be
    // replaced.
    setLoader([this]() -> QCoro::Task<Apply> {
        for (List& list : m_lists) list.loadingMore = false;
        // The text is read once, so both tabs are searched for the same words even if the user
        // types on while the answers are awaited.
        const QString query = m_search->text();
        InventoryRepository& repository = InventoryRepository::instance();
        QCoro::Task<PaginatedResult<Product>> all =
            repository.getStockPage(filterOf(All), 1, query);
        QCoro::Task<PaginatedResult<Product>> low =
            repository.getStockPage(filterOf(Low), 1, query);
        std::exception_ptr failure;
        PaginatedResult<Product> allPage, lowPage;
        // Both answers are awaited even when the first fails, so neither
        // request outlives the load.
        try {
            allPage = co_await std::move(all);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            lowPage = co_await std::move(low);
        } catch (...) {
            if (!failure)
                failure = std::current_exception();
        }
        // One failed request fails the whole load: neither page is applied, so the two tabs don't
        // end up showing results of different loads. If both fail, the first error is the one
        // reported.
        if (failure)
            std::rethrow_exception(failure);
        co_return [this, allPage = std::move(allPage), lowPage = std::move(lowPage)]() mutable {
            // The totals are read before the pages are moved into the models, because a moved-from
            // page should no longer be relied on.
            m_lists[All].total = allPage.total;
            m_lists[Low].total = lowPage.total;
            m_lists[All].model->setFirstPage(std::move(allPage));
            m_lists[Low].model->setFirstPage(std::move(lowPage));
        };
    });
    showLists();
    load();
}

QString StockScreen::filterOf(Tab tab) {
    return tab == All ? QStringLiteral("all") : QStringLiteral("low");
}

StockScreen::Body StockScreen::body() const {
    return stateAs(Body::Loading, Body::Error, Body::Tabs);
}

// Brings captions, empty texts and panes in line with the current state. The captions show the
// total from the latest answer, not the number of rows loaded so far: with a total of 120 and one
// page loaded, the tab reads "All Stock (120)". A search of blanks alone counts as no search when
// the empty text is chosen.
void StockScreen::showLists() {
    m_tabs->setTabText(All, QStringLiteral("All Stock (%1)").arg(m_lists[All].total));
    m_tabs->setTabText(Low, QStringLiteral("Low Stock (%1)").arg(m_lists[Low].total));
    const bool searching = !m_search->text().trimmed().isEmpty();
    for (Tab tab : {All, Low}) {
        List& list = m_lists[tab];
        if (tab == All) {
            list.pane->setEmpty(
                glyphs::icon(Glyph::Warehouse, AppTheme::tone(AppTheme::Tone::Muted), 40),
                searching ? QStringLiteral("No results") : QStringLiteral("No items"));
        } else {
            list.pane->setEmpty(
                glyphs::icon(Glyph::Box, AppTheme::tone(AppTheme::Tone::Success), 40),
                searching ? QStringLiteral("No results") : QStringLiteral("No low stock items!"));
        }
        list.pane->core()->showState();
    }
}

QCoro::Task<> StockScreen::load() {
    return reload();
}

// Fetches the page after the last one loaded and appends it to that tab's model. It does nothing
// while page 1 is loading, while this tab already waits for a page, or when no page is left, so
// the same page isn't requested twice.
QCoro::Task<> StockScreen::loadMore(Tab tab) {
    List& list = m_lists[tab];
    if (isLoading() || list.loadingMore || !list.model->hasMore())
        co_return;
    QPointer<StockScreen> self(this);
    list.loadingMore = true;
    showLists();
    // Query and page number are fixed before the wait, so the request matches the rows it will be
    // appended to.
    const QString query = m_search->text();
    const int next = list.model->nextPage();
    // The loader is kept in a named local because a lambda coroutine reads its captures from the
    // lambda object, which must still exist when the coroutine resumes.
    const ListCore::Loader page = [this, tab, next, query]() -> QCoro::Task<ListCore::Apply> {
        const auto tabFilter = filterOf(tab);
        PaginatedResult<Product> more =
            co_await InventoryRepository::instance().getStockPage(tabFilter, next, query);
        co_return [this, tab, more = std::move(more)]() mutable {
            m_lists[tab].total = more.total;
            m_lists[tab].model->appendPage(std::move(more));
        };
    };
    // A newer search or refresh that began meanwhile has the rows to show.
    const QString noSearch;
    // The screen may have been destroyed during the wait, so self is tested before a member is
    // touched again.
    if (!co_await listCore()->loadPageOf(page, noSearch) || !self)
        co_return;
    m_lists[tab].loadingMore = false;
    showLists();
}

// Asks for an adjustment of one row and sends it. Rows outside the model and cancelled dialogs end
// it without a write; users who may not manage inventory get a message instead of the dialog.
QCoro::Task<> StockScreen::adjustRow(Tab tab, int row) {
    const List& list = m_lists[tab];
    if (row < 0 || row >= list.model->rowCount())
        co_return;
    if (!mayManageInventory()) {
        MessageBar::show(this, kNoPermission);
        co_return;
    }
    QPointer<StockScreen> self(this);
    // The product is copied, since a reload while the dialog is open can replace the rows and
    // leave the index pointing at another product.
    const Product product = list.model->at(row);
    const auto adjustment = co_await askAdjustment(this, product);
    if (!self || !adjustment)
        co_return;
    // Id and change are captured by value, so the write doesn't depend on the row or on the
    // dialog's result staying in place.
    auto adjusting = listCore()->writeThenReload(this, [id = product.id, change = *adjustment] {
        return InventoryRepository::instance().adjustStock(id, change.reason, change.quantity);
    });
    co_await std::move(adjusting);
}
