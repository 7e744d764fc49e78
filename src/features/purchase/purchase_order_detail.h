#pragma once

#include "core/models/purchase_order.h"
#include "core/models/purchase_order_display.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QPointer>
#include <functional>
#include <optional>

class OrderDetailBody;
class QPushButton;
class QVBoxLayout;
class QWidget;

// What the sheet asks of the list of orders behind it.
struct PurchaseOrderListHooks {
    // The page the list is on (its navigator opens a bill's page).
    QPointer<QWidget> page;
    std::function<QCoro::Task<>()> reload;
    std::function<void(QString)> showSuccess;
    // The order form over `edit`; true when it saved.
    std::function<QCoro::Task<bool>(PurchaseOrderDetail edit)> editOrder;
};

// The sheet of one purchase order as the server holds it: vendor, number,
// dates and status; the order total and the vendor's available advance;
// the lines with what was ordered, received, pending and returned; the bills
// made from it; the notes. The actions its status, bills, lines and the
// user's role allow open the goods receipt, return, advance, edit and delete;
// each refreshes the sheet and the list behind it. Its loading, failure
// with Retry and cards are those of every document's detail.
class PurchaseOrderDetailSheet : public QDialog {
    Q_OBJECT
public:
    enum class State { Loading, Failed, Loaded };

    PurchaseOrderDetailSheet(int orderId, PurchaseOrderListHooks list, QWidget* parent = nullptr);

    State state() const;
    int loads() const;
    const std::optional<PurchaseOrderDetail>& detail() const { return m_detail; }
    const purchase_order_display::OrderActions& actions() const { return m_actions; }
    // An action or bill button by its text ("Receive Goods", …), or null.
    QPushButton* button(const QString& text) const;
    QWidget* content() const { return m_content; }

    // Fetches the order again, then reloads the list behind.
    QCoro::Task<> refresh();

    QCoro::Task<> receiveGoods();
    QCoro::Task<> purchaseReturn();
    QCoro::Task<> payAdvance();
    QCoro::Task<> edit();
    QCoro::Task<> remove();
    QCoro::Task<> openBill(PurchaseBill bill);
    QCoro::Task<> recordPayment(PurchaseBill bill);

private:
    friend class OrderDetailBody;
    void notify(const QString& text);

    int m_orderId;
    PurchaseOrderListHooks m_list;
    std::optional<PurchaseOrderDetail> m_detail;
    purchase_order_display::OrderActions m_actions;
    OrderDetailBody* m_body = nullptr;
    int m_loads = 0;
    QPointer<QWidget> m_content;
};
