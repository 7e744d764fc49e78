// The editors of a line of the entry form: the quantity with its steppers,
// the unit switch, the GST box, the description, price and discount fields,
// the price note, and a line as a table row or as a card.
#include "ui_base/widgets/document_entry_screen.h"

#include "core/models/invoice_entry_display.h"
#include "core/providers/products_provider.h"
#include "core/services/business_settings_service.h"
#include "core/utils/dropdown_utils.h"
#include "ui_base/widgets/button_text.h"
#include "ui_base/widgets/decimal_input.h"
#include "ui_base/widgets/field_mark.h"
#include "ui_base/widgets/form_keys.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

// Creates the editors of the document's lines and keeps track of them in m_lineWidgets, one hash
// per line from a field name to its widget. rowFor() and cardFor() open the slots of a line, then
// call the field builders, which register what they make. Handlers keep the line's index rather
// than a pointer and look the line up again when they fire. Typing updates the document and
// schedules the figures, while choosing a product or removing a line rebuilds the lines, because
// the indexes and editors change.
void DocumentEntryScreen::startLineSlots(int line) {
    // The grid asks for the lines from the first one on every rebuild.
    const qsizetype count = m_controller->document().items.size();
    if (line == 0 || m_lineWidgets.size() != count)
        m_lineWidgets = QList<QHash<QString, QPointer<QWidget>>>(count);
}

void DocumentEntryScreen::keepLineEditor(int line, const QString& field, QWidget* editor) {
    if (line >= 0 && line < m_lineWidgets.size())
        m_lineWidgets[line][field] = editor;
}

// Null for an index out of range, for a field the current layout does not have and for an editor
// already destroyed, so callers have to check the result.
QWidget* DocumentEntryScreen::lineEditor(int line, const QString& field) const {
    if (line < 0 || line >= m_lineWidgets.size())
        return nullptr;
    return m_lineWidgets[line].value(field);
}

// The object name is the field with a prefix, such as "line_qty", and the "line" property carries
// the index. The text is set without emitting textEdited, so filling a field never counts as
// typing.
QLineEdit* DocumentEntryScreen::lineEdit(int line, const QString& field, const QString& text) {
    auto* edit = new QLineEdit(text);
    edit->setObjectName(QStringLiteral("line_") + field);
    edit->setProperty("line", line);
    if (line >= 0 && line < m_lineWidgets.size())
        m_lineWidgets[line][field] = edit;
    return edit;
}

// `line` must be a valid index, as the line is dereferenced at once. A table cell is the bare
// edit; a card gets the edit between two steppers when the kind's look asks for them.
QWidget* DocumentEntryScreen::qtyField(int line, bool table) {
    const DocumentLine& l = *lineAt(line);
    QLineEdit* qty = lineEdit(line, QStringLiteral("qty"), l.qtyText);
    qty->setAlignment(table ? Qt::AlignRight : Qt::AlignCenter);
    connect(qty, &QLineEdit::textEdited, this, [this, line](const QString& text) {
        DocumentLine* edited = lineAt(line);
        if (!edited)
            return;
        edited->qtyText = text;
        // A new quantity can change the line's price. The price field is rewritten only when its
        // text differs, and setText() does not emit textEdited, so the handler in priceField()
        // does not take the new value for a typed price.
        const QString before = edited->priceText;
        m_controller->document().onQtyChanged(line);
        if (edited->priceText != before)
            if (auto* price = qobject_cast<QLineEdit*>(lineEditor(line, QStringLiteral("price"))))
                price->setText(edited->priceText);
        scheduleFigures(line);
    });
    if (table) {
        DocItemsSection::styleCell(qty);
        return qty;
    }
    if (!lineLook().steppers)
        return qty;
    auto* box = new QWidget;
    auto* h = new QHBoxLayout(box);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(2);
    const auto stepper = [&](const QString& sign, int delta) {
        auto* b = new QPushButton(sign, box);
        b->setObjectName(delta > 0 ? QStringLiteral("line_plus") : QStringLiteral("line_minus"));
        b->setFixedSize(28, 36);
        AppTheme::setButtonLook(b, AppTheme::ButtonLook::Stepper);
        // Without focus the steppers stay out of the tab order, and a click leaves the keyboard
        // where it was.
        b->setFocusPolicy(Qt::NoFocus);
        connect(b, &QPushButton::clicked, this, [this, line, delta] { stepQuantity(line, delta); });
        // Registered under the full object name, "line_plus" or "line_minus", unlike the short
        // keys of the other editors. The slot is indexed unchecked, so startLineSlots() must have
        // run.
        m_lineWidgets[line][b->objectName()] = b;
        return b;
    };
    h->addWidget(stepper(QStringLiteral("−"), -1));
    qty->setParent(box);
    h->addWidget(qty, 1);
    h->addWidget(stepper(QStringLiteral("+"), 1));
    return box;
}

