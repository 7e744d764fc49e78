#pragma once

#include "core/models/purchase_bill.h"
#include "core/models/status_tone.h"
#include "core/utils/money.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QVariant>
#include <optional>

// One line of a purchase bill as its detail shows it; texts as sent.
struct PurchaseBillLine {
    QString productName;
    QString quantity;  // qty_display, else quantity
    QString unit;      // unit_used when not empty, else unit
    Money price;
    QString gstRate;  // as sent
    Money total;

    static PurchaseBillLine fromJson(const QJsonObject& o);

    friend bool operator==(const PurchaseBillLine&, const PurchaseBillLine&) = default;
};

// A purchase bill as its detail screen holds it: the record exactly as it
// came (the route argument, then the `invoice` of each detail reply) and its
// lines, which go unchanged to the PDF renderer and the edit form, read once
// into typed fields for the screen.
struct PurchaseBillDetail {
    QJsonObject record;
    QJsonArray itemRecords;
    PurchaseBill bill;
    QList<PurchaseBillLine> items;
    // `edit_blocked_reason`: the server decides when the key is there, a
    // null value meaning "not locked" and any other value the reason.
    bool hasLockKey = false;
    std::optional<QString> lockValue;
    Money availableAdvance;

    // The bill of a map alone (the route argument), without lines.
    static PurchaseBillDetail fromRecord(const QJsonObject& record);
    // An invoice_detail reply: `invoice` (missing or not an object: the
    // `current` bill stays) and `items` (missing: none).
    static PurchaseBillDetail fromReply(const QJsonObject& reply,
                                        const PurchaseBillDetail& current);

    // The record with its lines under `items`: what the edit form receives.
    QJsonObject editArgument() const;
};

// The display and lock rules of a purchase bill's list row and detail.
namespace purchase_bill_display {

inline const QString kPaidLockReason = QStringLiteral(
    "Paid or partially paid vendor bills cannot be edited. Delete the payment first if you need "
    "to change it.");

// `payment_status` as sent; "UNPAID" when missing.
QString statusText(const PurchaseBill& bill);
// The list's pill: green only for exactly "PAID", red for any other status.
StatusTone listStatusTone(const QString& status);
// The detail's badge: green "PAID", amber "PARTIAL", red anything else.
StatusTone badgeTone(const QString& status);

// A status other than "UNPAID" (any case), or something paid.
bool isPaidOrPartial(const PurchaseBill& bill);
// Why the bill may not be edited or deleted; none when it may.
std::optional<QString> editBlockedReason(const PurchaseBillDetail& detail);

// "Purchase #" and the number.
QString title(const QString& invoiceNumber);
// The PDF's file name: the number, else "purchase_invoice".
QString pdfName(const PurchaseBill& bill);
// "+ ₹x" for x ≥ 0, "- ₹|x|" below.
QString signedAmount(Money amount);
// "<quantity> <unit> × <price> | GST: <rate>%".
QString itemSubtitle(const PurchaseBillLine& line);
// The list row's second line: number " • " date.
QString listSubtitle(const PurchaseBill& bill);
// What a bill list row shows: Qt::DisplayRole the vendor, then these roles.
enum ListRole {
    SubtitleRole = Qt::UserRole + 1,
    TotalTextRole,   // the total in whole rupees
    StatusRole,      // statusText
    StatusToneRole,  // listStatusTone, as an int
};
QVariant listRole(const PurchaseBill& bill, int role);

// One row of the totals under the lines.
struct TotalRow {
    QString label;
    QString value;
    std::optional<StatusTone> tone;  // the amount's ink
    bool bold = false;
    bool dividerBefore = false;
};
QList<TotalRow> totals(const PurchaseBillDetail& detail);

// The delete dialog's text for a bill that may (no reason) or may not be deleted.
QString deleteQuestion(const PurchaseBill& bill, const std::optional<QString>& lockReason);

// A payment amount typed in the dialog: a number above 0, else none.
std::optional<Money> readPaymentAmount(const QString& text);
// The dialog's first amount: the due with two decimals, no grouping.
QString paymentPrefill(Money due);

}  // namespace purchase_bill_display
