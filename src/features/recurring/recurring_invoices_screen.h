#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/recurring_template.h"
#include "ui_base/widgets/card_list_screen.h"
#include "ui_base/widgets/outline_card.h"

#include <qcoro/qcorotask.h>
#include <QFrame>
#include <QList>
#include <QString>
#include <QWidget>

class EmptyStateSlot;
class QLabel;
class QPushButton;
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
class RecurringInvoicesScreen : public CardListScreen {
    Q_OBJECT
public:
    explicit RecurringInvoicesScreen(QWidget* parent = nullptr);

    QCoro::Task<> toggle(int row);
    QCoro::Task<> generateNow(int row);
    QCoro::Task<> remove(int row);
    QCoro::Task<> openForm();

    bool hasMore() const { return m_model->rowCount() < m_model->total(); }
    int page() const { return m_model->nextPage() - 1; }
    int total() const { return m_model->total(); }
    const PagedListModel<RecurringTemplate>& model() const { return *m_model; }
    QList<RecurringCard*> cards() const;
    QWidget* bodyWidget() const;
    QPushButton* clearSearchButton() const { return m_clear; }

protected:
    void afterShow(View view) override;

private:
    QWidget* makeCard(int row);

    PagedListModel<RecurringTemplate>* m_model = nullptr;
    QPushButton* m_clear = nullptr;
    EmptyStateSlot* m_empty = nullptr;
};