// A product with a second unit gets a button that switches between the two, shown as on while the
// line uses the alternative one; otherwise the unit is plain text. Both are registered as "unit",
// so a reader of that slot must check the widget's type.
QWidget* DocumentEntryScreen::unitControl(int line, bool card) {
    const DocumentLine& l = *lineAt(line);
    const bool altUnits = lineLook().altUnits;
    QString unit = invoice_display::unitInUse(l);
    if (unit.isEmpty())
        unit = QStringLiteral("Pcs");
    if (altUnits && l.product && l.product->hasAltUnit()) {
        auto* b = new QPushButton(unit);
        b->setObjectName(QStringLiteral("line_unit"));
        b->setToolTip(QStringLiteral("Switch unit"));
        AppTheme::setButtonLook(b, AppTheme::ButtonLook::Unit, card);
        AppTheme::setButtonOn(b, l.inAltUnit());
        connect(b, &QPushButton::clicked, this, [this, line] { toggleAltUnit(line); });
        m_lineWidgets[line][QStringLiteral("unit")] = b;
        return b;
    }
    QLabel* text = ui::tonedLabel(unit, nullptr, AppTheme::Tone::Muted, altUnits ? 12 : 0);
    text->setObjectName(QStringLiteral("line_unitText"));
    m_lineWidgets[line][QStringLiteral("unit")] = text;
    return text;
}

QComboBox* DocumentEntryScreen::gstBox(int line) {
    const DocumentLine& l = *lineAt(line);
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("line_gst"));
    const QList<double> offered = lineLook().gstRates;
    const QList<double> rates =
        offered.isEmpty()
            ? gstRateOptions(BusinessSettingsService::instance().gstRates(), l.gstRate.toDouble())
            : offered;
    // With rates fixed by the kind, a line whose rate is not among them shows no selection: 7
    // against 5, 12 and 18 leaves the index at -1, and the line keeps 7 until the user chooses.
    // With the rates from the settings the first entry is the fallback.
    int current = offered.isEmpty() ? 0 : -1;
    for (double r : rates) {
        box->addItem(invoice_display::gstRateText(r), r);
        // Compared as Money, so both sides have gone through the same conversion instead of
        // relying on equal doubles.
        if (Money::fromDouble(r) == l.gstRate)
            current = box->count() - 1;
    }
    box->setCurrentIndex(current);
    // activated is emitted for a user's choice only; setting the index from code does not write to
    // the document.
    connect(box, &QComboBox::activated, this, [this, line, box](int i) {
        if (DocumentLine* edited = lineAt(line))
            edited->gstRate = Money::fromDouble(box->itemData(i).toDouble());
        refreshFigures();
    });
    m_lineWidgets[line][QStringLiteral("gst")] = box;
    return box;
}

QLineEdit* DocumentEntryScreen::descriptionField(int line) {
    QLineEdit* desc = lineEdit(line, QStringLiteral("description"), lineAt(line)->descriptionText);
    desc->setMaxLength(500);
    connect(desc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (DocumentLine* edited = lineAt(line))
            edited->descriptionText = t;
        scheduleFigures(line);
    });
    return desc;
}

