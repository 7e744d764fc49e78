/*
 * Lets the user enter or change a purchase order on top of the shared document entry screen. The
 * constructor turns a saved order, or nothing, into an entry and gives it to a controller; the
 * fields built here then read from and write to that entry. Lines appear as grid columns or as
 * cards, and a product can be picked for each card from a separate dialog. Saving is left to the
 * base class, and this code only decides where its messages are shown.
 */
#include "features/purchase/purchase_order_form.h"

#include "core/models/purchase_order_display.h"
#include "core/platform/clock.h"
#include "core/utils/currency_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The accent of the order's lines and their product buttons.
QColor amber() {
    return AppTheme::tone(AppTheme::Tone::Warning);
}

// Built anew for each form, so the hints and the accent are looked up when the form opens and not
// once for the whole program.
DocumentEntryKind entryKind() {
    DocumentEntryKind k;
    k.namePrefix = QStringLiteral("purchaseOrder");
    k.formName = QStringLiteral("purchaseOrderFormColumn");
    k.saveName = QStringLiteral("saveButton");
    k.sheet = true;
    k.lockWhileSaving = true;
    k.formMargins = QMargins(20, 8, 20, 16);
    k.lineAccent = amber();
    k.rowPickerHint = translateUiText(QStringLiteral("Select product (optional)"));
    k.descriptionHint = translateUiText(QStringLiteral("Description"));
    return k;
}

// "Select Product": every product of the lookup in its order; a pick runs
// `onPicked` and closes, "Close" closes without one.
class OrderProductPicker : public QDialog {
public:
    // With an empty lookup a note takes the place of the list, and Close is the only button. The
    // dialog deletes itself on closing, so the caller must not delete it or keep a plain pointer
    // to it.
    OrderProductPicker(const QList<Product>& products, std::function<void(Product)> onPicked,
                       QWidget* parent)
        : QDialog(parent) {
        setObjectName(QStringLiteral("orderProductPicker"));
        setWindowTitle(translateUiText(QStringLiteral("Select Product")));
        setAttribute(Qt::WA_DeleteOnClose);
        setWindowModality(Qt::WindowModal);
        resize(460, 520);
        auto* v = new QVBoxLayout(this);
        QLabel* title = ui::plainLabel(windowTitle(), this);
        AppTheme::setTextStyle(title, AppTheme::TextStyle::DialogTitle);
        v->addWidget(title);
        if (products.isEmpty()) {
            QLabel* none =
                ui::plainLabel(translateUiText(QStringLiteral("No products added yet.")), this);
            none->setObjectName(QStringLiteral("noProducts"));
            v->addWidget(none, 1);
        } else {
            auto* list = new QListWidget(this);
            list->setObjectName(QStringLiteral("productList"));
            for (const Product& p : products) {
                // Each item has two lines: name and purchase price above, stock with unit and GST
                // below, for example "Stock: 12 pcs • GST: 18%". Items are added in the order of
                // the products, which makes the row number the index that choose uses.
                const QString text =
                    p.name + QStringLiteral("   ") +
                    CurrencyUtils::format(p.purchasePrice.toDouble()) + QLatin1Char('\n') +
                    QStringLiteral("Stock: ") + p.stock.toString() + QLatin1Char(' ') + p.unit +
                    QStringLiteral(" • GST: ") + p.gstRate.toString() + QLatin1Char('%');
                list->addItem(text);
            }
            list->setCurrentRow(0);
            // The products and the callback are captured by value because the dialog stays open
            // after the constructor's arguments are gone. The range check comes first because
            // QListWidget reports row -1 for an item it does not hold.
            const auto choose = [this, products, onPicked](int row) {
                if (row < 0 || row >= products.size())
                    return;
                const Product picked = products.at(row);
                // The dialog is closed before the callback runs, so the form changes its line with
                // the picker already out of the way.
                accept();
                onPicked(picked);
            };
            // Activation covers the keyboard, a click covers the mouse; both lead to the same
            // choice.
            connect(list, &QListWidget::itemActivated, this,
                    [list, choose](QListWidgetItem* item) { choose(list->row(item)); });
            connect(list, &QListWidget::itemClicked, this,
                    [list, choose](QListWidgetItem* item) { choose(list->row(item)); });
            v->addWidget(list, 1);
        }
        auto* close = new QPushButton(translateUiText(QStringLiteral("Close")), this);
        close->setObjectName(QStringLiteral("closeButton"));
        AppTheme::setButtonVariant(close, AppTheme::ButtonVariant::Text);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        v->addWidget(close, 0, Qt::AlignRight);
    }
};

}  // namespace

