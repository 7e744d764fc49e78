/*
 * Shows a searchable, paged list of expenses and exports every match. The constructor fills in
 * missing data sources, then gives the report base one coroutine for page 1, one for the next page
 * and one for the export. The two loaders fetch first and return a closure that changes the
 * screen, so rows, page figures and the search they belong to change together. Scrolling near the
 * end asks for the next page, and returning from the entry form starts again at page 1.
 */
#include "features/purchase/expenses_screen.h"

#include "core/models/expense_table.h"
#include "core/repositories/purchase_repository.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/message_bar.h"

#include <QLineEdit>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>

ExpensesScreen::ExpensesScreen(ExpensesDeps deps, QWidget* parent)
    : ReportScreen(QStringLiteral("Expenses"), parent), m_deps(std::move(deps)) {
    setObjectName(QStringLiteral("ExpensesScreen"));
    // Each source is defaulted on its own, so a caller can replace one and keep the repository for
    // the other.
    if (!m_deps.page)
        m_deps.page = [](int page, QString search) {
            return PurchaseRepository::instance().getExpensesPage(page, search);
        };
    if (!m_deps.all)
        m_deps.all = [](QString search, QPointer<ExportProgress> progress) {
            return PurchaseRepository::getAllExpenses(std::move(search), std::move(progress));
        };
    setKeepsContentWhileLoading(true);

    // Searched on the server: the field reloads page 1 once typing pauses.
    m_search = new QLineEdit(this);
    m_search->setObjectName(QStringLiteral("expenseSearch"));
    m_search->setClearButtonEnabled(true);
    addControl(m_search, 1);
    bindUiTexts(this, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search expenses...")));
    });
    setServerSearch(m_search);

    // A model apart from the table's, so filling it with every match leaves the rows on screen as
    // they are.
    m_exportModel = new TableModel(expense_table::columns(), this);
    enableExport(
        QStringLiteral("Expenses"),
        [this](QPointer<ExportProgress> progress) -> QCoro::Task<QPointer<const TableModel>> {
            // The source and the search text are copied before the wait because the screen may be
            // destroyed during it. Afterwards `self` is checked before a member is touched.
            QPointer<ExpensesScreen> self(this);
            const auto all = m_deps.all;
            const QString search = m_search->text();
            const QList<Expense> expenses = co_await all(search, progress);
            if (!self)
                co_return QPointer<const TableModel>();
            expense_table::fill(*m_exportModel, expenses);
            co_return QPointer<const TableModel>(m_exportModel);
        });
    setAddAction(QStringLiteral("Add Expense"), Glyph::Plus,
                 [this] { runShowingErrors(this, [this] { return addExpense(); }); });
    model()->setColumns(expense_table::columns());

    setLoader([this]() -> QCoro::Task<Apply> {
        const QString search = m_search->text();
        const auto page = m_deps.page;
        PaginatedResult<Expense> first = co_await page(1, search);
        // m_searched is set before applyFirst because showRows reads it to choose the empty text.
        // If the fetch throws, this closure is never made and the old rows stay.
        co_return [this, search, first = std::move(first)]() mutable {
            m_searched = search;
            applyFirst(std::move(first));
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            // Counted from the last page applied: after page 2 this asks for 3. The request uses
            // m_searched rather than the field's text, so words typed since then cannot append
            // rows of another search.
            const int next = m_last.page + 1;
            const auto page = m_deps.page;
            PaginatedResult<Expense> more = co_await page(next, m_searched);
            co_return [this, more = std::move(more)]() mutable {
                applyMore(std::move(more));
            };
        },
        [this] { return m_last.hasMore(); });
    connect(table()->view()->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this](int value) {
                const QScrollBar* bar = table()->view()->verticalScrollBar();
                // With a maximum of 1000, loading starts from position 800. A maximum of 0 means
                // nothing can be scrolled, and without the second test position 0 would pass the
                // first one.
                if (value >= bar->maximum() - kLoadMoreWithinPx && bar->maximum() > 0)
                    runShowingErrors(this, [this] { return loadMore(); });
            });
    // Comes last because load() runs the loader set above.
    runShowingErrors(this, [this] { return load(); });
}

QCoro::Task<> ExpensesScreen::load() {
    return reload();
}

void ExpensesScreen::applyFirst(PaginatedResult<Expense> page) {
    m_rows = std::move(page.data);
    // A moved-from list is only promised to be valid, not empty, so it is cleared to keep rows out
    // of m_last.
    page.data.clear();
    m_last = std::move(page);
    showRows();
}

void ExpensesScreen::applyMore(PaginatedResult<Expense> page) {
    QList<Expense> more = std::move(page.data);
    page.data.clear();
    m_last = std::move(page);
    // m_rows and the table model must stay in step, so the same new rows go to the end of both.
    m_rows.append(more);
    model()->appendTableRows(expense_table::rows(more));
}

void ExpensesScreen::showRows() {
    // Any typed text, blanks too, is a search that found nothing.
    setEmptyText(m_searched.isEmpty()
                     ? QStringLiteral("No expenses yet. Track your business expenses here.")
                     : QStringLiteral("No results found. Try a different search term."));
    model()->setTableRows(expense_table::rows(m_rows));
}

QCoro::Task<> ExpensesScreen::addExpense() {
    QPointer<ExpensesScreen> self(this);
    Navigator* nav = Navigator::of(this);
    if (!nav)
        co_return;
    // Reloaded however the form ends: saved, replaced by Save & New, or left.
    co_await nav->push(QStringLiteral("/expenses/add"));
    if (self)
        co_await load();
}
