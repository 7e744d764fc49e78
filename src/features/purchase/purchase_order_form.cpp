#include "features/purchase/purchase_order_form.h"

#include "core/platform/clock.h"
#include "core/repositories/purchase_repository.h"
#include "core/services/business_settings_service.h"
#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "features/purchase/purchase_order_widgets.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/dialog_keys.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/form_labels.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/page_focus.h"
#include "ui_base/widgets/save_and_new.h"
#include "ui_base/widgets/spinner_ring.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace display = purchase_order_display;
using display::OrderFormLine;

namespace {

// The accent of the order's lines and their product buttons.
QColor amber() {
    return AppTheme::tone(AppTheme::Tone::Warning);
}

enum Field { Quantity, Price, Description };

// "Select Product": every product of the lookup in its order; a pick runs
// `onPicked` and closes, "Close" closes without one.
class OrderProductPicker : public QDialog {
public:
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
                const QString text =
                    p.name + QStringLiteral("   ") +
                    CurrencyUtils::format(p.purchasePrice.toDouble()) + QLatin1Char('\n') +
                    QStringLiteral("Stock: ") + p.stock.toString() + QLatin1Char(' ') + p.unit +
                    QStringLiteral(" • GST: ") + p.gstRate.toString() + QLatin1Char('%');
                list->addItem(text);
            }
            list->setCurrentRow(0);
            const auto choose = [this, products, onPicked](int row) {
                if (row < 0 || row >= products.size())
                    return;
                const Product picked = products.at(row);
                accept();
                onPicked(picked);
            };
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
    : QDialog(parent), m_vendors(std::move(vendors)), m_products(std::move(products)) {
    setObjectName(QStringLiteral("purchaseOrderForm"));
    const bool editing = edit.has_value();
    if (editing)
        m_editId = edit->order.id;
    const QString title = editing ? translateUiText(QStringLiteral("Edit Purchase Order"))
                                  : translateUiText(QStringLiteral("New Purchase Order"));
    setWindowTitle(title);
    setModal(true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(20, 14, 12, 8);
    QLabel* heading = ui::plainLabel(title, content);
    heading->setObjectName(QStringLiteral("formTitle"));
    AppTheme::setTextStyle(heading, AppTheme::TextStyle::DialogTitle);
    header->addWidget(heading, 1);
    m_cancel = new QPushButton(translateUiText(QStringLiteral("Cancel")), content);
    m_cancel->setObjectName(QStringLiteral("cancelButton"));
    AppTheme::setButtonVariant(m_cancel, AppTheme::ButtonVariant::Text);
    header->addWidget(m_cancel);
    column->addLayout(header);

    auto* scroll = new QScrollArea(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* form = new QWidget;
    auto* fv = new QVBoxLayout(form);
    fv->setContentsMargins(20, 8, 20, 16);
    fv->setSpacing(12);

    m_vendor = new QComboBox(form);
    m_vendor->setObjectName(QStringLiteral("vendorField"));
    m_vendor->setPlaceholderText(translateUiText(QStringLiteral("Select vendor")));
    for (const Vendor& v : m_vendors) m_vendor->addItem(v.name, v.id);
    const std::optional<int> chosen =
        editing ? std::optional<int>(edit->order.vendorId) : carryVendorId;
    m_vendor->setCurrentIndex(chosen ? m_vendor->findData(*chosen) : -1);
    fv->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Vendor *")), m_vendor, form));

    std::optional<QDate> orderDate;
    std::optional<QDate> delivery;
    if (editing) {
        orderDate = display::parseDate(edit->order.date);
        delivery = display::parseDate(edit->order.deliveryDate);
    }
    auto* dates = new QHBoxLayout;
    dates->setSpacing(12);
    m_orderDate = new PurchaseDateTile(translateUiText(QStringLiteral("Order Date")),
                                       orderDate.value_or(Clock::today()), form);
    m_orderDate->setObjectName(QStringLiteral("orderDateTile"));
    m_delivery =
        new PurchaseDateTile(translateUiText(QStringLiteral("Delivery Date")), delivery, form);
    m_delivery->setObjectName(QStringLiteral("deliveryDateTile"));
    m_delivery->setFallback([this] { return m_orderDate->date().value_or(Clock::today()); });
    dates->addWidget(m_orderDate, 1);
    dates->addWidget(m_delivery, 1);
    fv->addLayout(dates);

    fv->addWidget(ui::sectionHeading(translateUiText(QStringLiteral("Items")), form));
    if (editing)
        for (const PurchaseOrderLine& saved : edit->items)
            m_lines << display::lineFromSaved(saved, m_products);
    if (m_lines.isEmpty())
        m_lines << OrderFormLine{};
    m_grid = new DocItemsSection(form);
    m_grid->setObjectName(QStringLiteral("orderLines"));
    DocItemsSection::Columns columns;
    columns.showDescription = true;
    columns.showUnit = false;
    columns.showDiscount = false;
    columns.showGst = true;
    columns.priceLabel = translateUiText(QStringLiteral("Rate"));
    columns.accent = amber();
    m_grid->setContent(
        int(m_lines.size()), [this](int i) { return cardFor(i); },
        [this](int i) { return rowFor(i); }, [this] { addLine(); }, columns);
    fv->addWidget(m_grid);

    m_notes = new QPlainTextEdit(editing ? edit->order.notes : QString(), form);
    m_notes->setObjectName(QStringLiteral("notesField"));
    m_notes->setPlaceholderText(translateUiText(QStringLiteral("Notes (optional)")));
    m_notes->setTabChangesFocus(true);
    m_notes->setFixedHeight(m_notes->fontMetrics().lineSpacing() * 2 + 24);
    fv->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("Notes (optional)")), m_notes, form));
    fv->addStretch(1);
    scroll->setWidget(form);
    column->addWidget(scroll, 1);

