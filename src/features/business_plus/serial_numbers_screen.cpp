/*
 * Lists serial numbers by item, status and search text, adds and deletes them, and lets an invoice
 * line pick from those in stock. In the register, each control changes the shared m_filter and
 * starts a load; the reply replaces m_rows, and fill draws it as tiles, export table and cards.
 * Adding goes through AddSerialsDialog and deleting through a confirmation, both after a
 * permission check. pickSerials works apart from the register: it fetches the serials in stock,
 * runs SerialPickerDialog and returns the ticked ones.
 */
#include "features/business_plus/serial_numbers_screen.h"

#include "core/providers/products_provider.h"
#include "core/repositories/stock_places_repository.h"
#include "core/utils/error_utils.h"
#include "features/inventory/inventory_access.h"
#include "ui_base/app_stores.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/dialog_result.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/report_table.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Pairs a chip's caption with the status that goes into the filter when it is clicked.
struct StatusChip {
    const char* label;
    const char* status;
};
// The loader matches m_chips to this array by index, so the chips must be created in this order.
constexpr StatusChip kStatusChips[] = {{"All", ""}, {"In stock", "IN_STOCK"}, {"Sold", "SOLD"}};

}  // namespace

// --- the register ------------------------------------------------------------------

SerialNumbersScreen::SerialNumbersScreen(const QVariant& argument, QWidget* parent)
    : ReportScreen(QStringLiteral("Serial Numbers"), parent) {
    setObjectName(QStringLiteral("SerialNumbersScreen"));
    // The route argument may carry a product id to filter by; an argument of another type leaves
    // the register unfiltered.
    if (argument.typeId() == QMetaType::Int || argument.typeId() == QMetaType::LongLong)
        m_filter.productId = argument.toInt();
    AppStores* all = AppStores::current();
    // Prefers the application's shared product store; when there is none, the screen makes its own
    // and owns it as its child.
    m_products = all ? all->find<ProductsProvider>() : nullptr;
    if (!m_products)
        m_products = new ProductsProvider(this);
    setContentMargins(16, 16, 16, 88);
    setSpacing(10, 6, 10);

    m_productBox = new QComboBox;
    m_productBox->setObjectName(QStringLiteral("serialProductBox"));
    m_productBox->setFixedWidth(260);
    connect(m_productBox, &QComboBox::currentIndexChanged, this, [this](int index) {
        // Rebuilding the box also emits this signal; without the check each refill would change
        // the filter and start another load. A negative index means the box has no current entry.
        if (m_refilling || index < 0)
            return;
        const QVariant id = m_productBox->itemData(index);
        // The "All items" entry carries no data, so its invalid QVariant becomes an empty filter.
        chooseProduct(id.isValid() ? std::optional<int>(id.toInt()) : std::nullopt);
    });
    addControl(m_productBox);
    for (const StatusChip& c : kStatusChips) {
        auto* chip = new QPushButton(QString::fromUtf8(c.label));
        chip->setObjectName(QStringLiteral("statusChip") +
                            QString::fromLatin1(c.label).remove(' '));
        chip->setCheckable(true);
        const QString status = QString::fromLatin1(c.status);
        connect(chip, &QPushButton::clicked, this, [this, status] { chooseStatus(status); });
        addControl(chip);
        m_chips << chip;
    }
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("serialSearchField"));
    m_search->setFixedWidth(220);
    m_search->setPlaceholderText(QStringLiteral("Search serial no"));
    // Typing alone does not filter; the text is trimmed and applied on Enter. Until then the other
    // controls load with the previous search text.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        m_filter.search = m_search->text().trimmed();
        load();
    });
    addControl(m_search);
    setFindTarget(m_search);
    addControl(new QWidget, 1);

    m_inStockTile = addTile(QStringLiteral("In stock"), AppTheme::Tone::Success);
    m_inStockTile->setValue(QStringLiteral("0"));
    m_inStockTile->setObjectName(QStringLiteral("inStockTile"));
    m_soldTile = addTile(QStringLiteral("Sold"), AppTheme::Tone::Brand);
    m_soldTile->setValue(QStringLiteral("0"));
    m_soldTile->setObjectName(QStringLiteral("soldTile"));
    // One card per serial; the register's table (model()) is what the
    // export writes.
    m_list = new QWidget;
    m_list->setObjectName(QStringLiteral("serialList"));
    m_listLayout = new QVBoxLayout(m_list);
    m_listLayout->setContentsMargins(0, 0, 0, 0);
    m_listLayout->setSpacing(6);
    auto* listHolder = new QWidget;
    auto* holderColumn = new QVBoxLayout(listHolder);
    holderColumn->setContentsMargins(0, 0, 0, 0);
    holderColumn->addWidget(m_list);
    // The stretch below the list takes the spare height, so a few cards stay at the top at their
    // natural size.
    holderColumn->addStretch();
    setBody(listHolder);

    enableExport(QStringLiteral("Serial Numbers"));
    setAddAction(QStringLiteral("Add serials"), Glyph::Plus, [this] {
        addSerials();
    })->setObjectName(QStringLiteral("addSerialsFab"));

    setLoader([this]() -> QCoro::Task<Apply> {
        // A click toggles a checkable button by itself, so clicking the active chip would switch
        // it off. Setting every chip from the filter at each load keeps exactly the matching one
        // checked.
        for (int i = 0; i < m_chips.size(); ++i)
            m_chips[i]->setChecked(QString::fromLatin1(kStatusChips[i].status) == m_filter.status);
        QList<SerialRow> rows = co_await StockPlacesRepository::instance().getSerials(m_filter);
        // The reply is stored and drawn only when this closure is applied; until then m_rows keeps
        // the rows on screen.
        co_return [this, rows = std::move(rows)] {
            m_rows = rows;
            fill();
        };
    });

    // The product list may arrive or change after the screen is built, so the box is rebuilt on
    // each change as well as once now.
    connect(m_products, &ProductsProvider::changed, this, [this] { refillProducts(); });
    refillProducts();
    reload();
    // Runs after the constructor has returned and control is back in the event loop; a store that
    // already holds products is not asked to load.
    QTimer::singleShot(0, this, [this] {
        if (m_products->products().isEmpty())
            runShowingErrors(this, [store = m_products] { return store->loadAll(false); });
    });
}

