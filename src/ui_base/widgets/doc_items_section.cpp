/*
 * Shows the line items of a document either as a table or as a column of cards, depending on the
 * width. The form supplies builders that make the widgets of one line; the section keeps them and
 * calls them again for every line whenever the count, the columns or the layout changes. Each
 * rebuild replaces all the widgets and the lists that point to them, then emits rebuilt, so
 * pointers from the accessors hold only until the next one. An amount alone can be changed in
 * place with setAmount.
 */
#include "ui_base/widgets/doc_items_section.h"
#include "ui_base/widgets/button_text.h"

#include "core/utils/currency_utils.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QResizeEvent>
#include <QTextEdit>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kGap = 8;
constexpr int kNumberWidth = 26;
constexpr int kRemoveWidth = 36;

// One column of the table: a fixed width, or a share of what is left.
struct ColumnDef {
    QString header;
    int width = 0;  // 0: flexible
    // Stretch factor among the flexible columns; it counts only while width is 0.
    int weight = 0;
    bool gapBefore = true;
    Qt::Alignment align = Qt::AlignLeft;
};

QString outlineSheet(const QColor& outline) {
    return QStringLiteral("border: 1px solid %1; border-radius: 8px;")
        .arg(ui::rgbaText(outline, outline.alphaF()));
}

// Adds one cell to a header or item row. Both go through here with the same column definition,
// which is what keeps the headers above their cells. A null cell gets an empty widget in its
// place, so the columns after it do not shift.
void place(QHBoxLayout* row, const ColumnDef& col, QWidget* cell, QWidget* parent) {
    if (col.gapBefore)
        row->addSpacing(kGap);
    QWidget* w = cell ? cell : new QWidget(parent);
    if (cell)
        cell->setParent(parent);
    if (col.width > 0) {
        w->setFixedWidth(col.width);
        row->addWidget(w, 0);
    } else {
        w->setMinimumWidth(0);
        QSizePolicy policy = w->sizePolicy();
        // With the size hint ignored, the width comes from the weight alone; otherwise a long text
        // in one row would push its columns out of line with the header.
        policy.setHorizontalPolicy(QSizePolicy::Ignored);
        w->setSizePolicy(policy);
        row->addWidget(w, col.weight);
    }
    // Giving a widget a new parent hides it, so it has to be shown again.
    w->show();
}

}  // namespace

DocItemsSection::DocItemsSection(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("DocItemsSection"));
    m_layout = new QVBoxLayout(this);
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(8);
}

void DocItemsSection::setContent(int itemCount, CardBuilder cardBuilder, RowBuilder rowBuilder,
                                 std::function<void()> onAdd, Columns columns) {
    // A negative count is taken as no items.
    m_count = std::max(0, itemCount);
    m_cardBuilder = std::move(cardBuilder);
    m_rowBuilder = std::move(rowBuilder);
    m_onAdd = std::move(onAdd);
    m_columns = std::move(columns);
    rebuild();
}

void DocItemsSection::setItemCount(int itemCount) {
    m_count = std::max(0, itemCount);
    rebuild();
}

void DocItemsSection::setColumns(const Columns& columns) {
    m_columns = columns;
    rebuild();
}

// Changes the count and the columns with one rebuild, where setItemCount followed by setColumns
// would build every line twice.
void DocItemsSection::reset(int itemCount, const Columns& columns) {
    m_count = std::max(0, itemCount);
    m_columns = columns;
    rebuild();
}

void DocItemsSection::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Rebuilds only when the new width calls for the other layout; resizing within one layout
    // keeps the editors and their focus.
    if (tableFor(event->size().width()) != m_table)
        rebuild();
}

