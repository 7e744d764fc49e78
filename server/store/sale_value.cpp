/*
 * Works out the sale value in two forms, exact integer arithmetic in C++ and an expression to be
 * placed in a query. A change to one form has to be made in the other too, or figures read by
 * query would part from those worked in C++.
 */
#include "store/sale_value.h"

namespace srv {

// When subtotal and tax together are zero or less there is nothing to share the discount over, so
// the subtotal comes back whole; this also keeps the division below from a zero divisor. The
// product of two 64-bit amounts is taken in 128 bits so that it cannot overflow.
qint64 SaleValue::of(qint64 subtotalPaise, qint64 taxPaise, qint64 flatDiscountPaise) {
    const qint64 base = subtotalPaise + taxPaise;
    if (base <= 0)
        return subtotalPaise;
    // Half away from zero, as SQLite's ROUND in sql().
    const __int128 n = __int128(flatDiscountPaise) * subtotalPaise;
    // With subtotal 10000, tax 1800 and discount 500, n is 5000000 and base 11800: the share is
    // 423 with 8600 left over, twice which reaches 11800, so it becomes 424 and the value is 9576.
    __int128 share = n / base;
    const __int128 rest = n % base;
    // Division cuts toward zero and the remainder takes the sign of n, so the remainder's size is
    // compared and the share steps away from zero on the side of n.
    if (rest != 0 && 2 * (rest < 0 ? -rest : rest) >= base)
        share += n < 0 ? -1 : 1;
    return subtotalPaise - qint64(share);
}

QString SaleValue::sql(const QString& alias) {
    const QString t = alias.isEmpty() ? QString() : alias + QLatin1Char('.');
    // The 1.0 makes the product a real number, as SQLite would otherwise divide integers and drop
    // the fraction before ROUND sees it. The CASE matches the early return of of(): without a
    // positive base nothing is taken off.
    return QStringLiteral(
               "(%1subtotal_paise - CASE WHEN %1subtotal_paise + %1total_tax_paise > 0 "
               "THEN CAST(ROUND(1.0 * %1flat_discount_paise * %1subtotal_paise "
               "/ (%1subtotal_paise + %1total_tax_paise)) AS INTEGER) ELSE 0 END)")
        .arg(t);
}

}  // namespace srv
