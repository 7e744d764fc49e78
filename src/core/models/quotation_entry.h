#pragma once

#include "core/models/carry_over.h"
#include "core/models/customer.h"
#include "core/models/product.h"
#include "core/utils/invoice_math.h"
#include "core/utils/money.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The quotation, proforma invoice and sales order entry form without its
// widgets: the lines as typed, the form's state, the totals it shows, set-up
// and prefill, the checks before a save, the request it sends and the texts
// that differ between the kinds. The screen binds its fields to these values.

// Which document the form enters. A quotation and a proforma invoice are one
// server record told apart by its proforma flag.
enum class SalesDocKind { Quotation, Proforma, Order };

// One editable line; every figure is computed from the texts on each call.
struct QuotationLine {
    std::optional<Product> product;
    QString qtyText = QStringLiteral("1");
    QString priceText;
    Money gstRate = 18;

    Money qty() const;    // typed, else 1
    Money price() const;  // typed, else 0
    Money taxable() const;
    Money gstAmount() const;
    Money total() const;
    InvoiceLineInput mathInput() const;
};

class QuotationEntry {
public:
    // A new document of `kind` (for a quotation route, Quotation or
    // Proforma): one new line, dated `now`, round-off as the business setting.
    static QuotationEntry newForm(SalesDocKind kind, bool roundOffSetting, const QDateTime& now);

    std::optional<Customer> customer;
    QDateTime date;
    // Valid until (quotations and proformas) or expected delivery (orders).
    std::optional<QDate> extraDate;
    bool isInterState = false;
    bool interStateManual = false;
    QList<QuotationLine> items = {QuotationLine()};
    QString notesText;
    bool roundOff = true;
    // The stored record being edited, with its `items`.
    std::optional<QJsonObject> editRecord;

    bool isEdit() const { return editRecord.has_value(); }
    bool isOrder() const { return m_kind == SalesDocKind::Order; }
    // The route's kind for a new document; the record's own flag on edit.
    bool isProforma() const;
    // The kind as saved: Order, or Quotation / Proforma by isProforma().
    SalesDocKind kind() const;

    // --- totals (live; only the round-off rounds) ---
    InvoiceTotals totals() const;

    // --- GST type ---
    // The automatic GST type from the place of supply, unless set by hand;
    // an unknown state on either side leaves it as it is.
    void applyAutoGstType(const std::optional<QJsonObject>& business);
    void setGstTypeByHand(bool interState);
    void useAutoGstType(const std::optional<QJsonObject>& business);

    // --- set-up and prefill ---
    // Customer (from `customers`, none when missing), date and GST type of
    // the previous document, then the automatic GST type.
    void applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                    const std::optional<QJsonObject>& business);
    // Edit mode from a stored record with its `items`: the customer and
    // products from the lists, else stand-ins built from the record.
    void prefill(const QJsonObject& record, const QList<Customer>& customers,
                 const QList<Product>& products, const std::optional<QJsonObject>& business);

    // --- lines ---
    // Puts the product on the line: its sale price ("250.0") and GST rate;
    // the quantity stays.
    void applyProduct(int line, const Product& product);
    // Removes the line unless it is the only one; false when nothing changed.
    bool removeItem(int line);

    // --- save ---
    // The first check that fails, as the message to show; none when the
    // document may be sent.
    std::optional<QString> checkBeforeSave() const;
    // The create or update body, key for key (without the update's id).
    QJsonObject requestBody() const;
    // What the next form after Save & New starts from.
    CarryOver nextCarry() const;
    // The edited record's id; raises AppError when it is not a whole number.
    int editId() const;

    // --- texts of the kind ---
    QString title() const;           // "New Quotation", "Edit Sales Order", …
    QString dateLabel() const;       // "Quotation Date" / "Order Date"
    QString extraDateLabel() const;  // "Valid Until (optional)" / "Expected Delivery"
    QString totalLabel() const;      // "Quotation Total", "Proforma Total", "Order Total"
    QString saveButtonText() const;  // "Save Quotation", "Update Order", …
    QString createdMessage() const;  // "Quotation created!", …
    QString updatedMessage() const;  // "Proforma Invoice updated!", …
    // The Save & New label: "Quotation QUO-0001", "Proforma", "Order SO-0002".
    QString savedAndNewLabel(const QString& number) const;
    // The reply key of a create ("quotation" / "order") and its number key.
    QString replyKey() const;
    QString numberKey() const;
    // The entry route of the next form and the detail route after a create.
    QString addRoute() const;
    QString detailRoute() const;

private:
    SalesDocKind m_kind = SalesDocKind::Quotation;
};