// Unlike the description and the discount, the text is not stored in the line here but handed to
// setPriceTyped(), so the document can tell a typed price from one it worked out itself.
QLineEdit* DocumentEntryScreen::priceField(int line) {
    QLineEdit* price = lineEdit(line, QStringLiteral("price"), lineAt(line)->priceText);
    connect(price, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        m_controller->document().setPriceTyped(line, t);
        scheduleFigures(line);
    });
    return price;
}

QLineEdit* DocumentEntryScreen::discountField(int line) {
    QLineEdit* disc = lineEdit(line, QStringLiteral("discount"), lineAt(line)->discountText);
    connect(disc, &QLineEdit::textEdited, this, [this, line](const QString& t) {
        if (DocumentLine* edited = lineAt(line))
            edited->discountText = t;
        scheduleFigures(line);
    });
    return disc;
}

QLabel* DocumentEntryScreen::errorLine(const QString& text, QWidget* parent) {
    QLabel* error = ui::tonedLabel(text, parent, AppTheme::Tone::Danger, 11);
    error->hide();
    return error;
}

QComboBox* DocumentEntryScreen::buildProductBox(int line) {
    const DocumentLine& l = *lineAt(line);
    auto* box = new QComboBox;
    box->setObjectName(QStringLiteral("line_product"));
    box->setProperty("line", line);
    box->setPlaceholderText(m_kind.rowPickerHint);
    // The width hint follows the 12 characters set below, not the longest product name, so a long
    // catalogue entry does not widen the column.
    box->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    box->setMinimumContentsLength(12);
    ProductsProvider* store = m_controller->products();
    const QList<Product> products = store ? store->products() : QList<Product>();
    // Stays -1, which shows the placeholder, when the line has no product or its product is not in
    // the store's list.
    int current = -1;
    for (const Product& p : products) {
        box->addItem(p.name, p.id);
        if (l.product && l.product->id == p.id)
            current = box->count() - 1;
    }
    box->setCurrentIndex(current);
    // The handler holds its own copy of the list the box was filled from, so index i still means
    // the same product if the store changes before the user chooses.
    connect(box, &QComboBox::activated, this, [this, line, products](int i) {
        if (i < 0 || i >= products.size() || !lineAt(line))
            return;
        m_controller->document().applyProduct(line, products.at(i));
        // The grid lets the replaced editors go later, this box among them.
        // The keyboard stays on the rebuilt box: arrows in a closed box
        // choose too, and Enter moves on.
        rebuildLines();
    });
    m_lineWidgets[line][QStringLiteral("item")] = box;
    return box;
}

QLabel* DocumentEntryScreen::buildProductError(int line) {
    QLabel* error = errorLine(QStringLiteral("Required"));
    // Once marking has been asked for, rebuilt lines show the error too; choosing a product
    // rebuilds the line and so clears it.
    error->setVisible(m_markLinesWithoutProduct && !lineAt(line)->product);
    m_lineWidgets[line][QStringLiteral("itemError")] = error;
    return error;
}

// Answers whether each line has a product, true for a document without lines. It goes through all
// lines instead of stopping at the first gap, so that each one gets its mark. Only drop-down rows
// have an error label; lines with a picker button still count in the answer.
bool DocumentEntryScreen::markLinesWithoutProduct() {
    m_markLinesWithoutProduct = true;
    bool all = true;
    const QList<DocumentLine>& items = m_controller->document().items;
    for (int i = 0; i < items.size(); ++i) {
        const bool missing = !items[i].product;
        if (QWidget* error = lineEditor(i, QStringLiteral("itemError")))
            error->setVisible(missing);
        all = all && !missing;
    }
    return all;
}

QLabel* DocumentEntryScreen::priceNote(int line, double px, QWidget* parent) {
    QLabel* note = ui::tonedLabel(invoice_display::priceSourceNote(*lineAt(line)), parent,
                                  AppTheme::Tone::Success, px);
    note->setObjectName(QStringLiteral("line_note"));
    m_lineWidgets[line][QStringLiteral("note")] = note;
    return note;
}