    auto* footer = new QFrame(content);
    footer->setObjectName(QStringLiteral("formFooter"));
    AppTheme::setSurfaceRole(footer, AppTheme::SurfaceRole::Card);
    auto* fh = new QHBoxLayout(footer);
    fh->setContentsMargins(20, 10, 20, 10);
    fh->setSpacing(12);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(0);
    QLabel* caption = ui::plainLabel(translateUiText(QStringLiteral("Total")), footer);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    totals->addWidget(caption);
    m_total = ui::plainLabel(QString(), footer);
    m_total->setObjectName(QStringLiteral("orderTotal"));
    AppTheme::setFontSize(m_total, 20, QFont::Bold);
    AppTheme::setTextTone(m_total, AppTheme::Tone::Warning);
    totals->addWidget(m_total);
    fh->addLayout(totals, 1);
    if (!editing) {
        m_saveNew = new SaveAndNewButton([this] { save(true); }, true, footer);
        m_saveNew->setObjectName(QStringLiteral("saveAndNewButton"));
        fh->addWidget(m_saveNew);
    }
    const QString saveText = editing ? translateUiText(QStringLiteral("Update PO"))
                                     : translateUiText(QStringLiteral("Save PO"));
    m_save = new QPushButton(saveText, footer);
    m_save->setObjectName(QStringLiteral("saveButton"));
    m_save->setMinimumWidth(120);
    auto* ringRow = new QHBoxLayout(m_save);
    ringRow->setContentsMargins(0, 0, 0, 0);
    m_ring = new SpinnerRing(16, 2.0, AppTheme::named(AppTheme::Named::OnBrand), m_save);
    ringRow->addWidget(m_ring, 0, Qt::AlignCenter);
    fh->addWidget(m_save);
    column->addWidget(footer);

    auto* keys = new SaveShortcuts(content);
    outer->addWidget(keys);
    const auto onSave = [this] {
        DialogKeys::save(this);
    };
    keys->setActions(onSave, editing ? SaveShortcuts::Action(onSave)
                                     : SaveShortcuts::Action([this] { save(true); }));

    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(m_save, &QPushButton::clicked, this, [this] { save(false); });
    connect(m_grid, &DocItemsSection::rebuilt, this, [this] { chainFields(); });
    chainFields();
    setSaving(false);
    refreshFigures();
    DialogKeys::install(this, m_save);
}

std::optional<int> PurchaseOrderForm::vendorId() const {
    if (m_vendor->currentIndex() < 0)
        return std::nullopt;
    return m_vendor->currentData().toInt();
}

QLabel* PurchaseOrderForm::cardTotal(int line) const {
    return m_cardTotals.value(line);
}

QLineEdit* PurchaseOrderForm::lineField(int line, int which, QWidget* parent) {
    const OrderFormLine& l = m_lines[line];
    const QString text = which == Quantity ? l.quantityText
                         : which == Price  ? l.priceText
                                           : l.descriptionText;
    auto* field = new QLineEdit(text, parent);
    field->setObjectName(which == Quantity ? QStringLiteral("line_qty")
                         : which == Price  ? QStringLiteral("line_price")
                                           : QStringLiteral("line_description"));
    field->setProperty("line", line);
    field->setEnabled(!m_saving);
    if (which == Description) {
        field->setMaxLength(500);
    } else {
        acceptDecimalOnly(field);
        field->setAlignment(Qt::AlignRight);
    }
    connect(field, &QLineEdit::textEdited, this, [this, line, which](const QString& t) {
        if (line >= m_lines.size())
            return;
        OrderFormLine& edited = m_lines[line];
        (which == Quantity ? edited.quantityText
         : which == Price  ? edited.priceText
                           : edited.descriptionText) = t;
        if (which != Description)
            refreshFigures();
    });
    return field;
}

