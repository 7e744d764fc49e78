#pragma once

#include "core/models/cheque.h"
#include "ui_base/widgets/report_screen.h"

#include <qcoro/qcorotask.h>
#include <QDate>
#include <QList>
#include <QString>
#include <functional>
#include <optional>

class QComboBox;
class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SpinnerRing;

// One register of the cheque screen, received or issued: a banner with the
// cheques due today, the total of the matching cheques beside the status
// filter, a search by party or cheque number (300 ms after typing stops),
// the add button, and the cheques as cards, 50 a page, the next page read
// as the list nears its end. A pending cheque is marked cleared (on a date
// picked; dismissing the picker changes nothing) or bounced; any cheque is
// deleted after "Delete Cheque?". The page keeps its rows, filter, search
// and scroll while another tab shows.
class ChequeListPage : public ReportScreen {
    Q_OBJECT
public:
    static constexpr int kLoadMoreWithinPx = 200;

    explicit ChequeListPage(ChequeRegister kind, QWidget* parent = nullptr);

    // The first load, once: when the page is first shown.
    void start();
    bool started() const { return m_started; }

    QCoro::Task<> openForm();
    // Opens the clearance-date picker; a picked day sends "cleared" with it.
    void markCleared(const ChequeRow& row);
    QCoro::Task<> markBounced(ChequeRow row);
    QCoro::Task<> deleteCheque(ChequeRow row);
    void setStatusFilter(const QString& status);

    ChequeRegister kind() const { return m_kind; }
    const QList<ChequeRow>& rows() const { return m_rows; }
    int lastPage() const { return m_page; }
    bool hasMore() const { return m_hasMore; }
    Money totalAmount() const { return m_total; }
    int dueToday() const { return m_dueToday; }
    QString statusFilter() const { return m_status; }

    QFrame* dueBanner() const { return m_dueBanner; }
    QLabel* dueText() const { return m_dueText; }
    QWidget* summaryRow() const { return m_summary; }
    QLabel* totalLabel() const { return m_totalLabel; }
    QComboBox* statusBox() const { return m_statusBox; }
    QLineEdit* chequeSearch() const { return m_search; }
    QTimer* searchTimer() const { return listCore()->searchTimer(); }
    QPushButton* addChequeButton() const { return m_add; }
    QScrollArea* cardScroll() const { return m_scroll; }
    QLabel* emptyLabel() const { return m_emptyText; }
    QList<QFrame*> cards() const { return m_cards; }

private:
    void showRows();
    void appendCards(int first);
    QFrame* makeCard(const ChequeRow& row);
    void scrolled();
    // Sends a status change (a clearance on `cleared`) or the delete; a
    // refusal shows in the red bar, any answer reloads page 1.
    enum class Write { Clear, Bounce, Delete };
    QCoro::Task<> write(Write what, ChequeRow row, QDate cleared);

    ChequeRegister m_kind;
    bool m_started = false;
    QList<ChequeRow> m_rows;
    int m_page = 1;
    bool m_hasMore = true;
    Money m_total;
    int m_dueToday = 0;
    QString m_status;

    QFrame* m_dueBanner = nullptr;
    QLabel* m_dueText = nullptr;
    QWidget* m_summary = nullptr;
    QLabel* m_totalLabel = nullptr;
    QComboBox* m_statusBox = nullptr;
    QLineEdit* m_search = nullptr;
    QPushButton* m_add = nullptr;
    QStackedWidget* m_listArea = nullptr;
    QLabel* m_emptyText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    SpinnerRing* m_moreSpinner = nullptr;
    QList<QFrame*> m_cards;
};
