#pragma once

#include "core/models/document_entry.h"
#include "core/models/sales_doc_detail.h"
#include "core/models/sales_request.h"

#include <QDate>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// The quotation, proforma invoice and sales order entry form without its
// widgets: on top of the shared document entry, the second date, the
// totals of these documents, prefill from a saved record, the request it
// sends and the texts that differ between the kinds.

// Which document the form enters. A quotation and a proforma invoice are one
// server record told apart by its proforma flag.
enum class SalesDocKind { Quotation, Proforma, Order };

// The lines of these documents carry no discount, description, alternate
// unit or serial numbers.
using QuotationLine = DocumentLine;

class QuotationEntry : public DocumentEntry {
public:
    // A new document of `kind` (for a quotation route, Quotation or
    // Proforma): one new line, dated `now`, round-off as the business setting.
    static QuotationEntry newForm(SalesDocKind kind, bool roundOffSetting, const QDateTime& now);

    // Valid until (quotations and proformas) or expected delivery (orders).
    std::optional<QDate> extraDate;
    // The saved document being edited, with its lines.
    std::optional<SalesDoc> editRecord;

    bool isEdit() const override { return editRecord.has_value(); }
    QJsonObject draftState() const override;
    bool isOrder() const { return m_kind == SalesDocKind::Order; }
    // The route's kind for a new document; the record's own flag on edit.
    bool isProforma() const;
    // The kind as saved: Order, or Quotation / Proforma by isProforma().
    SalesDocKind kind() const;

    // --- totals (live; only the round-off rounds) ---
    InvoiceTotals totals() const override;

    // --- set-up and prefill ---
    // Customer (from `customers`, none when missing), date and GST type of
    // the previous document, then the automatic GST type.
    void applyCarry(const CarryOver& carry, const QList<Customer>& customers,
                    const std::optional<QJsonObject>& business);
    // Edit mode from a saved document with its lines: the customer and
    // products from the lists, else stand-ins built from the document.
    void prefill(const SalesDoc& record, const QList<Customer>& customers,
                 const QList<Product>& products, const std::optional<QJsonObject>& business);

    // --- lines ---
    // Puts the product on the line: its sale price ("250.0") and GST rate;
    // the quantity stays.
    void applyProduct(int line, const Product& product) override;

    // --- save ---
    // The first check that fails; none when the document may be sent.
    std::optional<SaveCheckFailure> checkBeforeSave() const;
    // The create or update request (without the update's id).
    SalesDocRequest request() const;
    // What the next form after Save & New starts from.
    CarryOver nextCarry() const;
    // The edited record's id; raises AppError when it has none.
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
    // The entry route of the next form and the detail route after a create.
    QString addRoute() const;
    QString detailRoute() const;

private:
    SalesDocKind m_kind = SalesDocKind::Quotation;
};
