/*
 * Reads the detail of a purchase bill and derives the texts, tones, totals and lock rules shown
 * for it. The raw JSON is kept beside the typed fields, so the edit form gets what the server sent
 * while the screen uses the parsed values. A detail starts from fromRecord, and each later reply
 * goes through fromReply, which takes the previous detail as its fallback. The display functions
 * hold no state and work only from their arguments; the lock reason from editBlockedReason is in
 * the form deleteQuestion takes.
 */
#include "core/models/purchase_bill_detail.h"

#include "core/models/json_fields.h"
#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

using namespace jsonfields;

namespace {

QString money(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

}  // namespace

PurchaseBillLine PurchaseBillLine::fromJson(const QJsonObject& o) {
    PurchaseBillLine l;
    l.productName = text(o, QLatin1String("product_name"));
    l.quantity = jsonTextForm(either(o, QLatin1String("qty_display"), QLatin1String("quantity")));
    // The unit actually used on the line wins; the plain unit fills in when unit_used is missing
    // or empty.
    const QString used = text(o, QLatin1String("unit_used"));
    l.unit = used.isEmpty() ? text(o, QLatin1String("unit")) : used;
    l.price = parseMoney(at(o, "price"));
    l.gstRate = textForm(o, QLatin1String("gst_rate"));
    l.total = parseMoney(at(o, "total"));
    return l;
}

PurchaseBillDetail PurchaseBillDetail::fromRecord(const QJsonObject& record) {
    PurchaseBillDetail d;
    d.record = record;
    d.bill = PurchaseBill::fromJson(record);
    const auto lock = record.constFind(QStringLiteral("edit_blocked_reason"));
    // Presence of the key and its value are kept apart. With a null value hasLockKey is true and
    // lockValue stays empty, which means the server has cleared the bill for editing; without the
    // key the local paid rule decides.
    d.hasLockKey = lock != record.constEnd() && !lock->isUndefined();
    if (d.hasLockKey && !lock->isNull())
        d.lockValue = jsonTextForm(*lock);
    d.availableAdvance = parseMoney(at(record, "available_advance"));
    return d;
}

PurchaseBillDetail PurchaseBillDetail::fromReply(const QJsonObject& reply,
                                                 const PurchaseBillDetail& current) {
    const QJsonValue invoice = reply.value(QStringLiteral("invoice"));
    // Without an invoice object the whole current detail is copied, lock and advance included. Its
    // lines are then dropped below, so they come from this reply alone.
    PurchaseBillDetail d = invoice.isObject() ? fromRecord(invoice.toObject()) : current;
    d.itemRecords = QJsonArray();
    d.items.clear();
    for (const QJsonValue& v : reply.value(QStringLiteral("items")).toArray()) {
        if (!v.isObject())
            continue;
        // Both lists grow together and skip the same entries, so index i is the same line in
        // itemRecords and in items.
        d.itemRecords.append(v);
        d.items.append(PurchaseBillLine::fromJson(v.toObject()));
    }
    return d;
}

QJsonObject PurchaseBillDetail::editArgument() const {
    QJsonObject out = record;
    // Works on a copy and replaces an items key the record may already have, so record itself
    // stays as received.
    out.insert(QStringLiteral("items"), itemRecords);
    return out;
}

namespace purchase_bill_display {

QString statusText(const PurchaseBill& bill) {
    return bill.paymentStatus.isEmpty() ? QStringLiteral("UNPAID") : bill.paymentStatus;
}

StatusTone listStatusTone(const QString& status) {
    return status == QLatin1String("PAID") ? StatusTone::Success : StatusTone::Danger;
}

StatusTone badgeTone(const QString& status) {
    if (status == QLatin1String("PAID"))
        return StatusTone::Success;
    if (status == QLatin1String("PARTIAL"))
        return StatusTone::Warning;
    return StatusTone::Danger;
}

bool isPaidOrPartial(const PurchaseBill& bill) {
    // The status is compared in upper case, so "unpaid" counts as UNPAID too. An empty status
    // reads as UNPAID, and then the paid amount decides: 50 paid on such a bill still makes it
    // partly paid.
    if (statusText(bill).toUpper() != QLatin1String("UNPAID"))
        return true;
    return bill.paidAmount.isPositive();
}

std::optional<QString> editBlockedReason(const PurchaseBillDetail& detail) {
    // The server's word comes first, even when it means "not locked": a PAID bill whose key is
    // null gives no reason here, and the paid rule below is not reached.
    if (detail.hasLockKey)
        return detail.lockValue;
    if (isPaidOrPartial(detail.bill))
        return kPaidLockReason;
    return std::nullopt;
}

QString title(const QString& invoiceNumber) {
    return QStringLiteral("Purchase #") + invoiceNumber;
}

QString pdfName(const PurchaseBill& bill) {
    return bill.invoiceNumber.isEmpty() ? QStringLiteral("purchase_invoice") : bill.invoiceNumber;
}

QString signedAmount(Money amount) {
    // The sign is written by hand and the amount negated first, so -0.40 shows as "- " followed by
    // the formatted 0.40 and carries one sign.
    return amount.isNegative() ? QStringLiteral("- ") + money(-amount)
                               : QStringLiteral("+ ") + money(amount);
}

QString itemSubtitle(const PurchaseBillLine& line) {
    return line.quantity + QLatin1Char(' ') + line.unit + QStringLiteral(" × ") +
           money(line.price) + QStringLiteral(" | GST: ") + line.gstRate + QLatin1Char('%');
}

QString listSubtitle(const PurchaseBill& bill) {
    return bill.invoiceNumber + QStringLiteral(" \u2022 ") + bill.date;
}

QVariant listRole(const PurchaseBill& bill, int role) {
    switch (role) {
        case Qt::DisplayRole:
            return bill.vendorName;
        case SubtitleRole:
            return listSubtitle(bill);
        case TotalTextRole:
            return CurrencyUtils::formatNoDecimal(bill.total.toDouble());
        case StatusRole:
            return statusText(bill);
        case StatusToneRole:
            return int(listStatusTone(statusText(bill)));
        default:
            // Roles not listed give an invalid QVariant, which Qt views treat as no data.
            return {};
    }
}

// Builds the rows in the order they are shown. Subtotal, Grand Total and Paid are there for every
// bill; the others depend on their amount. With a total of 1000 and TDS of 20, the TDS row shows
// "- " and 20 and the payable row shows 980.
QList<TotalRow> totals(const PurchaseBillDetail& detail) {
    const PurchaseBill& b = detail.bill;
    QList<TotalRow> rows;
    rows << TotalRow{QStringLiteral("Subtotal"), money(b.subtotal)};
    const std::pair<const char*, Money> taxes[] = {{"CGST Input Credit", b.cgst},
                                                   {"SGST Input Credit", b.sgst},
                                                   {"IGST Input Credit", b.igst}};
    for (const auto& [label, amount] : taxes)
        if (amount.isPositive())
            rows << TotalRow{QString::fromLatin1(label), money(amount)};
    // Tested against zero and not for being positive, because rounding can go down as well as up.
    if (!b.roundOff.isZero())
        rows << TotalRow{QStringLiteral("Round Off"), signedAmount(b.roundOff)};
    rows << TotalRow{QStringLiteral("Grand Total"), money(b.total), std::nullopt, true, true};
    if (b.tdsAmount.isPositive()) {
        rows << TotalRow{QStringLiteral("TDS ") + b.tdsSection + QStringLiteral(" @ ") +
                             b.tdsRate.toString() + QLatin1Char('%'),
                         QStringLiteral("- ") + money(b.tdsAmount)};
        rows << TotalRow{QStringLiteral("Payable to vendor"), money(b.total - b.tdsAmount)};
    }
    rows << TotalRow{QStringLiteral("Paid"), money(b.paidAmount), StatusTone::Success};
    if (b.dueAmount.isPositive())
        rows << TotalRow{QStringLiteral("Due"), money(b.dueAmount), StatusTone::Danger, true};
    if (detail.availableAdvance.isPositive())
        rows << TotalRow{QStringLiteral("Vendor Advance Available"), money(detail.availableAdvance),
                         StatusTone::Brand};
    return rows;
}

QString deleteQuestion(const PurchaseBill& bill, const std::optional<QString>& lockReason) {
    // The reason is joined on after arg() has run, so a "%1" inside it would stay plain text.
    if (lockReason)
        return QStringLiteral("Purchase invoice %1 cannot be deleted. ").arg(bill.invoiceNumber) +
               *lockReason;
    return QStringLiteral(
               "Delete purchase invoice %1? This will reverse the stock it added and cannot be "
               "undone.")
        .arg(bill.invoiceNumber);
}

std::optional<Money> readPaymentAmount(const QString& text) {
    const std::optional<Money> amount = readTypedNumber(text.trimmed());
    // Text that is no number, zero and negative amounts all end as none, so the caller has one
    // case to handle.
    if (!amount || !amount->isPositive())
        return std::nullopt;
    return amount;
}

QString paymentPrefill(Money due) {
    // Two decimals are kept even for whole amounts, so 1250.5 becomes "1250.50", a plain number
    // that readPaymentAmount can take back.
    return due.toString(2);
}

}  // namespace purchase_bill_display
