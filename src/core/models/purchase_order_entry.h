#pragma once

#include "core/models/document_entry.h"
#include "core/models/purchase_order.h"
#include "core/models/vendor.h"
#include "core/utils/money.h"

#include <QDate>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The purchase order form without its widgets: the vendor (held in the shared
// entry's party slot), the order and delivery dates, the notes and the lines,
// each of an optional product, a description, a quantity, a rate and a GST
// rate. The figures are for display only and are kept unrounded: a line's
// total is its quantity × rate plus GST, the order's the sum of its lines;
// there is no tax split, discount or round-off.
class PurchaseOrderEntry : public DocumentEntry {
public:
    // A new order of one default line, dated `today`, for the vendor with
    // `vendorId` when it is among `vendors`.
    static PurchaseOrderEntry newForm(const QDate& today, const QList<Vendor>& vendors,
                                      std::optional<int> vendorId);
    // A pending order to edit: its vendor (none when not among `vendors`),
    // dates, notes and lines, a line's product looked up in `products`.
    static PurchaseOrderEntry fromSaved(const PurchaseOrderDetail& saved, const QDate& today,
                                        const QList<Vendor>& vendors,
                                        const QList<Product>& products);

    std::optional<QDate> deliveryDate;
    // The edited order's id.
    std::optional<int> editId;

    bool isEdit() const override { return editId.has_value(); }
    QJsonObject draftState() const override;

    // --- vendor ---
    std::optional<int> vendorId() const;

    // --- lines ---
    // Quantity "1" (an empty or unreadable one counts as 0) and GST at 0 %.
    DocumentLine newLine() const override;
    // The product's name as the description, its purchase price as the rate
    // and its GST rate; the quantity stays.
    void applyProduct(int line, const Product& product) override;
    // A saved line: its product from `products` (none when not there), its
    // description, else its product's name.
    static DocumentLine lineFromSaved(const PurchaseOrderLine& saved,
                                      const QList<Product>& products);

    // --- totals ---
    InvoiceTotals totals() const override;

    // --- save ---
    // A vendor, then every line's quantity above 0; lines without a
    // product, description or rate pass.
    std::optional<SaveCheckFailure> checkBeforeSave() const;
    PurchaseOrderBody body() const;
};
