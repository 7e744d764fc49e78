#pragma once

#include "core/models/combined_invoice_source.h"
#include "core/utils/money.h"

#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QString>

// One line of a pending sales order.
struct PendingOrderItem {
    int productId = 0;  // 0 when missing or not a whole number
    QString productName;
    Money quantity;
    Money price;
    Money discountPercent;
    Money gstRate;

    friend bool operator==(const PendingOrderItem&, const PendingOrderItem&) = default;
};

// A sales order no invoice has billed yet.
struct PendingOrder {
    qint64 id = 0;          // 0 when missing or not a whole number
    qint64 customerId = 0;  // likewise
    QString partyName;      // "Customer" when missing
    QString orderNumber;
    Money total;
    QString date;  // ISO, as sent
    QString status;
    QString interStateText;  // the text form of is_inter_state
    QList<PendingOrderItem> items;

    static PendingOrder fromJson(const QJsonObject& o);
    friend bool operator==(const PendingOrder&, const PendingOrder&) = default;
};

// A delivery challan no invoice has billed yet; it carries no lines here.
struct PendingChallan {
    qint64 id = 0;
    qint64 customerId = 0;
    QString partyName;
    QString challanNumber;
    QString date;
    QString notes;

    static PendingChallan fromJson(const QJsonObject& o);
    friend bool operator==(const PendingChallan&, const PendingChallan&) = default;
};

// What the server offers to bill together.
struct CombinableDocuments {
    QList<PendingOrder> orders;
    QList<PendingChallan> challans;
};

// A customer with pending documents.
struct PendingParty {
    qint64 customerId = 0;
    QString name;
    int orders = 0;
    int challans = 0;

    friend bool operator==(const PendingParty&, const PendingParty&) = default;
};

namespace CombineRules {

// The customers of the documents, each named after its last document seen
// (orders, then challans), sorted by name in lower case.
QList<PendingParty> parties(const CombinableDocuments& docs);

// "Name  (2 orders, 1 challan)"
QString partyLabel(const PendingParty& party);

// A customer's pending orders (challans), in list order.
QList<PendingOrder> ordersOf(const CombinableDocuments& docs, qint64 customerId);
QList<PendingChallan> challansOf(const CombinableDocuments& docs, qint64 customerId);

// Order card: "SO-0001 • ₹1,180.00"; "05-04-2024 • PENDING\nPen × 2.0, Ink × 1.5".
QString orderTitle(const PendingOrder& order);
QString orderSubtitle(const PendingOrder& order);
// Challan card: the number; "05-04-2024" and " • <notes>" when there are notes.
QString challanSubtitle(const PendingChallan& challan);

// "Create invoice from <n> document(s)", or "Select orders / challans" for 0.
QString createButtonText(int selected);

// The invoice source of the selected documents of one customer: lines of
// the selected orders (list order, items in order; no product or no
// quantity: left out; never merged), the first selected order's inter-state
// flag (none without orders), notes "Orders: … | Challans: …".
CombinedInvoiceSource buildSource(const CombinableDocuments& docs, qint64 customerId,
                                  const QSet<qint64>& orderIds, const QSet<qint64>& challanIds);

}  // namespace CombineRules
