#include "features/inventory/stock_summary_screen.h"

#include "core/models/inventory_display.h"
#include "core/repositories/inventory_repository.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"
#include "features/inventory/inventory_list_pane.h"
#include "features/inventory/inventory_row_delegate.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

namespace {

struct TileLook {
    const char* label;
    StatusTone tone;
};
const TileLook kTiles[4] = {{"Total Items", StatusTone::Brand},
                            {"Stock Value", StatusTone::Success},
                            {"Low Stock", StatusTone::Warning},
                            {"Out of Stock", StatusTone::Danger}};

// A small grey label over a bold value in the tile's colour on a light tint.
QFrame* tile(const TileLook& look, QLabel** value, QWidget* parent) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QStringLiteral("summaryTile"));
    const QColor colour = ui::toneColor(look.tone);
    frame->setStyleSheet(
        QStringLiteral("QFrame#summaryTile { background: %1; border-radius: 10px; }")
            .arg(ui::rgbaText(colour, 0.10)));
    auto* column = new QVBoxLayout(frame);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(2);
    auto* label = new QLabel(QString::fromLatin1(look.label), frame);
    label->setStyleSheet(
        QStringLiteral("color: %1;").arg(AppTheme::tone(AppTheme::Tone::Muted).name()));
    *value = new QLabel(frame);
    (*value)->setTextFormat(Qt::PlainText);
    (*value)->setStyleSheet(
        QStringLiteral("color: %1; font-weight: bold; font-size: 17px;").arg(colour.name()));
    (*value)->setMinimumWidth(0);
    (*value)->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    column->addWidget(label);
    column->addWidget(*value);
    return frame;
}

}  // namespace

StockSummaryScreen::StockSummaryScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("StockSummaryScreen"));
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(16, 12, 16, 0);
    column->setSpacing(8);

    m_content = new QWidget(content);
    auto* band = new QHBoxLayout(m_content);
    band->setContentsMargins(0, 0, 0, 0);
    band->setSpacing(10);
    for (int i = 0; i < 4; ++i) band->addWidget(tile(kTiles[i], &m_tiles[i], m_content), 1);
    column->addWidget(m_content);

    auto* controls = new QHBoxLayout;
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("searchField"));
    m_search->setClearButtonEnabled(true);
    m_filter = new QComboBox(content);
    m_filter->setObjectName(QStringLiteral("statusFilter"));
    m_filter->addItems(
        {QStringLiteral("All"), QStringLiteral("Low Stock"), QStringLiteral("Out of Stock")});
    controls->addWidget(m_search, 1);
    controls->addWidget(m_filter);
    column->addLayout(controls);

    m_model = new PagedListModel<Product>(&inventory_rows::summaryRole, this);
    m_pane = new InventoryListPane(m_model, content);
    m_pane->listView()->setItemDelegate(
        new InventoryRowDelegate(Glyph::Box, false, m_pane->listView()));
    column->addWidget(m_pane, 1);

    auto* refresh = new QPushButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setToolTip(QStringLiteral("Refresh"));
    AppTheme::setButtonVariant(refresh, AppTheme::ButtonVariant::Text);
    AppTheme::bindColors(this, [refresh] {
        refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::current().appBarForeground, 20));
    });
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(new AppScaffold(QStringLiteral("Stock Summary"), content, {refresh}));

    m_searchTimer = new QTimer(this);
    m_searchTimer->setSingleShot(true);
    m_searchTimer->setInterval(kSearchDelayMs);
    connect(m_searchTimer, &QTimer::timeout, this, [this] { load(); });
    connect(m_search, &QLineEdit::textEdited, m_searchTimer, qOverload<>(&QTimer::start));
    connect(m_filter, &QComboBox::activated, this, &StockSummaryScreen::chooseFilter);
    connect(refresh, &QPushButton::clicked, this, [this] { load(); });
    connect(m_pane, &InventoryListPane::nearEnd, this, [this] { loadMore(); });
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search products...")));
        showBody();
    });
    showBody();
    load();
}

QString StockSummaryScreen::filter() const {
    static const char* kFilters[] = {"all", "low", "out"};
    const int at = qBound(0, m_filter->currentIndex(), 2);
    return QString::fromLatin1(kFilters[at]);
}

QString StockSummaryScreen::tileText(int tile) const {
    return tile >= 0 && tile < 4 ? m_tiles[tile]->text() : QString();
}

void StockSummaryScreen::chooseFilter(int index) {
    if (index < 0 || index >= m_filter->count())
        return;
    m_filter->setCurrentIndex(index);
    load();
}

void StockSummaryScreen::showBody() {
    m_tiles[0]->setText(QString::number(m_summary.totalItems));
    m_tiles[1]->setText(CurrencyUtils::formatNoDecimal(m_summary.totalValue.toDouble()));
    m_tiles[2]->setText(QString::number(m_summary.lowStockCount));
    m_tiles[3]->setText(QString::number(m_summary.outOfStockCount));
    for (QLabel* t : m_tiles) t->setToolTip(t->text());

    const bool empty = m_model->rowCount() == 0;
    const bool firstLoad = empty && m_paging.loading();
    const bool failed = empty && !m_paging.loading() && !m_paging.error().isEmpty();
    // Tiles, search and filter show once there is something to say.
    m_content->setVisible(!firstLoad && !failed);
    m_search->setVisible(!firstLoad && !failed);
    m_filter->setVisible(!firstLoad && !failed);
    if (firstLoad) {
        m_pane->showLoading();
    } else if (failed) {
        m_pane->showError(m_paging.error(), [this] { load(); });
    } else if (empty) {
        const bool narrowed =
            !m_search->text().trimmed().isEmpty() || filter() != QLatin1String("all");
        m_pane->showEmpty(QIcon(), narrowed ? QStringLiteral("No products found")
                                            : QStringLiteral("No products yet"));
    } else {
        m_pane->showList();
    }
    m_pane->setLoadingMore(m_paging.loadingMore());
}

QCoro::Task<> StockSummaryScreen::load() {
    m_searchTimer->stop();
    const QString query = m_search->text();
    const QString status = filter();
    return m_paging.first(
        [status, query] {
            return InventoryRepository::instance().getStockSummaryPage(status, 1, query);
        },
        [this](StockSummaryPage page) {
            m_summary = page.summary;
            m_model->setFirstPage(std::move(page));
        });
}

QCoro::Task<> StockSummaryScreen::loadMore() {
    const QString query = m_search->text();
    const QString status = filter();
    const int next = m_model->nextPage();
    return m_paging.more(
        m_model->hasMore(),
        [status, query, next] {
            return InventoryRepository::instance().getStockSummaryPage(status, next, query);
        },
        [this](StockSummaryPage page) {
            m_summary = page.summary;
            m_model->appendPage(std::move(page));
        });
}