PurchaseOrderForm::PurchaseOrderForm(QList<Vendor> vendors, QList<Product> products,
                                     std::optional<PurchaseOrderDetail> edit,
                                     std::optional<int> carryVendorId, QWidget* parent)
    : DocumentEntryScreen(entryKind(), parent) {
    setObjectName(QStringLiteral("purchaseOrderEntry"));
    const QDate today = Clock::today();
    // The entry must be made before the controller, as the vendors and products are moved away in
    // the next statement and would then be empty here. The carried vendor matters only for a new
    // order; with a saved one it is ignored.
    PurchaseOrderEntry entry = edit ? PurchaseOrderEntry::fromSaved(*edit, today, vendors, products)
                                    : PurchaseOrderEntry::newForm(today, vendors, carryVendorId);
    m_controller = new PurchaseOrderEntryController(std::move(vendors), std::move(products),
                                                    std::move(entry), this);
    // build() is called from this constructor because virtual calls made while the base class is
    // being constructed would not reach the overrides below. It also has to come after
    // m_controller is set and before saveButton() is used.
    build(m_controller);
    saveButton()->setMinimumWidth(120);
}

QString PurchaseOrderForm::titleText() const {
    return entry().isEdit() ? translateUiText(QStringLiteral("Edit Purchase Order"))
                            : translateUiText(QStringLiteral("New Purchase Order"));
}

QString PurchaseOrderForm::dateLabel() const {
    return translateUiText(QStringLiteral("Order Date"));
}

QString PurchaseOrderForm::saveButtonText() const {
    return entry().isEdit() ? translateUiText(QStringLiteral("Update PO"))
                            : translateUiText(QStringLiteral("Save PO"));
}

// Turns on the description for a line; the other settings keep their defaults. gridColumns makes
// the same choice for the grid, so change the two together.
DocumentLineLook PurchaseOrderForm::lineLook() const {
    DocumentLineLook look;
    look.description = true;
    return look;
}

DocItemsSection::Columns PurchaseOrderForm::gridColumns() const {
    DocItemsSection::Columns columns;
    columns.showDescription = true;
    columns.showUnit = false;
    columns.showDiscount = false;
    columns.showGst = true;
    columns.priceLabel = translateUiText(QStringLiteral("Rate"));
    columns.accent = amber();
    return columns;
}

// Looks up the label that cardFor stored under the same key. The cast gives null when the line has
// no such label, so callers have to test the result.
QLabel* PurchaseOrderForm::cardTotal(int line) const {
    return qobject_cast<QLabel*>(lineEditor(line, QStringLiteral("cardTotals")));
}

// ---------------------------------------------------------------- form

