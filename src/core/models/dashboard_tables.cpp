/*
 * Fills table models from the dashboard's rows. Each fill function sets the columns, builds the
 * cells in that same column order and moves them into the model, replacing what the caller passes
 * in with display-ready rows. Money cells stay Money and are turned into text by wholeMoneyText,
 * the formatter given with the column.
 */
#include "core/models/dashboard_tables.h"

#include "core/utils/currency_utils.h"

#include <algorithm>

namespace dashboard {

namespace {

const Qt::Alignment kRight = Qt::AlignRight | Qt::AlignVCenter;

}  // namespace

QString wholeMoneyText(const TableCell& cell) {
    // A cell holding another type gives a null pointer here and so an empty text.
    const auto* money = std::get_if<Money>(&cell);
    return money ? CurrencyUtils::formatNoDecimal(money->toDouble()) : QString();
}

void fillLowStock(TableModel& model, const QList<LowStockItem>& rows, int limit) {
    model.setColumns({{QStringLiteral("Name")}, {QStringLiteral("Stock")}});
    QList<QList<TableCell>> cells;
    // The smaller bound wins: limit 5 with 3 rows gives 3, and a limit of 0 or below gives none.
    for (int i = 0; i < std::min<qsizetype>(limit, rows.size()); ++i)
        cells.append({rows[i].name, rows[i].levelText()});
    model.setRows(std::move(cells));
}

void fillTopCustomers(TableModel& model, const QList<TopCustomer>& rows) {
    model.setColumns(
        {{QStringLiteral("Customer")}, {QStringLiteral("Total"), kRight, &wholeMoneyText}});
    QList<QList<TableCell>> cells;
    for (const TopCustomer& row : rows) cells.append({row.name, row.total});
    model.setRows(std::move(cells));
}

void fillRecentInvoices(TableModel& model, const QList<RecentInvoice>& rows, int limit) {
    model.setColumns({{QStringLiteral("Party")},
                      {QStringLiteral("Invoice")},
                      {QStringLiteral("Date")},
                      {QStringLiteral("Total"), kRight, &wholeMoneyText},
                      {QStringLiteral("Status")}});
    QList<QList<TableCell>> cells;
    QList<QVariant> ids;
    for (int i = 0; i < std::min<qsizetype>(limit, rows.size()); ++i) {
        const RecentInvoice& row = rows[i];
        // The order must match RecentInvoiceColumn, since cells are found by position.
        cells.append({row.partyTitle(), row.subtitle(), row.date, row.total, row.status});
        // Appended in step with cells, so that entry i is the id of row i.
        ids.append(QVariant::fromValue(row.id));
    }
    model.setRows(std::move(cells), std::move(ids));
}

}  // namespace dashboard
