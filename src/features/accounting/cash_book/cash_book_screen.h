#pragma once

#include "core/models/money_books.h"
#include "ui_base/widgets/report_screen.h"

#include <QList>

class QLabel;
class QTabWidget;

// The cash book and the bank book of a period, on two tabs: the period runs
// from the 1st of this month to today at first, and "Date Range" picks
// another. Each tab shows its book's money in, money out and closing
// balance (from the server's first page), then its movements with their
// running balance, 50 at a time: a book's next page is asked when its table
// is scrolled to within 200 px of its end (or by "Load more"). The export
// writes both books of the period, cash first, whatever is on screen. A
// reply of an earlier period (a late further page among them) is dropped,
// and a new period that fails to load shows the error, never the previous
// period's figures under the new dates.
class CashBookScreen : public ReportScreen {
    Q_OBJECT
public:
    static constexpr int kNearEndPx = 200;

    explicit CashBookScreen(QWidget* parent = nullptr);

    struct Book {
        QList<BookRow> rows;
        BookSummary summary;
        int page = 1;
        int total = 0;
        TableModel* model = nullptr;
        ReportTable* table = nullptr;
        QList<SummaryTile*> tiles;  // in, out, balance
        bool hasMore() const { return rows.size() < total; }
    };
    const Book& book(MoneyBook which) const { return which == MoneyBook::Cash ? m_cash : m_bank; }
    QTabWidget* tabs() const { return m_tabs; }
    QLabel* periodStrip() const { return m_strip; }
    // What the export writes (filled by its last run).
    const TableModel* exportModel() const { return m_exportModel; }
    // Asks the next page of `which` (as scrolling near its end does).
    QCoro::Task<> loadMoreOf(MoneyBook which);

private:
    Book& bookOf(MoneyBook which) { return which == MoneyBook::Cash ? m_cash : m_bank; }
    QWidget* bookPage(MoneyBook which);
    void applyPage(MoneyBook which, BookPage page, bool reset);
    void onScroll(MoneyBook which);
    MoneyBook shownBook() const;

    Book m_cash;
    Book m_bank;
    MoneyBook m_moreBook = MoneyBook::Cash;  // the book "Load more" and the more loader serve
    QTabWidget* m_tabs = nullptr;
    QLabel* m_strip = nullptr;
    TableModel* m_exportModel = nullptr;
};