void PurchaseOrderForm::buildForm(QVBoxLayout* fv) {
    // Builds the fields from top to bottom in reading order: vendor, the two dates, items, notes.
    // The date tiles write each pick straight into the controller's entry, so there is no separate
    // step that collects their values at save time.
    QWidget* form = fv->parentWidget();
    QComboBox* vendor = buildPartyDropDown(form, translateUiText(QStringLiteral("Select vendor")));
    vendor->setObjectName(QStringLiteral("vendorField"));
    fv->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("Vendor *")), vendor, form));

    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_orderDate = new PurchaseDateTile(dateLabel(), entry().date.date(), form);
    m_orderDate->setObjectName(QStringLiteral("orderDateTile"));
    m_delivery = new PurchaseDateTile(translateUiText(QStringLiteral("Delivery Date")),
                                      entry().deliveryDate, form);
    m_delivery->setObjectName(QStringLiteral("deliveryDateTile"));
    // The fallback is a function, not a date, so it gives the order date as it is when asked. If
    // the order date moves from 5 to 9 March, the delivery tile falls back on 9 March.
    m_delivery->setFallback([this] { return entry().date.date(); });
    connect(m_orderDate, &PurchaseDateTile::datePicked, this,
            [this](QDate d) { entry().date = QDateTime(d, entry().date.time()); });
    connect(m_delivery, &PurchaseDateTile::datePicked, this,
            [this](QDate d) { entry().deliveryDate = d; });
    dates->addWidget(m_orderDate, 1);
    dates->addWidget(m_delivery, 1);
    fv->addLayout(dates);

    fv->addWidget(ui::sectionHeading(translateUiText(QStringLiteral("Items")), form));
    DocItemsSection* lines = buildGrid(form);
    lines->setObjectName(QStringLiteral("orderLines"));
    fv->addWidget(lines);

    QPlainTextEdit* notes = buildNotes(form);
    notes->setObjectName(QStringLiteral("notesField"));
    notes->setPlaceholderText(translateUiText(QStringLiteral("Notes (optional)")));
    // Room for two lines of text plus 24 px for the frame and margins; a line spacing of 18 gives
    // 18 * 2 + 24 = 60 px.
    notes->setFixedHeight(notes->fontMetrics().lineSpacing() * 2 + 24);
    fv->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Notes (optional)")), notes, form));
}

// The total label starts empty and is filled by refreshTotals, which therefore must not run before
// this has created it.
QWidget* PurchaseOrderForm::buildFigures(QWidget* bar) {
    auto* figures = new QWidget(bar);
    auto* totals = new QVBoxLayout(figures);
    totals->setContentsMargins(0, 0, 0, 0);
    totals->setSpacing(0);
    QLabel* caption = ui::plainLabel(translateUiText(QStringLiteral("Total")), figures);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    totals->addWidget(caption);
    m_total = ui::plainLabel(QString(), figures);
    m_total->setObjectName(QStringLiteral("orderTotal"));
    AppTheme::setFontSize(m_total, 20, QFont::Bold);
    AppTheme::setTextTone(m_total, AppTheme::Tone::Warning);
    totals->addWidget(m_total);
    return figures;
}

void PurchaseOrderForm::refreshTotals(const InvoiceTotals& totals) {
    m_total->setText(money2(totals.grandTotal));
}

// ---------------------------------------------------------------- lines

