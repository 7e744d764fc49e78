#include "core/utils/invoice_math.h"

#include "core/utils/quotation_round_off.h"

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

// Within the state the tax is two equal halves, each the taxable value at
// half the rate taken to the paisa, and the GST is their sum; so CGST = SGST
// on every figure the form shows and the server stores. Between states it is
// one IGST.
void splitGst(InvoiceTotals& totals, bool interState) {
    if (interState) {
        totals.igst = totals.totalGst;
    } else {
        totals.cgst = (totals.totalGst / 2).round(2);
        totals.sgst = totals.cgst;
        totals.totalGst = totals.cgst + totals.sgst;
    }
}

constexpr qint64 kUnitsPerPaisa = Money::kScale / 100;

qint64 floorDiv(qint64 a, qint64 b) {
    const qint64 q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

// Splits `total` (already to the paisa) over `parts` (exact, summing to about
// `total`): each part rounded down to the paisa, then the paise left over go
// one each to the parts with the largest remainders, earlier lines first on
// a tie. The shares add up to `total` exactly.
QList<Money> allocate(Money total, const QList<Money>& parts) {
    QList<qint64> paise;
    QList<qint64> remainders;
    qint64 sum = 0;
    for (const Money& part : parts) {
        const qint64 down = floorDiv(part.units(), kUnitsPerPaisa);
        paise << down;
        remainders << part.units() - down * kUnitsPerPaisa;
        sum += down;
    }
    qint64 left = total.units() / kUnitsPerPaisa - sum;
    QList<qsizetype> order;
    for (qsizetype i = 0; i < parts.size(); ++i) order << i;
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return remainders[a] > remainders[b]; });
    // `left` lies between 0 and the number of parts when the parts sum to
    // `total` before rounding; the loops also keep the sum exact otherwise.
    for (qsizetype k = 0; left > 0 && !order.isEmpty(); k = (k + 1) % order.size(), --left)
        ++paise[order[k]];
    for (qsizetype k = order.size() - 1; left < 0 && !order.isEmpty();
         k = (k == 0 ? order.size() - 1 : k - 1), ++left)
        --paise[order[k]];
    QList<Money> out;
    for (qint64 p : paise) out << Money::fromUnits(p * kUnitsPerPaisa);
    return out;
}

// Lines and the sums over them, to the paisa (see InvoiceMath::storedInvoice),
// the subtotal and GST of the whole given to the paisa. Within the state the
// GST is the exact document's two halves, each already to the paisa
// (splitGst), so `totalGst` is twice its half.
InvoiceTotals toPaisa(const InvoiceTotals& exact, bool interState, Money subtotal, Money totalGst) {
    QList<Money> gross, taxable, tax;
    for (const InvoiceLineAmounts& l : exact.lines) {
        gross << l.gross;
        taxable << l.taxable;
        // Within the state each line's share is of the half; its GST is twice it.
        tax << (interState ? l.gst : l.gst / 2);
    }
    const QList<Money> grossShares = allocate(exact.gross.round(2), gross);
    const QList<Money> taxableShares = allocate(subtotal, taxable);
    const QList<Money> taxShares = allocate(interState ? totalGst : exact.cgst, tax);
    InvoiceTotals t;
    for (qsizetype i = 0; i < exact.lines.size(); ++i) {
        InvoiceLineAmounts a;
        a.gross = grossShares[i];
        a.taxable = taxableShares[i];
        a.discount = a.gross - a.taxable;
        if (interState) {
            a.igst = taxShares[i];
        } else {
            a.cgst = taxShares[i];
            a.sgst = taxShares[i];
        }
        a.gst = a.igst + a.cgst + a.sgst;
        a.total = a.taxable + a.gst;
        addLine(t, a);
        t.cgst += a.cgst;
        t.sgst += a.sgst;
        t.igst += a.igst;
    }
    return t;
}

// The subtotal and GST of the whole each rounded once.
InvoiceTotals toPaisa(const InvoiceTotals& exact, bool interState) {
    return toPaisa(exact, interState, exact.subtotal.round(2), exact.totalGst.round(2));
}

using RoundOffRule = Money (*)(Money rawTotal);

void finish(InvoiceTotals& totals, bool roundOff,
            RoundOffRule rule = &InvoiceMath::roundOffAmount) {
    totals.rawTotal = totals.base + totals.tcsAmount;
    totals.roundOff = roundOff ? rule(totals.rawTotal) : Money();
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
    finish(t, roundOff, &quotationRoundOff);
    return t;
}

InvoiceTotals InvoiceMath::storedInvoice(const InvoiceTotalsInput& input) {
    InvoiceTotals t = toPaisa(invoice(input), input.interState);
    t.flatDiscount = input.flatDiscount.round(2);
    t.base = std::max(Money(), t.subtotal + t.totalGst - t.flatDiscount);
    t.tcsAmount = tcsAmount(t.base, input.tcsRate);
    finish(t, input.roundOff);
    return t;
}

InvoiceTotals InvoiceMath::storedQuotation(const QList<InvoiceLineInput>& lines, bool interState,
                                           bool roundOff) {
    InvoiceTotals t = toPaisa(quotation(lines, interState, roundOff), interState);
    t.base = t.subtotal + t.totalGst;
    finish(t, roundOff, &quotationRoundOff);
    return t;
}

BillFigures InvoiceMath::bill(const QList<InvoiceLineInput>& lines, bool interState, bool roundOff,
                              Money tdsRatePercent) {
    BillFigures f;
    f.totals = quotation(lines, interState, roundOff);
    f.tds = tcsAmount(f.totals.subtotal, tdsRatePercent);
    f.payable = f.totals.grandTotal - f.tds;
    return f;
}

BillFigures InvoiceMath::storedBill(const QList<InvoiceLineInput>& lines, bool interState,
                                    bool roundOff, Money tdsRatePercent) {
    const BillFigures shown = bill(lines, interState, roundOff, tdsRatePercent);
    // The round-off is already to the paisa, so the grand total rounds as
    // the raw total does; the GST never comes out below zero.
    const Money subtotal = shown.totals.subtotal.round(2);
    const Money grandTotal = shown.totals.grandTotal.round(2);
    BillFigures f;
    f.totals =
        toPaisa(shown.totals, interState, subtotal, grandTotal - subtotal - shown.totals.roundOff);
    f.totals.base = f.totals.subtotal + f.totals.totalGst;
    f.totals.rawTotal = f.totals.base;
    f.totals.roundOff = shown.totals.roundOff;
    f.totals.grandTotal = grandTotal;
    f.tds = shown.tds;
    f.payable = f.totals.grandTotal - f.tds;
    return f;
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
