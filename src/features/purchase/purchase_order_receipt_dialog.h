#pragma once

#include "core/models/purchase_order.h"
#include "features/purchase/order_quantities_dialog.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QPair>
#include <optional>

class PurchaseDateTile;
class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Receive Goods": how much of each line with something pending came in,
// the receipt and payment dates, the vendor's bill number, the payment mode,
// the amount paid now and notes. "Create Vendor Bill" posts the receipt; the
// server makes the bill. It closes accepted with the server's answer; a
// refusal or failure keeps it open with everything typed.
class GoodsReceiptDialog : public OrderQuantitiesDialog {
    Q_OBJECT
public:
    GoodsReceiptDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                       QWidget* parent = nullptr);

    // After an accepted close: what the server answered.
    const GoodsReceipt& receipt() const { return m_receipt; }
    PurchaseDateTile* receiptDateTile() const { return m_date; }
    PurchaseDateTile* paymentDateTile() const { return m_paymentDate; }
    QLineEdit* vendorInvoiceField() const { return m_vendorInvoice; }
    QComboBox* modeField() const { return m_mode; }
    QLineEdit* amountField() const { return m_amount; }
    QPlainTextEdit* notesField() const { return m_notes; }

    QCoro::Task<> save() override;

protected:
    QList<QWidget*> fields() const override;

private:
    GoodsReceipt m_receipt;
    PurchaseDateTile* m_date = nullptr;
    PurchaseDateTile* m_paymentDate = nullptr;
    QLineEdit* m_vendorInvoice = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_amount = nullptr;
    QPlainTextEdit* m_notes = nullptr;
};