bool SerialNumbersScreen::mayAdd() const {
    return mayManageInventory();
}

QList<Product> SerialNumbersScreen::serialProducts() const {
    QList<Product> out;
    for (const Product& p : m_products->products())
        if (p.trackSerial)
            out << p;
    return out;
}

// Rebuilds the item box from the store while keeping the current choice. Products that don't track
// serials are left out, except the one being filtered by, which must stay visible as the
// selection.
void SerialNumbersScreen::refillProducts() {
    m_refilling = true;
    m_productBox->clear();
    m_productBox->addItem(QStringLiteral("All items"));
    // Index 0 is "All items", which stays selected when the filter names no product or one that is
    // not in the store.
    int current = 0;
    for (const Product& p : m_products->products()) {
        if (!p.trackSerial && m_filter.productId != p.id)
            continue;
        m_productBox->addItem(p.name, p.id);
        if (m_filter.productId == p.id)
            current = m_productBox->count() - 1;
    }
    m_productBox->setCurrentIndex(current);
    m_refilling = false;
}

void SerialNumbersScreen::chooseProduct(std::optional<int> productId) {
    m_filter.productId = productId;
    load();
}

void SerialNumbersScreen::chooseStatus(const QString& status) {
    m_filter.status = status;
    load();
}

// Redraws the tiles, the export table and the cards from m_rows. The tiles count only the loaded
// rows, so a filter narrows them too.
void SerialNumbersScreen::fill() {
    const bool mayManage = mayManageInventory();
    int inStock = 0;
    for (const SerialRow& r : m_rows) inStock += r.isInStock() ? 1 : 0;
    m_inStockTile->setValue(QString::number(inStock));
    // Every row that is not in stock counts as sold here: 5 rows with 3 in stock show 3 and 2.
    m_soldTile->setValue(QString::number(m_rows.size() - inStock));
    serialTable(*model(), m_rows);
    // takeAt hands over the layout item but not its widget, so both have to be disposed of
    // separately.
    while (QLayoutItem* item = m_listLayout->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            // deleteLater takes effect only back in the event loop; hiding the old card now keeps
            // it from showing among the new ones.
            w->hide();
            w->deleteLater();
        }
        delete item;
    }
    if (m_rows.isEmpty()) {
        auto* empty = new QLabel(QStringLiteral("No serial numbers found."), m_list);
        empty->setObjectName(QStringLiteral("serialsEmpty"));
        empty->setAlignment(Qt::AlignCenter);
        muteText(empty);
        m_listLayout->addWidget(empty);
        return;
    }
    const QColor soldInk = AppTheme::tone(AppTheme::Tone::Brand);
    const QColor inStockInk = AppTheme::tone(AppTheme::Tone::Success);
    for (const SerialRow& r : m_rows) {
        auto* row = ui::card(m_list);
        row->setObjectName(QStringLiteral("serialRow"));
        QHBoxLayout* line = ui::iconRow(row,
                                        glyphs::icon(r.isSold() ? Glyph::Tag : Glyph::Box,
                                                     r.isSold() ? soldInk : inStockInk, 22),
                                        22, r.serialNo, r.subtitle(), "serialTitle",
                                        "serialSubtitle", {12, 8, 8, 8})
                                .line;
        // Only serials still in stock get a delete button, and only for a user who may manage the
        // inventory.
        if (r.isInStock() && mayManage) {
            auto* remove = new QToolButton(row);
            remove->setObjectName(QStringLiteral("deleteSerialButton"));
            remove->setIcon(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 20));
            remove->setToolTip(QStringLiteral("Delete"));
            // The row is captured by value, so the handler doesn't depend on m_rows, which the
            // next load replaces.
            connect(remove, &QToolButton::clicked, this, [this, r] { deleteSerial(r); });
            line->addWidget(remove);
        }
        m_listLayout->addWidget(row);
    }
}