// The index is fixed when the action is made, so it fits only the lines of the current build. With
// confirmation the screen's own removeItem() runs as a detached coroutine; without it the document
// removes the line directly, and the lines are rebuilt only if it reports that it did.
std::function<void()> DocumentEntryScreen::removeAction(int line) {
    if (m_kind.confirmLineRemoval)
        return [this, line] {
            runDetached([this, line] { return removeItem(line); });
        };
    return [this, line] {
        if (m_controller->document().removeItem(line))
            rebuildLines();
    };
}

DocItemRow DocumentEntryScreen::rowFor(int line) {
    const DocumentEntry& e = m_controller->document();
    // Comes before any field builder, because several of them index m_lineWidgets[line] without a
    // check.
    startLineSlots(line);
    const DocumentLine& l = e.items[line];
    const DocumentLineLook look = lineLook();
    DocItemRow row;
    if (look.productDropDown) {
        auto* cell = new QWidget;
        auto* column = new QVBoxLayout(cell);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(2);
        QComboBox* box = buildProductBox(line);
        DocItemsSection::styleCell(box, m_kind.rowPickerHint);
        column->addWidget(box);
        column->addWidget(buildProductError(line));
        row.itemCell = cell;
    } else {
        QPushButton* picker = DocItemsSection::pickerCell(
            l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); },
            m_kind.lineAccent.isValid() ? m_kind.lineAccent
                                        : QColor::fromRgba(DocItemsSection::kDefaultAccent),
            m_kind.rowPickerHint);
        picker->setProperty("line", line);
        m_lineWidgets[line][QStringLiteral("item")] = picker;
        row.itemCell = picker;
    }
    if (look.description) {
        QLineEdit* desc = descriptionField(line);
        DocItemsSection::styleCell(desc, m_kind.descriptionHint);
        row.descriptionCell = desc;
    }
    row.qtyCell = qtyField(line, true);
    row.unitCell = unitControl(line, false);
    QLineEdit* price = priceField(line);
    price->setAlignment(Qt::AlignRight);
    DocItemsSection::styleCell(price);
    row.priceCell = price;
    if (look.discount) {
        QLineEdit* disc = discountField(line);
        disc->setAlignment(Qt::AlignRight);
        DocItemsSection::styleCell(disc);
        row.discountCell = disc;
    }
    QComboBox* gst = gstBox(line);
    DocItemsSection::styleCell(gst);
    row.gstCell = gst;
    // The amount as of this build; later edits reach the screen through the figures refresh.
    row.amount = l.total().toDouble();
    // A single remaining line gets no remove action, so the form cannot be emptied from here.
    if (e.items.size() > 1)
        row.onRemove = removeAction(line);
    if (look.priceNote)
        row.extras.append(priceNote(line, 11, nullptr));
    if (QPushButton* serials = lineSerialButton(line))
        row.extras.append(serials);
    row.extras.append(lineExtras(line, false));
    return row;
}

