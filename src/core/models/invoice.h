#pragma once

#include "core/models/json_fields.h"
#include "core/models/paginated_result.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// One line of a sales invoice.
struct InvoiceItem {
    int id = 0;
    int productId = 0;
    QString productName;
    QString hsnCode;
    QString unit = QStringLiteral("Pcs");
    Money quantity;
    Money rate;      // "rate", alias "price"
    Money discount;  // the line's discount as the server sends it
    Money gstRate;
    Money taxableAmount;
    Money gstAmount;
    Money cgst;
    Money sgst;
    Money igst;
    Money totalAmount;  // "total_amount", alias "total"
    std::optional<Money> qtyDisplay;
    QString unitUsed;
    QString serialNos;  // comma-separated, as the server sends them
    QString description;
    CustomFields customFields;

    // The unit the line was billed in: unit_used when set, else the unit.
    QString billedUnit() const { return unitUsed.isEmpty() ? unit : unitUsed; }

    // Never fails: every field has a lenient reading.
    static InvoiceItem fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const InvoiceItem&, const InvoiceItem&) = default;
};

// A sales invoice.
struct Invoice {
    int id = 0;
    QString invoiceNumber;
    QString date;  // ISO date as sent
    QString dueDate;
    int partyId = 0;  // "party_id", alias "customer_id"
    QString partyName;
    QString partyPhone;
    QString partyGstin;
    QString partyAddress;
    QString partyState;
    // Read from true, any non-zero number or "1" alike; written as 1 or 0.
    bool isInterState = false;
    QString invoiceType;  // "TAX_INVOICE", "BILL_OF_SUPPLY", "PROFORMA"; empty when not sent
    // Whether the invoice was saved with round-off on; none when not sent.
    std::optional<bool> roundOffEnabled;
    Money subtotal;
    Money totalDiscount;  // alias "discount"
    Money totalCgst;      // alias "cgst"
    Money totalSgst;      // alias "sgst"
    Money totalIgst;      // alias "igst"
    Money totalTax;
    Money totalAmount;  // alias "total"
    Money paidAmount;
    Money dueAmount;
    QString paymentStatus = QStringLiteral("UNPAID");
    QString paymentMode = QStringLiteral("Cash");
    QString notes;
    Money flatDiscount;
    Money roundOff;
    QString irn;
    QString ackNo;
    QString ackDate;
    QString signedQr;
    QString ewbNo;
    std::optional<int> salesmanId;
    QString tcsSection;
    Money tcsRate;
    Money tcsAmount;
    QList<InvoiceItem> items;
    // Sent by the server's detail reply only and never written back: when
    // the key was present, the reason alone decides whether editing is
    // refused (none: allowed); when absent, the screen applies its own rule.
    std::optional<QString> editBlockedReason;
    bool hasEditBlockedReason = false;

    bool isPaid() const { return paymentStatus == QLatin1String("PAID"); }
    bool isPartial() const { return paymentStatus == QLatin1String("PARTIAL"); }

    // Raises ParseError when "items" is neither a list nor missing/null, or
    // holds an element that is not an object.
    static Invoice fromJson(const QJsonObject& o);
    QJsonObject toJson() const;

    friend bool operator==(const Invoice&, const Invoice&) = default;
};

// One page of sales invoices.
using InvoicePage = PaginatedResult<Invoice>;

// What the server answers when it makes a credit note from an invoice. A
// write queued offline answers without a number.
struct CreatedCreditNote {
    QString number;  // "CN-0001"
    bool success = false;

    static CreatedCreditNote fromJson(const QJsonObject& reply);
};