void DocItemsSection::rebuild() {
    m_table = tableFor(width());
    // These lists point into the content about to be deleted, and the builders below fill them
    // afresh.
    m_amounts.clear();
    m_removes.clear();
    m_cards.clear();
    m_headerCells.clear();
    m_headerTexts.clear();
    if (m_content) {
        m_content->hide();
        // Deleted later, not at once, because a rebuild can start from a click on a button inside
        // this content, which must outlive its own signal. It is hidden now so that old and new
        // content are not seen together.
        m_content->deleteLater();
    }
    if (m_addButton) {
        m_addButton->hide();
        m_addButton->deleteLater();
        m_addButton = nullptr;
    }
    m_content = m_table ? buildTable() : buildCards();
    m_layout->addWidget(m_content);
    if (m_onAdd) {
        m_addButton = new QPushButton(QStringLiteral("Add Item"), this);
        m_addButton->setObjectName(QStringLiteral("docAddItem"));
        m_addButton->setIcon(glyphs::icon(Glyph::Plus, m_columns.accent, 18));
        AppTheme::setButtonVariant(m_addButton, AppTheme::ButtonVariant::Text);
        m_addButton->setCursor(Qt::PointingHandCursor);
        // The connection holds its own copy, so the running callback stays intact if it calls
        // setContent, which replaces m_onAdd.
        const auto onAdd = m_onAdd;
        connect(m_addButton, &QPushButton::clicked, this, [onAdd] { onAdd(); });
        m_layout->addWidget(m_addButton, 0, m_table ? Qt::AlignLeft : Qt::AlignHCenter);
    }
    m_content->show();
    updateGeometry();
    // Comes last, when the new widgets are in place and the accessors already return them.
    emit rebuilt();
}

QWidget* DocItemsSection::buildCards() {
    auto* box = new QWidget(this);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    for (int i = 0; i < m_count && m_cardBuilder; ++i) {
        QWidget* card = m_cardBuilder(i);
        // A builder may return null for a line. Such a line gets no entry in m_cards, so positions
        // there can then differ from item numbers.
        if (!card)
            continue;
        card->setParent(box);
        layout->addWidget(card);
        m_cards.append(card);
    }
    return box;
}

