/*
 * Keeps typed cells under a list of columns and answers each Qt role from the same cell, as
 * display text, sort value or export value. Replacing rows or columns runs inside a model reset,
 * while appending announces only the new rows, so views can keep their state. Lookups outside the
 * table give an empty result instead of failing.
 */
#include "core/models/table_model.h"

#include "core/utils/currency_utils.h"

#include <QLocale>

namespace {

QList<TableRow> rowsOf(QList<QList<TableCell>> cells, QList<QVariant> rowData) {
    QList<TableRow> rows;
    rows.reserve(cells.size());
    for (qsizetype i = 0; i < cells.size(); ++i) {
        TableRow row;
        row.cells = std::move(cells[i]);
        // Row data is paired by position. value() gives an invalid QVariant past the end, so the
        // second list may be shorter than the rows.
        row.data = rowData.value(i);
        rows.append(std::move(row));
    }
    return rows;
}

QVariant toneValue(const std::optional<StatusTone>& tone) {
    // No tone has to be an invalid QVariant and not 0, because 0 is the value of
    // StatusTone::Brand.
    return tone ? QVariant(int(*tone)) : QVariant();
}

}  // namespace

TableModel::TableModel(QList<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

void TableModel::setColumns(QList<TableColumn> columns) {
    // Changing the columns also drops all rows, since old cells might not fit the new columns.
    setTable(std::move(columns), {});
}

void TableModel::setTable(QList<TableColumn> columns, QList<TableRow> rows) {
    // Both lists change within one reset, so a view never sees new columns over old rows.
    beginResetModel();
    m_columns = std::move(columns);
    m_rows = std::move(rows);
    endResetModel();
}

void TableModel::setRows(QList<QList<TableCell>> rows, QList<QVariant> rowData) {
    setTableRows(rowsOf(std::move(rows), std::move(rowData)));
}

void TableModel::setTableRows(QList<TableRow> rows) {
    beginResetModel();
    m_rows = std::move(rows);
    endResetModel();
}

void TableModel::appendRows(QList<QList<TableCell>> rows, QList<QVariant> rowData) {
    appendTableRows(rowsOf(std::move(rows), std::move(rowData)));
}

void TableModel::appendTableRows(QList<TableRow> rows) {
    // With nothing to add, the last index would fall below the first, a range beginInsertRows()
    // does not accept. Adding 5 rows to 10 announces 10 to 14.
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    endInsertRows();
}

const TableCell& TableModel::cell(int row, int column) const {
    // The function returns a reference, so the empty cell must outlive the call. The column is
    // checked against the row's own cells, so a short row reads as empty at its end.
    static const TableCell empty;
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].cells.size())
        return empty;
    return m_rows[row].cells[column];
}

QVariant TableModel::rowData(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].data : QVariant();
}

QString TableModel::text(int row, int column) const {
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_columns.size())
        return {};
    // A text stored with the row wins, then the column's format, then the default for the cell's
    // type.
    const auto shown = m_rows[row].shown.constFind(column);
    if (shown != m_rows[row].shown.cend())
        return *shown;
    const TableColumn& c = m_columns[column];
    const TableCell& value = cell(row, column);
    return c.format ? c.format(value) : defaultText(value);
}

std::optional<StatusTone> TableModel::rowTone(int row) const {
    return row >= 0 && row < m_rows.size() ? m_rows[row].tone : std::nullopt;
}

std::optional<StatusTone> TableModel::cellTone(int row, int column) const {
    if (row < 0 || row >= m_rows.size())
        return std::nullopt;
    const auto tone = m_rows[row].cellTones.constFind(column);
    return tone == m_rows[row].cellTones.cend() ? std::nullopt : std::optional(*tone);
}

int TableModel::rowCount(const QModelIndex& parent) const {
    // A table has no child rows, so a valid parent must report 0.
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    // The column is checked here because the alignment case indexes m_columns directly; the
    // helpers check the row themselves.
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    switch (role) {
        case Qt::DisplayRole:
            return text(index.row(), index.column());
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_columns[index.column()].alignment);
        case SortRole:
            return sortValue(cell(index.row(), index.column()));
        case ExportRole:
            return exportValue(cell(index.row(), index.column()));
        case RowDataRole:
            return rowData(index.row());
        case ToneRole:
            // Cell and row tones are reported separately; neither falls back to the other.
            return toneValue(cellTone(index.row(), index.column()));
        case RowToneRole:
            return toneValue(rowTone(index.row()));
        default:
            return {};
    }
}

QVariant TableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns[section].header;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(m_columns[section].alignment);
    // Columns kept off screen still count in columnCount(), so section numbers match cell
    // positions.
    if (role == ColumnOnScreenRole)
        return m_columns[section].onScreen;
    return {};
}

QString TableModel::defaultText(const TableCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* money = std::get_if<Money>(&cell))
        return CurrencyUtils::format(money->toDouble());
    if (const auto* date = std::get_if<QDate>(&cell))
        return date->toString(QStringLiteral("dd-MM-yyyy"));
    if (const auto* number = std::get_if<double>(&cell))
        return QLocale::c().toString(*number, 'g', 15);
    if (const auto* whole = std::get_if<qint64>(&cell))
        return QString::number(*whole);
    return {};
}

QVariant TableModel::sortValue(const TableCell& cell) {
    // Money sorts by its integer units, so amounts compare as numbers and not as formatted text.
    if (const auto* money = std::get_if<Money>(&cell))
        return QVariant::fromValue(qlonglong(money->units()));
    return exportValue(cell);
}

QVariant TableModel::exportValue(const TableCell& cell) {
    if (const auto* text = std::get_if<QString>(&cell))
        return *text;
    if (const auto* money = std::get_if<Money>(&cell))
        return QVariant::fromValue(*money);
    if (const auto* date = std::get_if<QDate>(&cell))
        return *date;
    if (const auto* number = std::get_if<double>(&cell))
        return *number;
    if (const auto* whole = std::get_if<qint64>(&cell))
        return QVariant::fromValue(qlonglong(*whole));
    return {};
}
