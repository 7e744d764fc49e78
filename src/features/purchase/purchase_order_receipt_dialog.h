#pragma once

#include "core/models/purchase_order.h"
#include "ui_base/widgets/save_cancel_row.h"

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
class GoodsReceiptDialog : public QDialog {
    Q_OBJECT
public:
    GoodsReceiptDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                       QWidget* parent = nullptr);

    // After an accepted close: what the server answered.
    const GoodsReceipt& receipt() const { return m_receipt; }
    bool isSaving() const { return m_saving; }
    // The quantity fields, keyed by line id, in line order.
    const QList<QPair<int, QLineEdit*>>& quantityFields() const { return m_quantities; }
    PurchaseDateTile* receiptDateTile() const { return m_date; }
    PurchaseDateTile* paymentDateTile() const { return m_paymentDate; }
    QLineEdit* vendorInvoiceField() const { return m_vendorInvoice; }
    QComboBox* modeField() const { return m_mode; }
    QLineEdit* amountField() const { return m_amount; }
    QPlainTextEdit* notesField() const { return m_notes; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    PurchaseOrder m_order;
    GoodsReceipt m_receipt;
    bool m_saving = false;
    QList<QPair<int, QLineEdit*>> m_quantities;
    PurchaseDateTile* m_date = nullptr;
    PurchaseDateTile* m_paymentDate = nullptr;
    QLineEdit* m_vendorInvoice = nullptr;
    QComboBox* m_mode = nullptr;
    QLineEdit* m_amount = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    SaveCancelRow m_buttons;
};