// The card counterpart of rowFor(), with the same field builders and slot keys, so code that looks
// editors up by name works in both layouts. It always uses the picker button, with the brand
// colour and its own hint, even where the table has a drop-down.
QWidget* DocumentEntryScreen::cardFor(int line) {
    const DocumentEntry& e = m_controller->document();
    startLineSlots(line);
    const DocumentLine& l = e.items[line];
    const DocumentLineLook look = lineLook();
    const DocItemsSection::LineCard lineCard = DocItemsSection::lineCard(
        line, glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18),
        QStringLiteral("Remove item"),
        e.items.size() > 1 ? removeAction(line) : std::function<void()>());
    QFrame* card = lineCard.card;
    QVBoxLayout* v = lineCard.column;
    if (lineCard.remove)
        m_lineWidgets[line][QStringLiteral("remove")] = lineCard.remove;
    QPushButton* picker = DocItemsSection::pickerCell(
        l.product ? l.product->name : QString(), [this, line] { showProductPicker(line); },
        AppTheme::tone(AppTheme::Tone::Brand), QStringLiteral("Select Product / Item"), card);
    picker->setProperty("line", line);
    m_lineWidgets[line][QStringLiteral("item")] = picker;
    v->addWidget(picker);
    if (look.description) {
        QLineEdit* desc = descriptionField(line);
        desc->setPlaceholderText(QStringLiteral("Description (optional)"));
        desc->setToolTip(QStringLiteral("Shown under the item on this document"));
        desc->setParent(card);
        v->addWidget(desc);
    }

    auto* fields = new QHBoxLayout;
    fields->setSpacing(8);
    QString unit = invoice_display::unitInUse(l);
    if (unit.isEmpty())
        unit = QStringLiteral("Pcs");
    auto* qtyBox = new QWidget(card);
    auto* qv = new QVBoxLayout(qtyBox);
    qv->setContentsMargins(0, 0, 0, 0);
    qv->setSpacing(4);
    auto* qcap = new QHBoxLayout;
    qcap->addWidget(ui::caption(QStringLiteral("Qty (") + unit + QLatin1Char(')'), qtyBox));
    // The same condition as in unitControl(), so a card gets only the switch button from it; a
    // plain unit already stands in the caption, as in "Qty (Pcs)".
    if (look.altUnits && l.product && l.product->hasAltUnit())
        qcap->addWidget(unitControl(line, true));
    qcap->addStretch(1);
    qv->addLayout(qcap);
    qv->addWidget(qtyField(line, false));
    fields->addWidget(qtyBox, 1);

    auto* priceBox = new QWidget(card);
    auto* pv = new QVBoxLayout(priceBox);
    pv->setContentsMargins(0, 0, 0, 0);
    pv->setSpacing(4);
    pv->addWidget(ui::caption(m_kind.cardPriceCaption, priceBox));
    QLineEdit* price = priceField(line);
    price->setParent(priceBox);
    pv->addWidget(price);
    if (look.priceNote)
        pv->addWidget(priceNote(line, 10, priceBox));
    fields->addWidget(priceBox, 1);
    // Goes straight into the card's column, while the row of fields joins it only further down, so
    // the serial button appears above the quantity and price.
    if (QPushButton* serials = lineSerialButton(line))
        v->addWidget(serials);
    if (look.discount)
        fields->addWidget(labelled(QStringLiteral("Disc%"), discountField(line), card), 1,
                          Qt::AlignTop);
    if (look.gst)
        fields->addWidget(labelled(QStringLiteral("GST%"), gstBox(line), card), 1, Qt::AlignTop);
    // Runs after the last field is added, as it visits what the row holds by then. findChildren()
    // looks only inside each box, which is why it reaches the wrapped editors. The quantity edit
    // is left out and keeps its width.
    if (look.narrowFields)
        for (int i = 0; i < fields->count(); ++i)
            if (QWidget* w = fields->itemAt(i)->widget())
                for (QWidget* inner : w->findChildren<QWidget*>())
                    if ((qobject_cast<QLineEdit*>(inner) &&
                         inner->objectName() != QLatin1String("line_qty")) ||
                        qobject_cast<QComboBox*>(inner))
                        mayNarrow(inner, 40);
    v->addLayout(fields);
    for (QWidget* extra : lineExtras(line, true)) {
        extra->setParent(card);
        v->addWidget(extra);
    }

    // Created empty and registered as "cardTotals", the key under which its text can be filled in
    // later.
    QLabel* totals = ui::plainLabel(QString(), card);
    totals->setObjectName(QStringLiteral("line_cardTotals"));
    totals->setAlignment(Qt::AlignRight);
    m_lineWidgets[line][QStringLiteral("cardTotals")] = totals;
    v->addWidget(totals);
    return card;
}

// ---------------------------------------------------------------- state → screen
