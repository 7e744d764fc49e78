#pragma once

#include "core/utils/money.h"

#include <QList>

// The arithmetic of sales documents, shared by the entry forms (live totals)
// and the server (stored totals), so both always show the same figures.
//
// Lines and sums are exact and never rounded; only the TCS amount, the
// round-off and, within the state, the two halves of the GST are rounded to
// the paisa, half away from zero. Whoever stores or shows a figure rounds it
// to two places at that point.

// One line as entered: quantity and price in the unit the line is entered in.
struct InvoiceLineInput {
    Money quantity = 1;
    Money price;
    Money discountPercent;
    Money gstRate;  // percent
};

struct InvoiceLineAmounts {
    Money gross;     // quantity × price
    Money discount;  // gross × discount %
    Money taxable;   // gross − discount
    Money gst;       // taxable × GST rate %
    Money cgst;      // gst ÷ 2 within the state, else 0
    Money sgst;
    Money igst;   // gst between states, else 0
    Money total;  // taxable + gst
};

struct InvoiceTotalsInput {
    QList<InvoiceLineInput> lines;
    bool interState = false;
    Money flatDiscount;  // rupees, taken off after GST
    Money tcsRate;       // percent; 0 when no TCS section is chosen
    bool roundOff = false;
};

struct InvoiceTotals {
    QList<InvoiceLineAmounts> lines;
    Money gross;          // Σ gross
    Money totalDiscount;  // Σ line discounts
    Money subtotal;       // Σ taxable
    Money totalGst;       // Σ GST between states; CGST + SGST within the state
    Money cgst;           // within the state: Σ GST ÷ 2 to the paisa (= SGST), else 0
    Money sgst;
    Money igst;  // totalGst between states, else 0
    Money flatDiscount;
    Money base;        // max(0, subtotal + GST − flat discount)
    Money tcsAmount;   // base × TCS rate %, to the paisa
    Money rawTotal;    // base + TCS
    Money roundOff;    // to the nearest rupee, to the paisa; 0 when off
    Money grandTotal;  // rawTotal + roundOff (not rounded again)
};

// A purchase bill's figures: its totals (the quotation arithmetic), the TDS
// withheld on its taxable subtotal and what is left to pay the vendor.
struct BillFigures {
    InvoiceTotals totals;
    Money tds;      // subtotal × TDS rate %, to the paisa
    Money payable;  // grandTotal − tds
};

class InvoiceMath {
public:
    static InvoiceLineAmounts line(const InvoiceLineInput& input, bool interState);

    // A sales invoice: line discounts, flat discount, TCS and round-off.
    static InvoiceTotals invoice(const InvoiceTotalsInput& input);

    // A quotation, proforma or sales order: no discounts and no TCS; the
    // lines' discountPercent is ignored and the raw total is not clamped.
    // The round-off is quotationRoundOff, these documents' own rule.
    static InvoiceTotals quotation(const QList<InvoiceLineInput>& lines, bool interState,
                                   bool roundOff);

    // The figures as stored and printed: the same document with every amount
    // to the paisa. The header's subtotal and IGST are the exact sums rounded
    // once; within the state CGST and SGST are each the exact half rounded
    // once, and the GST is their sum. Each line gets its share of them
    // (largest remainder), so the lines add up to the header, and a line's
    // CGST equals its SGST. Flat discount, TCS, round-off and grand total
    // follow from the rounded figures, so the header reconciles to the paisa.
    static InvoiceTotals storedInvoice(const InvoiceTotalsInput& input);
    static InvoiceTotals storedQuotation(const QList<InvoiceLineInput>& lines, bool interState,
                                         bool roundOff);

    // A purchase bill as its entry form shows it: exact lines and sums, the
    // TDS on the exact subtotal (tdsRate 0: none).
    static BillFigures bill(const QList<InvoiceLineInput>& lines, bool interState, bool roundOff,
                            Money tdsRatePercent);
    // The same bill as stored and printed, every amount to the paisa and
    // exactly the figures the form showed: the subtotal, the grand total and
    // the TDS are the form's, each rounded once; the GST is what the grand
    // total leaves after the subtotal and the round-off, shared over the
    // lines as storedQuotation shares it. So a bill is stored at the total
    // and TDS the user saw before saving.
    static BillFigures storedBill(const QList<InvoiceLineInput>& lines, bool interState,
                                  bool roundOff, Money tdsRatePercent);

    // base × rate ÷ 100, rounded to the paisa.
    static Money tcsAmount(Money base, Money ratePercent);

    // The amount that brings rawTotal, taken to the paisa, to the nearest
    // whole rupee, itself rounded to the paisa: 99.50 → +0.50, 99.49 → −0.49,
    // 100.456 → −0.46.
    static Money roundOffAmount(Money rawTotal);

    // Profit of a bill: the subtotal less the share of the flat discount
    // that falls on the taxable amount, less the estimated cost.
    static Money estimatedProfit(Money subtotal, Money totalGst, Money flatDiscount,
                                 Money estimatedCost);
};
