/*
 * Lists the deleted invoices and brings one back on request. Loaders fetch a page at a time and
 * return a closure that updates m_rows, m_page and m_hasMore and then calls fill(), which rebuilds
 * the table and chooses between the empty state and the list. placeRestoreButtons() puts a button
 * into each shown row, and a button or an activated row leads to restore(). Rows on screen go
 * through the search filter, so their positions have to be mapped to the source model before they
 * index m_rows, whose order the table must keep.
 */
#include "features/settings/deleted_transactions_screen.h"

#include "core/repositories/sales_repository.h"
#include "l10n/ui_text.h"
#include "ui_base/theme/app_theme.h"
#include "ui_base/widgets/confirm_dialog.h"
#include "ui_base/widgets/empty_state.h"
#include "ui_base/widgets/glyphs.h"
#include "ui_base/widgets/message_bar.h"
#include "ui_base/widgets/ui_helpers.h"

#include <QHeaderView>
#include <QLabel>
#include <QPointer>
#include <QStackedWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// The column that holds each row's "Restore" button, after the figures.
constexpr int kActionColumn = 4;

QString t(const QString& text) {
    return translateUiText(text);
}

}  // namespace

DeletedTransactionsScreen::DeletedTransactionsScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Deleted Transactions"), parent) {
    setObjectName(QStringLiteral("DeletedTransactionsScreen"));
    setContentMargins(0, 0, 0, 0);

    m_stack = new QStackedWidget;
    m_empty = new EmptyState(glyphs::icon(Glyph::Trash, AppTheme::tone(AppTheme::Tone::Brand), 40),
                             QStringLiteral("No deleted transactions"),
                             QStringLiteral("Deleted invoices will appear here."));
    m_empty->setObjectName(QStringLiteral("emptyState"));
    m_stack->addWidget(m_empty);

    // The warning note shares this page with the table, so it is hidden while the empty state
    // shows.
    auto* listPage = new QWidget;
    auto* column = new QVBoxLayout(listPage);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(10);
    m_note = ui::plainLabel(
        t(QStringLiteral("Showing all deleted invoices. Restoring will undo stock changes.")),
        listPage);
    m_note->setObjectName(QStringLiteral("restoreWarning"));
    m_note->setWordWrap(true);
    m_note->setContentsMargins(10, 10, 10, 10);
    AppTheme::setFontSize(m_note, 12);
    AppTheme::setTextTone(m_note, AppTheme::Tone::Warning);
    AppTheme::setTint(m_note, AppTheme::Tone::Warning, AppTheme::TintShape::Notice);
    column->addWidget(m_note);
    setBody(m_stack);
    placeTable(column, 1);
    m_stack->addWidget(listPage);
    table()->setObjectName(QStringLiteral("deletedTable"));
    enableSearch(QStringLiteral("Search customer or invoice number"));

    QTableView* view = table()->view();
    // The view reports a position in the filtered rows, while m_rows follows the source model. An
    // index that maps to nothing gives row -1, which the range check drops.
    connect(view, &QTableView::activated, this, [this](const QModelIndex& index) {
        const int row = shownRows()->mapToSource(index).row();
        if (row >= 0 && row < m_rows.size())
            restore(m_rows.at(row));
    });
    // Filtering and loading bring rows back without their buttons.
    RowFilterProxy* shown = shownRows();
    connect(shown, &QAbstractItemModel::modelReset, this,
            &DeletedTransactionsScreen::placeRestoreButtons);
    connect(shown, &QAbstractItemModel::layoutChanged, this,
            &DeletedTransactionsScreen::placeRestoreButtons);
    connect(shown, &QAbstractItemModel::rowsInserted, this,
            &DeletedTransactionsScreen::placeRestoreButtons);

    listCore()->setShows(Held::DeletedInvoices);
    // The fetch itself changes no member. All changes sit in the returned closure, so rows, page
    // number and "has more" flag move together.
    setLoader([this]() -> QCoro::Task<Apply> {
        auto loading = SalesRepository::instance().deletedInvoices(1);
        PaginatedResult<DeletedInvoice> first = co_await std::move(loading);
        co_return [this, first = std::move(first)] {
            m_rows = first.data;
            m_page = first.page;
            m_hasMore = first.hasMore();
            fill();
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            // m_page moves only when a fetched page is applied, and then to the number the result
            // carries. With page 1 applied this asks for page 2, and asks for 2 again if that
            // fetch failed.
            auto loading = SalesRepository::instance().deletedInvoices(m_page + 1);
            PaginatedResult<DeletedInvoice> more = co_await std::move(loading);
            co_return [this, more = std::move(more)] {
                m_rows.append(more.data);
                m_page = more.page;
                m_hasMore = more.hasMore();
                fill();
            };
        },
        [this] { return m_hasMore; });
    // Comes last because it needs the loader set above.
    reload();
}