// Asks for the serials, sends them and reloads the register. A cancelled dialog, a missing item or
// a failed request ends it without a reload.
QCoro::Task<> SerialNumbersScreen::addSerials() {
    if (!mayManageInventory())
        co_return;
    QPointer<SerialNumbersScreen> self(this);
    // Parented to the window, not the screen, so either can disappear without the other; that is
    // why the dialog and the screen are checked separately after the wait.
    QPointer<AddSerialsDialog> dialog =
        new AddSerialsDialog(serialProducts(), m_filter.productId, this->window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return;
    dialog->deleteLater();
    if (!self || result != QDialog::Accepted || !dialog->productId())
        co_return;
    // The dialog is already scheduled for deletion, so its values are copied out before the next
    // wait lets the event loop delete it.
    const int productId = *dialog->productId();
    const QString typed = dialog->serials();
    try {
        const StockPlacesRepository::Added added =
            co_await StockPlacesRepository::instance().addSerials(productId, typed);
        if (!self)
            co_return;
        // The reply counts new and duplicate serials separately, and both numbers go into the
        // message.
        MessageBar::show(this, serialsAddedText(added.added, added.duplicates),
                         QColor::fromRgba(MessageBar::kGreen));
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return;
    }
    co_await load();
}

// Takes the row by value, so it lives in the coroutine while the confirmation is open, even if the
// list is redrawn meanwhile.
QCoro::Task<> SerialNumbersScreen::deleteSerial(SerialRow row) {
    if (!mayManageInventory())
        co_return;
    const auto id = row.id;
    const auto question = QStringLiteral("Delete the serial number \"%1\"?").arg(row.serialNo);
    // Nothing is sent here; the request starts only when confirmRemoveAndReload calls this
    // function.
    const std::function<QCoro::Task<>()> remove = [id] {
        return StockPlacesRepository::instance().deleteSerial(id);
    };
    co_await confirmRemoveAndReload(QStringLiteral("Delete Serial Number"), question, remove);
}

// --- the add dialog ------------------------------------------------------------------

AddSerialsDialog::AddSerialsDialog(const QList<Product>& products, std::optional<int> productId,
                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("addSerialsDialog"));
    setFixedWidth(420);
    QVBoxLayout* column = ui::dialogColumn(this, QStringLiteral("Add serial numbers"), 10);
    if (!products.isEmpty()) {
        m_box = new QComboBox(this);
        m_box->setObjectName(QStringLiteral("addSerialsProductBox"));
        for (const Product& p : products) m_box->addItem(p.name, p.id);
        // findData gives -1 for a product not in the list, which leaves the box without a choice.
        // With ids 4 and 9 offered, 9 selects index 1 and 7 selects nothing.
        m_box->setCurrentIndex(productId ? m_box->findData(*productId) : -1);
        column->addLayout(FormLabels::labelled(QStringLiteral("Item"), m_box, this));
    } else {
        auto* none = new QLabel(QStringLiteral("No item has \"Track serial numbers\" switched on "
                                               "yet. Turn it on in the item form first."),
                                this);
        none->setObjectName(QStringLiteral("noSerialItems"));
        none->setWordWrap(true);
        AppTheme::setTextTone(none, AppTheme::Tone::Warning);
        column->addWidget(none);
    }
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("serialsField"));
    m_text->setPlaceholderText(QStringLiteral("One per line, or separated by commas"));
    const int line = m_text->fontMetrics().lineSpacing();
    // Between four and eight text lines plus 12 pixels: a line spacing of 16 gives 76 to 140
    // pixels.
    m_text->setMinimumHeight(line * 4 + 12);
    m_text->setMaximumHeight(line * 8 + 12);
    column->addLayout(FormLabels::labelled(QStringLiteral("Serial numbers"), m_text, this));
    auto* note = new QLabel(
        QStringLiteral("Serials entered on purchase bills are added automatically."), this);
    AppTheme::setTextTone(note, AppTheme::Tone::Muted);
    AppTheme::setFontSize(note, 11);
    column->addWidget(note);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    m_add = new QPushButton(QStringLiteral("Add"), this);
    m_add->setObjectName(QStringLiteral("addButton"));
    connect(m_add, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(m_add);
    column->addLayout(actions);
    const auto enable = [this] {
        // Written with this-> because the constructor's productId parameter hides the method of
        // the same name.
        m_add->setEnabled(this->productId().has_value());
    };
    if (m_box)
        connect(m_box, &QComboBox::currentIndexChanged, this, enable);
    // Sets the button's first state, since the signal reports only later changes. With no box at
    // all, Add stays disabled.
    enable();
    DialogKeys::install(this, m_add);
}

