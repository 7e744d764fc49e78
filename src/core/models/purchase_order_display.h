#pragma once

#include "core/models/product.h"
#include "core/models/purchase_order.h"
#include "core/models/purchase_records.h"
#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <optional>

class TableModel;

// What the purchase-order screens show and send, kept apart from widgets:
// status texts and tones, row and line texts, which actions an order offers
// and the two purchase report tables.
namespace purchase_order_display {

inline const QStringList kStatuses{QStringLiteral("PENDING"), QStringLiteral("PARTIAL"),
                                   QStringLiteral("RECEIVED"), QStringLiteral("CANCELLED")};

// A list row's status: as sent, "PENDING" when missing.
QString listStatus(const PurchaseOrder& order);
// An order detail's status: `status`, else `receipt_status`, else "PENDING".
QString detailStatus(const PurchaseOrder& order);
// RECEIVED green, PARTIAL amber, CANCELLED red, anything else blue.
StatusTone statusTone(const QString& status);

// "PO-1 • 2026-03-01 • Delivery: 2026-03-05\nOrdered: 5 • Received: 3".
QString rowSubtitle(const PurchaseOrder& order);

// 05/04/2024; "Not set" without a date.
QString dateText(const std::optional<QDate>& date);
// A date (or date-time) text read leniently; none when empty or unreadable.
std::optional<QDate> parseDate(const QString& text);
// "01/03/2026 - 15/03/2026".
QString rangeText(const QDate& from, const QDate& to);

// Which buttons an order's detail offers.
struct OrderActions {
    bool receive = false;
    bool purchaseReturn = false;
    bool payAdvance = true;
    bool edit = false;
    bool remove = false;

    friend bool operator==(const OrderActions&, const OrderActions&) = default;
};
OrderActions actionsFor(const PurchaseOrderDetail& detail, const std::optional<QString>& role);

// "Ordered: 5 • Received: 3 • Pending: 2 • Returned: 0".
QString lineQuantities(const PurchaseOrderLine& line);
// "Pcs @ ₹100.00 • GST 18%".
QString linePrice(const PurchaseOrderLine& line);
// "Desk (Pending 2.5)" / "Desk (Returnable 3.0)".
QString pendingLabel(const PurchaseOrderLine& line);
QString returnableLabel(const PurchaseOrderLine& line);
// The quantity a receipt starts with: the pending quantity as it is.
QString receiptPrefill(const PurchaseOrderLine& line);
// "2026-03-01 • PARTIAL • Due ₹120.50".
QString billSubtitle(const PurchaseBill& bill);

// The reports' tables: vendor, bills, paid, due, total / product, quantity,
// GST, total; a missing name reads "Unknown Vendor" / "Unknown Product".
void vendorReportTable(TableModel& model, const QList<PurchaseByVendorRow>& rows);
void productReportTable(TableModel& model, const QList<PurchaseByProductRow>& rows);
// The period a report sheet opens on: the list's range, else the month so far.
std::pair<QDate, QDate> reportPeriod(const std::optional<std::pair<QDate, QDate>>& listRange,
                                     const QDate& today);

}  // namespace purchase_order_display
