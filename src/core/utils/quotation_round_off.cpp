/*
 * Works out the signed round-off, negative when the total rounds down.
 */
#include "core/utils/quotation_round_off.h"

Money quotationRoundOff(Money rawTotal) {
    const Money paise = (rawTotal * 100).round(0);
    const Money toPaisa = paise / 100;
    return ((toPaisa.round(0) - toPaisa) * 100).round(0) / 100;
}
