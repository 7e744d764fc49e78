#pragma once

#include "core/models/purchase_bill.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

// Purchase orders: the list rows, an order's detail with its lines and the
// bills made from it, the body of a save, the quantities of a receipt or a
// return, and what the server answers to those writes. Texts are kept as
// sent (dates included); figures read leniently, 0 when missing or not a
// number.

// An order as the list shows it; the detail adds the receipt status and the
// vendor's available advance.
struct PurchaseOrder {
    int id = 0;
    int vendorId = 0;
    QString vendorName;
    QString orderNumber;
    QString date;
    QString deliveryDate;  // empty: none
    Money orderedQuantity;
    Money receivedQuantity;
    Money total;
    QString status;  // "PENDING", "PARTIAL", "RECEIVED", … as sent
    QString notes;
    QString receiptStatus;
    Money availableAdvance;

    // Never fails: every field has a lenient reading.
    static PurchaseOrder fromJson(const QJsonObject& o);
    // The keys fromJson reads, so an order kept offline reads back the same.
    QJsonObject toJson() const;

    friend bool operator==(const PurchaseOrder&, const PurchaseOrder&) = default;
};

// One line of an order with how much of it came in and went back.
struct PurchaseOrderLine {
    int id = 0;
    int productId = 0;  // 0: a line without a product
    QString productName;
    QString description;
    Money quantity;
    Money receivedQuantity;
    Money pendingQuantity;
    Money returnedQuantity;
    Money netReceivedQuantity;  // received less returned: what may still go back
    QString unit;
    Money price;
    Money gstRate;
    Money total;

    static PurchaseOrderLine fromJson(const QJsonObject& o);
    // product_name when not empty, else the description.
    QString title() const;

    friend bool operator==(const PurchaseOrderLine&, const PurchaseOrderLine&) = default;
};

struct PurchaseOrderDetail {
    PurchaseOrder order;
    QList<PurchaseOrderLine> items;
    QList<PurchaseBill> linkedInvoices;

    friend bool operator==(const PurchaseOrderDetail&, const PurchaseOrderDetail&) = default;
};

// One line of an order being saved.
struct PurchaseOrderBodyLine {
    QString productId = QStringLiteral("0");  // the product's id as text; "0": none
    QString description;
    Money quantity;
    Money price;
    Money gstRate;
};

// The body of a new order or of an order's update: `vendor_id`, `date` and
// `delivery_date` (ISO, "" for none) and `notes` as text, `items` a list with
// each line's figures as decimal texts with at least one decimal ("5.0").
struct PurchaseOrderBody {
    QString vendorId;
    QString date;
    QString deliveryDate;
    QString notes;
    QList<PurchaseOrderBodyLine> items;

    QJsonObject toJson() const;
};

// How much of one order line a receipt takes in or a return sends back.
struct OrderLineQuantity {
    int orderItemId = 0;
    Money quantity;

    // `order_item_id` as a whole number, `quantity` as a JSON number.
    QJsonObject toJson() const;
};

// The answer to an order's save. A new order names its id and number; an
// update, or a save kept offline (queued), names neither.
struct PurchaseOrderSaved {
    int id = 0;
    QString orderNumber;
    QString message;
    bool queued = false;

    static PurchaseOrderSaved fromJson(const QJsonObject& reply);
};

// The answer to a receipt of goods: the bill it made (none when kept
// offline) and the vendor advance applied to that bill.
struct GoodsReceipt {
    std::optional<PurchaseBill> bill;
    Money advanceApplied;
    QString message;
    bool queued = false;

    static GoodsReceipt fromJson(const QJsonObject& reply);
};

// The answer to a purchase return: the number of the debit note it made
// (empty when kept offline).
struct PurchaseReturnResult {
    QString debitNumber;
    QString message;
    bool queued = false;

    static PurchaseReturnResult fromJson(const QJsonObject& reply);
};
