/*
 * Shows stock totals on four tiles above a product list that the server searches, filters and
 * pages. The loader fetches page 1 and the more-loader the page after the last one loaded; both
 * store the summary that comes with the page, then hand the rows to the model. A change of state
 * leads to showList(), which copies the stored summary to the tiles and picks the empty text.
 * Choosing a filter starts again from page 1.
 */
#include "features/inventory/stock_summary_screen.h"

#include "core/models/inventory_display.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/currency_utils.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListView>
#include <QVBoxLayout>

StockSummaryScreen::StockSummaryScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Stock Summary"), parent) {
    setObjectName(QStringLiteral("StockSummaryScreen"));
    setContentMargins(16, 12, 16, 0);
    setKeepsContentWhileLoading(true);
    setSpacing(8, 10);
    // The order of the tiles matters: showList() fills them by position, 0 to 3, and tileText()
    // reads them the same way.
    addTile(QStringLiteral("Total Items"), AppTheme::Tone::Brand)->setBandLook();
    addTile(QStringLiteral("Stock Value"), AppTheme::Tone::Success)->setBandLook();
    addTile(QStringLiteral("Low Stock"), AppTheme::Tone::Warning)->setBandLook();
    addTile(QStringLiteral("Out of Stock"), AppTheme::Tone::Danger)->setBandLook();

    // The products are searched and filtered on the server, a page at a time.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* controls = new QHBoxLayout;
    m_search = new QLineEdit(body);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    m_filter = new QComboBox(body);
    m_filter->setObjectName(QStringLiteral("statusFilter"));
    // The entries stand in the same order as the keys in filter(), which translates by index. A
    // new entry needs its key at the same place there and a higher upper bound.
    m_filter->addItems(
        {QStringLiteral("All"), QStringLiteral("Low Stock"), QStringLiteral("Out of Stock")});
    controls->addWidget(m_search, 1);
    setFindTarget(m_search);
    controls->addWidget(m_filter);
    column->addLayout(controls);
    m_model = new PagedListModel<Product>(&inventory_rows::summaryRole, this);
    m_pane = new InventoryListPane(m_model, body);
    m_pane->listView()->setItemDelegate(
        new InventoryRowDelegate(Glyph::Box, false, m_pane->listView()));
    column->addWidget(m_pane, 1);
    setBody(body);
    setServerSearch(m_search);
    m_pane->followCore(listCore());
    // The activated signal comes from a choice by the user and not from setCurrentIndex(), so
    // chooseFilter() can set the index without being called again.
    connect(m_filter, &QComboBox::activated, this, &StockSummaryScreen::chooseFilter);
    connect(this, &ReportScreen::stateChanged, this, [this] { showList(); });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search products...")));
    });

    setLoader([this]() -> QCoro::Task<Apply> {
        // Search text and filter are read before the wait, so later typing doesn't alter the
        // request under way.
        const QString query = m_search->text();
        const auto stockFilter = filter();
        StockSummaryPage page =
            co_await InventoryRepository::instance().getStockSummaryPage(stockFilter, 1, query);
        co_return [this, page = std::move(page)]() mutable {
            // The summary is copied out before the page is moved into the model.
            m_summary = page.summary;
            m_model->setFirstPage(std::move(page));
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            const int next = m_model->nextPage();
            const auto stockFilter = filter();
            const auto search = m_search->text();
            StockSummaryPage page = co_await InventoryRepository::instance().getStockSummaryPage(
                stockFilter, next, search);
            co_return [this, page = std::move(page)]() mutable {
                // Each further page brings a summary too, so the tiles follow the newest answer
                // rather than staying at the figures of page 1.
                m_summary = page.summary;
                m_model->appendPage(std::move(page));
            };
        },
        [this] { return m_model->hasMore(); });
    reload();
}

// Turns the chosen entry into the key sent to the server. The index is held within 0 to 2, so a
// box without a selection (-1) gives "all", while index 2 gives "out".
QString StockSummaryScreen::filter() const {
    static const char* kFilters[] = {"all", "low", "out"};
    const int at = qBound(0, m_filter->currentIndex(), 2);
    return QString::fromLatin1(kFilters[at]);
}

// A position outside the tiles gives an empty string instead of reading past the list.
QString StockSummaryScreen::tileText(int tile) const {
    return tile >= 0 && tile < tiles().size() ? tiles()[tile]->value() : QString();
}

QCoro::Task<> StockSummaryScreen::load() {
    return reload();
}

// Ignores an index that has no entry: with three entries, -1 and 3 change nothing and start no
// load. The index is set before load() because the loader reads the filter from the box.
void StockSummaryScreen::chooseFilter(int index) {
    if (index < 0 || index >= m_filter->count())
        return;
    m_filter->setCurrentIndex(index);
    load();
}

void StockSummaryScreen::showList() {
    const QList<SummaryTile*> shown = tiles();
    shown[0]->setValue(QString::number(m_summary.totalItems));
    shown[1]->setValue(CurrencyUtils::formatNoDecimal(m_summary.totalValue.toDouble()));
    shown[2]->setValue(QString::number(m_summary.lowStockCount));
    shown[3]->setValue(QString::number(m_summary.outOfStockCount));
    // Either a search or a filter other than "all" can be why the list is empty, so the text then
    // speaks of nothing found rather than of no products at all.
    const bool narrowed = !m_search->text().trimmed().isEmpty() || filter() != QLatin1String("all");
    m_pane->setEmpty(QIcon(), narrowed ? QStringLiteral("No products found")
                                       : QStringLiteral("No products yet"));
    m_pane->core()->showState();
}