// Empty when no product was offered or none is chosen; both the Add button and addSerials rely on
// this.
std::optional<int> AddSerialsDialog::productId() const {
    if (!m_box || m_box->currentIndex() < 0)
        return std::nullopt;
    return m_box->currentData().toInt();
}

QString AddSerialsDialog::serials() const {
    return m_text->toPlainText();
}

// --- the picker --------------------------------------------------------------------------

SerialPickerDialog::SerialPickerDialog(const QString& productName, SerialChoice choice,
                                       QWidget* parent)
    : QDialog(parent), m_choice(std::move(choice)) {
    setObjectName(QStringLiteral("serialPickerDialog"));
    const QString title = QStringLiteral("Serial numbers — ") + productName;
    setWindowTitle(title);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 16);
    auto* heading = new QLabel(title, this);
    heading->setObjectName(QStringLiteral("dialogTitle"));
    heading->setTextFormat(Qt::PlainText);
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    column->addWidget(heading);
    auto* content = new QWidget(this);
    content->setFixedSize(420, 420);
    auto* inner = new QVBoxLayout(content);
    inner->setContentsMargins(0, 0, 0, 0);
    m_count = new QLabel(content);
    m_count->setObjectName(QStringLiteral("serialCountLabel"));
    inner->addWidget(m_count);
    m_search = new QLineEdit(content);
    m_search->setObjectName(QStringLiteral("serialPickerSearch"));
    m_search->setPlaceholderText(QStringLiteral("Search or scan serial"));
    inner->addWidget(m_search);
    m_list = new QListWidget(content);
    m_list->setObjectName(QStringLiteral("serialPickerList"));
    m_empty = new QLabel(QStringLiteral("No serial numbers in stock for this item."), content);
    m_empty->setObjectName(QStringLiteral("serialPickerEmpty"));
    m_empty->setAlignment(Qt::AlignCenter);
    AppTheme::setTextTone(m_empty, AppTheme::Tone::Muted);
    inner->addWidget(m_list, 1);
    inner->addWidget(m_empty, 1);
    column->addWidget(content);
    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    // Auto-default is switched off on both buttons, as QDialog would otherwise let Enter press one
    // of them while the user is scanning.
    cancel->setAutoDefault(false);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("doneButton"));
    done->setAutoDefault(false);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    actions->addWidget(cancel);
    actions->addWidget(done);
    column->addLayout(actions);

    connect(m_search, &QLineEdit::textChanged, this, [this] { refresh(); });
    // A scanner types the code and ends it with Enter, so Enter tries to select the whole text as
    // a serial; the list is redrawn only when selectScanned returns true.
    connect(m_search, &QLineEdit::returnPressed, this, [this] {
        if (m_choice.selectScanned(m_search->text()))
            refresh();
    });
    connect(m_list, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        // refresh sets check states itself, and those changes must not be taken for the user's
        // clicks.
        if (m_filling)
            return;
        m_choice.setSelected(item->text(), item->checkState() == Qt::Checked);
        refresh();
    });
    refresh();
    DialogKeys::install(this, done, DialogKeys::Escape::Cancels);
}

