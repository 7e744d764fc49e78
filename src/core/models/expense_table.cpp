/*
 * Lays expenses out as a five-column table, one row per expense in the order given, and fill()
 * hands columns and rows to the model together.
 */
#include "core/models/expense_table.h"

#include "core/utils/currency_utils.h"

namespace expense_table {

QList<TableColumn> columns() {
    TableColumn amount{QStringLiteral("Amount"), TableColumn::kRight};
    return {TableColumn{QStringLiteral("Date")}, TableColumn{QStringLiteral("Category")},
            TableColumn{QStringLiteral("Description")}, TableColumn{QStringLiteral("Payment Mode")},
            amount};
}

QList<TableRow> rows(const QList<Expense>& expenses) {
    QList<TableRow> out;
    out.reserve(expenses.size());
    for (const Expense& e : expenses) {
        TableRow row;
        row.add(e.date);
        // The second argument is the text shown in place of the value; nullopt leaves the category
        // to show itself.
        row.add(e.category, e.category.isEmpty() ? std::optional<QString>(QStringLiteral("Expense"))
                                                 : std::nullopt);
        row.add(e.description);
        row.add(e.paymentMode);
        row.add(e.amount, CurrencyUtils::formatNoDecimal(e.amount.toDouble()));
        // 4 is the index of the Amount column, so it must follow any change in columns().
        row.cellTones.insert(4, StatusTone::Danger);
        out.append(std::move(row));
    }
    return out;
}

void fill(TableModel& model, const QList<Expense>& expenses) {
    model.setTable(columns(), rows(expenses));
}

}  // namespace expense_table