QComboBox* PurchaseOrderForm::gstBox(int line, QWidget* parent) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QStringLiteral("line_gst"));
    box->setProperty("line", line);
    box->setEnabled(!m_saving);
    const Money current = m_lines[line].gstRate;
    for (const Money& rate :
         display::gstChoices(BusinessSettingsService::instance().gstRates(), current)) {
        box->addItem(display::gstRateLabel(rate), rate.toString());
        if (rate == current)
            box->setCurrentIndex(box->count() - 1);
    }
    connect(box, &QComboBox::activated, this, [this, line, box](int i) {
        if (line >= m_lines.size())
            return;
        m_lines[line].gstRate = Money::parse(box->itemData(i).toString()).value_or(Money());
        refreshFigures();
    });
    return box;
}

DocItemRow PurchaseOrderForm::rowFor(int line) {
    const OrderFormLine& l = m_lines[line];
    DocItemRow row;
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); }, amber(),
        translateUiText(QStringLiteral("Select product (optional)")));
    picker->setEnabled(!m_saving);
    row.itemCell = picker;
    QLineEdit* desc = lineField(line, Description, nullptr);
    DocItemsSection::styleCell(desc, translateUiText(QStringLiteral("Description")));
    row.descriptionCell = desc;
    QLineEdit* qty = lineField(line, Quantity, nullptr);
    DocItemsSection::styleCell(qty);
    row.qtyCell = qty;
    QLineEdit* price = lineField(line, Price, nullptr);
    DocItemsSection::styleCell(price);
    row.priceCell = price;
    QComboBox* gst = gstBox(line, nullptr);
    DocItemsSection::styleCell(gst);
    row.gstCell = gst;
    row.amount = l.total().toDouble();
    if (m_lines.size() > 1)
        row.onRemove = [this, line] {
            removeLine(line);
        };
    return row;
}

QWidget* PurchaseOrderForm::cardFor(int line) {
    const OrderFormLine& l = m_lines[line];
    const DocItemsSection::LineCard lineCard = DocItemsSection::lineCard(
        line, glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Danger), 18),
        translateUiText(QStringLiteral("Remove item")),
        m_lines.size() > 1 ? std::function<void()>([this, line] { removeLine(line); })
                           : std::function<void()>());
    QFrame* card = lineCard.card;
    QVBoxLayout* v = lineCard.column;
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); }, amber(),
        translateUiText(QStringLiteral("Select Product (optional)")), card);
    v->addWidget(picker);
    QLineEdit* desc = lineField(line, Description, card);
    desc->setPlaceholderText(translateUiText(QStringLiteral("Description")));
    v->addWidget(desc);
    auto* figures = new QHBoxLayout;
    figures->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("Qty")),
                                            lineField(line, Quantity, card), card),
                       1);
    figures->addLayout(FormLabels::labelled(translateUiText(QStringLiteral("Rate (₹)")),
                                            lineField(line, Price, card), card),
                       1);
    v->addLayout(figures);
    auto* bottom = new QHBoxLayout;
    bottom->addLayout(
        FormLabels::labelled(translateUiText(QStringLiteral("GST %")), gstBox(line, card), card),
        1);
    auto* totalBox = new QVBoxLayout;
    QLabel* caption = ui::plainLabel(translateUiText(QStringLiteral("Line Total")), card);
    AppTheme::setTextTone(caption, AppTheme::Tone::Muted);
    caption->setAlignment(Qt::AlignRight);
    totalBox->addWidget(caption);
    QLabel* total = ui::plainLabel(QString(), card);
    total->setObjectName(QStringLiteral("line_cardTotal"));
    total->setAlignment(Qt::AlignRight);
    AppTheme::setFontSize(total, 14, QFont::Bold);
    AppTheme::setTextTone(total, AppTheme::Tone::Warning);
    total->setText(CurrencyUtils::formatNoDecimal(l.total().toDouble()));
    totalBox->addWidget(total);
    bottom->addLayout(totalBox, 1);
    v->addLayout(bottom);
    m_cardTotals.insert(line, total);
    return card;
}