QWidget* DocItemsSection::buildTable() {
    const Columns& c = m_columns;
    // Each entry is a column and whether it is shown. The order must match the list of cells in
    // the row loop below, which is read by the same index. With every column on, a row 1000 wide
    // spends 614 on fixed widths, 64 on eight gaps and 16 on margins; the remaining 306 is split 5
    // to 4, giving ITEM 170 and DESCRIPTION 136. With the description off, ITEM takes all that is
    // left.
    QList<std::pair<ColumnDef, bool>> defs = {
        {{QStringLiteral("#"), kNumberWidth, 0, false}, true},
        {{QStringLiteral("ITEM"), 0, 5}, true},
        {{QStringLiteral("DESCRIPTION"), 0, 4}, c.showDescription},
        {{QStringLiteral("QTY"), 80}, true},
        {{QStringLiteral("UNIT"), 72}, c.showUnit},
        {{c.priceLabel.toUpper(), 108}, true},
        {{QStringLiteral("DISC %"), 72}, c.showDiscount},
        {{QStringLiteral("GST %"), 104}, c.showGst},
        {{QStringLiteral("AMOUNT"), 116, 0, true, Qt::AlignRight}, true},
        {{QString(), kRemoveWidth, 0, false}, true},
    };

    auto* table = new QFrame(this);
    table->setObjectName(QStringLiteral("docItemTable"));
    AppTheme::setSurfaceRole(table, AppTheme::SurfaceRole::Card);
    auto* v = new QVBoxLayout(table);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto* header = new QFrame(table);
    header->setObjectName(QStringLiteral("docItemHeader"));
    header->setAutoFillBackground(true);
    AppTheme::bindColors(header, [header] {
        QPalette p = header->palette();
        p.setColor(QPalette::Window, AppTheme::current().divider);
        header->setPalette(p);
    });
    auto* h = new QHBoxLayout(header);
    // The left and right margins equal those of the item rows, as the columns would not line up
    // otherwise.
    h->setContentsMargins(8, 8, 8, 8);
    h->setSpacing(0);
    for (const auto& [col, shown] : defs) {
        if (!shown)
            continue;
        QLabel* label = ui::plainLabel(col.header, header);
        label->setAlignment(col.align | Qt::AlignVCenter);
        AppTheme::setFontSize(label, 11, QFont::Bold);
        place(h, col, label, header);
        // Both lists grow together and hold shown columns only, so an index found in the texts
        // also fits the cells.
        m_headerCells.append(label);
        m_headerTexts.append(col.header);
    }
    v->addWidget(header);

    // Without a row builder the table is just its header.
    for (int i = 0; i < m_count && m_rowBuilder; ++i) {
        if (i > 0) {
            auto* divider = new QFrame(table);
            divider->setFrameShape(QFrame::HLine);
            divider->setFixedHeight(1);
            AppTheme::setSurfaceRole(divider, AppTheme::SurfaceRole::Divider);
            v->addWidget(divider);
        }
        DocItemRow row = m_rowBuilder(i);
        auto* rowBox = new QWidget(table);
        rowBox->setObjectName(QStringLiteral("docItemRow"));
        auto* rv = new QVBoxLayout(rowBox);
        rv->setContentsMargins(8, 6, 8, 6);
        rv->setSpacing(4);
        auto* cells = new QHBoxLayout;
        cells->setSpacing(0);
        rv->addLayout(cells);

        QLabel* number = ui::plainLabel(QString::number(i + 1), rowBox);
        number->setObjectName(QStringLiteral("docItemNumber"));
        AppTheme::setFontSize(number, 11);
        number->setStyleSheet(
            QStringLiteral("color: %1;").arg(QColor::fromRgba(AppTheme::kMutedText).name()));

        auto* amount = ui::plainLabel(CurrencyUtils::format(row.amount), rowBox);
        amount->setObjectName(QStringLiteral("docItemAmount"));
        amount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        AppTheme::setFontSize(amount, 13, QFont::DemiBold);
        amount->setStyleSheet(QStringLiteral("color: %1;").arg(m_columns.accent.name()));
        // One label is added per row, so the index in m_amounts is the item's index, as setAmount
        // expects.
        m_amounts.append(amount);

        QPushButton* remove = nullptr;
        QWidget* removeCell = nullptr;
        if (row.onRemove) {
            remove = new QPushButton(rowBox);
            remove->setObjectName(QStringLiteral("docItemRemove"));
            remove->setIcon(glyphs::icon(Glyph::Close, AppTheme::tone(AppTheme::Tone::Danger), 18));
            remove->setToolTip(QStringLiteral("Remove item"));
            remove->setAccessibleName(QStringLiteral("Remove item"));
            AppTheme::setButtonVariant(remove, AppTheme::ButtonVariant::Text);
            // The row is local to this pass of the loop, so the button keeps a copy of the
            // callback.
            const auto onRemove = row.onRemove;
            connect(remove, &QPushButton::clicked, rowBox, [onRemove] { onRemove(); });
            removeCell = remove;
        }
        // Added even when null, so that an item without a remove button does not shift the index
        // of those after it.
        m_removes.append(remove);

        // One entry per column definition, in the same order; a null entry becomes an empty cell
        // if its column is shown.
        QList<QWidget*> given = {number,       row.itemCell,  row.descriptionCell, row.qtyCell,
                                 row.unitCell, row.priceCell, row.discountCell,    row.gstCell,
                                 amount,       removeCell};
        for (int col = 0; col < defs.size(); ++col) {
            QWidget* cell = given[col];
            if (!defs[col].second) {
                // Built by the form, but its column is off.
                if (cell) {
                    // The row takes ownership, so the unused editor is deleted with it and does
                    // not stay behind without a parent.
                    cell->setParent(rowBox);
                    cell->hide();
                }
                continue;
            }
            place(cells, defs[col].first, cell, rowBox);
        }
        if (!row.extras.isEmpty()) {
            auto* extras = new QHBoxLayout;
            // Indents the extras by 26 + 8 = 34, which is where the ITEM column begins.
            extras->setContentsMargins(kNumberWidth + kGap, 0, 0, 0);
            extras->setSpacing(8);
            for (QWidget* extra : row.extras) {
                extra->setParent(rowBox);
                extras->addWidget(extra, 0, Qt::AlignVCenter);
            }
            extras->addStretch(1);
            rv->addLayout(extras);
        }
        v->addWidget(rowBox);
    }
    return table;
}

// Updates the label without a rebuild, so the editor being typed in keeps its focus. In the card
// layout m_amounts is empty and the call does nothing.
void DocItemsSection::setAmount(int index, double amount) {
    if (index >= 0 && index < m_amounts.size())
        m_amounts[index]->setText(CurrencyUtils::format(amount));
}

