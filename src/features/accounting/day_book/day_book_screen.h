#pragma once

#include "core/models/money_books.h"
#include "ui_base/widgets/report_screen.h"

#include <QDate>
#include <QList>

class QLabel;
class QPushButton;
class QToolButton;

// Every movement of money on one day (today at first): the day's cash in,
// cash out and net, then the movements, 50 at a time, the next page asked
// when the table is scrolled to within 200 px of its end (or by "Load
// more"). The calendar action and "Change Date" pick another day. The
// export writes every movement of the day. A reply for an earlier day (a
// late further page among them) is dropped, and a new day that fails to
// load shows the error, never the previous day's figures under the new date.
class DayBookScreen : public ReportScreen {
    Q_OBJECT
public:
    explicit DayBookScreen(QWidget* parent = nullptr);

    QDate day() const { return m_day; }
    // Shows `day` and loads its first page.
    void setDay(QDate day);
    const QList<BookRow>& rows() const { return m_rows; }
    int pageCounter() const { return m_page; }
    int total() const { return m_total; }
    bool hasMore() const { return m_rows.size() < m_total; }
    // The figure of a tile: 0 cash in, 1 cash out, 2 net.
    SummaryTile* tile(int index) const { return tiles().value(index); }
    QLabel* dateLabel() const { return m_dateLabel; }
    QPushButton* changeDateLink() const { return m_change; }
    QToolButton* calendarButton() const { return m_calendar; }
    const TableModel* exportModel() const { return m_exportModel; }

private:
    void applyPage(BookPage page, bool reset);
    QCoro::Task<> pickDate();

    QDate m_day;
    QList<BookRow> m_rows;
    int m_page = 1;
    int m_total = 0;
    QLabel* m_dateLabel = nullptr;
    QPushButton* m_change = nullptr;
    QToolButton* m_calendar = nullptr;
    TableModel* m_exportModel = nullptr;
};