void PurchaseOrderForm::chainFields() {
    // Enter moves from field to field, line by line, and never saves.
    delete m_chain;
    QList<QWidget*> fields{m_vendor};
    const QStringList order{QStringLiteral("line_description"), QStringLiteral("line_qty"),
                            QStringLiteral("line_price"), QStringLiteral("line_gst")};
    for (int line = 0; line < m_lines.size(); ++line)
        for (const QString& name : order)
            for (QWidget* w : m_grid->findChildren<QWidget*>(name))
                // The grid's replaced cells linger hidden until deleted.
                if (w->property("line").toInt() == line && w->isVisibleTo(m_grid))
                    fields << w;
    fields << m_notes;
    m_chain = FormKeys::chain(fields, {});
    // Rebuilt rows are new widgets: Tab reaches them where they are shown.
    PageFocus::tabInReadingOrder(this);
}

void PurchaseOrderForm::refreshFigures() {
    for (int i = 0; i < m_lines.size(); ++i) {
        const Money total = m_lines[i].total();
        if (m_grid->isTable())
            m_grid->setAmount(i, total.toDouble());
        if (QLabel* card = m_cardTotals.value(i))
            card->setText(CurrencyUtils::formatNoDecimal(total.toDouble()));
    }
    m_total->setText(CurrencyUtils::format(display::orderTotal(m_lines).toDouble()));
}

void PurchaseOrderForm::rebuildLines() {
    m_cardTotals.clear();
    m_grid->setItemCount(int(m_lines.size()));
    refreshFigures();
}

void PurchaseOrderForm::addLine() {
    if (m_saving)
        return;
    m_lines << OrderFormLine{};
    rebuildLines();
}

void PurchaseOrderForm::removeLine(int line) {
    if (m_saving || m_lines.size() < 2 || line < 0 || line >= m_lines.size())
        return;
    m_lines.removeAt(line);
    rebuildLines();
}

void PurchaseOrderForm::applyProduct(int line, const Product& product) {
    if (line < 0 || line >= m_lines.size())
        return;
    m_lines[line].applyProduct(product);
    rebuildLines();
}

void PurchaseOrderForm::showProductPicker(int line) {
    if (m_saving)
        return;
    QPointer<PurchaseOrderForm> self(this);
    auto* picker = new OrderProductPicker(
        m_products,
        [self, line](Product p) {
            if (self)
                self->applyProduct(line, p);
        },
        this);
    picker->open();
}

void PurchaseOrderForm::setSaving(bool saving) {
    m_saving = saving;
    for (QWidget* w : findChildren<QWidget*>()) {
        if (qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QPlainTextEdit*>(w) || qobject_cast<QPushButton*>(w))
            w->setEnabled(!saving);
    }
    m_save->setText(saving ? QString()
                           : (isEditing() ? translateUiText(QStringLiteral("Update PO"))
                                          : translateUiText(QStringLiteral("Save PO"))));
    m_ring->setVisible(saving);
    m_ring->setSpinning(saving);
}

void PurchaseOrderForm::showError(const QString& text) {
    MessageBar::show(this, text, QColor::fromRgba(MessageBar::kRed));
}

QCoro::Task<> PurchaseOrderForm::save(bool andNew) {
    if (m_saving)
        co_return;
    const std::optional<int> vendor = vendorId();
    if (!vendor) {
        showError(translateUiText(QStringLiteral("Select a vendor.")));
        co_return;
    }
    if (!display::quantitiesValid(m_lines)) {
        showError(translateUiText(QStringLiteral("Enter valid quantities for all line items.")));
        co_return;
    }
    QPointer<PurchaseOrderForm> self(this);
    QPointer<QWidget> host(parentWidget());
    const bool editing = isEditing();
    const std::optional<int> editId = m_editId;
    const std::function<void()> onSaved = m_onSaved;
    const PurchaseOrderBody body =
        display::orderBody(QString::number(*vendor), m_orderDate->date().value_or(Clock::today()),
                           m_delivery->date(), m_notes->toPlainText(), m_lines);
    setSaving(true);
    try {
        co_await PurchaseRepository::instance().savePurchaseOrder(body, editId);
        const QString done = editing ? translateUiText(QStringLiteral("Purchase order updated."))
                                     : translateUiText(QStringLiteral("Purchase order created."));
        if (host)
            MessageBar::show(host, done, QColor::fromRgba(MessageBar::kGreen));
        if (onSaved)
            onSaved();
        if (!self)
            co_return;
        m_savedAndNew = andNew && !editing;
        setSaving(false);
        accept();
    } catch (...) {
        if (self) {
            setSaving(false);
            showError(friendlyError(std::current_exception()));
        }
    }
}