// QLineEdit passes Enter on to its parent after emitting returnPressed. Stopping it here keeps a
// scan from also reaching QDialog's own Enter handling, which could close the picker.
void SerialPickerDialog::keyPressEvent(QKeyEvent* event) {
    // Enter belongs to the search field (a scanner ends its code with it).
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_search->hasFocus())
        return;
    QDialog::keyPressEvent(event);
}

// Redraws the count and the list from m_choice, which holds the selection. Serials hidden by the
// search therefore keep their ticks.
void SerialPickerDialog::refresh() {
    m_count->setText(m_choice.countText());
    AppTheme::setTextTone(
        m_count, m_choice.countMatches() ? AppTheme::Tone::Success : AppTheme::Tone::Warning);
    // Looks at all available serials, not the search hits, so a search without a match shows an
    // empty list rather than the "in stock" message.
    const bool none = m_choice.available().isEmpty();
    m_list->setVisible(!none);
    m_empty->setVisible(none);
    m_filling = true;
    m_list->clear();
    for (const QString& serial : m_choice.shown(m_search->text())) {
        auto* item = new QListWidgetItem(serial, m_list);
        // Leaving out the selectable flag means a row can be ticked but not highlighted.
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsUserCheckable);
        item->setCheckState(m_choice.isSelected(serial) ? Qt::Checked : Qt::Unchecked);
    }
    m_filling = false;
}

// Returns nothing on a failed request, a vanished screen or a cancelled dialog, so the caller
// keeps its old list. Pressing Done with no ticks returns an empty list, which is a real answer
// and clears the line's serials.
QCoro::Task<std::optional<QStringList>> pickSerials(QWidget* context, Product product, int quantity,
                                                    QStringList preselected) {
    QPointer<QWidget> self(context);
    QStringList loaded;
    try {
        loaded = co_await StockPlacesRepository::instance().getInStockSerials(product.id);
    } catch (...) {
        if (self)
            showErrorSnackBar(self, std::current_exception());
        co_return std::nullopt;
    }
    // The calling screen may have closed during the request, and its window is needed as the
    // dialog's parent.
    if (!self)
        co_return std::nullopt;
    QPointer<SerialPickerDialog> dialog = new SerialPickerDialog(
        product.name, SerialChoice(loaded, preselected, quantity), self->window());
    const int result = co_await awaitDialog(dialog.data());
    if (!dialog)
        co_return std::nullopt;
    dialog->deleteLater();
    if (result != QDialog::Accepted)
        co_return std::nullopt;
    // Still readable after deleteLater, because the deletion waits for the event loop.
    co_return dialog->choice().selected();
}
