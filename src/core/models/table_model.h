#pragma once

#include "core/utils/money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <variant>

// One cell of a table: nothing, text, an amount, a date or a plain number.
using TableCell = std::variant<std::monostate, QString, Money, QDate, double>;

// A column of a TableModel: its title, how its cells line up and, when the
// default text of a cell is not what the table shows, its own formatter.
struct TableColumn {
    QString header;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(const TableCell&)> format;  // none: TableModel::defaultText
};

// A read-only table of typed cells that views, CSV/XLSX export and printed
// tables all read. Each cell answers three roles:
// - Qt::DisplayRole: the text shown (the column's formatter, else defaultText);
// - SortRole: the raw value to order by (an amount by its exact units, a date
//   as a date, a number as a number, text as text; an empty cell has no
//   value and a sort puts it after every value), so "1,000.00" sorts
//   after "200.00";
// - ExportRole: the typed value itself (Money, QDate, double or QString).
// Qt::TextAlignmentRole gives the column's alignment, for cells and header;
// RowDataRole gives the value stored with a row (what a tap on it opens).
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role { SortRole = Qt::UserRole + 1, ExportRole, RowDataRole };

    explicit TableModel(QList<TableColumn> columns = {}, QObject* parent = nullptr);

    // Replaces the columns and every row.
    void setColumns(QList<TableColumn> columns);
    // Replaces every row. rowData: none, or one value per row.
    void setRows(QList<QList<TableCell>> rows, QList<QVariant> rowData = {});
    // Adds rows at the end; only they are announced (rowsInserted).
    void appendRows(QList<QList<TableCell>> rows, QList<QVariant> rowData = {});

    const QList<TableColumn>& columns() const { return m_columns; }
    // The cell, or an empty cell outside the table or past a short row.
    const TableCell& cell(int row, int column) const;
    QVariant rowData(int row) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;

    // Text as it is, an amount in the business's currency with two decimals,
    // a date as dd-MM-yyyy, a number in its shortest form, nothing as "".
    static QString defaultText(const TableCell& cell);
    static QVariant sortValue(const TableCell& cell);
    static QVariant exportValue(const TableCell& cell);

private:
    QList<TableColumn> m_columns;
    QList<QList<TableCell>> m_rows;
    QList<QVariant> m_rowData;
};
