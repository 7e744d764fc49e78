#pragma once

// The one way this application holds a table. A list or report model gives
// a function that fills a TableModel; the screen's ReportTable (a QTableView,
// ui_base/widgets/report_table.h), the CSV and XLSX files (ExportService) and
// the printed report table (core/pdf/report_pdf.h) all read that same model,
// so what is shown, saved and printed cannot disagree.

#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QAbstractTableModel>
#include <QDate>
#include <QHash>
#include <QList>
#include <QString>
#include <QVariant>
#include <functional>
#include <optional>
#include <variant>

// One cell of a table: nothing, text, an amount, a date, a number or a
// whole number (a count, days, a code read as a number).
using TableCell = std::variant<std::monostate, QString, Money, QDate, double, qint64>;

// A column of a TableModel: its title, how its cells line up and, when the
// default text of a cell is not what the table shows, its own formatter.
struct TableColumn {
    QString header;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    std::function<QString(const TableCell&)> format;  // none: TableModel::defaultText
    // Where the column appears: a view hides a column not on screen, and the
    // files leave out a column not exported (a figure a file carries in
    // full, such as the MRP beside the stock value, that the screen omits).
    bool onScreen = true;
    bool exported = true;
    // The title in files when it differs from the screen's.
    QString exportHeader;
    // In a workbook, a text cell of this column that reads as a number is
    // written as a number (amounts kept as the server's decimal text).
    bool numericText = false;

    static constexpr Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;
};

// One row: its typed cells, the value a tap on it opens, a tone that tints
// the whole row, and where a cell reads differently from its column's rule
// (a quantity shown with its unit, a count shown as "Expired 3d ago"), the
// text shown and the ink of single cells.
struct TableRow {
    QList<TableCell> cells;
    QVariant data;
    std::optional<StatusTone> tone;
    QHash<int, QString> shown;
    QHash<int, StatusTone> cellTones;

    TableRow() = default;
    TableRow(std::initializer_list<TableCell> values) : cells(values) {}
    // Adds a cell; `text`, when given, is what the screen shows for it.
    TableRow& add(TableCell value, std::optional<QString> text = std::nullopt) {
        if (text)
            shown.insert(int(cells.size()), *text);
        cells.append(std::move(value));
        return *this;
    }
};

// A read-only table of typed cells that views, CSV/XLSX export and printed
// tables all read. Each cell answers these roles:
// - Qt::DisplayRole: the text shown (the row's own text for the cell, else
//   the column's formatter, else defaultText);
// - SortRole: the raw value to order by (an amount by its exact units, a date
//   as a date, a number as a number, text as text; an empty cell has no
//   value and a sort puts it after every value), so "1,000.00" sorts
//   after "200.00";
// - ExportRole: the typed value itself (Money, QDate, double, qint64 or
//   QString), which files write;
// - ToneRole / RowToneRole: the StatusTone (as an int) of the cell's ink and
//   of the row's tint, none when plain. The view maps tones to the theme.
// Qt::TextAlignmentRole gives the column's alignment, for cells and header;
// RowDataRole gives the value stored with a row (what a tap on it opens).
class TableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Role {
        SortRole = Qt::UserRole + 1,
        ExportRole,
        RowDataRole,
        ToneRole,
        RowToneRole,
        ColumnOnScreenRole,  // headerData: whether a view shows the column
    };

    explicit TableModel(QList<TableColumn> columns = {}, QObject* parent = nullptr);

    // Replaces the columns and every row.
    void setColumns(QList<TableColumn> columns);
    // Replaces the columns and every row at once (one reset).
    void setTable(QList<TableColumn> columns, QList<TableRow> rows);
    // Replaces every row. rowData: none, or one value per row.
    void setRows(QList<QList<TableCell>> rows, QList<QVariant> rowData = {});
    void setTableRows(QList<TableRow> rows);
    // Adds rows at the end; only they are announced (rowsInserted).
    void appendRows(QList<QList<TableCell>> rows, QList<QVariant> rowData = {});
    void appendTableRows(QList<TableRow> rows);

    const QList<TableColumn>& columns() const { return m_columns; }
    // The cell, or an empty cell outside the table or past a short row.
    const TableCell& cell(int row, int column) const;
    QVariant rowData(int row) const;
    // The text a view shows for the cell.
    QString text(int row, int column) const;
    std::optional<StatusTone> rowTone(int row) const;
    std::optional<StatusTone> cellTone(int row, int column) const;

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
    QList<TableRow> m_rows;
};
