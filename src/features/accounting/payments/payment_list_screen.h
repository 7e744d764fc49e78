#pragma once

#include "core/models/paged_list_model.h"
#include "core/models/payment_record.h"
#include "ui_base/widgets/card_list_screen.h"

#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

// The payments received (Payment In) or made (Payment Out), newest first,
// page by page with a search by party name, under a banner with the total
// of every matching payment. The plus button opens the payment form; a save
// there reloads the list.
class PaymentListScreen : public CardListScreen {
    Q_OBJECT
public:
    explicit PaymentListScreen(bool receipt, QWidget* parent = nullptr);

    QCoro::Task<> openForm();

    bool isReceipt() const { return m_receipt; }
    const PagedListModel<PaymentRecord>& model() const { return *m_model; }
    Money totalAmount() const { return m_total; }
    QLabel* bannerTotal() const { return m_bannerTotal; }
    QWidget* banner() const { return m_banner; }
    QLabel* emptyText() const;
    QPushButton* emptyButton() const;

protected:
    void afterShow(View view) override;

private:
    QWidget* makeCard(const PaymentRecord& row) const;

    bool m_receipt;
    PagedListModel<PaymentRecord>* m_model = nullptr;
    Money m_total;
    QWidget* m_banner = nullptr;
    QLabel* m_bannerTotal = nullptr;
};
