#include "features/business/godowns_screen.h"

#include "core/providers/products_provider.h"
#include "core/repositories/stock_places_repository.h"
#include "core/utils/error_utils.h"
#include "ui_base/widgets/app_scaffold.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/error_view.h"
#include "ui_base/widgets/export_menu_button.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/spinner_ring.h"
#include "features/business/godown_dialogs.h"
#include "features/inventory/inventory_access.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSet>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

enum Page { Loading, Failed, Loaded };

QWidget* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

void clear(QLayout* layout) {
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
}

}  // namespace

GodownsScreen::GodownsScreen(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("GodownsScreen"));
    AppStores* all = AppStores::current();
    m_products = all ? all->find<ProductsProvider>() : nullptr;
    if (!m_products)
        m_products = new ProductsProvider(this);

    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    m_stack = new QStackedWidget(body);
    bodyLayout->addWidget(m_stack);
    auto* loading = new QWidget(m_stack);
    auto* loadingLayout = new QVBoxLayout(loading);
    loadingLayout->addWidget(new SpinnerRing(32, 3, AppTheme::tone(AppTheme::Tone::Brand), loading),
                             0, Qt::AlignCenter);
    m_stack->addWidget(loading);
    m_errorHost = new QWidget(m_stack);
    new QVBoxLayout(m_errorHost);
    m_stack->addWidget(m_errorHost);

    m_tabs = new QTabWidget(m_stack);
    m_tabs->setObjectName(QStringLiteral("godownTabs"));
    // Godowns: one card each, then "Add Godown".
    m_cards = new QWidget;
    m_cards->setObjectName(QStringLiteral("godownCards"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(16, 12, 16, 88);
    m_cardsLayout->setSpacing(8);
    m_tabs->addTab(scrolling(m_cards), QStringLiteral("Godowns"));
    // Stock: a search over the item names and the table by godown.
    auto* stock = new QWidget;
    auto* stockColumn = new QVBoxLayout(stock);
    stockColumn->setContentsMargins(16, 12, 16, 88);
    m_search = new QLineEdit(stock);
    m_search->setObjectName(QStringLiteral("stockSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search items..."));
    m_search->setClearButtonEnabled(true);
    stockColumn->addWidget(m_search);
    m_stockTable = new ReportTable(stock);
    m_stockTable->setObjectName(QStringLiteral("stockTable"));
    stockColumn->addWidget(m_stockTable, 1);
    m_tabs->addTab(stock, QStringLiteral("Stock"));
    auto* transfers = new QWidget;
    auto* transferColumn = new QVBoxLayout(transfers);
    transferColumn->setContentsMargins(16, 12, 16, 88);
    m_transferTable = new ReportTable(transfers);
    m_transferTable->setObjectName(QStringLiteral("transferTable"));
    transferColumn->addWidget(m_transferTable, 1);
    m_tabs->addTab(transfers, QStringLiteral("Transfers"));
    m_stack->addWidget(m_tabs);

    m_export = new ExportMenuButton(
        QStringLiteral("Godown Stock"),
        [this](QPointer<ExportProgress>) -> QCoro::Task<std::optional<ExportTableData>> {
            co_return godown_tables::stockExport(m_stock, m_godowns);
        });
    auto* refresh = new QToolButton;
    refresh->setObjectName(QStringLiteral("refreshButton"));
    refresh->setIcon(glyphs::icon(Glyph::Refresh, AppTheme::tone(AppTheme::Tone::Brand), 20));
    refresh->setToolTip(QStringLiteral("Refresh"));
    connect(refresh, &QToolButton::clicked, this, [this] { load(); });
    m_fab = new QPushButton(glyphs::icon(Glyph::Swap, Qt::white, 18), QStringLiteral("Transfer"));
    m_fab->setObjectName(QStringLiteral("transferFab"));
    connect(m_fab, &QPushButton::clicked, this, [this] { transfer(); });

    auto* scaffold = new AppScaffold(QStringLiteral("Godowns"), body, {m_export, refresh}, m_fab);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scaffold);

    connect(m_search, &QLineEdit::textChanged, this, [this] { rebuildStock(); });
    rebuild();
    load();
}

QCoro::Task<> GodownsScreen::load() {
    QPointer<GodownsScreen> self(this);
    m_loading = true;
    m_error.clear();
    rebuild();
    try {
        StockPlacesRepository& repo = StockPlacesRepository::instance();
        QList<Godown> godowns = co_await repo.getGodowns();
        if (!self)
            co_return;
        QList<GodownStockRow> stock = co_await repo.getGodownStock();
        if (!self)
            co_return;
        QList<StockTransfer> transfers = co_await repo.getTransfers();
        if (!self)
            co_return;
        m_godowns = std::move(godowns);
        m_stock = std::move(stock);
        m_transfers = std::move(transfers);
    } catch (...) {
        if (!self)
            co_return;
        m_error = friendlyError(std::current_exception());
    }
    m_loading = false;
    rebuild();
}

void GodownsScreen::rebuild() {
    m_fab->setVisible(mayManageInventory());
    if (m_loading) {
        m_stack->setCurrentIndex(Loading);
        return;
    }
    if (!m_error.isEmpty()) {
        clear(m_errorHost->layout());
        m_errorHost->layout()->addWidget(new ErrorView(
            m_error, [this] { load(); }, m_errorHost));
        m_stack->setCurrentIndex(Failed);
        return;
    }
    m_stack->setCurrentIndex(Loaded);
    rebuildCards();
    rebuildStock();
    QList<QStringList> rows;
    for (const StockTransfer& t : m_transfers) rows << t.cells();
    m_transferTable->setContent(godown_tables::transferColumns(), rows, {2});
}

