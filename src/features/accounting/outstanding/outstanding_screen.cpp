/*
 * Shows outstanding balances in two tabs, customers and vendors, both fed by the same request with
 * a different type. The loader fetches the first page of both sides and replaces their contents in
 * one step; scrolling near the end of a table appends the next page to that side alone. Each side
 * keeps its rows and its table model in the same order, so a clicked table row is also the index
 * of the party to open. Every request carries the applied search text.
 */
#include "features/accounting/outstanding/outstanding_screen.h"

#include "core/utils/currency_utils.h"
#include "core/utils/error_utils.h"
#include "l10n/ui_text.h"
#include "ui_base/routes/navigator.h"
#include "ui_base/widgets/list_keys.h"
#include "ui_base/widgets/message_bar.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Side 0 is receivables and side 1 payables; the tone marks money coming in or going out.
StatusTone toneOf(int side) {
    return side == 0 ? StatusTone::Success : StatusTone::Danger;
}

}  // namespace

OutstandingScreen::OutstandingScreen(LedgerDeps deps, QWidget* parent)
    : ReportScreen(QStringLiteral("Outstanding Report"), parent), m_deps(deps.withDefaults()) {
    setObjectName(QStringLiteral("OutstandingScreen"));
    setContentMargins(16, 12, 16, 12);
    // This order is relied on throughout: tiles, tabs, tones, labels and messages all go by index
    // 0 for customers and 1 for vendors.
    m_sides[0].type = QStringLiteral("customer");
    m_sides[1].type = QStringLiteral("vendor");

    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("outstandingSearch"));
    m_search->setClearButtonEnabled(true);
    bindUiTexts(m_search, [this] {
        m_search->setPlaceholderText(translateUiText(QStringLiteral("Search parties...")));
    });
    addControl(m_search, 1);
    setServerSearch(m_search);

    m_sides[0].tile = addTile(QStringLiteral("Receivable"), AppTheme::Tone::Success);
    m_sides[1].tile = addTile(QStringLiteral("Payable"), AppTheme::Tone::Danger);

    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("outstandingTabs"));
    for (int i = 0; i < 2; ++i) {
        Side& side = m_sides[i];
        side.model = new TableModel(party_ledger::outstandingColumns(), this);
        side.table = new ReportTable(side.model);
        side.table->setObjectName(i == 0 ? QStringLiteral("receivables")
                                         : QStringLiteral("payables"));
        // The tab starts without a label because its text contains the count, which showSides
        // fills in.
        m_tabs->addTab(side.table, QString());
        QTableView* view = side.table->view();
        connect(view, &QTableView::clicked, this,
                [this, i](const QModelIndex& index) { openParty(i, index.row()); });
        ListKeys::enterOpens(view, [this, i](int row) { openParty(i, row); });
        // A table whose rows all fit has a maximum of 0, and its value of 0 would pass the
        // distance test, hence the first check. The signal fires many times during one scroll;
        // loadMoreOf turns away the repeats.
        connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this, [this, i](int value) {
            const QScrollBar* bar = m_sides[i].table->view()->verticalScrollBar();
            if (bar->maximum() > 0 && value >= bar->maximum() - kLoadMoreWithinPx)
                runShowingErrors(this, [this, i] { return loadMoreOf(i); });
        });
    }
    // The target is worked out when the key is pressed, so it is the table of the tab then open.
    ListKeys::downIntoRows(
        m_search, [this]() -> QWidget* { return m_sides[m_tabs->currentIndex()].table->view(); });
    setBody(m_tabs);

    setLoader([this]() -> QCoro::Task<Apply> {
        const QString query = appliedSearch();
        // Copied into the coroutine, so both calls use the same function and the search text read
        // just above.
        const auto outstanding = m_deps.outstanding;
        // Both sides are asked together and shown together.
        QCoro::Task<OutstandingPage> customers = outstanding(QStringLiteral("customer"), 1, query);
        QCoro::Task<OutstandingPage> vendors = outstanding(QStringLiteral("vendor"), 1, query);
        // A QCoro task starts when it is created, so both requests are already running here and
        // the waits do not add up. If either throws, no apply step is returned and neither side is
        // changed.
        OutstandingPage owedToUs = co_await std::move(customers);
        OutstandingPage owedByUs = co_await std::move(vendors);
        co_return [this, owedToUs = std::move(owedToUs), owedByUs = std::move(owedByUs)] {
            applyFirst(m_sides[0], owedToUs);
            applyFirst(m_sides[1], owedByUs);
            showSides();
        };
    });
    // Gives tabs and tiles their texts before the first answer, for example "Receivable (0)".
    showSides();
    reload();
}

