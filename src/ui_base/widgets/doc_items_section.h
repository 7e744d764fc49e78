#pragma once

#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>

class QFrame;
class QIcon;
class QPushButton;
class QVBoxLayout;

class QLabel;
class QLineEdit;
class QPushButton;
class QVBoxLayout;

// The already built cells of one table row of a document's line grid. The
// form builds them; the grid only places them (a cell whose column is off is
// hidden, a missing one leaves its column empty).
struct DocItemRow {
    QWidget* itemCell = nullptr;
    QWidget* descriptionCell = nullptr;
    QWidget* qtyCell = nullptr;
    QWidget* unitCell = nullptr;
    QWidget* priceCell = nullptr;
    QWidget* discountCell = nullptr;
    QWidget* gstCell = nullptr;
    double amount = 0;
    std::function<void()> onRemove;  // none: no remove button
    QList<QWidget*> extras;          // notes and buttons under the row
};

// The lines of a document entry form (invoice, quotation, order, bill,
// template): from 880 px of width a table with a header and fixed columns,
// below it one card per line; an "Add Item" button follows either when the
// form gives an add action. The grid keeps no line state: the form's
// builders make the editors, and the grid asks for them again whenever it
// is rebuilt (a change in the number of lines, or its width crossing the
// breakpoint). It does not scroll: it is as tall as its rows.
class DocItemsSection : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTableFrom = 880;
    static constexpr QRgb kNeutral = 0xFF1C2E42;
    static constexpr QRgb kDefaultAccent = 0xFF1A6EFF;

    struct Columns {
        bool showDescription = true;
        bool showUnit = true;
        bool showDiscount = true;
        bool showGst = true;
        QString priceLabel = QStringLiteral("Price");
        QColor accent = QColor::fromRgba(kDefaultAccent);
    };
    using CardBuilder = std::function<QWidget*(int index)>;
    using RowBuilder = std::function<DocItemRow(int index)>;

    explicit DocItemsSection(QWidget* parent = nullptr);

    // Sets what the grid shows and rebuilds it. `onAdd` may be empty (no
    // "Add Item" button).
    void setContent(int itemCount, CardBuilder cardBuilder, RowBuilder rowBuilder,
                    std::function<void()> onAdd, Columns columns);
    // Asks the builders again (after lines were added, removed or replaced).
    void setItemCount(int itemCount);
    void setColumns(const Columns& columns);
    void reset(int itemCount, const Columns& columns);
    void rebuild();

    // Whether the lines are a table now (else cards).
    bool isTable() const { return m_table; }
    static bool tableFor(int width) { return width >= kTableFrom; }
    int itemCount() const { return m_count; }
    // Refreshes a table row's amount without rebuilding the row.
    void setAmount(int index, double amount);

    // For tests and callers: the table's header texts in column order
    // (the remove column as ""), the amount label of a row, the card widgets.
    QStringList headerTexts() const;
    QLabel* amountLabel(int index) const;
    QPushButton* removeButton(int index) const;
    QPushButton* addButton() const { return m_addButton; }
    QList<QWidget*> cards() const { return m_cards; }
    // The widget of a row's column (by header text) as placed, for alignment.
    QWidget* headerCell(const QString& text) const;

    // The look of an editor in a table cell: dense, outlined, `hint` as its
    // placeholder.
    static void styleCell(QWidget* editor, const QString& hint = {});
    // A tappable item-picker cell: the label or the grey placeholder, cut
    // with an ellipsis, and a search mark; the outline is neutral until a
    // label is given, then the accent at half opacity.
    static QPushButton* pickerCell(const QString& label, std::function<void()> onTap,
                                   QColor accent = QColor::fromRgba(kDefaultAccent),
                                   const QString& placeholder = QStringLiteral("Select item"),
                                   QWidget* parent = nullptr);

    // A line's card with its "Item N" heading; with `onRemove`, a remove
    // button (the icon, `removeText` as its tip and name) ends the heading.
    // The caller adds the line's fields to `column`.
    struct LineCard {
        QFrame* card = nullptr;
        QVBoxLayout* column = nullptr;
        QPushButton* remove = nullptr;  // null without onRemove
    };
    static LineCard lineCard(int line, const QIcon& removeIcon, const QString& removeText,
                             std::function<void()> onRemove);

signals:
    // After every rebuild (the builders were asked again).
    void rebuilt();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QWidget* buildTable();
    QWidget* buildCards();

    int m_count = 0;
    CardBuilder m_cardBuilder;
    RowBuilder m_rowBuilder;
    std::function<void()> m_onAdd;
    Columns m_columns;
    bool m_table = false;
    QVBoxLayout* m_layout = nullptr;
    QPointer<QWidget> m_content;
    QPushButton* m_addButton = nullptr;
    QList<QLabel*> m_amounts;
    QList<QPushButton*> m_removes;
    QList<QWidget*> m_cards;
    QList<QWidget*> m_headerCells;
    QStringList m_headerTexts;
};
