#include "core/models/table_model.h"

#include "core/utils/currency_utils.h"

#include <QLocale>

TableModel::TableModel(QList<TableColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)) {}

void TableModel::setColumns(QList<TableColumn> columns) {
    beginResetModel();
    m_columns = std::move(columns);
    m_rows.clear();
    m_rowData.clear();
    endResetModel();
}

void TableModel::setRows(QList<QList<TableCell>> rows, QList<QVariant> rowData) {
    beginResetModel();
    m_rows = std::move(rows);
    m_rowData = std::move(rowData);
    m_rowData.resize(m_rows.size());
    endResetModel();
}

void TableModel::appendRows(QList<QList<TableCell>> rows, QList<QVariant> rowData) {
    if (rows.isEmpty())
        return;
    const int first = int(m_rows.size());
    rowData.resize(rows.size());
    beginInsertRows({}, first, first + int(rows.size()) - 1);
    m_rows.append(std::move(rows));
    m_rowData.append(std::move(rowData));
    endInsertRows();
}

const TableCell& TableModel::cell(int row, int column) const {
    static const TableCell empty;
    if (row < 0 || row >= m_rows.size() || column < 0 || column >= m_rows[row].size())
        return empty;
    return m_rows[row][column];
}

QVariant TableModel::rowData(int row) const {
    return row >= 0 && row < m_rowData.size() ? m_rowData[row] : QVariant();
}

int TableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant TableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.column() >= m_columns.size())
        return {};
    const TableCell& value = cell(index.row(), index.column());
    switch (role) {
        case Qt::DisplayRole: {
            const TableColumn& column = m_columns[index.column()];
            return column.format ? column.format(value) : defaultText(value);
        }
        case Qt::TextAlignmentRole:
            return QVariant::fromValue(m_columns[index.column()].alignment);
        case SortRole:
            return sortValue(value);
        case ExportRole:
            return exportValue(value);
        case RowDataRole:
            return rowData(index.row());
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
    return {};
}

QVariant TableModel::sortValue(const TableCell& cell) {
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
    return {};
}
