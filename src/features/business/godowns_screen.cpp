/*
 * Shows godowns, the stock split across them and past transfers on three tabs, and lets a user who
 * may manage inventory change them. The constructor builds the widgets and sets a loader, which
 * awaits three repository requests and hands back a closure that fills the cards and both tables
 * in one go. Saving a godown and moving stock are coroutines that ask through a dialog, send the
 * answer to the repository and run the loader again, so lists are refetched, not patched. The
 * screen may be destroyed during a wait, so they test a QPointer to it before going on.
 */
#include "features/business/godowns_screen.h"

#include "core/providers/products_provider.h"
#include "core/repositories/stock_places_repository.h"
#include "core/utils/error_utils.h"
#include "features/business/godown_dialogs.h"
#include "features/inventory/inventory_access.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/clickable_card.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The scroll area takes ownership of the content but has no parent itself, so the caller must hand
// it to one, as addTab() does. Without the resizable flag the content would not follow the width
// of the tab.
QWidget* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

}  // namespace

GodownsScreen::GodownsScreen(QWidget* parent) : ReportScreen(QStringLiteral("Godowns"), parent) {
    setObjectName(QStringLiteral("GodownsScreen"));
    AppStores* all = AppStores::current();
    // A provider shared through AppStores is preferred, so products it already holds need no
    // second request. Otherwise the screen owns one, and transfer() can use m_products without a
    // null check.
    m_products = all ? all->find<ProductsProvider>() : nullptr;
    if (!m_products)
        m_products = new ProductsProvider(this);
    setContentMargins(0, 0, 0, 0);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("godownTabs"));
    // Godowns: one card each, then "Add Godown".
    m_cards = new QWidget;
    m_cards->setObjectName(QStringLiteral("godownCards"));
    m_cardsLayout = new QVBoxLayout(m_cards);
    m_cardsLayout->setContentsMargins(16, 12, 16, 88);
    m_cardsLayout->setSpacing(8);
    m_tabs->addTab(scrolling(m_cards), QStringLiteral("Godowns"));
    // Stock: a search over the item names and the table by godown, which the
    // export writes whatever the search shows.
    auto* stock = new QWidget;
    auto* stockColumn = new QVBoxLayout(stock);
    stockColumn->setContentsMargins(16, 12, 16, 88);
    m_search = new QLineEdit(stock);
    m_search->setObjectName(QStringLiteral("stockSearchField"));
    m_search->setPlaceholderText(QStringLiteral("Search items..."));
    m_search->setClearButtonEnabled(true);
    stockColumn->addWidget(m_search);
    // The search field sits on the Stock page, so the callback brings that page to the front
    // first; the field cannot be used while another tab covers it.
    setFindTarget(m_search, [this, stock] { m_tabs->setCurrentWidget(stock); });
    ListKeys::downIntoRows(m_search, [this]() -> QWidget* { return table()->view(); });
    setBody(m_tabs);
    table()->setObjectName(QStringLiteral("stockTable"));
    placeTable(stockColumn, 1);
    m_tabs->addTab(stock, QStringLiteral("Stock"));
    auto* transfers = new QWidget;
    auto* transferColumn = new QVBoxLayout(transfers);
    transferColumn->setContentsMargins(16, 12, 16, 88);
    // The transfers need a model of their own because model() already holds the stock table.
    m_transfersModel = new TableModel({}, this);
    m_transferTable = new ReportTable(m_transfersModel, transfers);
    m_transferTable->setObjectName(QStringLiteral("transferTable"));
    transferColumn->addWidget(m_transferTable, 1);
    m_tabs->addTab(transfers, QStringLiteral("Transfers"));

    enableExport(QStringLiteral("Godown Stock"));
    setAddAction(QStringLiteral("Transfer"), Glyph::Swap, [this] {
        transfer();
    })->setObjectName(QStringLiteral("transferFab"));

    connect(m_search, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (text.isEmpty()) {
            shownRows()->setPredicate({});
            return;
        }
        // The predicate gets a row number and looks it up in m_stock, so row n of the stock model
        // must stay entry n of that list. It reads the member at the time of the call, hence works
        // on the new list after a reload; a row out of range yields a default-constructed entry.
        shownRows()->setPredicate(
            [this, text](int row) { return m_stock.value(row).matches(text); });
    });
    // The results stay in locals until all three requests are through. If one throws, no closure
    // is returned and the members keep their former lists.
    setLoader([this]() -> QCoro::Task<Apply> {
        StockPlacesRepository& repo = StockPlacesRepository::instance();
        QList<Godown> godowns = co_await repo.getGodowns();
        QList<GodownStockRow> stock = co_await repo.getGodownStock();
        QList<StockTransfer> transfers = co_await repo.getTransfers();
        co_return [this, godowns = std::move(godowns), stock = std::move(stock),
                   transfers = std::move(transfers)] {
            // The members are set first because rebuildCards() and the table builders read them.
            // The lambda is not mutable, so these are copies, cheap ones since QList shares its
            // data.
            m_godowns = godowns;
            m_stock = stock;
            m_transfers = transfers;
            rebuildCards();
            godown_tables::stockTable(*model(), m_stock, m_godowns);
            godown_tables::transferTable(*m_transfersModel, m_transfers);
        };
    });
    // Comes last, as it needs the loader and the widgets the closure fills. A constructor cannot
    // await, so the task is left to run by itself.
    reload();
}

