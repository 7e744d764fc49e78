/*
 * Holds the product grid's texts and tracks which cells were edited, from loading to saving. Edits
 * enter through setCell, which marks the cell; prepareSave turns the marked cells into items to
 * send, and markSaved clears the marks once the caller knows the save succeeded. The number of
 * changed rows is counted afresh from the marks, and changedCountChanged is emitted when an
 * operation alters it. The text and edited arrays have no slot for the Item column, so a column's
 * slot is its number less one.
 */
#include "core/models/bulk_edit_model.h"

#include "core/utils/decimal_text.h"

namespace {

// A price of 0 shows as an empty cell. It is not refused for that at saving, because unmarked
// cells are never read.
QString priceText(Money price) {
    return price.isZero() ? QString() : price.toString(2);
}

}  // namespace

bool BulkEditModel::Row::changed() const {
    for (bool e : edited)
        if (e)
            return true;
    return false;
}

BulkEditModel::BulkEditModel(QObject* parent) : QAbstractTableModel(parent) {}

BulkEditModel::Row BulkEditModel::rowOf(const Product& p) {
    Row row;
    row.id = p.id;
    row.name = p.name;
    row.text = {priceText(p.salePrice), priceText(p.purchasePrice), p.stock.toString(),
                p.gstRate.toString()};
    return row;
}

QString BulkEditModel::keyOf(Column column) {
    switch (column) {
        case SalePrice:
            return QStringLiteral("sale_price");
        case PurchasePrice:
            return QStringLiteral("purchase_price");
        case Stock:
            return QStringLiteral("stock");
        case GstRate:
            return QStringLiteral("gst_rate");
        default:
            return {};
    }
}

void BulkEditModel::setProducts(const QList<Product>& products) {
    // Counted before the rows go, as their marks vanish with them. The signal waits until the
    // reset has ended, so a listener that asks the model sees the new rows.
    const int before = changedCount();
    beginResetModel();
    m_rows.clear();
    m_rows.reserve(products.size());
    for (const Product& p : products) m_rows.append(rowOf(p));
    endResetModel();
    if (before != 0)
        emit changedCountChanged(0);
}

void BulkEditModel::appendProducts(const QList<Product>& products) {
    // Qt's insert range includes its last row: 20 products after 50 rows announce 50 to 69. An
    // empty list would give a last row before the first, so it leaves here. New rows carry no
    // marks, so the changed count stays as it was.
    if (products.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(products.size()) - 1);
    for (const Product& p : products) m_rows.append(rowOf(p));
    endInsertRows();
}

int BulkEditModel::changedCount() const {
    int n = 0;
    for (const Row& r : m_rows)
        if (r.changed())
            ++n;
    return n;
}

bool BulkEditModel::setCell(int row, Column column, const QString& text) {
    // Item is shut out along with invalid columns: its slot would be -1.
    if (row < 0 || row >= m_rows.size() || column <= Item || column >= ColumnCount)
        return false;
    const int before = changedCount();
    Row& r = m_rows[row];
    r.text[column - 1] = text;
    r.edited[column - 1] = true;
    // The old refusal may no longer apply to the new text; the next prepareSave judges the row
    // again.
    r.error.clear();
    rowChanged(row);
    const int after = changedCount();
    // A second edit in an already changed row leaves the count alone, so nothing is emitted.
    if (after != before)
        emit changedCountChanged(after);
    return true;
}

namespace {

// Expects one of the four figure columns; the default branch serves GstRate.
std::optional<Money>& figureOf(ProductFigures& item, BulkEditModel::Column column) {
    switch (column) {
        case BulkEditModel::SalePrice:
            return item.salePrice;
        case BulkEditModel::PurchasePrice:
            return item.purchasePrice;
        case BulkEditModel::Stock:
            return item.stock;
        default:
            return item.gstRate;
    }
}

}  // namespace

// Marks are left in place, so a save that fails can be prepared again from the same cells.
BulkEditModel::Save BulkEditModel::prepareSave() {
    Save save;
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& r = m_rows[i];
        if (!r.changed())
            continue;
        ProductFigures item;
        item.id = r.id;
        QString error;
        for (int c = SalePrice; c < ColumnCount; ++c) {
            if (!r.edited[c - 1])
                continue;
            const std::optional<Money> value = readTypedNumber(r.text[c - 1]);
            if (!value) {
                // One unreadable cell holds back the whole row, including figures already read
                // into `item`. With a sale price of "120" and a stock of "abc" both marked,
                // neither is sent.
                error = QStringLiteral("Enter a number in every changed cell");
                break;
            }
            figureOf(item, Column(c)) = *value;
        }
        // Views are told only when the error text differs; this also clears an error left from an
        // earlier attempt.
        if (r.error != error) {
            r.error = error;
            rowChanged(i);
        }
        if (!error.isEmpty()) {
            ++save.refused;
            continue;
        }
        // The two lists grow together, so items[k] came from row rows[k].
        save.items.append(item);
        save.rows.append(i);
    }
    return save;
}

// Takes the row numbers from prepareSave, which hold as long as setProducts has not replaced the
// rows since; appended pages do not shift them.
void BulkEditModel::markSaved(const QList<int>& rows) {
    const int before = changedCount();
    for (int i : rows) {
        if (i < 0 || i >= m_rows.size())
            continue;
        m_rows[i].edited.fill(false);
        m_rows[i].error.clear();
        rowChanged(i);
    }
    const int after = changedCount();
    if (after != before)
        emit changedCountChanged(after);
}

bool BulkEditModel::matches(int row, const QString& search) const {
    if (search.isEmpty())
        return true;
    // The row must exist when `search` is not empty, as it is not checked here.
    return m_rows.at(row).name.toLower().contains(search.toLower());
}

int BulkEditModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so any valid parent gets 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int BulkEditModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant BulkEditModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row& r = m_rows.at(index.row());
    switch (role) {
        case Qt::DisplayRole:
        // Editing starts from the very text shown, so an empty price opens as an empty editor.
        case Qt::EditRole:
            return index.column() == Item ? r.name : r.text[index.column() - 1];
        case Qt::ToolTipRole:
            return r.error.isEmpty() ? QVariant() : QVariant(r.error);
        case ChangedRole:
            return r.changed();
        case ErrorRole:
            return r.error;
        case Qt::TextAlignmentRole:
            return index.column() == Item ? QVariant(int(Qt::AlignLeft | Qt::AlignVCenter))
                                          : QVariant(int(Qt::AlignRight | Qt::AlignVCenter));
        default:
            return {};
    }
}

bool BulkEditModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    // An edit made in a view takes the same path as setCell, with its bounds check, marking and
    // signals.
    return setCell(index.row(), Column(index.column()), value.toString());
}

Qt::ItemFlags BulkEditModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags f = QAbstractTableModel::flags(index);
    if (index.isValid() && index.column() != Item)
        f |= Qt::ItemIsEditable;
    return f;
}

QVariant BulkEditModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return QAbstractTableModel::headerData(section, orientation, role);
    switch (section) {
        case Item:
            return QStringLiteral("Item");
        case SalePrice:
            return QStringLiteral("Sale ₹");
        case PurchasePrice:
            return QStringLiteral("Purchase ₹");
        case Stock:
            return QStringLiteral("Stock");
        case GstRate:
            return QStringLiteral("GST%");
        default:
            return {};
    }
}

void BulkEditModel::rowChanged(int row) {
    // The whole row is announced, not one cell, because the changed state and the error belong to
    // the row and are answered for each of its columns.
    emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}
