/*
 * Sorts what optionsWith returns, so {18, 5} with current 12 becomes {5, 12, 18}.
 */
#include "core/utils/dropdown_utils.h"

#include <algorithm>

QList<double> gstRateOptions(const QList<double>& businessRates, double current) {
    QList<double> out = optionsWith(businessRates, current);
    std::sort(out.begin(), out.end());
    return out;
}