QStringList DocItemsSection::headerTexts() const {
    return m_headerTexts;
}

QLabel* DocItemsSection::amountLabel(int index) const {
    return index >= 0 && index < m_amounts.size() ? m_amounts[index] : nullptr;
}

QPushButton* DocItemsSection::removeButton(int index) const {
    return index >= 0 && index < m_removes.size() ? m_removes[index] : nullptr;
}

// Finds a header by its displayed text, so the price column is looked up by its label in capitals.
// The result is null for a column that is off and in the card layout.
QWidget* DocItemsSection::headerCell(const QString& text) const {
    const int i = int(m_headerTexts.indexOf(text));
    return i < 0 ? nullptr : m_headerCells[i];
}

void DocItemsSection::styleCell(QWidget* editor, const QString& hint) {
    // Line edits and combo boxes take the hint; other editors get only the property and the frame.
    if (auto* edit = qobject_cast<QLineEdit*>(editor))
        edit->setPlaceholderText(hint);
    else if (auto* combo = qobject_cast<QComboBox*>(editor))
        combo->setPlaceholderText(hint);
    editor->setProperty("docCell", true);
    editor->setStyleSheet(
        QStringLiteral("padding: 10px 8px; border: 1px solid %1; border-radius: 8px;")
            .arg(QColor::fromRgba(kNeutral).name()));
}

// Makes a button that looks like an input field. An empty label means nothing is chosen yet: the
// placeholder is shown in the muted colour with a neutral outline, while a chosen label gets the
// normal text colour and the accent at half opacity.
QPushButton* DocItemsSection::pickerCell(const QString& label, std::function<void()> onTap,
                                         QColor accent, const QString& placeholder,
                                         QWidget* parent) {
    auto* button = new QPushButton(parent);
    button->setObjectName(QStringLiteral("docPickerCell"));
    button->setCursor(Qt::PointingHandCursor);
    const bool chosen = !label.isEmpty();
    button->setProperty("chosen", chosen);
    button->setText(buttonText(chosen ? label : placeholder));
    // The tooltip carries the text as given, without the change buttonText makes for the button's
    // face.
    button->setToolTip(chosen ? label : placeholder);
    QColor outline = chosen ? accent : QColor::fromRgba(kNeutral);
    if (chosen)
        outline.setAlphaF(0.5);
    const QString textColour =
        chosen ? QStringLiteral("palette(text)") : QColor::fromRgba(AppTheme::kMutedText).name();
    button->setStyleSheet(
        QStringLiteral("QPushButton { text-align: left; padding: 10px 8px; color: %1;"
                       " background-color: transparent; %2 }")
            .arg(textColour, outlineSheet(outline)));
    // Kept as a property so the outline can be read back without parsing the style sheet.
    button->setProperty("outlineColour", outline);
    if (onTap)
        QObject::connect(button, &QPushButton::clicked, button, [onTap] { onTap(); });
    return button;
}

DocItemsSection::LineCard DocItemsSection::lineCard(int line, const QIcon& removeIcon,
                                                    const QString& removeText,
                                                    std::function<void()> onRemove) {
    LineCard out;
    out.card = ui::card(nullptr);
    out.card->setObjectName(QStringLiteral("lineCard"));
    out.column = new QVBoxLayout(out.card);
    out.column->setContentsMargins(12, 10, 12, 10);
    out.column->setSpacing(8);
    auto* head = new QHBoxLayout;
    QLabel* title = ui::plainLabel(QStringLiteral("Item %1").arg(line + 1), out.card);
    AppTheme::setFontSize(title, 12, QFont::Bold);
    head->addWidget(title, 1);
    if (onRemove) {
        out.remove = new QPushButton(out.card);
        out.remove->setObjectName(QStringLiteral("line_remove"));
        out.remove->setIcon(removeIcon);
        out.remove->setToolTip(removeText);
        out.remove->setAccessibleName(removeText);
        AppTheme::setButtonVariant(out.remove, AppTheme::ButtonVariant::Text);
        // With the card as context, the connection ends when the card is deleted.
        QObject::connect(out.remove, &QPushButton::clicked, out.card, std::move(onRemove));
        head->addWidget(out.remove);
    }
    out.column->addLayout(head);
    return out;
}
