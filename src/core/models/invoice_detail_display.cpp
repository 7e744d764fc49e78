/*
 * Turns one loaded invoice into the texts, rows and tones of its detail screen. The functions keep
 * no state and change nothing on the invoice, so they can be called in any order. Amounts stay
 * Money while the choices are made and become text at the end, through the money helper where a
 * currency format is wanted. Payment status is matched by exact text, here and through the
 * invoice's own isPaid and isPartial.
 */
#include "core/models/invoice_detail_display.h"

#include "core/utils/currency_utils.h"
#include "core/utils/decimal_text.h"

namespace InvoiceDetailDisplay {
namespace {

QString money(Money m) {
    return CurrencyUtils::format(m.toDouble());
}

TotalRow plain(const QString& label, const QString& value) {
    TotalRow r;
    r.label = label;
    r.value = value;
    return r;
}

}  // namespace

StatusTone statusTone(const QString& status) {
    if (status == QLatin1String("PAID"))
        return StatusTone::Success;
    if (status == QLatin1String("PARTIAL"))
        return StatusTone::Warning;
    return StatusTone::Danger;
}

// Rows are appended in display order. Subtotal, Grand Total and Paid are unconditional, while a
// tax, discount or TCS amount of zero or below leaves its row out.
QList<TotalRow> totals(const Invoice& inv) {
    QList<TotalRow> rows;
    rows << plain(QStringLiteral("Subtotal"), money(inv.subtotal));
    if (inv.totalCgst.isPositive())
        rows << plain(QStringLiteral("CGST"), money(inv.totalCgst));
    if (inv.totalSgst.isPositive())
        rows << plain(QStringLiteral("SGST"), money(inv.totalSgst));
    if (inv.totalIgst.isPositive())
        rows << plain(QStringLiteral("IGST"), money(inv.totalIgst));
    if (inv.flatDiscount.isPositive())
        rows << plain(QStringLiteral("Discount"), QStringLiteral("- ") + money(inv.flatDiscount));
    if (inv.tcsAmount.isPositive())
        rows << plain(QStringLiteral("TCS %1 @ %2%").arg(inv.tcsSection, decimalText(inv.tcsRate)),
                      QStringLiteral("+ ") + money(inv.tcsAmount));
    // Tested against zero rather than for above zero because rounding can go down. The sign is
    // written by hand and the amount passed as abs(), so -0.40 shows one minus in front of 0.40.
    if (!inv.roundOff.isZero())
        rows << plain(QStringLiteral("Round Off"),
                      (inv.roundOff.isNegative() ? QStringLiteral("- ") : QStringLiteral("+ ")) +
                          money(inv.roundOff.abs()));
    TotalRow divider;
    divider.divider = true;
    rows << divider;
    TotalRow grand = plain(QStringLiteral("Grand Total"), money(inv.totalAmount));
    grand.bold = true;
    rows << grand;
    TotalRow paid = plain(QStringLiteral("Paid"), money(inv.paidAmount));
    paid.tone = StatusTone::Success;
    rows << paid;
    if (inv.dueAmount.isPositive()) {
        TotalRow due = plain(QStringLiteral("Due"), money(inv.dueAmount));
        due.bold = true;
        due.tone = StatusTone::Danger;
        rows << due;
    }
    return rows;
}

QString lineSubtitle(const InvoiceItem& item) {
    const Money qty = item.qtyDisplay.value_or(item.quantity);
    // All four values go into one arg() call, so a percent sign inside a unit name is not taken
    // for a placeholder.
    return QStringLiteral("%1 %2 × %3 | GST: %4%")
        .arg(decimalText(qty), item.billedUnit(), money(item.rate), item.gstRate.toString(0));
}

std::optional<QString> lockReason(const Invoice& inv) {
    // The presence of the key is tested, not the reason: a PAID invoice whose key came as null
    // returns none here and never reaches the status rule below.
    if (inv.hasEditBlockedReason)
        return inv.editBlockedReason;
    if (inv.isPaid() || inv.isPartial())
        return QStringLiteral(
            "Paid or partially paid invoices cannot be edited. Create a credit "
            "note instead if you need to reverse it.");
    return std::nullopt;
}

QString irnLabel(const Invoice& inv) {
    return inv.irn.isEmpty() ? QStringLiteral("Enter IRN") : QStringLiteral("IRN ✓ — update");
}

QString ewayBillLabel(const Invoice& inv) {
    return inv.ewbNo.isEmpty() ? QStringLiteral("Enter e-way bill no.")
                               : QStringLiteral("EWB %1 — update").arg(inv.ewbNo);
}

// Only a fully paid invoice gets the refusal; a PARTIAL one gets the ordinary question.
QString deleteQuestion(const Invoice& inv) {
    if (inv.isPaid())
        return QStringLiteral(
                   "Invoice %1 is PAID and cannot be deleted. Create a credit note "
                   "instead.")
            .arg(inv.invoiceNumber);
    return QStringLiteral("Delete invoice %1? This will restore stock and cannot be undone.")
        .arg(inv.invoiceNumber);
}

QString paymentAmountText(const Invoice& inv) {
    return inv.dueAmount.toString(2);
}

std::optional<Money> readPaymentAmount(const QString& text) {
    const std::optional<Money> amount = readTypedNumber(text.trimmed());
    if (!amount || !amount->isPositive())
        return std::nullopt;
    return amount;
}

}  // namespace InvoiceDetailDisplay
