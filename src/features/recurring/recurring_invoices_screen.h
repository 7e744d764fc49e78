#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/recurring_template.h"

#include "ui_base/widgets/outline_card.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SpinnerRing;
class ToggleSwitch;

// One template as a card: title, frequency chip and switch; customer and
// amount; next and last dates and the item count; the last run's failure,
// while there is one; "Generate Now" and delete.
class RecurringCard : public OutlineCard {
    Q_OBJECT
public:
    RecurringCard(const RecurringTemplate& row, QWidget* parent = nullptr);

    QLabel* titleLabel() const { return m_title; }
    QLabel* chip() const { return m_chip; }
    ToggleSwitch* activeSwitch() const { return m_switch; }
    QLabel* customerLabel() const { return m_customer; }
    QLabel* amountLabel() const { return m_amount; }
    QLabel* nextLabel() const { return m_next; }
    QLabel* lastLabel() const { return m_last; }  // null without a last date
    QLabel* itemsLabel() const { return m_items; }
    QLabel* failureLabel() const { return m_failure; }  // null while no run failed
    QLabel* skippedLabel() const { return m_skipped; }  // null while no run was skipped
    QPushButton* generateButton() const { return m_generate; }
    QPushButton* deleteButton() const { return m_delete; }

signals:
    void toggleRequested();
    void generateRequested();
    void deleteRequested();

private:
    QLabel* m_title = nullptr;
    QLabel* m_chip = nullptr;
    ToggleSwitch* m_switch = nullptr;
    QLabel* m_customer = nullptr;
    QLabel* m_amount = nullptr;
    QLabel* m_next = nullptr;
    QLabel* m_last = nullptr;
    QLabel* m_items = nullptr;
    QLabel* m_failure = nullptr;
    QLabel* m_skipped = nullptr;
    QPushButton* m_generate = nullptr;
    QPushButton* m_delete = nullptr;
};

// The recurring invoice templates the server keeps, page by page with a
// server-side search: switch one on or off, raise its invoice now, delete
// it, or open the form for a new one.
class RecurringInvoicesScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    static constexpr int kSearchDelayMs = 300;
    static constexpr int kLoadMoreWithinPx = 200;

    explicit RecurringInvoicesScreen(QWidget* parent = nullptr);

    // Page 1 afresh (reset) or the page held (a further page).
    QCoro::Task<> load(bool reset = true);
    QCoro::Task<> loadMore();
    QCoro::Task<> toggle(int row);
    QCoro::Task<> generateNow(int row);
    QCoro::Task<> remove(int row);
    QCoro::Task<> openForm();

    View view() const { return m_view; }
    bool hasMore() const { return m_model->rowCount() < m_total; }
    int page() const { return m_page; }
    int total() const { return m_total; }
    bool isLoadingMore() const { return m_loadingMore; }
    const PagedListModel<RecurringTemplate>& model() const { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QTimer* searchTimer() const { return m_searchTimer; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QList<RecurringCard*> cards() const { return m_cards; }
    QWidget* bodyWidget() const;
    QPushButton* clearSearchButton() const { return m_clear; }

private:
    void showBody();
    void rebuildCards();
    void appendCards(int first);
    void scrolled();
    void searchEdited();
    void clearSearch();

    PagedListModel<RecurringTemplate>* m_model = nullptr;
    QString m_query;
    QString m_error;
    int m_page = 1;
    int m_total = 0;
    bool m_loading = true;
    bool m_loadingMore = false;
    int m_generation = 0;  // a newer first-page load makes older replies stale
    View m_view = View::Loading;

    QLineEdit* m_search = nullptr;
    QPushButton* m_clear = nullptr;
    QTimer* m_searchTimer = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QWidget* m_emptyHolder = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    SpinnerRing* m_moreSpinner = nullptr;
    QList<RecurringCard*> m_cards;
};