// Replaces a side with its first page. Without a total from the server the row count stands in: 50
// rows count as 50 of 50, so loadMoreOf asks for nothing further.
void OutstandingScreen::applyFirst(Side& side, const OutstandingPage& page) {
    side.rows = page.rows;
    side.page = page.page.value_or(1);
    side.total = page.total.value_or(int(page.rows.size()));
    side.amount = page.summaryTotal.value_or(Money());
    // A further page overtaken by this load returns without clearing its flag, so it is cleared
    // here; otherwise the side would never load more again.
    side.loadingMore = false;
    // The index comes from the address, so the argument must be an element of m_sides and not a
    // copy.
    const int index = &side == &m_sides[0] ? 0 : 1;
    side.model->setTableRows(party_ledger::outstandingRows(side.rows, toneOf(index), 0));
}

// Writes each side's figures to its tile and tab. The empty text depends on the applied search,
// telling "nothing matches" apart from "nothing is owed".
void OutstandingScreen::showSides() {
    const bool searching = !appliedSearch().isEmpty();
    const QString labels[2] = {QStringLiteral("Receivable (%1)"), QStringLiteral("Payable (%1)")};
    for (int i = 0; i < 2; ++i) {
        Side& side = m_sides[i];
        side.tile->setValue(CurrencyUtils::format(side.amount.toDouble()));
        m_tabs->setTabText(i, translateUiText(labels[i].arg(side.total)));
        side.table->setEmptyText(i == 0 ? (searching ? QStringLiteral("No matching receivables")
                                                     : QStringLiteral("No outstanding receivables"))
                                        : (searching ? QStringLiteral("No matching payables")
                                                     : QStringLiteral("No outstanding payables")));
    }
}

// Appends one page to a side, one at a time. With a total of 120 and 50 a page, the rows grow from
// 50 to 100 to 120, and then the size check stops it.
QCoro::Task<> OutstandingScreen::loadMoreOf(int index) {
    Side& side = m_sides[index];
    if (isLoading() || side.loadingMore || side.rows.size() >= side.total)
        co_return;
    // The screen may be closed during the wait, so it is tested through this pointer before any
    // member is touched again.
    QPointer<OutstandingScreen> self(this);
    side.loadingMore = true;
    const int next = side.page + 1;
    const auto outstanding = m_deps.outstanding;
    const QString type = side.type;
    const QString query = appliedSearch();
    const ListCore::Loader page = [this, index, next, outstanding, type,
                                   query]() -> QCoro::Task<ListCore::Apply> {
        OutstandingPage more = co_await outstanding(type, next, query);
        co_return [this, index, next, more = std::move(more)] {
            Side& now = m_sides[index];
            // The row count before appending is where the new rows begin: 50 for the second page,
            // where applyFirst passes 0.
            const int first = int(now.rows.size());
            now.rows.append(more.rows);
            now.page = more.page.value_or(next);
            if (more.total)
                now.total = *more.total;
            // A page without the side's total keeps the one shown.
            if (more.summaryTotal)
                now.amount = *more.summaryTotal;
            now.model->appendTableRows(
                party_ledger::outstandingRows(more.rows, toneOf(index), first));
        };
    };
    const QString failure = index == 0 ? QStringLiteral("Failed to load more receivables: ")
                                       : QStringLiteral("Failed to load more payables: ");
    // A first-page load that began meanwhile has the rows to keep.
    if (!co_await listCore()->loadPageOf(page, failure) || !self)
        co_return;
    // The rows, and any new total or amount, were set by the apply step; showSides then brings the
    // tab count and tile up to date.
    m_sides[index].loadingMore = false;
    showSides();
}

// A row outside the list, such as -1 for no row, is ignored, and so is a call when no navigator is
// found.
void OutstandingScreen::openParty(int index, int row) {
    const Side& side = m_sides[index];
    if (row < 0 || row >= side.rows.size())
        return;
    const OutstandingParty& p = side.rows[row];
    Navigator* nav = Navigator::of(this);
    if (!nav)
        return;
    // A positive id is passed as a number; otherwise the server's text goes along unchanged, and
    // the ledger screen decides whether it can use it.
    const QVariantMap arguments{
        {QStringLiteral("id"), p.id > 0 ? QVariant(p.id) : QVariant(p.idText)},
        {QStringLiteral("party_name"), p.name},
        {QStringLiteral("type"), side.type}};
    // The task is held but not awaited: the push goes on by itself, and whatever the ledger
    // returns is not used.
    const QCoro::Task<QVariant> opened = nav->push(QStringLiteral("/ledger"), arguments);
}
