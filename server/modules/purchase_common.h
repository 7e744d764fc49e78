#pragma once

// Shared pieces of /purchase.php: purchase bills as both the bill form and
// goods receipt against a purchase order make them, vendors and advances.
//
// A bill's totals are the quotation arithmetic (taxable = quantity × price, no
// discounts, optional round-off) plus TDS on the taxable subtotal; what the
// vendor is owed is total − TDS − paid. The vendor's balance carries that due
// for every live bill.

#include "core/utils/invoice_math.h"
#include "core/utils/money.h"
#include "modules/action_context.h"
#include "modules/sales_common.h"

#include <QJsonObject>
#include <QList>
#include <QString>
#include <optional>

class SqliteDb;

namespace srv::purchase {

void registerBillActions(ActionRegistry& registry);
void registerOrderActions(ActionRegistry& registry);
void registerReportActions(ActionRegistry& registry);

struct Vendor {
    qint64 id = 0;
    QString name, phone, gstin, state, pincode;
};
// The vendor of the caller's business named by `value`; 422 when missing or
// unknown.
Vendor vendor(ActionContext& ctx, const QJsonValue& value);

struct BillLine {
    qint64 productId = 0;  // 0: a free-text line (from a purchase order); moves no stock
    QString productName, hsnCode, unit;
    Money quantity;    // primary units: moves stock
    Money qtyDisplay;  // as entered: priced
    QString unitUsed;
    Money price;
    Money gstRate;
    QString batchNo, expiryDate, serialNos;
    qint64 orderItemId = 0;
};

struct BillDraft {
    Vendor vendor;
    QString date, dueDate, vendorInvoice, paymentMode, notes;
    bool interState = false, interStateManual = false, roundOff = false;
    QString tdsSection;
    Money tdsRate;
    QList<BillLine> lines;
    qint64 purchaseOrderId = 0;
};

struct BillTotals {
    InvoiceTotals totals;
    Money tdsAmount;  // to the paisa
    qint64 totalPaise() const;
    qint64 tdsPaise() const;
};
BillTotals billTotals(const BillDraft& d);

// Inserts a numbered bill with its lines and effects: stock in, vendor
// balance + what is due. Returns the new bill's id. `payNow` settles the
// bill at its date when the payment mode is not "Credit".
qint64 insertBill(ActionContext& ctx, const BillDraft& d, bool payNow);

// Books a payment of the bill: payment row, paid +, vendor balance −.
// Refuses an amount above the due.
void payBill(ActionContext& ctx, qint64 billId, qint64 amountPaise, const QString& mode,
             const QString& date, const QString& kind = QStringLiteral("bill"));

// What the vendor's advances still hold for new bills.
qint64 availableAdvancePaise(SqliteDb& db, qint64 businessId, qint64 vendorId);
// Draws the vendor's advance onto the bill's due; returns the amount applied.
qint64 applyAdvance(ActionContext& ctx, qint64 billId, const QString& date);

// Whether a bill from the vendor crosses states, by the place-of-supply rule
// the bill form applies (GSTINs first, else state names, else the vendor's
// PIN code); none when either side's state is unknown.
std::optional<bool> interStateByPlace(SqliteDb& db, qint64 businessId, const Vendor& v);
// A debit note of an amount with no lines (sales::AmountNote: the note
// form's and a Tally Debit Note voucher's), against the vendor's bill its
// reference names: within what is left on the bill, dated on or after it,
// taking back the bill's mix (its GST off the input tax, its taxable value
// off purchases and off what the bill's goods cost).
sales::SavedNote insertDebitNote(ActionContext& ctx, const sales::AmountNote& note);

// The business's round-off setting, for bills made without the form.
bool roundOffSetting(SqliteDb& db, qint64 businessId);

// The bill's list row (and the head of its detail).
QJsonObject billJson(const QVariantMap& row);
QJsonObject savedBill(SqliteDb& db, qint64 id);

}  // namespace srv::purchase
