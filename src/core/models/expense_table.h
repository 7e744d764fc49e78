#pragma once

#include "core/models/purchase_records.h"
#include "core/models/table_model.h"

#include <QList>
#include <QString>
#include <QStringList>

// The expense register as a table: the screen, the CSV and the XLSX read
// the same model, with "Date", "Category", "Description", "Payment Mode"
// and "Amount" (a number in files). Dates and texts as the server sent them.
namespace expense_table {

// The categories an expense is filed under, in the form's order.
inline const QStringList kCategories = {
    QStringLiteral("Office"),    QStringLiteral("Travel"),      QStringLiteral("Food"),
    QStringLiteral("Utilities"), QStringLiteral("Rent"),        QStringLiteral("Salary"),
    QStringLiteral("Marketing"), QStringLiteral("Maintenance"), QStringLiteral("Other")};

QList<TableColumn> columns();
// A row without a category shows "Expense" on screen and nothing in files.
QList<TableRow> rows(const QList<Expense>& expenses);
void fill(TableModel& model, const QList<Expense>& expenses);

}  // namespace expense_table
