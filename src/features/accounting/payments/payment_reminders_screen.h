#pragma once

#include "core/models/overdue_invoice.h"
#include "core/models/paged_list_model.h"

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>
#include <QWidget>

class OutlineCard;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QStackedWidget;
class QTimer;
class QVBoxLayout;
class SpinnerRing;

// The overdue sales invoices, longest overdue first, searchable by customer
// or invoice number; each row's badge is coloured by its days overdue and its
// "Remind" button opens WhatsApp with a payment reminder for the customer,
// or shows the reminder to copy when no application takes the link.
class PaymentRemindersScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    static constexpr int kSearchDelayMs = 300;
    static constexpr int kLoadMoreWithinPx = 200;

    // One overdue invoice as drawn.
    struct Card {
        OutlineCard* card = nullptr;
        QLabel* days = nullptr;
        QLabel* name = nullptr;
        QLabel* amount = nullptr;
        QPushButton* remind = nullptr;
    };

    explicit PaymentRemindersScreen(QWidget* parent = nullptr);

    QCoro::Task<> load(bool reset = true);
    void sendReminder(int row);

    View view() const { return m_view; }
    bool hasMore() const { return m_model->rowCount() < m_total; }
    int page() const { return m_page; }
    int total() const { return m_total; }
    int loads() const { return m_generation; }
    const PagedListModel<OverdueInvoice>& model() const { return *m_model; }
    QLineEdit* searchField() const { return m_search; }
    QPushButton* clearButton() const { return m_clear; }
    QTimer* searchTimer() const { return m_searchTimer; }
    QLabel* bannerText() const { return m_bannerText; }
    QLabel* emptyTitle() const { return m_emptyTitle; }
    QScrollArea* scrollArea() const { return m_scroll; }
    const QList<Card>& cards() const { return m_cards; }

private:
    void showBody();
    void rebuildCards();
    void appendCards(int first);
    void scrolled();
    void clearSearch();

    PagedListModel<OverdueInvoice>* m_model = nullptr;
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
    QLabel* m_emptyTitle = nullptr;
    QLabel* m_emptyLine = nullptr;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerText = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    SpinnerRing* m_moreSpinner = nullptr;
    QList<Card> m_cards;
};
