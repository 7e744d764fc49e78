#pragma once

#include "core/utils/money.h"

// The round-off of quotations, proforma invoices and sales orders: the total
// is first taken to the paisa, the distance from that to the nearest whole
// rupee (halves away from zero) is the round-off, itself to the paisa. The
// caller adds it to the unrounded total, so a total with fractions of a
// paisa keeps them: 12.345 → 12.35 → −0.35, grand total 11.995.
Money quotationRoundOff(Money rawTotal);
