#pragma once

#include "core/models/invoice.h"
#include "core/models/status_tone.h"

#include <QList>
#include <QString>
#include <optional>

// What the sales invoice detail screen shows and decides, without widgets.
namespace InvoiceDetailDisplay {

// "PAID" success, "PARTIAL" warning, any other text danger (exact texts).
StatusTone statusTone(const QString& status);

// One row of the totals card; a divider row has no label.
struct TotalRow {
    QString label;
    QString value;
    bool bold = false;
    std::optional<StatusTone> tone;
    bool divider = false;

    friend bool operator==(const TotalRow&, const TotalRow&) = default;
};
// Subtotal, the taxes above 0, discount, TCS, round-off, a divider, the grand
// total, paid and (when above 0) due; amounts in the business currency.
QList<TotalRow> totals(const Invoice& invoice);

// "2.0 Box × ₹100.00 | GST: 18%": the shown quantity (qty_display when sent)
// with at least one decimal, the billed unit, the rate as money, the GST rate
// without decimals.
QString lineSubtitle(const InvoiceItem& item);

// Why the invoice may not be edited, or none: the server's reason when its
// row held the key (none when that was null), else the paid-or-partly-paid
// rule.
std::optional<QString> lockReason(const Invoice& invoice);

// The e-invoice menu's labels for the IRN and e-way bill entries.
QString irnLabel(const Invoice& invoice);
QString ewayBillLabel(const Invoice& invoice);

// The delete dialog's text; paid invoices offer no delete.
QString deleteQuestion(const Invoice& invoice);

// The payment dialog's first amount: the due amount with two decimals.
QString paymentAmountText(const Invoice& invoice);
// A typed payment amount, or none when it is missing, not a number or not
// above 0.
std::optional<Money> readPaymentAmount(const QString& text);

}  // namespace InvoiceDetailDisplay
