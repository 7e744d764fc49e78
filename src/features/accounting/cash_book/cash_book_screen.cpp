/*
 * Shows a period's cash and bank movements on two tabs of one report screen. The loader fetches
 * page 1 of both books together, and applyPage() then replaces each book's rows and tiles;
 * scrolling goes through onScroll() and loadMoreOf() to append one further page to one book. The
 * two books share that further-page loader, and m_moreBook tells it which one to serve. In the
 * constructor the models and tables must exist before bookPage() builds the tabs, and both loaders
 * must be set before reload().
 */
#include "features/accounting/cash_book/cash_book_screen.h"

#include "core/platform/clock.h"
#include "core/repositories/accounting_repository.h"
#include "core/utils/currency_utils.h"
#include "ui_base/widgets/glyphs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollBar>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <exception>

namespace {

// The screen holds one failure text for further pages, so it is set again from here whenever
// m_moreBook is chosen.
QString failureText(MoneyBook which) {
    return which == MoneyBook::Cash ? QStringLiteral("Failed to load more cash entries: ")
                                    : QStringLiteral("Failed to load more bank entries: ");
}

}  // namespace

CashBookScreen::CashBookScreen(QWidget* parent)
    : ReportScreen(QStringLiteral("Cash & Bank Book"), parent) {
    setObjectName(QStringLiteral("CashBookScreen"));
    setContentMargins(16, 12, 16, 12);
    setSpacing(10, 10);
    setKeepsContentWhileLoading(true);
    setMoreFailureText(failureText(MoneyBook::Cash));

    const Clock::Period month = Clock::monthToDate();
    DateRangeButton* range = enablePeriod({month.from, month.to});
    range->setPresets({});  // the picker of a start and an end, at once
    // The strip below writes the period; the button is its calendar.
    range->setIconOnly(true);
    range->setToolTip(QStringLiteral("Date Range"));
    range->setAccessibleName(QStringLiteral("Date Range"));
    m_strip = new QLabel;
    m_strip->setObjectName(QStringLiteral("periodStrip"));
    m_strip->setTextFormat(Qt::PlainText);
    muteText(m_strip);
    addControl(m_strip, 1);

    // The cash book borrows the screen's own model and table, while the bank book gets a pair of
    // its own. From here on both are reached through bookOf(), so the later code need not tell
    // them apart, except where the table is placed.
    m_cash.model = model();
    m_cash.table = table();
    m_bank.model = new TableModel({}, this);
    m_bank.table = new ReportTable(m_bank.model);
    m_cash.table->setObjectName(QStringLiteral("cashTable"));
    m_bank.table->setObjectName(QStringLiteral("bankTable"));

    // The body first: setBody() takes the screen's table off the page, and
    // the cash tab puts it back.
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    setBody(body);
    m_tabs = new QTabWidget;
    m_tabs->setObjectName(QStringLiteral("bookTabs"));
    m_tabs->setDocumentMode(true);
    // The order of the tabs is a rule: shownBook() takes index 1 to be the bank book.
    m_tabs->addTab(bookPage(MoneyBook::Cash), QStringLiteral("Cash Book"));
    m_tabs->addTab(bookPage(MoneyBook::Bank), QStringLiteral("Bank Book"));
    column->addWidget(m_tabs, 1);
    // Connected after both tabs are in, because QTabWidget emits currentChanged for the first tab
    // added.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this] {
        // While a further page is on its way, m_moreBook and the failure text stay with the book
        // it was asked for, even if the other tab is opened.
        if (!isLoadingMore()) {
            m_moreBook = shownBook();
            setMoreFailureText(failureText(m_moreBook));
        }
        showState();
    });

    // The export fills a model of its own, so the rows on screen are not touched by it.
    m_exportModel = new TableModel({}, this);
    enableExport(
        QStringLiteral("Cash and Bank Book"),
        [this](QPointer<ExportProgress> progress) -> QCoro::Task<QPointer<const TableModel>> {
            QPointer<CashBookScreen> self(this);
            // Read once before the waits, so both books are exported for the same dates even if
            // the period is changed meanwhile.
            const DateRange range = period();
            auto cashTask = AccountingRepository::instance().wholeCashBook(
                MoneyBook::Cash, range.start, range.end, progress);
            QList<BookRow> cash = co_await std::move(cashTask);
            auto bankTask = AccountingRepository::instance().wholeCashBook(
                MoneyBook::Bank, range.start, range.end, progress);
            QList<BookRow> bank = co_await std::move(bankTask);
            // The screen may be closed during either wait, and m_exportModel, its child, goes with
            // it.
            if (!self)
                co_return QPointer<const TableModel>();
            BookDisplay::fillBooks(*m_exportModel, cash, bank);
            co_return QPointer<const TableModel>(m_exportModel);
        });

    setLoader([this]() -> QCoro::Task<Apply> {
        const DateRange range = period();
        // Written before the request is sent, so the strip already names the dates being loaded.
        m_strip->setText(BookDisplay::periodText(range.start, range.end));
        AccountingRepository& repo = AccountingRepository::instance();
        // Both books are asked at once; each reply is awaited, so neither is
        // left running when the other fails.
        auto cashTask = repo.cashBook(MoneyBook::Cash, range.start, range.end, 1);
        auto bankTask = repo.cashBook(MoneyBook::Bank, range.start, range.end, 1);
        std::exception_ptr failure;
        BookPage cash, bank;
        try {
            cash = co_await std::move(cashTask);
        } catch (...) {
            failure = std::current_exception();
        }
        try {
            bank = co_await std::move(bankTask);
        } catch (...) {
            // When both requests fail, the cash book's error is the one reported.
            if (!failure)
                failure = std::current_exception();
        }
        if (failure)
            std::rethrow_exception(failure);
        // Nothing on screen changes until this function is run, and it fills both books in one go.
        // It moves the pages out, so it is good for a single run.
        co_return [this, cash = std::move(cash), bank = std::move(bank)]() mutable {
            applyPage(MoneyBook::Cash, std::move(cash), true);
            applyPage(MoneyBook::Bank, std::move(bank), true);
        };
    });
    setMoreLoader(
        [this]() -> QCoro::Task<Apply> {
            // Copied before the wait, so the reply is added to the book it was asked for. With
            // page 1 held, the request below is for page 2.
            const MoneyBook which = m_moreBook;
            const DateRange range = period();
            auto task = AccountingRepository::instance().cashBook(which, range.start, range.end,
                                                                  bookOf(which).page + 1);
            BookPage page = co_await std::move(task);
            co_return [this, which, page = std::move(page)]() mutable {
                applyPage(which, std::move(page), false);
            };
        },
        [this] { return bookOf(m_moreBook).hasMore(); });
    reload();
}

