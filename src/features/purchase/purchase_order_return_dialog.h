#pragma once

#include "core/models/purchase_order.h"
#include "ui_base/widgets/save_cancel_row.h"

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
class PurchaseReturnDialog : public QDialog {
    Q_OBJECT
public:
    PurchaseReturnDialog(PurchaseOrder order, QList<PurchaseOrderLine> lines,
                         QWidget* parent = nullptr);

    bool isSaving() const { return m_saving; }
    const QList<QPair<int, QLineEdit*>>& quantityFields() const { return m_quantities; }
    PurchaseDateTile* dateTile() const { return m_date; }
    QPlainTextEdit* reasonField() const { return m_reason; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    QCoro::Task<> save();

private:
    void setSaving(bool saving);

    PurchaseOrder m_order;
    bool m_saving = false;
    QList<QPair<int, QLineEdit*>> m_quantities;
    PurchaseDateTile* m_date = nullptr;
    QPlainTextEdit* m_reason = nullptr;
    SaveCancelRow m_buttons;
};
