#pragma once

#include "core/models/paginated_result.h"
#include "core/models/purchase_records.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QPointer>
#include <QString>
#include <functional>

class QTimer;

// What the register reads through; empty members use the purchase
// repository.
struct ExpensesDeps {
    std::function<QCoro::Task<PaginatedResult<Expense>>(int page, QString search)> page;
    // Every expense matching the search, for the export.
    std::function<QCoro::Task<QList<Expense>>(QString search, QPointer<ExportProgress> progress)>
        all;
};

// The expense register ("/expenses"): the business's expenses 50 a page,
// searched on the server 300 ms after the last keystroke, more rows as the
// user nears the end (or presses "Load more"), and the export of every
// expense the search finds ("Date", "Category", "Description", "Payment
// Mode", "Amount"). The add button opens the entry form; page 1 is loaded
// again whenever it returns.
class ExpensesScreen : public ReportScreen {
    Q_OBJECT
public:
    static constexpr int kLoadMoreWithinPx = 200;

    explicit ExpensesScreen(ExpensesDeps deps = {}, QWidget* parent = nullptr);

    QLineEdit* expenseSearch() const { return m_search; }
    QTimer* searchTimer() const { return listCore()->searchTimer(); }
    const QList<Expense>& rows() const { return m_rows; }
    bool hasMoreRows() const { return m_last.hasMore(); }
    // What the export writes (filled when an export runs).
    const TableModel* exportModel() const { return m_exportModel; }

    QCoro::Task<> load();
    QCoro::Task<> addExpense();

private:
    void applyFirst(PaginatedResult<Expense> page);
    void applyMore(PaginatedResult<Expense> page);
    void showRows();

    ExpensesDeps m_deps;
    QList<Expense> m_rows;
    PaginatedResult<Expense> m_last;  // the figures of the last page, without rows
    QString m_searched;               // the search of the rows shown
    QLineEdit* m_search = nullptr;
    TableModel* m_exportModel = nullptr;
};
