#pragma once

#include "core/models/product.h"
#include "core/models/purchase_order.h"
#include "core/models/purchase_order_display.h"
#include "core/models/vendor.h"

#include <qcoro/qcorotask.h>
#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <functional>
#include <optional>

#include "ui_base/widgets/doc_items_section.h"

class DocItemsSection;
class PurchaseDateTile;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class SaveAndNewButton;
class SpinnerRing;

// The order form sheet: a new purchase order, or an edit of a pending one.
// A vendor, the order and delivery dates, lines of an optional product, a
// description, quantity, rate and GST rate, and notes; the total has no tax
// split, discount or round-off. Ctrl+S saves, Ctrl+Shift+S saves and starts
// the next order with the same vendor (new orders only). It closes accepted
// once the server (or the offline queue) took the order.
class PurchaseOrderForm : public QDialog {
    Q_OBJECT
public:
    PurchaseOrderForm(QList<Vendor> vendors, QList<Product> products,
                      std::optional<PurchaseOrderDetail> edit, std::optional<int> carryVendorId,
                      QWidget* parent = nullptr);

    bool isEditing() const { return m_editId.has_value(); }
    bool isSaving() const { return m_saving; }
    // After an accepted close: Save & New was used.
    bool savedAndNew() const { return m_savedAndNew; }
    std::optional<int> vendorId() const;

    QList<purchase_order_display::OrderFormLine>& lines() { return m_lines; }
    QComboBox* vendorBox() const { return m_vendor; }
    PurchaseDateTile* orderDateTile() const { return m_orderDate; }
    PurchaseDateTile* deliveryDateTile() const { return m_delivery; }
    QPlainTextEdit* notesField() const { return m_notes; }
    DocItemsSection* grid() const { return m_grid; }
    QLabel* totalLabel() const { return m_total; }
    QPushButton* saveButton() const { return m_save; }
    SaveAndNewButton* saveAndNewButton() const { return m_saveNew; }
    QPushButton* cancelButton() const { return m_cancel; }
    // The line's total on its card (narrow layout), or null.
    QLabel* cardTotal(int line) const;

    void addLine();
    void removeLine(int line);
    void applyProduct(int line, const Product& product);
    void showProductPicker(int line);
    QCoro::Task<> save(bool andNew = false);

    // Run after every successful save, also when the sheet has been closed
    // (and deleted) while the save was under way.
    void setOnSaved(std::function<void()> onSaved) { m_onSaved = std::move(onSaved); }

private:
    QWidget* cardFor(int line);
    DocItemRow rowFor(int line);
    QComboBox* gstBox(int line, QWidget* parent);
    QLineEdit* lineField(int line, int which, QWidget* parent);
    void refreshFigures();
    void rebuildLines();
    void chainFields();
    void setSaving(bool saving);
    void showError(const QString& text);

    QList<Vendor> m_vendors;
    QList<Product> m_products;
    std::optional<int> m_editId;
    QList<purchase_order_display::OrderFormLine> m_lines;
    bool m_saving = false;
    bool m_savedAndNew = false;
    std::function<void()> m_onSaved;

    QComboBox* m_vendor = nullptr;
    PurchaseDateTile* m_orderDate = nullptr;
    PurchaseDateTile* m_delivery = nullptr;
    QPlainTextEdit* m_notes = nullptr;
    DocItemsSection* m_grid = nullptr;
    QLabel* m_total = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_save = nullptr;
    SaveAndNewButton* m_saveNew = nullptr;
    SpinnerRing* m_ring = nullptr;
    QHash<int, QPointer<QLabel>> m_cardTotals;
    QPointer<QObject> m_chain;
};
