/*
 * Runs the sales and the purchase register from one class, the kind choosing the texts, the
 * columns, the request and the detail route. The constructor sets up the period, the tiles, the
 * table, the export and the loaders, then asks for the first page. Both loaders end in applyPage,
 * which keeps the held rows, the table, the tiles and the page counters in step. The export fills
 * a table model of its own, so it leaves the rows on screen alone.
 */
#include "features/accounting/period_register_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/routes/navigator.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Any kind other than Sales takes the purchase wording.
bool isSales(RegisterKind kind) {
    return kind == RegisterKind::Sales;
}

}  // namespace

PeriodRegisterScreen::PeriodRegisterScreen(RegisterKind kind, QWidget* parent)
    : ReportScreen(
          isSales(kind) ? QStringLiteral("Sales Summary") : QStringLiteral("Purchase Summary"),
          parent),
      m_kind(kind) {
    const bool sales = isSales(kind);
    table()->setObjectName(QStringLiteral("registerTable"));
    setContentMargins(16, 12, 16, 12);
    setSpacing(10, 10);
    setKeepsContentWhileLoading(true);
    setEmptyText(sales ? QStringLiteral("No invoices in this period")
                       : QStringLiteral("No purchases in this period"));
    setMoreFailureText(sales ? QStringLiteral("Failed to load more invoices: ")
                             : QStringLiteral("Failed to load more purchases: "));

    // Read once, so both ends of the period come from the same day. On the 17th the period runs
    // from the 1st to the 17th.
    const QDate today = Clock::today();
    enablePeriod({QDate(today.year(), today.month(), 1), today});

    // Two lines of three tiles: the money, then the tax. The documents'
    // totals with their GST, not the statements' sales and cost of goods
    // before it: the label says which.
    addTile(sales ? QStringLiteral("Total Sales (incl. GST)")
                  : QStringLiteral("Total Purchase (incl. GST)"),
            sales ? AppTheme::Tone::Brand : AppTheme::Tone::Warning);
    // The order of the addTile calls is a rule: applyPage and tileText find tiles by position,
    // with total, paid and due as 0, 1 and 2.
    addTile(sales ? QStringLiteral("Collected") : QStringLiteral("Paid"), AppTheme::Tone::Success);
    addTile(sales ? QStringLiteral("Pending") : QStringLiteral("Due"), AppTheme::Tone::Danger);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* taxRow = new QHBoxLayout;
    taxRow->setSpacing(10);
    // These become tiles 3, 4 and 5, in the order applyPage lists the tax figures.
    for (const char* tax : {"CGST", "SGST", "IGST"}) {
        QString label = QString::fromLatin1(tax);
        // Purchases read "CGST (ITC)" where sales read "CGST".
        if (!sales)
            label += QStringLiteral(" (ITC)");
        SummaryTile* tile = addTile(label, AppTheme::Tone::Brand, taxRow);
        tile->setColour(AppTheme::named(AppTheme::Named::Sky));
        taxRow->setStretchFactor(tile, 1);
    }
    column->addLayout(taxRow);
    setBody(body);
    placeTable(column, 1);

    // A row opens its document, by a click or by Enter.
    QTableView* view = table()->view();
    // Enter reaches the table only while it has the focus, which this lets it take by Tab or by
    // click.
    view->setFocusPolicy(Qt::StrongFocus);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    connect(view, &QTableView::clicked, this, [this](const QModelIndex& i) { openRow(i.row()); });
    connect(view, &QTableView::activated, this, [this](const QModelIndex& i) { openRow(i.row()); });
    listCore()->pageOnScroll(view);

    // Kept as a member because the export returns a pointer to it, which must stay valid after the
    // coroutine ends.
    m_exportModel = new TableModel({}, this);
    enableExport(
        sales ? QStringLiteral("Sales Register") : QStringLiteral("Purchase Register"),
        [this](QPointer<ExportProgress> progress) -> QCoro::Task<QPointer<const TableModel>> {
            // The period and the kind are copied before the wait, so a period changed meanwhile
            // does not mix into this export. The guarded pointer tells afterwards whether the
            // screen, and with it the export model, still exists.
            QPointer<PeriodRegisterScreen> self(this);
            const DateRange range = period();
            const RegisterKind kind = m_kind;
            QList<RegisterRow> rows = co_await AccountingRepository::instance().getWholeRegister(
                kind, range.start, range.end, progress);
            if (!self)
                co_return QPointer<const TableModel>();
            RegisterDisplay::fillTable(*m_exportModel, kind, rows);
            co_return QPointer<const TableModel>(m_exportModel);
        });

    // The app bar's calendar opens the period picker too.
    m_calendar = new QToolButton;
    m_calendar->setObjectName(QStringLiteral("calendarButton"));
    m_calendar->setToolTip(QStringLiteral("Change Period"));
    m_calendar->setAccessibleName(QStringLiteral("Change Period"));
    m_calendar->setIconSize(QSize(20, 20));
    AppTheme::bindColors(m_calendar, [b = m_calendar] {
        b->setIcon(glyphs::icon(Glyph::Calendar, AppTheme::current().appBarForeground, 20));
    });
    connect(m_calendar, &QToolButton::clicked, periodButton(), &DateRangeButton::openPicker);
    addAppBarAction(m_calendar);

    setLoader([this]() -> QCoro::Task<Apply> {
        const DateRange range = period();
        RegisterPage page = co_await AccountingRepository::instance().getRegisterPage(
            m_kind, range.start, range.end, 1);
        co_return [this, page = std::move(page)]() mutable {
            applyPage(std::move(page), true);
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            const DateRange range = period();
            // Asks for the page after the last one applied. m_page moves only in applyPage, so
            // after a failed load the same page is asked for again.
            RegisterPage page = co_await AccountingRepository::instance().getRegisterPage(
                m_kind, range.start, range.end, m_page + 1);
            co_return [this, page = std::move(page)]() mutable {
                applyPage(std::move(page), false);
            };
        },
        [this] { return hasMore(); });
    // Comes last, as the reply needs the tiles, the table and the loader set above.
    reload();
}

// Takes in one reply: reset replaces the rows held, otherwise they are extended.
void PeriodRegisterScreen::applyPage(RegisterPage page, bool reset) {
    m_page = page.page;
    m_total = page.total;
    // The totals cover the whole period and not one page, so each reply replaces them and nothing
    // is summed.
    m_totals = page.totals;
    // Must be built before the reset branch moves page.rows away.
    QList<TableRow> rows = RegisterDisplay::tableRows(m_kind, page.rows);
    if (reset) {
        m_rows = std::move(page.rows);
        model()->setTable(RegisterDisplay::columns(m_kind), std::move(rows));
    } else {
        m_rows += page.rows;
        model()->appendTableRows(std::move(rows));
    }
    // Same order as the addTile calls in the constructor; a change to one needs the same change to
    // the other.
    const Money figures[] = {m_totals.total, m_totals.paid, m_totals.due,
                             m_totals.cgst,  m_totals.sgst, m_totals.igst};
    const QList<SummaryTile*> shown = tiles();
    for (int i = 0; i < 6 && i < shown.size(); ++i)
        shown[i]->setValue(CurrencyUtils::format(figures[i].toDouble()));
}

// Six tiles make 0 to 5 valid; other numbers give an empty string.
QString PeriodRegisterScreen::tileText(int tile) const {
    const QList<SummaryTile*> shown = tiles();
    return tile >= 0 && tile < shown.size() ? shown[tile]->value() : QString();
}

void PeriodRegisterScreen::openRow(int row) {
    // An invalid model index has row -1, which ends here too.
    if (row < 0 || row >= model()->rowCount())
        return;
    // The detail opens at once; its result (when it closes) is not needed.
    if (Navigator* nav = Navigator::of(this))
        nav->push(RegisterDisplay::detailRoute(m_kind), model()->rowData(row));
}
