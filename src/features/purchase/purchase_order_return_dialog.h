#pragma once

#include "core/models/purchase_order.h"
#include "features/purchase/order_quantities_dialog.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QPair>

class PurchaseDateTile;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "Purchase Return": how much of each line with received goods goes back,
// the return date and the reason. "Create Debit Note" posts the return; the
// server raises the debit note. It closes accepted once the return was taken
// and says the note's number; a refusal keeps it open with everything typed.
class PurchaseReturnDialog : public OrderQuantitiesDialog {
    Q_OBJECT
public:
    PurchaseReturnDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                         QWidget* parent = nullptr);

    PurchaseDateTile* dateTile() const { return m_date; }
    QPlainTextEdit* reasonField() const { return m_reason; }

    QCoro::Task<> save() override;

protected:
    QList<QWidget*> fields() const override;

private:
    PurchaseDateTile* m_date = nullptr;
    QPlainTextEdit* m_reason = nullptr;
};