void GodownsScreen::rebuildCards() {
    clear(m_cardsLayout);
    const bool mayManage = mayManageInventory();
    const QColor brand = QColor::fromRgb(0x1A, 0x6E, 0xFF);
    for (const Godown& g : m_godowns) {
        const bool isMain = g.isMain;
        auto* row = new ClickableCard(
            [this, g, mayManage] {
                if (mayManage)
                    editGodown(g);
            },
            m_cards);
        row->setObjectName(QStringLiteral("godownCard"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(12, 10, 8, 10);
        auto* icon = new QLabel(row);
        icon->setPixmap(glyphs::icon(g.isMain ? Glyph::Storefront : Glyph::Warehouse, brand, 24)
                            .pixmap(24, 24));
        line->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* title = new QLabel(g.name, row);
        title->setObjectName(QStringLiteral("godownName"));
        title->setTextFormat(Qt::PlainText);
        AppTheme::setTextStyle(title, AppTheme::TextStyle::TitleSmall);
        auto* subtitle = new QLabel(g.subtitle(), row);
        subtitle->setObjectName(QStringLiteral("godownSubtitle"));
        subtitle->setTextFormat(Qt::PlainText);
        subtitle->setWordWrap(true);
        AppTheme::setTextStyle(subtitle, AppTheme::TextStyle::BodySmall);
        texts->addWidget(title);
        texts->addWidget(subtitle);
        line->addLayout(texts, 1);
        if (!isMain && mayManage) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("deleteGodownButton"));
            remove->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 20));
            remove->setToolTip(QStringLiteral("Delete"));
            connect(remove, &QToolButton::clicked, this, [this, g] { deleteGodown(g); });
            line->addWidget(remove);
        }
        m_cardsLayout->addWidget(row);
    }
    if (mayManage) {
        auto* add =
            new QPushButton(glyphs::icon(Glyph::Plus, AppTheme::tone(AppTheme::Tone::Brand), 18),
                            QStringLiteral("Add Godown"), m_cards);
        add->setObjectName(QStringLiteral("addGodownButton"));
        connect(add, &QPushButton::clicked, this, [this] { editGodown(std::nullopt); });
        m_cardsLayout->addWidget(add);
    }
    m_cardsLayout->addStretch();
}

void GodownsScreen::rebuildStock() {
    QSet<int> numeric;
    for (int i = 1; i < m_godowns.size() + 2; ++i) numeric << i;
    m_stockTable->setContent(godown_tables::stockColumns(m_godowns),
                             godown_tables::stockCells(m_stock, m_godowns, m_search->text()),
                             numeric);
}

QCoro::Task<> GodownsScreen::editGodown(std::optional<Godown> godown) {
    if (!mayManageInventory())
        co_return;
    QPointer<GodownsScreen> self(this);
    QPointer<GodownDialog> dialog = new GodownDialog(godown, this->window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return;
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    const QString name = dialog->nameField()->text();
    const QString address = dialog->addressField()->text();
    try {
        std::optional<QJsonValue> id;
        if (godown)
            id = godown->id;
        co_await StockPlacesRepository::instance().saveGodown(id, name, address);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return;
    }
    if (self)
        co_await load();
}

QCoro::Task<> GodownsScreen::deleteGodown(Godown godown) {
    if (!mayManageInventory())
        co_return;
    QPointer<GodownsScreen> self(this);
    const bool yes =
        co_await askToConfirm(this, QStringLiteral("Delete Godown"),
                              QStringLiteral("Delete the godown \"%1\"?").arg(godown.name),
                              QStringLiteral("Cancel"), QStringLiteral("Delete"), true);
    if (!self || !yes)
        co_return;
    try {
        co_await StockPlacesRepository::instance().deleteGodown(godown.id);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return;
    }
    if (self)
        co_await load();
}

QCoro::Task<> GodownsScreen::transfer() {
    if (!mayManageInventory())
        co_return;
    QPointer<GodownsScreen> self(this);
    try {
        if (m_products->products().isEmpty()) {
            co_await m_products->loadAll();
            if (!self)
                co_return;
        }
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return;
    }
    QList<Product> items;
    for (const Product& p : m_products->products())
        if (p.trackStock)
            items << p;
    QPointer<TransferDialog> dialog = new TransferDialog(items, m_godowns, this->window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return;
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted)
        co_return;
    const std::optional<Product> item = dialog->chosenItem();
    const std::optional<int> from = dialog->fromId();
    const std::optional<int> to = dialog->toId();
    const double quantity = dialog->quantity();
    const QString notes = dialog->notes();
    if (!item || !from || !to) {
        MessageBar::show(this, QStringLiteral("Choose the item and both godowns."));
        co_return;
    }
    try {
        co_await StockPlacesRepository::instance().transferStock(item->id, *from, *to, quantity,
                                                                 notes);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return;
    }
    if (!self)
        co_return;
    MessageBar::show(this, QStringLiteral("Stock transferred"),
                     QColor::fromRgba(MessageBar::kGreen));
    co_await load();
}
