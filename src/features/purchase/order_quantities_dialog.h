#pragma once

#include "core/models/purchase_order.h"
#include "ui_base/widgets/save_cancel_row.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QList>
#include <QPair>
#include <functional>

class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// A dialog over the lines of a purchase order (goods received, goods
// returned): its title, a quantity field for each line it takes, the
// dialog's own fields under them, and a save button. It closes accepted
// once the server took what it sent; a refusal keeps it open with
// everything typed.
class OrderQuantitiesDialog : public QDialog {
    Q_OBJECT
public:
    bool isSaving() const { return m_saving; }
    // The quantity fields, keyed by line id, in line order.
    const QList<QPair<int, QLineEdit*>>& quantityFields() const { return m_quantities; }
    QPushButton* saveButton() const { return m_buttons.saveButton(); }

    virtual QCoro::Task<> save() = 0;

protected:
    OrderQuantitiesDialog(PurchaseOrder order, const QString& name, const QString& title,
                          QWidget* parent);

    // The column under the title that holds the fields.
    QVBoxLayout* column() const { return m_column; }
    QWidget* body() const;
    // A quantity field for line `lineId`, under `label`, holding `prefill`.
    void addQuantity(int lineId, const QString& label, const QString& prefill, const QString& name);
    // The save button reading `saveText`, the height (at most `maxHeight`)
    // and the keys: Enter moves through the quantities and then `fields`.
    void finish(const QString& saveText, int maxHeight, QList<QWidget*> fields);
    // Disables the quantities and `fields` while a save runs.
    void setSaving(bool saving, QList<QWidget*> fields);
    // Sends the quantities above 0 through `submit`, which answers what the
    // green message bar says; with none typed, says `noneText` in red.
    QCoro::Task<> send(QString noneText,
                       std::function<QCoro::Task<QString>(QList<OrderLineQuantity>)> submit);
    // The fields other than the quantities (disabled while saving).
    virtual QList<QWidget*> fields() const = 0;

    PurchaseOrder m_order;

private:
    bool m_saving = false;
    QList<QPair<int, QLineEdit*>> m_quantities;
    QList<QWidget*> m_chain;
    QScrollArea* m_scroll = nullptr;
    QVBoxLayout* m_column = nullptr;
    SaveCancelRow m_buttons;
};