QWidget* PurchaseOrderForm::cardFor(int line) {
    // The line's slots are started first, because the keepLineEditor calls below put this card's
    // widgets into them. The number must be that of an existing line, since lineAt is dereferenced
    // right after.
    startLineSlots(line);
    const DocumentLine& l = *lineAt(line);
    // A sole line gets an empty remove action, so the last line cannot be taken away from its
    // card; with two or more lines each card gets a real one.
    const DocItemsSection::LineCard lineCard = DocItemsSection::lineCard(
        line, glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18),
        translateUiText(QStringLiteral("Remove item")),
        entry().items.size() > 1 ? removeAction(line) : std::function<void()>());
    QFrame* card = lineCard.card;
    QVBoxLayout* v = lineCard.column;
    keepLineEditor(line, QStringLiteral("remove"), lineCard.remove);
    // A line needs no product, so the button gets an empty name until one is picked. The click
    // passes on the line number this card was built for.
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); }, amber(),
        translateUiText(QStringLiteral("Select Product (optional)")), card);
    picker->setProperty("line", line);
    keepLineEditor(line, QStringLiteral("item"), picker);
    v->addWidget(picker);
    QLineEdit* desc = descriptionField(line);
    desc->setPlaceholderText(translateUiText(QStringLiteral("Description")));
    // The description field is made without naming the card, so it is given to the card here,
    // which then owns it.
    desc->setParent(card);
    v->addWidget(desc);

    auto* figures = new QHBoxLayout;
    QWidget* qty = qtyField(line, false);
    QLineEdit* price = priceField(line);
    // The quantity comes back as a plain QWidget and need not be a line edit, so the cast skips it
    // if it is something else. The static_cast gives both elements of the braced list one type,
    // without which the loop would not compile.
    for (QWidget* field : {qty, static_cast<QWidget*>(price)})
        if (auto* edit = qobject_cast<QLineEdit*>(field))
            edit->setAlignment(Qt::AlignRight);
    figures->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("Qty")), qty, card), 1);
    figures->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Rate (₹)")), price, card), 1);
    v->addLayout(figures);

    auto* bottom = new QHBoxLayout;
    bottom->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("GST %")), gstBox(line), card), 1);
    auto* totalBox = new QVBoxLayout;
    QLabel* caption = ui::plainLabel(translateUiText(QStringLiteral("Line Total")), card);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    caption->setAlignment(Qt::AlignRight);
    totalBox->addWidget(caption);
    // The text is worked out once, when the card is built. Storing the label under cardTotals is
    // what lets cardTotal find it again later.
    QLabel* total = ui::plainLabel(cardTotalsText(l), card);
    total->setObjectName(QStringLiteral("line_cardTotal"));
    total->setAlignment(Qt::AlignRight);
    AppTheme::setFontSize(total, 14, QFont::Bold);
    AppTheme::setTextTone(total, AppTheme::Tone::Warning);
    keepLineEditor(line, QStringLiteral("cardTotals"), total);
    totalBox->addWidget(total);
    bottom->addLayout(totalBox, 1);
    v->addLayout(bottom);
    return card;
}

// A card formats its line total with money0, while the bar at the foot uses money2 for the grand
// total.
QString PurchaseOrderForm::cardTotalsText(const DocumentLine& line) const {
    return money0(line.total());
}

void PurchaseOrderForm::showProductPicker(int line) {
    // No picker opens during a save, so a pick cannot change the entry while it is being saved.
    if (documentController().isSaving())
        return;
    QPointer<PurchaseOrderForm> self(this);
    // open() returns at once and the pick arrives later through the callback, so the callback
    // tests self in case the form has gone by then. The picker blocks this window meanwhile, which
    // keeps the user from removing lines and shifting the captured number.
    auto* picker = new OrderProductPicker(
        m_controller->productRows(),
        [self, line](Product p) {
            if (self)
                self->pickProduct(line, p);
        },
        this);
    picker->open();
}

// ---------------------------------------------------------------- save

DocumentSaveUi PurchaseOrderForm::saveUi() {
    // Starts from the base class's set and replaces only the message function, so everything else
    // about saving stays shared.
    DocumentSaveUi ui = DocumentEntryScreen::saveUi();
    // A refused check or save is told in red on the sheet; the order saved,
    // on the list under it, which stays when the sheet closes.
    QPointer<PurchaseOrderForm> self(this);
    // The list is the parent of the window this form sits in. Both pointers are taken now and
    // tested when a message arrives, since a success may be reported after the form has closed. If
    // the window has no parent, a success message is dropped.
    QPointer<QWidget> list(window() ? window()->parentWidget() : nullptr);
    ui.message = [self, list](const QString& text, EntryMessageTone tone) {
        const QString shown = translateUiText(text);
        // Success is the only tone with a branch of its own; every other tone is shown in red on
        // the form, if it still exists.
        if (tone == EntryMessageTone::Success) {
            if (list)
                MessageBar::show(list, shown, QColor::fromRgba(MessageBar::kGreen));
        } else if (self) {
            MessageBar::show(self, shown, QColor::fromRgba(MessageBar::kRed));
        }
    };
    return ui;
}