// Rebuilds the table from the whole of m_rows, also after "Load more" has only appended to it.
void DeletedTransactionsScreen::fill() {
    deletedInvoicesTable(*model(), m_rows);
    m_stack->setCurrentIndex(m_rows.isEmpty() ? 0 : 1);
    QHeaderView* header = table()->view()->horizontalHeader();
    header->setSectionResizeMode(0, QHeaderView::Stretch);
    placeRestoreButtons();
}

// Index 0 is the empty state because it was added to the stack first. It is also the current page
// before the first load has been applied.
bool DeletedTransactionsScreen::showsEmptyState() const {
    return m_stack->currentIndex() == 0;
}

// Can run again at any time: rows that still have a button keep it, and only bare rows get a new
// one. Every button is measured either way, so the column fits the widest of them.
void DeletedTransactionsScreen::placeRestoreButtons() {
    QTableView* view = table()->view();
    RowFilterProxy* shown = shownRows();
    // A model without the action column, such as one not yet filled, has nowhere to put a button.
    if (shown->columnCount() <= kActionColumn)
        return;
    int width = 0;
    int height = 0;
    for (int r = 0; r < shown->rowCount(); ++r) {
        const QModelIndex at = shown->index(r, kActionColumn);
        if (QWidget* placed = view->indexWidget(at)) {
            width = std::max(width, placed->sizeHint().width());
            height = std::max(height, placed->sizeHint().height());
            continue;
        }
        // The button remembers the source row, since the shown row changes with the search. If the
        // search leaves source rows 3 and 7, the second button sits in shown row 1 but restores
        // m_rows.at(7).
        const int row = shown->mapToSource(at).row();
        auto* button = new QPushButton(t(QStringLiteral("Restore")));
        button->setObjectName(QStringLiteral("restoreButton"));
        AppTheme::setButtonVariant(button, AppTheme::ButtonVariant::Compact);
        AppTheme::setButtonTone(button, AppTheme::Tone::Success);
        connect(button, &QPushButton::clicked, this, [this, row] {
            if (row < m_rows.size())
                restore(m_rows.at(row));
        });
        view->setIndexWidget(at, button);
        // Measured in the table, whose font and the theme's padding it takes
        // there: measured before, its words came out cut.
        button->ensurePolished();
        width = std::max(width, button->sizeHint().width());
        height = std::max(height, button->sizeHint().height());
    }
    // The view sizes columns and rows by their text; the buttons need room
    // of their own, or their words are cut.
    if (width > 0) {
        // Fixed keeps the header from resizing this column by itself. A widest button of 70 gives
        // a section of 86.
        view->horizontalHeader()->setSectionResizeMode(kActionColumn, QHeaderView::Fixed);
        view->horizontalHeader()->resizeSection(kActionColumn, width + 16);
    }
    // Has to come before the loop, which only raises rows that are too low; run afterwards it
    // could shrink them again. With buttons 28 high, rows below 32 become 32.
    view->resizeRowsToContents();
    for (int r = 0; height > 0 && r < shown->rowCount(); ++r)
        if (view->rowHeight(r) < height + 4)
            view->setRowHeight(r, height + 4);
}

QList<QPushButton*> DeletedTransactionsScreen::restoreButtons() const {
    QList<QPushButton*> out;
    QTableView* view = table()->view();
    RowFilterProxy* shown = shownRows();
    for (int r = 0; r < shown->rowCount(); ++r) {
        if (auto* b = qobject_cast<QPushButton*>(view->indexWidget(shown->index(r, kActionColumn))))
            out << b;
    }
    return out;
}

// Takes the row by value because the coroutine outlives the call, and m_rows may be replaced while
// the question is open. The screen may be destroyed during either wait, so self is checked after
// each one before a member is touched; in that case no signal is sent.
QCoro::Task<> DeletedTransactionsScreen::restore(DeletedInvoice row) {
    QPointer<DeletedTransactionsScreen> self(this);
    auto asking = askToConfirm(this, t(QStringLiteral("Restore Invoice")),
                               t(QStringLiteral("Restore invoice ")) + row.invoiceNumber +
                                   QStringLiteral("?\n") +
                                   t(QStringLiteral("This will reverse the deletion and update "
                                                    "stock.")),
                               t(QStringLiteral("Cancel")), t(QStringLiteral("Restore")));
    const bool yes = co_await std::move(asking);
    if (!self)
        co_return;
    if (!yes) {
        emit restoreFinished();
        co_return;
    }
    try {
        auto restoring = SalesRepository::instance().restoreInvoice(row.id);
        const RestoreOutcome outcome = co_await std::move(restoring);
        if (!self)
            co_return;
        // A refusal arrives as an outcome with a message, a failed request as an exception.
        // Neither reloads the list, so the invoice stays in it.
        if (outcome.restored) {
            MessageBar::show(this, t(QStringLiteral("Invoice restored successfully")),
                             QColor::fromRgba(MessageBar::kGreen));
            // Not awaited, so restoreFinished can go out before the fresh list has arrived.
            reload();
        } else {
            MessageBar::show(this, outcome.message);
        }
    } catch (...) {
        // The exception too can arrive after the screen has gone.
        if (!self)
            co_return;
        showErrorSnackBar(this, std::current_exception());
    }
    emit restoreFinished();
}
