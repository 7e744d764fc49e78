#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/payment_record.h"
#include "ui_base/widgets/list_paging.h"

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

// The payments received (Payment In) or made (Payment Out), newest first,
// page by page with a search by party name, under a banner with the total
// of every matching payment. The plus button opens the payment form; a save
// there reloads the list.
class PaymentListScreen : public QWidget {
    Q_OBJECT
public:
    enum class View { Loading, Error, Empty, List };
    static constexpr int kSearchDelayMs = 300;
    static constexpr int kLoadMoreWithinPx = 200;

    explicit PaymentListScreen(bool receipt, QWidget* parent = nullptr);

    QCoro::Task<> load();
    QCoro::Task<> loadMore();
    QCoro::Task<> openForm();

    bool isReceipt() const { return m_receipt; }
    View view() const { return m_view; }
    const ListPaging& paging() const { return m_paging; }
    const PagedListModel<PaymentRecord>& model() const { return *m_model; }
    Money totalAmount() const { return m_total; }
    QLabel* bannerTotal() const { return m_bannerTotal; }
    QWidget* banner() const { return m_banner; }
    QLineEdit* searchField() const { return m_search; }
    QTimer* searchTimer() const { return m_searchTimer; }
    QScrollArea* scrollArea() const { return m_scroll; }
    QLabel* emptyText() const { return m_emptyText; }
    QPushButton* emptyButton() const { return m_emptyButton; }
    QList<OutlineCard*> cards() const { return m_cards; }

private:
    void showBody();
    void rebuildCards();
    void appendCards(int first);
    void scrolled();

    bool m_receipt;
    PagedListModel<PaymentRecord>* m_model = nullptr;
    ListPaging m_paging;
    Money m_total;
    View m_view = View::Loading;

    QWidget* m_banner = nullptr;
    QLabel* m_bannerTotal = nullptr;
    QLineEdit* m_search = nullptr;
    QTimer* m_searchTimer = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_errorHolder = nullptr;
    QLabel* m_emptyText = nullptr;
    QPushButton* m_emptyButton = nullptr;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_cardColumn = nullptr;
    SpinnerRing* m_moreSpinner = nullptr;
    QList<OutlineCard*> m_cards;
};
