#include "core/utils/invoice_math.h"

#include <algorithm>

namespace {

const Money kHundred = 100;

// A percentage as a factor: exact for rates with up to four decimals, so the
// product that follows is rounded once.
Money percent(Money rate) {
    return rate / kHundred;
}

void addLine(InvoiceTotals& totals, const InvoiceLineAmounts& line) {
    totals.lines.append(line);
    totals.gross += line.gross;
    totals.totalDiscount += line.discount;
    totals.subtotal += line.taxable;
    totals.totalGst += line.gst;
}

void splitGst(InvoiceTotals& totals, bool interState) {
    if (interState) {
        totals.igst = totals.totalGst;
    } else {
        totals.cgst = totals.totalGst / 2;
        totals.sgst = totals.cgst;
    }
}

void finish(InvoiceTotals& totals, bool roundOff) {
    totals.rawTotal = totals.base + totals.tcsAmount;
    totals.roundOff = roundOff ? InvoiceMath::roundOffAmount(totals.rawTotal) : Money();
    totals.grandTotal = totals.rawTotal + totals.roundOff;
}

}  // namespace

InvoiceLineAmounts InvoiceMath::line(const InvoiceLineInput& input, bool interState) {
    InvoiceLineAmounts a;
    a.gross = input.quantity * input.price;
    a.discount = a.gross * percent(input.discountPercent);
    a.taxable = a.gross - a.discount;
    a.gst = a.taxable * percent(input.gstRate);
    if (interState) {
        a.igst = a.gst;
    } else {
        a.cgst = a.gst / 2;
        a.sgst = a.cgst;
    }
    a.total = a.taxable + a.gst;
    return a;
}

InvoiceTotals InvoiceMath::invoice(const InvoiceTotalsInput& input) {
    InvoiceTotals t;
    for (const InvoiceLineInput& in : input.lines) addLine(t, line(in, input.interState));
    splitGst(t, input.interState);
    t.flatDiscount = input.flatDiscount;
    t.base = std::max(Money(), t.subtotal + t.totalGst - input.flatDiscount);
    t.tcsAmount = tcsAmount(t.base, input.tcsRate);
    finish(t, input.roundOff);
    return t;
}

InvoiceTotals InvoiceMath::quotation(const QList<InvoiceLineInput>& lines, bool interState,
                                     bool roundOff) {
    InvoiceTotals t;
    for (InvoiceLineInput in : lines) {
        in.discountPercent = Money();
        addLine(t, line(in, interState));
    }
    splitGst(t, interState);
    t.base = t.subtotal + t.totalGst;
    finish(t, roundOff);
    return t;
}

Money InvoiceMath::tcsAmount(Money base, Money ratePercent) {
    return (base * percent(ratePercent)).round(2);
}

Money InvoiceMath::roundOffAmount(Money rawTotal) {
    const Money toPaise = rawTotal.round(2);
    return (toPaise.round(0) - toPaise).round(2);
}

Money InvoiceMath::estimatedProfit(Money subtotal, Money totalGst, Money flatDiscount,
                                   Money estimatedCost) {
    const Money withGst = subtotal + totalGst;
    const Money discountOnTaxable =
        withGst.isPositive() ? flatDiscount * subtotal / withGst : Money();
    return subtotal - discountOnTaxable - estimatedCost;
}
