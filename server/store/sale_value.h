#pragma once

// What a sales invoice earned before its cost: its sale value, the subtotal
// less the share of the flat discount that falls on it (discount × subtotal ÷
// (subtotal + GST), rounded half away from zero), so neither GST nor TCS
// enters it. The rule and its SQL twin, defined once: the profit figures
// (figures.h) and what a credit note takes back of an invoice (note_gst.h)
// both read it.

#include <QString>

namespace srv {

class SaleValue {
public:
    static qint64 of(qint64 subtotalPaise, qint64 taxPaise, qint64 flatDiscountPaise);
    // The same in SQL over sales_invoices' columns; `alias` names the table
    // or is empty.
    static QString sql(const QString& alias = {});
};

}  // namespace srv
