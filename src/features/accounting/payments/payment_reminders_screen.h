#pragma once

#include "core/models/overdue_invoice.h"
#include "core/models/paged_list_model.h"
#include "ui_base/widgets/card_list_screen.h"

#include <qcoro/qcorotask.h>
#include <QList>

class OutlineCard;
class QLabel;
class QPushButton;

// The overdue sales invoices, longest overdue first, searchable by customer
// or invoice number; each row's badge is coloured by its days overdue and its
// "Remind" button opens WhatsApp with a payment reminder for the customer,
// or shows the reminder to copy when no application takes the link.
class PaymentRemindersScreen : public CardListScreen {
    Q_OBJECT
public:
    // One overdue invoice as drawn.
    struct Card {
        OutlineCard* card = nullptr;
        QLabel* days = nullptr;
        QLabel* name = nullptr;
        QLabel* amount = nullptr;
        QPushButton* remind = nullptr;
    };

    explicit PaymentRemindersScreen(QWidget* parent = nullptr);

    void sendReminder(int row);

    bool hasMore() const { return m_model->rowCount() < m_model->total(); }
    int page() const { return m_model->nextPage() - 1; }
    int total() const { return m_model->total(); }
    const PagedListModel<OverdueInvoice>& model() const { return *m_model; }
    QPushButton* clearButton() const { return m_clear; }
    QLabel* bannerText() const { return m_bannerText; }
    QLabel* emptyTitle() const;
    QList<Card> reminderCards() const;

protected:
    void afterShow(View view) override;

private:
    QWidget* makeCard(int row);

    PagedListModel<OverdueInvoice>* m_model = nullptr;
    QPushButton* m_clear = nullptr;
    QLabel* m_bannerText = nullptr;
};
