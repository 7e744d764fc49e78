#pragma once

#include "core/controllers/purchase_order_entry_controller.h"
#include "core/models/product.h"
#include "core/models/purchase_order.h"
#include "core/models/vendor.h"
#include "ui_base/widgets/document_entry_screen.h"

#include <QList>
#include <optional>

class PurchaseDateTile;

// The order form, in a sheet over the order list: a new purchase order, or
// an edit of a pending one, on the document entry base. A vendor from the
// list's vendors, the order and delivery dates, lines of an optional product
// (picked from the list's products), a description, quantity, rate and GST
// rate, and notes; the total has no tax split, discount or round-off.
// Ctrl+S saves, Ctrl+Shift+S saves and starts the next order with the same
// vendor (new orders only). The sheet ends saved once the server (or the
// offline queue) took the order.
class PurchaseOrderForm : public DocumentEntryScreen {
    Q_OBJECT
public:
    PurchaseOrderForm(QList<Vendor> vendors, QList<Product> products,
                      std::optional<PurchaseOrderDetail> edit, std::optional<int> carryVendorId,
                      QWidget* parent = nullptr);

    PurchaseOrderEntry& entry() { return m_controller->entry(); }
    const PurchaseOrderEntry& entry() const { return m_controller->entry(); }
    QList<DocumentLine>& lines() { return entry().items; }
    std::optional<int> vendorId() const { return entry().vendorId(); }

    QComboBox* vendorBox() const { return partyBox(); }
    PurchaseDateTile* orderDateTile() const { return m_orderDate; }
    PurchaseDateTile* deliveryDateTile() const { return m_delivery; }
    QLabel* totalLabel() const { return m_total; }
    // The line's total on its card (narrow layout), or null.
    QLabel* cardTotal(int line) const;

    void showProductPicker(int line) override;

protected:
    QString titleText() const override;
    QString dateLabel() const override;
    QString saveButtonText() const override;
    DocumentLineLook lineLook() const override;
    DocItemsSection::Columns gridColumns() const override;
    void buildForm(QVBoxLayout* form) override;
    QWidget* buildFigures(QWidget* bar) override;
    void refreshTotals(const InvoiceTotals& totals) override;
    DocumentSaveUi saveUi() override;
    QWidget* cardFor(int line) override;
    QString cardTotalsText(const DocumentLine& line) const override;

private:
    PurchaseOrderEntryController* m_controller = nullptr;
    PurchaseDateTile* m_orderDate = nullptr;
    PurchaseDateTile* m_delivery = nullptr;
    QLabel* m_total = nullptr;
};