// Builds one tab and fills the book's tiles in the order in, out, balance, which applyPage()
// relies on by index. The book's table must already be set.
QWidget* CashBookScreen::bookPage(MoneyBook which) {
    Book& b = bookOf(which);
    auto* page = new QWidget;
    auto* column = new QVBoxLayout(page);
    column->setContentsMargins(0, 10, 0, 0);
    column->setSpacing(10);
    auto* tileRow = new QHBoxLayout;
    tileRow->setSpacing(10);
    const bool cash = which == MoneyBook::Cash;
    b.tiles << addTile(QStringLiteral("Total In"), AppTheme::Tone::Success, tileRow)
            << addTile(QStringLiteral("Total Out"), AppTheme::Tone::Danger, tileRow)
            << addTile(QStringLiteral("Balance"),
                       cash ? AppTheme::Tone::Success : AppTheme::Tone::Brand, tileRow);
    // Equal stretch gives the three tiles the same width, and they read zero until a first page
    // arrives.
    for (SummaryTile* tile : b.tiles) {
        tileRow->setStretchFactor(tile, 1);
        tile->setValue(CurrencyUtils::format(0));
    }
    column->addLayout(tileRow);
    b.table->setEmptyText(QStringLiteral("No transactions in this period"));
    if (which == MoneyBook::Cash) {
        placeTable(column, 1);
    } else {
        column->addWidget(b.table, 1);
    }
    QTableView* view = b.table->view();
    // Each table's scroll bar carries its own book, so scrolling asks for that book's next page.
    connect(view->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this, which] { onScroll(which); });
    return page;
}

// Answers cash when the tabs do not exist yet.
MoneyBook CashBookScreen::shownBook() const {
    return m_tabs && m_tabs->currentIndex() == 1 ? MoneyBook::Bank : MoneyBook::Cash;
}

// With `reset` the page replaces the book's rows, otherwise it is added to them. b.rows and the
// model must grow together, since hasMore() counts b.rows: with a total of 120 and 50 rows a page,
// 100 rows still ask for page 3, and 120 end it.
void CashBookScreen::applyPage(MoneyBook which, BookPage page, bool reset) {
    Book& b = bookOf(which);
    b.page = page.page;
    // A further page without a total leaves the count as it was.
    if (reset || page.totalGiven)
        b.total = page.total;
    // Made before page.rows is moved away below.
    QList<TableRow> rows = BookDisplay::bookRows(which, page.rows);
    if (reset) {
        b.rows = std::move(page.rows);
        b.model->setTable(BookDisplay::bookColumns(), std::move(rows));
        // The tiles show the first page's figures; further pages leave them.
        b.summary = page.summary;
        b.tiles[0]->setValue(CurrencyUtils::format(b.summary.totalIn.toDouble()));
        b.tiles[1]->setValue(CurrencyUtils::format(b.summary.totalOut.toDouble()));
        b.tiles[2]->setValue(CurrencyUtils::format(b.summary.closing.toDouble()));
    } else {
        b.rows += page.rows;
        b.model->appendTableRows(std::move(rows));
    }
}

// One further page runs at a time for both books together; a request made meanwhile is dropped,
// not queued.
QCoro::Task<> CashBookScreen::loadMoreOf(MoneyBook which) {
    if (isLoadingMore())
        co_return;
    // Must be set before loadMore(), because the loader and its test for more rows both read it.
    m_moreBook = which;
    setMoreFailureText(failureText(which));
    auto task = loadMore();
    co_await std::move(task);
}

void CashBookScreen::onScroll(MoneyBook which) {
    const QScrollBar* bar = bookOf(which).table->view()->verticalScrollBar();
    // With a maximum of 1000, a value of 800 or more asks for the next page. The signal comes many
    // times during one drag, and the loading tests keep that to one request.
    if (bar->value() >= bar->maximum() - kNearEndPx && !isLoading() && !isLoadingMore() &&
        bookOf(which).hasMore())
        loadMoreOf(which);
}