bool GodownsScreen::mayAdd() const {
    return mayManageInventory();
}

// Builds the whole column afresh: a card per godown, the add button if allowed, then the stretch.
// The old button and stretch have to go with the old cards, or each load would add another pair.
void GodownsScreen::rebuildCards() {
    ui::clearLayout(m_cardsLayout);
    const bool mayManage = mayManageInventory();
    const QColor brand = AppTheme::tone(AppTheme::Tone::Brand);
    for (const Godown& g : m_godowns) {
        const bool isMain = g.isMain;
        // The handler keeps its own copy of the godown, since m_godowns is replaced by each
        // successful load.
        auto* row = new ClickableCard(
            [this, g, mayManage] {
                if (mayManage)
                    editGodown(g);
            },
            m_cards);
        row->setObjectName(QStringLiteral("godownCard"));
        QHBoxLayout* line =
            ui::iconRow(row,
                        glyphs::icon(g.isMain ? Glyph::Storefront : Glyph::Warehouse, brand, 24),
                        24, g.name, g.subtitle(), "godownName", "godownSubtitle", {12, 10, 8, 10})
                .line;
        // The main godown gets no delete button, whatever the user's rights.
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
        ListKeys::markAdd(add);
        connect(add, &QPushButton::clicked, this, [this] { editGodown(std::nullopt); });
        m_cardsLayout->addWidget(add);
    }
    m_cardsLayout->addStretch();
}

// With no godown given the id stays unset and a new one is saved; otherwise its id goes along with
// the new texts. The argument is taken by value because the coroutine outlives the click that
// started it.
QCoro::Task<> GodownsScreen::editGodown(std::optional<Godown> godown) {
    if (!mayManageInventory())
        co_return;
    QPointer<GodownsScreen> self(this);
    // The dialog is a child of the window and can be destroyed with it during the wait, which
    // leaves this pointer null.
    QPointer<GodownDialog> dialog = new GodownDialog(godown, this->window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return;
    // Deletion is only queued here, so the fields can still be read below, but they must be copied
    // before the next co_await lets the event loop run.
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
    const QJsonValue id = godown.id;
    const auto question = QStringLiteral("Delete the godown \"%1\"?").arg(godown.name);
    // Captures the id alone, so the request does not depend on the screen or the card.
    const std::function<QCoro::Task<>()> remove = [id] {
        return StockPlacesRepository::instance().deleteGodown(id);
    };
    co_await confirmRemoveAndReload(QStringLiteral("Delete Godown"), question, remove);
}

QCoro::Task<> GodownsScreen::transfer() {
    if (!mayManageInventory())
        co_return;
    QPointer<GodownsScreen> self(this);
    try {
        // Products are fetched only while the provider holds none; otherwise its present list is
        // used as it is.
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
    // Stops an incomplete choice before the optionals are dereferenced. A quantity of 0 or the
    // same godown on both sides passes and is left to the server.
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
    // Reported before the reload, because the transfer has gone through whatever the refetch
    // brings.
    MessageBar::show(this, QStringLiteral("Stock transferred"),
                     QColor::fromRgba(MessageBar::kGreen));
    co_await load();
}
